#include "core/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/gallery_marker.h"
#include "core/walk_rule.h"
#include "tests/support/files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

struct Walked {
  std::vector<std::string> files;  // relative to the root
  std::vector<std::string> unlisted;
};

Walked walked(const fs::path& root, const std::string& folder, bool recursive) {
  Walked result;
  FolderWalk walk;
  walk.recursive = recursive;
  walk.file = [&](std::string path) {
    result.files.push_back(fs::path(path).lexically_relative(root).string());
  };
  walk.unlisted = [&](const std::string& at, const std::string& cause) {
    result.unlisted.push_back(fs::path(at).filename().string() + ": " + cause);
  };
  walkFolder(folder, walk);
  return result;
}

void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// Which entries a walk takes, by name and kind; without -r no sub-folder is.
TEST(WalkTakes, PhotoNamesInAnyCaseAndSubFoldersNeverHiddenOnes) {
  const struct {
    const char* name;
    ListedKind kind;
    Taken taken;  // by a recursive walk
  } cases[] = {
      {"a.jpg", ListedKind::File, Taken::File},
      {"a.JPEG", ListedKind::File, Taken::File},
      {"a.Jpe", ListedKind::File, Taken::File},
      {"a.jFIF", ListedKind::File, Taken::File},
      {"x.tar.jpg", ListedKind::File, Taken::File},
      {"._IMG_0001.JPG", ListedKind::File, Taken::No},
      {".jpg", ListedKind::File, Taken::No},
      {"jpg", ListedKind::File, Taken::No},
      {"a.jpg.bak", ListedKind::File, Taken::No},
      {"a.jp", ListedKind::File, Taken::No},
      {"a.", ListedKind::File, Taken::No},
      {"a.jpgx", ListedKind::File, Taken::No},
      {"a.bin", ListedKind::File, Taken::No},
      {"a.txt", ListedKind::File, Taken::No},
      {"a.\xEF\xBD\x8A\xEF\xBD\x90\xEF\xBD\x87", ListedKind::File, Taken::No},  // full-width
      {"a.jpg", ListedKind::Other, Taken::No},  // a pipe, a device, a link to no file
      {"a.jpg", ListedKind::Link, Taken::No},   // as a listing that keeps links gives it
      {"sub", ListedKind::Folder, Taken::Folder},
      {"sub.jpg", ListedKind::Folder, Taken::Folder},
      {".hidden", ListedKind::Folder, Taken::No},
  };
  for (const auto& c : cases) {
    const ListedEntry entry{c.name, c.kind};
    EXPECT_EQ(walkTakes(entry, true), c.taken) << c.name;
    EXPECT_EQ(walkTakes(entry, false), c.taken == Taken::Folder ? Taken::No : c.taken) << c.name;
  }
}

// Every kind of entry a folder may hold: only photos, and links to them, are files; a link to a
// folder is not walked into (no loop of links can trap the walk), a folder with a gallery's
// marker is passed over, hidden sub-folders and files are left out, and the files of a
// sub-folder come at its place among its siblings' names.
TEST(WalkFolder, TakesPhotosInPathOrderAndPassesOverWhatIsNoPhoto) {
  const exifac::test::TempFolder temp;
  const fs::path& root = temp.path();
  for (const char* name : {"b.jpg", "a", "a.jpg", "a/z.jpg", "a/deeper/y.jpg", ".hidden/h.jpg",
                           ".dot.jpg", "gallery/t.jpg", "gallery/sub/u.jpg", "notes.txt"}) {
    if (fs::path(name).has_extension()) touch(root / name);
  }
  touch(root / "gallery" / kGalleryMarker);
  fs::create_directory_symlink(root / "a", root / "link-to-a");
  fs::create_symlink(root / "b.jpg", root / "link-to-b.jpg");
  fs::create_symlink(root / "missing.jpg", root / "broken.jpg");
  ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);

  const Walked deep = walked(root, root.string(), true);
  EXPECT_EQ(deep.files, (std::vector<std::string>{"a/deeper/y.jpg", "a/z.jpg", "a.jpg", "b.jpg",
                                                  "link-to-b.jpg"}));
  EXPECT_TRUE(deep.unlisted.empty());
  EXPECT_EQ(walked(root, root.string(), false).files,
            (std::vector<std::string>{"a.jpg", "b.jpg", "link-to-b.jpg"}));
  // A folder named is walked even through a link or when hidden, its path kept as named.
  EXPECT_EQ(walked(root, (root / "link-to-a").string() + "/", false).files,
            (std::vector<std::string>{"link-to-a/z.jpg"}));
  EXPECT_EQ(walked(root, (root / ".hidden").string(), false).files,
            (std::vector<std::string>{".hidden/h.jpg"}));
  EXPECT_TRUE(walked(root, (root / "gallery").string(), true).files.empty());
}

TEST(WalkFolder, AFolderThatCannotBeListedIsNamedWithTheCause) {
  const exifac::test::TempFolder temp;
  const Walked none = walked(temp.path(), (temp.path() / "none").string(), true);
  EXPECT_TRUE(none.files.empty());
  EXPECT_EQ(none.unlisted, (std::vector<std::string>{"none: No such file or directory"}));
}

}  // namespace
}  // namespace host
