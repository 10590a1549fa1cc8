// The complete output for every real camera file, against a reviewed text per image kept in
// tests/expected/. EXIFAC_UPDATE_EXPECTED=1 rewrites those texts instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/corpus.h"
#include "tests/support/costly_files.h"
#include "tests/support/cp932.h"
#include "tests/support/files.h"
#include "tests/support/record.h"

#ifndef EXIFAC_EXPECTED_DIR
#define EXIFAC_EXPECTED_DIR "tests/expected"
#endif

namespace exifac::test {
namespace {

// One line per attribute and per category path and per comment line, readable in UTF-8.
std::string describe(const Record& r) {
  if (!r.present) return "no record\n";
  std::string out;
  for (const Attribute& a : r.atts) {
    out += "attribute: " + readable(a.name) + "\n";
    out += "  category: " + (a.catPath ? readable(*a.catPath) : "(none)") + "\n";
  }
  if (!r.comment) return out + "no comment\n";
  std::string::size_type start = 0;
  for (;;) {
    const auto end = r.comment->find("\r\n", start);
    out += "comment: " + readable(r.comment->substr(start, end - start)) + "\n";
    if (end == std::string::npos) return out;
    start = end + 2;
  }
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using CorpusPinnedOutput = CorpusTest;

TEST_F(CorpusPinnedOutput, EveryRealFileGivesItsReviewedText) {
  const char* update = std::getenv("EXIFAC_UPDATE_EXPECTED");
  const bool updating = update != nullptr && std::string(update) == "1";
  const std::filesystem::path real = corpusRoot() / "real";
  const std::filesystem::path expectedRoot = std::filesystem::path(EXIFAC_EXPECTED_DIR) / "real";
  std::size_t compared = 0;
  for (const auto& file : corpusFiles("real")) {
    const std::string actual = describe(runBytes(readFile(file)));
    const auto expectedPath = expectedRoot / std::filesystem::relative(file, real).concat(".txt");
    if (updating) {
      std::filesystem::create_directories(expectedPath.parent_path());
      std::ofstream(expectedPath, std::ios::binary) << actual;
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(expectedPath)) << "no reviewed text for " << file;
    EXPECT_EQ(actual, slurp(expectedPath)) << file;
    ++compared;
  }
  if (!updating) {
    EXPECT_EQ(compared, corpusFiles("real").size());
  }
}

// Files at each of the request's budgets, where a build that counted the record's bytes otherwise
// would drop other attributes. Their texts run to megabytes, so each is pinned by its number of
// attributes, how its last one ends and a digest of the whole record.
TEST(PinnedOutput, FilesAtEveryBudgetGiveTheSameRecordOnEveryBuild) {
  struct Pinned {
    const char* name;
    std::size_t attributes;
    const char* lastEnds;
    std::uint64_t digest;
  };
  const Pinned pinned[] = {
      {"budget-record.jpg", 507, "xxxxxxxx", 12763200034999229115u},
      {"budget-text-bytes.jpg", 1, "]:before the budget", 11546246524434007731u},
      {"budget-entries.jpg", 2, "]:last read", 5444500955355443972u},
      {"budget-directories.jpg", 256, "]:directory 256", 811285571140614575u},
  };
  const std::vector<BudgetFile> files = filesAtTheBudgets();
  ASSERT_EQ(files.size(), std::size(pinned));
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    EXPECT_STREQ(files[i].name, pinned[i].name);
    const Record r = runBytes(files[i].bytes);
    ASSERT_EQ(r.atts.size(), pinned[i].attributes);
    const std::string& last = r.atts.back().name;
    const std::string ends = pinned[i].lastEnds;
    EXPECT_EQ(last.substr(last.size() - std::min(last.size(), ends.size())), ends);
    EXPECT_EQ(digestOf(r), pinned[i].digest);
  }
}

}  // namespace
}  // namespace exifac::test
