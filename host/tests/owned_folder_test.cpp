/*
 * Exercises a folder handle whose steps take names inside the folder and must not follow links
 * there. Each test builds real files, links and pipes in a temporary folder, runs steps through
 * the handle, then looks at the disk by separate means. A sibling folder stands for other people's
 * files and is checked for changes after steps that could reach it. The last test takes a lock in
 * two processes, which keep in step through a pair of pipes.
 */
#include "core/owned_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "catalogue/lock_file.h"
#include "tests/support/files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does, so a check that
// must tell them apart also needs to ask whether the file exists.
std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The error of a step that must fail, or none when it was taken.
template <typename T>
std::optional<Error> failureOf(const Expected<T>& done) {
  // Dropping the value type lets steps that return different results share one table of functions.
  if (done) return std::nullopt;
  return done.error();
}

// True only for the Refused kind: a step that failed as NotRead or NotWritten gives false, so the
// tests also pin down the kind of failure.
template <typename T>
bool refused(const Expected<T>& done) {
  return !done && done.error().kind == ErrorKind::Refused;
}

// A folder the tool writes in, and beside it the files someone else would have it write over.
class OwnedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(outside());
    ASSERT_TRUE(exifac::test::writeFile(outside() / "victim", "the user's own"));
    ASSERT_TRUE(exifac::test::writeFile(outside() / "0a1b.jpg", "a name of the gallery's"));
    fs::create_directories(inside());
  }
  fs::path outside() const { return temp_.path() / "outside"; }
  fs::path inside() const { return temp_.path() / "inside"; }
  // The false asks for an existing folder and makes none, so inside() must have been created
  // first, as SetUp does.
  OwnedFolder open() const { return OwnedFolder::open(inside().string(), false).value(); }
  // The outside as it was: its files' bytes.
  void expectOutsideUntouched() const {
    EXPECT_EQ(contentOf(outside() / "victim"), "the user's own");
    EXPECT_EQ(contentOf(outside() / "0a1b.jpg"), "a name of the gallery's");
    // The count catches a file added through a link. A test that itself adds something to
    // outside() cannot use this check, as it wants exactly these two entries.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside()), {}), 2);
  }

  exifac::test::TempFolder temp_;
};

// Every step on a name that is a link refuses it by its path, follows it nowhere, leaves it in
// place, and leaves no descriptor open.
TEST_F(OwnedFolderTest, ALinkWhereAFileOrFolderOfItsOwnBelongsIsRefusedAndKept) {
  // The steps on "page.html" meet a link at "page.html.tmp", the name under which the new bytes
  // are first written, so the temporary name needs the same refusal as the final one.
  const struct {
    const char* name;
    std::function<std::optional<Error>(const OwnedFolder&)> step;
  } steps[] = {
      {"replace", [](const OwnedFolder& f) { return failureOf(f.replace("link", "new bytes")); }},
      {"replace through its temporary",
       [](const OwnedFolder& f) { return failureOf(f.replace("page.html", "new bytes")); }},
      {"copy in",
       [this](const OwnedFolder& f) {
         return failureOf(f.copyIn("link", (outside() / "victim").string()));
       }},
      {"copy in through its temporary",
       [this](const OwnedFolder& f) {
         return failureOf(f.copyIn("page.html", (outside() / "victim").string()));
       }},
      {"make new", [](const OwnedFolder& f) { return failureOf(f.makeNew("link")); }},
      {"lock", [](const OwnedFolder& f) { return failureOf(f.openToLock("link")); }},
      {"remove", [](const OwnedFolder& f) { return failureOf(f.remove("link")); }},
      {"hold", [](const OwnedFolder& f) { return failureOf(f.holdsFile("link")); }},
      {"folder", [](const OwnedFolder& f) { return failureOf(f.folder("folder link")); }},
      {"read",
       [](const OwnedFolder& f) {
         std::string bytes;
         return failureOf(f.read("link", 100, bytes));
       }},
  };
  fs::create_symlink(outside() / "victim", inside() / "link");
  fs::create_symlink(outside() / "victim", inside() / "page.html.tmp");
  fs::create_directory_symlink(outside(), inside() / "folder link");
  const OwnedFolder folder = open();
  // Counted once the folder is open, so that its own descriptor is part of the base and only what
  // a step leaves behind shows as a difference.
  const std::size_t descriptors = exifac::test::openDescriptors();
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    const std::optional<Error> failure = step(folder);
    ASSERT_TRUE(failure) << "taken";
    EXPECT_EQ(failure->kind, ErrorKind::Refused);
    // The message must name the link by its place inside the folder, not by the file it points to.
    EXPECT_NE(failure->message.find(inside().string() + "/"), std::string::npos)
        << failure->message;
    EXPECT_NE(failure->message.find("a symbolic link"), std::string::npos) << failure->message;
    EXPECT_EQ(exifac::test::openDescriptors(), descriptors);
  }
  for (const char* link : {"link", "page.html.tmp", "folder link"}) {
    // is_symlink looks at the name itself, so this fails if a step removed the link or put a
    // regular file in its place.
    EXPECT_TRUE(fs::is_symlink(inside() / link)) << link;
  }
  EXPECT_FALSE(fs::exists(inside() / "page.html"));
  expectOutsideUntouched();
}

TEST_F(OwnedFolderTest, AFolderOrPipeWhereAFileBelongsAndAFileWhereAFolderBelongsAreRefused) {
  fs::create_directory(inside() / "a folder");
  ASSERT_EQ(mkfifo((inside() / "a pipe").c_str(), 0644), 0);
  ASSERT_TRUE(exifac::test::writeFile(inside() / "a file", "x"));
  const OwnedFolder folder = open();
  EXPECT_TRUE(refused(folder.replace("a folder", "x")));
  EXPECT_TRUE(refused(folder.remove("a folder")));
  // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
  // here, so a step that waited would hang the test.
  EXPECT_TRUE(refused(folder.openToLock("a pipe")));  // and no wait for a writer
  std::string bytes;
  EXPECT_TRUE(refused(folder.read("a pipe", 100, bytes)));
  EXPECT_TRUE(refused(folder.read("a pipe", 100, bytes, true)));
  EXPECT_TRUE(refused(folder.folder("a file")));
  EXPECT_TRUE(fs::is_directory(inside() / "a folder"));
  EXPECT_TRUE(fs::is_fifo(inside() / "a pipe"));
}

// The start of a file is read whatever its length; the whole of it only within the limit.
TEST_F(OwnedFolderTest, TheStartOfAFileOrTheWholeWithinTheLimit) {
  ASSERT_TRUE(exifac::test::writeFile(inside() / "a file", "0123456789"));
  const OwnedFolder folder = open();
  const struct {
    std::uint64_t limit;
    bool start;
    host::WholeRead how;
    const char* bytes;
  } cases[] = {
      {4, true, host::WholeRead::Read, "0123"},
      {20, true, host::WholeRead::Read, "0123456789"},
      {20, false, host::WholeRead::Read, "0123456789"},
      {4, false, host::WholeRead::TooLarge, ""},
  };
  for (const auto& c : cases) {
    // Text left in the string beforehand shows that a read replaces what was there and does not
    // append to it.
    std::string bytes = "earlier";
    const host::Expected<host::ReadEnd> read = folder.read("a file", c.limit, bytes, c.start);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->how, c.how) << c.limit << c.start;
    // After TooLarge only the outcome is checked; what the string then holds is not part of what
    // this test promises.
    if (c.how == host::WholeRead::Read) {
      EXPECT_EQ(bytes, c.bytes) << c.limit << c.start;
    }
  }
}

// A hard link to someone's file is a name like any other: it is replaced or removed, and what
// it shared with the other name stays as it was.
TEST_F(OwnedFolderTest, ReplacingOrRemovingNeverWritesIntoTheFileThatWasThere) {
  // Both names now share one inode, so writing in place would change the outside file too. The
  // replacement has to be a new file that takes over the name.
  fs::create_hard_link(outside() / "victim", inside() / "page.html");
  fs::create_hard_link(outside() / "0a1b.jpg", inside() / "0a1b.jpg");
  const OwnedFolder folder = open();
  EXPECT_TRUE(folder.replace("page.html", "the tool's page"));
  // The value tells whether there was a file to remove: true the first time, false the second,
  // when the name is already gone. A missing name is not an error.
  EXPECT_TRUE(folder.remove("0a1b.jpg").value());
  EXPECT_FALSE(folder.remove("0a1b.jpg").value());
  EXPECT_EQ(contentOf(inside() / "page.html"), "the tool's page");
  expectOutsideUntouched();
}

TEST_F(OwnedFolderTest, ATemporaryFileThatARunLeftIsReplacedAndNoneStays) {
  // A regular file left under the temporary name is simply replaced, unlike a link there, which is
  // refused.
  ASSERT_TRUE(exifac::test::writeFile(inside() / "page.html.tmp", "half a page"));
  ASSERT_TRUE(exifac::test::writeFile(inside() / "catalogue.db.new", "half a catalogue"));
  const OwnedFolder folder = open();
  EXPECT_TRUE(folder.replace("page.html", "a page"));
  EXPECT_TRUE(folder.makeNew("catalogue.db.new"));
  EXPECT_EQ(contentOf(inside() / "page.html"), "a page");
  // makeNew starts from an empty file, so none of the earlier half remains.
  EXPECT_EQ(fs::file_size(inside() / "catalogue.db.new"), 0u);
  EXPECT_FALSE(fs::exists(inside() / "page.html.tmp"));
}

// A copy holds every byte, however many pieces it takes; a source that cannot be read is named
// and leaves the file there as it was, and no temporary.
TEST_F(OwnedFolderTest, ACopyIsWholeOrNotMadeAndNamesTheFileItCannotRead) {
  const fs::path sources = temp_.path() / "sources";
  fs::create_directory(sources);
  std::string large(300'000, '\0');  // pieces of the copy, and a part of one
  // The pattern repeats every 251 bytes, so a piece that is lost, doubled or shifted changes the
  // content unless the shift is a multiple of 251.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  const OwnedFolder folder = open();
  // The large content must come last: both the source "photo" and "copy.jpg" still hold it when
  // the checks further down compare against it.
  for (const std::string& bytes : {std::string(), std::string("a few bytes"), large}) {
    ASSERT_TRUE(exifac::test::writeFile(sources / "photo", bytes));
    ASSERT_TRUE(folder.copyIn("copy.jpg", (sources / "photo").string()));
    EXPECT_EQ(contentOf(inside() / "copy.jpg"), bytes) << bytes.size();
  }
  // A link is followed when it is the source, which the user names, and the copy is a regular file
  // with the target's bytes.
  fs::create_symlink(sources / "photo", sources / "link");
  ASSERT_TRUE(folder.copyIn("by link.jpg", (sources / "link").string()));
  EXPECT_EQ(contentOf(inside() / "by link.jpg"), large);
  EXPECT_FALSE(fs::is_symlink(inside() / "by link.jpg"));
  ASSERT_EQ(mkfifo((sources / "pipe").c_str(), 0644), 0);
  const struct {
    fs::path source;
    const char* cause;
  } unreadable[] = {
      {sources / "missing", ": no such file"},
      {sources / "pipe", ": not a regular file"},  // and no wait for a writer
      {sources, ": not a regular file"},
  };
  for (const auto& [source, cause] : unreadable) {
    const Expected<void> copied = folder.copyIn("copy.jpg", source.string());
    ASSERT_FALSE(copied) << source;
    // NotRead sets a bad source apart from a refused destination, and the message starts with the
    // source's path as it was given.
    EXPECT_EQ(copied.error().kind, ErrorKind::NotRead);
    EXPECT_EQ(copied.error().message, source.string() + cause);
  }
  // The three failed copies all aimed at this name, so it must still hold the last copy that
  // succeeded.
  EXPECT_EQ(contentOf(inside() / "copy.jpg"), large);
  EXPECT_FALSE(fs::exists(inside() / "copy.jpg.tmp"));
}

TEST_F(OwnedFolderTest, TheUsersPathIsFollowedOnceAndNothingBelowIt) {
  fs::create_directory_symlink(inside(), temp_.path() / "named");
  // The path is given with a trailing slash, which path() drops. It keeps the link's name for
  // messages, while realPath() gives the folder the link leads to.
  const OwnedFolder folder = OwnedFolder::open((temp_.path() / "named/").string(), false).value();
  EXPECT_EQ(folder.path(), (temp_.path() / "named").string());
  EXPECT_EQ(folder.realPath(), fs::canonical(inside()).string());
  // Nothing made "thumbs" before, so folder() creates it; its path() continues the name the user
  // gave.
  const OwnedFolder made = folder.folder("thumbs").value();
  EXPECT_TRUE(made.replace("a.jpg", "a thumbnail"));
  EXPECT_EQ(contentOf(inside() / "thumbs" / "a.jpg"), "a thumbnail");
  EXPECT_EQ(made.path(), (temp_.path() / "named" / "thumbs").string());

  // With true, the missing parent is created along with the folder itself. A regular file at the
  // path is still refused, and with false a missing folder is a NotWritten failure.
  EXPECT_TRUE(OwnedFolder::open((temp_.path() / "new" / "deeper").string(), true));
  EXPECT_TRUE(fs::is_directory(temp_.path() / "new" / "deeper"));
  EXPECT_TRUE(refused(OwnedFolder::open((outside() / "victim").string(), true)));
  const Expected<OwnedFolder> missing =
      OwnedFolder::open((temp_.path() / "missing").string(), false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::NotWritten);
}

TEST_F(OwnedFolderTest, FollowedPathsNameWhatTheSystemFinds) {
  // The link is resolved before ".." is applied: "link" leads to outside/deep/er, ".." from there
  // is outside/deep, and "victim" is added to that. Parts that do not exist are kept or cancelled
  // by name: "missing" followed by ".." drops out and leaves deep/er/x. A trailing slash is
  // dropped, and a dangling link gives its target.
  fs::create_directories(outside() / "deep" / "er");
  fs::create_directory_symlink(outside() / "deep" / "er", inside() / "link");
  fs::create_symlink(outside() / "not yet", inside() / "dangling");
  const std::string real = fs::canonical(outside()).string();
  const struct {
    fs::path named;
    std::string followed;
  } cases[] = {
      {inside() / "link" / ".." / "victim", real + "/deep/victim"},  // not inside()/victim
      {inside() / "link" / "", real + "/deep/er"},
      {inside() / "dangling", real + "/not yet"},
      {inside() / "link" / "missing" / ".." / "x", real + "/deep/er/x"},
  };
  for (const auto& [named, followed] : cases) {
    EXPECT_EQ(followedPath(named.string()), followed) << named;
  }
}

TEST_F(OwnedFolderTest, EntriesTellTheirKindsWithoutFollowingLinks) {
  ASSERT_TRUE(exifac::test::writeFile(inside() / "file", "x"));
  fs::create_directory(inside() / "folder");
  fs::create_directory_symlink(outside(), inside() / "link");
  const OwnedFolder folder = open();
  const std::map<std::string, EntryKind> expected = {
      {"file", EntryKind::File}, {"folder", EntryKind::Folder}, {"link", EntryKind::Link}};
  // A second listing of the same open folder lists it whole again.
  for (int listing = 0; listing < 2; ++listing) {
    // A map keyed by name makes the comparison independent of the order in which the system lists
    // entries.
    std::map<std::string, EntryKind> kinds;
    const Expected<std::vector<FolderEntry>> entries = folder.entries();
    ASSERT_TRUE(entries);
    for (const FolderEntry& entry : *entries) kinds[entry.name] = entry.kind;
    EXPECT_EQ(kinds, expected) << "listing " << listing;
  }
}

// The lock is a record lock: the holder is named by the system, nothing is written, and a
// lock file that names a process that is gone keeps no one waiting.
TEST_F(OwnedFolderTest, ALockWaitsForItsHolderAndNamesItWritingNothing) {
  ASSERT_TRUE(exifac::test::writeFile(inside() / "x.lock", "4194304\n"));  // no such process
  // The holder reports through held that it has the lock; the parent answers through release that
  // it may end. A second process is needed because record locks belong to a process and do not
  // conflict within it.
  int held[2];
  int release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Each exit code marks where the child failed: 3 if it had to wait for the lock, 5 if it could
    // not take it, 4 if a pipe failed. _exit skips destructors, so the child neither removes the
    // shared temporary folder nor goes on running tests.
    const Expected<catalogue::LockFile> lock =
        catalogue::LockFile::take(open(), "x.lock", [](const std::string&) { _exit(3); });
    if (!lock) _exit(5);
    char byte = 0;
    if (write(held[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1) _exit(4);
    // The end of the process gives up the lock, which lets the parent's waiting take go on.
    _exit(0);
  }
  char byte = 0;
  // Waits until the child has the lock; trying earlier could let the parent take it first, with no
  // holder to name.
  ASSERT_EQ(read(held[0], &byte, 1), 1);
  std::string named;
  {
    const Expected<catalogue::LockFile> lock =
        catalogue::LockFile::take(open(), "x.lock", [&](const std::string& pid) {
          named = pid;
          // The holder is released only from within this callback, so the parent has met the held
          // lock before it is freed.
          EXPECT_EQ(write(release[1], &byte, 1), 1);
        });
    EXPECT_TRUE(lock);
  }
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  // Zero means the child got through every step without reaching one of its failure codes.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(named, std::to_string(holder));
  // The file keeps its old text after two processes locked it, so the pid reported above cannot
  // have come from its content.
  EXPECT_EQ(contentOf(inside() / "x.lock"), "4194304\n");
  for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
}

}  // namespace
}  // namespace host
