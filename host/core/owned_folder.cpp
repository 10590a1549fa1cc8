/*
 * Reads and writes the entries of one folder through a descriptor kept open, so that a folder
 * later moved or swapped at the same path does not draw the work elsewhere. open follows the links
 * in the path once, folder steps down from there, and the other methods name entries relative to
 * the descriptor, refusing a link where a file is expected. New contents go through replaceBy,
 * which fills a temporary file from createExclusive and renames it into place. kindOf is what the
 * refusals rest on; shown_ is the path for messages, real_ the one with its links followed.
 */
#include "owned_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "folder_listing.h"

namespace host {

namespace {

// No trailing slash, so that a name joins with one; "/" stays.
std::string trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string joined(const std::string& folder, const std::string& name) {
  // shown_ is empty after open(""), and a slash put before the name would point at the root
  // instead.
  if (folder.empty()) return name;
  return folder == "/" ? folder + name : folder + "/" + name;
}

// The switch has no default, so that a compiler can warn when EntryKind gains a value; Other
// leaves it for the return below.
const char* described(EntryKind kind) {
  switch (kind) {
    case EntryKind::Missing:
      return "missing";
    case EntryKind::File:
      return "a file";
    case EntryKind::Folder:
      return "a folder";
    case EntryKind::Link:
      return "a symbolic link";
    case EntryKind::Other:
      break;
  }
  return "neither a file nor a folder";
}

EntryKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  return S_ISLNK(mode) ? EntryKind::Link : EntryKind::Other;
}

// What an entry is, in ListedKind's order.
constexpr EntryKind kEntryKindOfListed[] = {EntryKind::Folder, EntryKind::File, EntryKind::Link,
                                            EntryKind::Other};

// Opens to read and to lock without waiting: a pipe would wait for a writer, a terminal could
// become the controlling one.
constexpr int kNoWait = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// What a copy holds in memory at a time, whatever the file's length.
constexpr std::size_t kCopyPiece = std::size_t{1} << 17;

// The words for the errno value of a read that failed; a read can fail with none set.
std::string describe(int error) {
  return error ? std::strerror(error) : "read error";
}

// Writes the whole of `bytes` to `file`; the errno value of the write that failed, else 0.
int writeAll(int file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(file, bytes.data() + done, bytes.size() - done);
    // A signal came before any byte was written, so the same piece is tried again.
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    // write may take fewer bytes than it was given; the next turn goes on from the first byte
    // left.
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// As many links in a row as the system follows in one path.
constexpr int kMostLinks = 40;

}  // namespace

std::string followedPath(const std::string& path) {
  namespace fs = std::filesystem;
  // A link to what is not there yet leads where it would be made.
  fs::path at(path.empty() ? "." : path);
  std::error_code error;
  // weakly_canonical keeps a dangling link as it stands, so the links at the path's end are
  // followed by hand first. With out a link to /data/new and new not made yet, this gives
  // /data/new. The bound ends a loop of links.
  for (int links = 0; links < kMostLinks && fs::is_symlink(fs::symlink_status(at, error));
       ++links) {
    const fs::path target = fs::read_symlink(at, error);
    if (error) break;
    // A relative target counts from the folder that holds the link: a/b linking to c leads to a/c.
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  const fs::path followed = fs::weakly_canonical(at, error);
  // A path that cannot be resolved comes back as it was given, so this function has no failure of
  // its own to report.
  return error || followed.empty() ? path : trimmed(followed.string());
}

OwnedFolder::OwnedFolder(Descriptor fd, std::string shown, std::string real)
    : fd_(std::move(fd)), shown_(std::move(shown)), real_(std::move(real)) {}

Expected<OwnedFolder> OwnedFolder::open(const std::string& path, bool make) {
  const std::string real = followedPath(path);
  std::error_code error;
  // An entry of any kind counts as being there, so nothing is made over a file; the open below
  // refuses it instead.
  if (make && !std::filesystem::exists(std::filesystem::symlink_status(real, error))) {
    std::filesystem::create_directories(real, error);
    if (error) {
      return Error{ErrorKind::NotWritten,
                   "cannot make the folder " + path + ": " + error.message()};
    }
  }
  // The links were followed above, so a link found in the last place now is refused, not followed.
  Descriptor fd(::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    // Kept at once, since building the message may change errno.
    const int cause = errno;
    if (cause == ENOTDIR || cause == ELOOP) {
      return Error{ErrorKind::Refused, trimmed(path) + ": not a folder"};
    }
    return Error{ErrorKind::NotWritten,
                 "cannot open the folder " + path + ": " + std::strerror(cause)};
  }
  return OwnedFolder(std::move(fd), trimmed(path), real);
}

Expected<OwnedFolder> OwnedFolder::folder(const std::string& name) const {
  const auto openIt = [&] {
    return Descriptor(::openat(fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | kNoWait));
  };
  Descriptor sub = openIt();
  if (!sub.valid() && errno == ENOENT) {
    // EEXIST means that someone else made the entry since the first try; the second open decides
    // whether it is a folder.
    if (::mkdirat(fd(), name.c_str(), 0755) != 0 && errno != EEXIST) {
      return failAt(name, "make", errno);
    }
    sub = openIt();
  }
  if (!sub.valid()) {
    const int cause = errno;
    // A file or a link in the folder's place gets a refusal that says what it is. The open's own
    // cause, saved before this lookup can overwrite errno, serves for the rest.
    if (Expected<void> kind = expectKind(name, EntryKind::Folder, "a folder"); !kind) {
      return std::move(kind).error();
    }
    return failAt(name, "open", cause);
  }
  return OwnedFolder(std::move(sub), pathOf(name), realPathOf(name));
}

// A link is reported as a link, whatever it leads to, and a missing entry is a kind of its own,
// not a failure.
Expected<EntryKind> OwnedFolder::kindOf(const std::string& name) const {
  struct stat status;
  if (::fstatat(fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return kindOfMode(status.st_mode);
  }
  if (errno == ENOENT) return EntryKind::Missing;
  return failAt(name, "look at", errno);
}

// Missing passes as well as the expected kind, so success does not mean that the entry exists.
Expected<void> OwnedFolder::expectKind(const std::string& name, EntryKind expected,
                                       const char* named) const {
  const Expected<EntryKind> kind = kindOf(name);
  if (!kind) return kind.error();
  if (*kind != expected && *kind != EntryKind::Missing) return refuse(name, *kind, named);
  return {};
}

// True for a regular file, false for no entry, and an error for anything else, so callers must
// tell false from failure.
Expected<bool> OwnedFolder::holdsFile(const std::string& name) const {
  const Expected<EntryKind> kind = kindOf(name);
  if (!kind) return kind.error();
  if (*kind != EntryKind::File && *kind != EntryKind::Missing) {
    return refuse(name, *kind, "a file");
  }
  return *kind == EntryKind::File;
}

Expected<std::vector<FolderEntry>> OwnedFolder::entries() const {
  const FolderListing listing = listFolder(fd_, Links::Keep);
  // A listing cut short fails as a whole, where a walk would go on with the entries it got.
  if (!listing.failure.empty()) {
    return Error{ErrorKind::NotWritten,
                 "cannot list the folder " + shown_ + ": " + listing.failure};
  }
  std::vector<FolderEntry> found;
  for (const ListedEntry& entry : listing.entries) {
    // The enum's value is the index, so a kind added to ListedKind needs its place in the table
    // too.
    found.push_back({entry.name, kEntryKindOfListed[static_cast<std::size_t>(entry.kind)]});
  }
  return found;
}

namespace {

// The first `limit` bytes of the file opened, or all of a shorter one; NotRegular, before any
// read, for anything but a regular file.
ReadEnd readStartOf(int file, std::uint64_t limit, std::string& bytes) {
  struct stat status {};
  if (::fstat(file, &status) != 0) return {WholeRead::NotExamined, errno};
  if (!S_ISREG(status.st_mode)) return {WholeRead::NotRegular};
  // The whole limit is allocated up front, even for a short file. With a limit of 100 and a file
  // of 30 bytes, the second read gives 0 and the string is cut to 30. After a failed read it keeps
  // its full length, so its contents count only when the result is Read.
  bytes.resize(static_cast<std::size_t>(limit));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(file, &bytes[got], bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {WholeRead::Failed, errno};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return {WholeRead::Read};
}

}  // namespace

Expected<ReadEnd> OwnedFolder::read(const std::string& name, std::uint64_t limit,
                                    std::string& bytes, bool start) const {
  const Descriptor file(::openat(fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | kNoWait));
  if (!file.valid()) {
    if (errno == ELOOP) return refuse(name, EntryKind::Link, "a file");
    // Other failures to open, a missing file among them, are returned as a ReadEnd with the errno
    // value, not as an Error, for the caller to judge.
    return ReadEnd{WholeRead::NotOpened, errno};
  }
  const ReadEnd done =
      start ? readStartOf(file.get(), limit, bytes) : readOpenedFile(file.get(), limit, bytes);
  if (done.how != WholeRead::NotRegular) return done;
  // The read tells only that the file is not regular; the name is looked up again to say in the
  // refusal what it is.
  const Expected<EntryKind> kind = kindOf(name);
  if (!kind) return kind.error();
  return refuse(name, *kind, "a file");
}

Expected<void> OwnedFolder::replace(const std::string& name, std::string_view bytes) const {
  return replaceBy(name, [&](int file) -> Expected<void> {
    if (const int error = writeAll(file, bytes)) return failAt(name, "write", error);
    return {};
  });
}

Expected<void> OwnedFolder::copyIn(const std::string& name, const std::string& from) const {
  const auto unread = [&](int error) {
    return Error{ErrorKind::NotRead, from + ": " +
                                         (error == ENOENT ? std::string("no such file")
                                                          : "not readable: " + describe(error))};
  };
  // Cleared so that a failure which sets no errno is not reported with the cause of an earlier
  // call.
  errno = 0;
  // The source lies outside the folder's rules, so a link to a regular file is followed here.
  const Descriptor source(::open(from.c_str(), O_RDONLY | kNoWait));
  struct stat status;
  if (!source.valid() || ::fstat(source.get(), &status) != 0) return unread(errno);
  if (!S_ISREG(status.st_mode)) return Error{ErrorKind::NotRead, from + ": not a regular file"};
  const int flags = ::fcntl(source.get(), F_GETFL);  // a regular file: reads may wait for the disk
  if (flags == -1 || ::fcntl(source.get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
    return unread(errno);
  }
  // The source is open and checked by now, so one that cannot be used leaves no temporary file
  // behind. A read that fails midway ends in replaceBy's cleanup, with the old file kept. An empty
  // source gives an empty file.
  return replaceBy(name, [&](int file) -> Expected<void> {
    const std::unique_ptr<char[]> piece(new char[kCopyPiece]);
    for (;;) {
      const ssize_t got = ::read(source.get(), piece.get(), kCopyPiece);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return unread(errno);
      if (got == 0) return {};
      if (const int error = writeAll(file, {piece.get(), static_cast<std::size_t>(got)})) {
        return failAt(name, "write", error);
      }
    }
  });
}

// The name leads to the old file until the rename, which puts the new one there in one step. fill
// gets the descriptor only to write to; closing it is done here.
Expected<void> OwnedFolder::replaceBy(const std::string& name,
                                      const std::function<Expected<void>(int file)>& fill) const {
  // Only a file of its own is replaced.
  if (const Expected<bool> file = holdsFile(name); !file) return file.error();
  // In the same folder, so that the rename stays on one file system: a.html is written as
  // a.html.tmp.
  const std::string temporary = name + ".tmp";
  Expected<Descriptor> file = createExclusive(temporary);
  if (!file) return std::move(file).error();
  Expected<void> filled = fill(file->get());
  // Closed before the rename, because some file systems report a failed write only at close, and
  // such a file must not take the old one's place.
  if (filled && !file->close()) filled = failAt(name, "write", errno);
  if (filled && ::renameat(fd(), temporary.c_str(), fd(), name.c_str()) != 0) {
    filled = failAt(name, "write", errno);
  }
  if (!filled) ::unlinkat(fd(), temporary.c_str(), 0);
  return filled;
}

// A regular file already under the name does not make this fail: createExclusive removes it, and
// the new one is empty.
Expected<void> OwnedFolder::makeNew(const std::string& name) const {
  Expected<Descriptor> file = createExclusive(name);
  if (!file) return std::move(file).error();
  if (!file->close()) return failAt(name, "make", errno);
  return {};
}

Expected<Descriptor> OwnedFolder::openToLock(const std::string& name) const {
  // Neither O_EXCL nor O_TRUNC, so that runs after the same lock open the same file and leave its
  // bytes alone. Taking the lock is the caller's part.
  Descriptor file(::openat(fd(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | kNoWait, 0644));
  struct stat status;
  if (file.valid() && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode)) return file;
  const int cause = errno;
  // Asked first, since an entry that opened but is no regular file calls for a refusal, not an
  // errno message.
  if (Expected<void> kind = expectKind(name, EntryKind::File, "a file"); !kind) {
    return std::move(kind).error();
  }
  return failAt(name, "make", cause);
}

// renameat replaces a file already at the new name, and a link there is replaced itself, not its
// target. A caller that must keep what is there checks first.
Expected<void> OwnedFolder::rename(const std::string& from, const std::string& to) const {
  if (::renameat(fd(), from.c_str(), fd(), to.c_str()) != 0) return failAt(to, "make", errno);
  return {};
}

Expected<bool> OwnedFolder::remove(const std::string& name) const {
  const Expected<bool> file = holdsFile(name);
  if (!file || !*file) return file;
  if (::unlinkat(fd(), name.c_str(), 0) == 0) return true;
  // The file went between the check and the unlink, which comes to the same as finding none.
  if (errno == ENOENT) return false;
  return failAt(name, "remove", errno);
}

std::string OwnedFolder::pathOf(const std::string& name) const {
  return joined(shown_, name);
}

std::string OwnedFolder::realPathOf(const std::string& name) const {
  return joined(real_, name);
}

// Made with O_EXCL and never through a link, so that the bytes go to a file this run made.
Expected<Descriptor> OwnedFolder::createExclusive(const std::string& name) const {
  // Two tries at most: an entry in the way is removed once, and if another has appeared by the
  // second try, that is a failure, so that two runs cannot keep each other looping.
  for (bool again = false;; again = true) {
    Descriptor file(
        ::openat(fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.valid()) return file;
    const int cause = errno;
    if (cause != EEXIST || again) return failAt(name, "make", cause);
    // A regular file is what a run that stopped left; anything else there is refused.
    if (const Expected<bool> removed = remove(name); !removed) return removed.error();
  }
}

// The errno value comes as an argument, read before the strings here are built, which could change
// it.
Error OwnedFolder::failAt(const std::string& name, const char* doing, int error) const {
  return {ErrorKind::NotWritten,
          std::string("cannot ") + doing + " " + pathOf(name) + ": " + std::strerror(error)};
}

Error OwnedFolder::refuse(const std::string& name, EntryKind kind, const char* expected) const {
  return {ErrorKind::Refused, pathOf(name) + ": " + described(kind) + ", where exifac keeps " +
                                  expected + " of its own; left untouched"};
}

}  // namespace host
