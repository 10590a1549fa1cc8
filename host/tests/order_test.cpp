#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/category_tree.h"
#include "core/file_list.h"
#include "core/path_order.h"
#include "tests/support/files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each pair's first comes strictly before its second.
template <typename Less>
void expectOrdered(const Pairs& pairs, Less less) {
  for (const auto& [first, second] : pairs) {
    EXPECT_TRUE(less(first, second)) << first << " before " << second;
    EXPECT_FALSE(less(second, first)) << second << " not before " << first;
  }
}

TEST(PathLess, AFoldersFilesComeAtItsPlaceAmongItsSiblings) {
  expectOrdered(
      {
          {"/p/a/b/c.jpg", "/p/a/b.jpg"},
          {"/p/a/b/c.jpg", "/p/a/b-c.jpg"},  // '-' and '.' sort before '/' as bytes
          {"/p/a/b/z", "/p/a/b.c"},
          {"/p/a/b/z", "/p/a/b-c/a"},
          {"/p/a/b/z", "/p/a/b c"},
          {"/p/a", "/p/a/b"},
          {"/p/a", "/p/a-b"},
          {"/p/z.jpg", "/p/\x83\x4A.jpg"},  // bytes from 0x80 on after ASCII
          {"/p/\x7F", "/p/\x80"},
          {"/p/\x83/x", "/p/\x83\x4A"},
          {"/p/\xE3\x81\x82/z", "/p/\xE3\x81\x82\xE3\x81\x84"},
          {"/p/A", "/p/a"},
          {"/p/10", "/p/9"},  // names are bytes, digits too
      },
      catalogue::pathLess);
  EXPECT_FALSE(catalogue::pathLess("/p/a", "/p/a"));
}

TEST(NaturalLess, RunsOfDigitsCompareByTheirValue) {
  const std::string nines(400, '9');
  expectOrdered(
      {
          {"F2.8", "F10.0"},
          {"F9", "F10.0"},
          {"ISO 200", "ISO 1600"},
          {"2008年", "2010年"},
          {"1/60秒", "1/125秒"},  // as the tree lists shutter speeds
          {"F2", "F2.8"},
          {"05", "5"},  // equal but for leading zeros: the bytes decide
          {"5", "06"},
          {nines, "1" + std::string(400, '0')},
          {"9", "a"},
          {"A", "a"},
          {"z", "\x83\x4A"},
          {"", "0"},
      },
      NaturalLess());
  EXPECT_FALSE(NaturalLess()("F2.8", "F2.8"));
}

// Names that sort differently as bytes and as paths, or in a signed char's order.
const std::vector<std::string> kNames = {"a",   "b", "a-b",   "a.b",      "a b",
                                         "a_b", "A", "0",     "10",       "9",
                                         "ab",  "~", "a\x80", "\x83\x4A", "\xE3\x81\x82"};

// Puts some of the names in `folder` as photos (each with .jpg) and some as folders filled the
// same way.
void fillFolder(const fs::path& folder, int depth, std::mt19937& random) {
  for (const std::string& name : kNames) {
    const unsigned pick = random() % 4;
    if (pick == 0) {
      ASSERT_TRUE(exifac::test::writeFile(folder / (name + ".jpg"), ""));
    } else if (pick == 1 && depth < 3) {
      fs::create_directory(folder / name);
      fillFolder(folder / name, depth + 1, random);
    }
  }
}

TEST(PathLess, SortsARandomTreeAsTheFileWalkerListsIt) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    const exifac::test::TempFolder root;
    std::mt19937 random(seed);
    fillFolder(root.path(), 0, random);
    std::vector<std::string> listed;
    for (const Input& input : listInputs({root.path().string()}, true)) {
      EXPECT_FALSE(input.failure) << input.path;
      listed.push_back(input.path);
    }
    ASSERT_GT(listed.size(), 20u) << "seed " << seed;
    std::vector<std::string> sorted = listed;
    std::shuffle(sorted.begin(), sorted.end(), random);
    std::sort(sorted.begin(), sorted.end(), catalogue::pathLess);
    EXPECT_EQ(listed, sorted) << "seed " << seed;
  }
}

}  // namespace
}  // namespace host
