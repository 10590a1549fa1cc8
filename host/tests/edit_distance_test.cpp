#include "core/edit_distance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

struct DistanceCase {
  std::string a;
  std::string b;
  std::size_t distance;
};

TEST(EditDistance, CountsEditsAndSwapsOfNeighboursInCharacters) {
  const std::vector<DistanceCase> cases = {
      {"", "", 0},
      {"", "iso", 3},
      {"camra", "camera", 1},   // one left out
      {"cmaera", "camera", 1},  // two neighbours swapped
      {"camrea", "camera", 1},
      {"kitten", "sitting", 3},
      {"ISO感", "ISO感度", 1},    // a character, not its three bytes
      {"ISO感度", "ISO感席", 1},  // characters that share their first bytes
      {"abc", "cba", 2},          // a swap of characters that are not neighbours is two edits
  };
  for (const DistanceCase& c : cases) {
    EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(editDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace host
