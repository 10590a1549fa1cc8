// The folders the tool writes in, and every file it makes, replaces or removes there. A folder
// is opened once and all below it is reached relative to that descriptor, never through a
// symbolic link: whoever else may write in a folder can have arranged anything in it. POSIX
// only: the builds that write catalogues and galleries.
//
// Two ways to fail, as Error kinds: what stands where the tool expects a folder or a regular
// file of its own, when it is neither (a symbolic link, a pipe, a device) or the other, is
// Refused, named, and never followed nor removed; a folder that cannot be opened or made, or a
// file in it that cannot be written or removed, is NotWritten.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "descriptor.h"
#include "expected.h"
#include "file_bytes.h"

namespace host {

// A path that the user named, its links followed once: the path of what it leads to, with no
// link and no "." or ".." left in the part that exists (a link to what is missing leads where it
// would be made). A path that cannot be looked at is given back as it is, for the open that
// follows to report.
std::string followedPath(const std::string& path);

enum class EntryKind { Missing, File, Folder, Link, Other };

struct FolderEntry {
  std::string name;
  EntryKind kind;
};

// Which file or folder of which file system: the same whatever path leads to it.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator<(const FileIdentity& other) const {
    return device != other.device ? device < other.device : inode < other.inode;
  }
};

class OwnedFolder {
 public:
  // The folder at `path`, as the user named it (its links followed once, and made with its
  // parents when missing and `make`). Refused when it is no folder.
  static Expected<OwnedFolder> open(const std::string& path, bool make);

  // The folder `name` directly in this one (a name, no path), made when missing.
  Expected<OwnedFolder> folder(const std::string& name) const;

  // What `name` is, looked at without following it.
  Expected<EntryKind> kindOf(const std::string& name) const;
  // Whether `name` is a regular file (false when missing); refused for anything else.
  Expected<bool> holdsFile(const std::string& name) const;
  // Every entry but "." and "..", sorted by name.
  Expected<std::vector<FolderEntry>> entries() const;

  // Reads the regular file `name` whole unless it is larger than `limit` (NotOpened with ENOENT
  // when missing), or with `start` its first `limit` bytes; refused when it is no regular file.
  Expected<ReadEnd> read(const std::string& name, std::uint64_t limit, std::string& bytes,
                         bool start = false) const;
  // Writes `bytes` to `name` through a new file `name`.tmp renamed over it: whole or not at all.
  Expected<void> replace(const std::string& name, std::string_view bytes) const;
  // Writes a copy of the regular file at `from` (a path, its links followed) to `name` as
  // replace does, a piece at a time, so that a file of any length takes little memory. A file
  // that cannot be read is NotRead, named by `from`.
  Expected<void> copyIn(const std::string& name, const std::string& from) const;
  // Makes `name` a new empty file, made here by this call. A regular file left there (by a run
  // that stopped) goes first; anything else is refused.
  Expected<void> makeNew(const std::string& name) const;
  // The regular file `name`, made when missing, open to read and write; never truncated.
  Expected<Descriptor> openToLock(const std::string& name) const;
  Expected<void> rename(const std::string& from, const std::string& to) const;
  // Removes the regular file `name`; false when there is none. Refused for anything else there.
  Expected<bool> remove(const std::string& name) const;

  int fd() const { return fd_.get(); }
  // The path as the user named it, for messages, and the path the system resolved it to.
  const std::string& path() const { return shown_; }
  const std::string& realPath() const { return real_; }
  std::string pathOf(const std::string& name) const;
  std::string realPathOf(const std::string& name) const;

 private:
  OwnedFolder(Descriptor fd, std::string shown, std::string real);
  Expected<Descriptor> createExclusive(const std::string& name) const;
  // Makes `name` through `name`.tmp renamed over it, holding what `fill` writes to the
  // descriptor it is given; when `fill` fails, the temporary goes and its error is given.
  Expected<void> replaceBy(const std::string& name,
                           const std::function<Expected<void>(int file)>& fill) const;
  Error failAt(const std::string& name, const char* doing, int error) const;
  Error refuse(const std::string& name, EntryKind kind, const char* expected) const;
  // Nothing, when `name` is missing or of the kind `expected` names; else refused, or the
  // error of looking at it.
  Expected<void> expectKind(const std::string& name, EntryKind kind, const char* expected) const;

  Descriptor fd_;
  std::string shown_;
  std::string real_;
};

}  // namespace host
