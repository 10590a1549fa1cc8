/*
 * Checks the reader that turns a JSON array of positive 64-bit ids into a vector, using tables of
 * texts with the exact outcome wanted. Accepted texts are compared as whole vectors, refused ones
 * by their full message, whose byte offset counts from 0. The last test feeds the reader what
 * formatIdList wrote and wants the same ids back.
 */
#include "catalogue/id_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host::catalogue {
namespace {

TEST(ParseIdList, TakesJsonArraysOfPositiveIds) {
  const std::vector<std::pair<std::string, std::vector<std::int64_t>>> cases = {
      {"[]", {}},
      {"[3,1,4]", {3, 1, 4}},
      {"[7,7]", {7, 7}},  // a pair given twice in the record
      {" [ 1 ,\t2\r\n] ", {1, 2}},
      {"[9223372036854775807]", {INT64_MAX}},
      {"[200000000]", {200000000}},
  };
  for (const auto& [text, ids] : cases) EXPECT_EQ(parseIdList(text).value(), ids) << text;
}

TEST(ParseIdList, RefusesEveryOtherTextSayingWhere) {
  // The offset is that of the first byte that does not fit, white space skipped: in "[1 2]" it is
  // the 2 at byte 3. An id too large is placed at the digit that overflows: of twenty nines
  // starting at byte 1, eighteen fit and the nineteenth, at byte 19, does not. Texts with a zero
  // byte pass their length, since a plain literal would end there.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "byte 0: '[' expected"},
      {"3,1", "byte 0: '[' expected"},
      {"{\"a\":1}", "byte 0: '[' expected"},
      {"[", "byte 1: a positive id expected"},
      {"[1,2", "byte 4: ',' or ']' expected"},
      {"[1 2]", "byte 3: ',' or ']' expected"},
      {"[1,]", "byte 3: a positive id expected"},
      {"[,1]", "byte 1: a positive id expected"},
      {"[0]", "byte 1: a positive id expected"},
      {"[-1]", "byte 1: a positive id expected"},
      {"[+1]", "byte 1: a positive id expected"},
      {"[01]", "byte 1: a positive id expected"},
      {"[1.0]", "byte 2: ',' or ']' expected"},
      {"[1e3]", "byte 2: ',' or ']' expected"},
      {"[\"1\"]", "byte 1: a positive id expected"},
      {"[null]", "byte 1: a positive id expected"},
      {"[[1]]", "byte 1: a positive id expected"},
      {"[9223372036854775808]", "byte 19: the id is too large"},
      {"[99999999999999999999]", "byte 19: the id is too large"},
      {"[1]]", "byte 3: nothing may follow the list"},
      {"[1] x", "byte 4: nothing may follow the list"},
      {std::string("[1]\0", 4), "byte 3: nothing may follow the list"},
      {std::string("[1\0]", 4), "byte 2: ',' or ']' expected"},
      {"[1,\xff]", "byte 3: a positive id expected"},
  };
  for (const auto& [text, message] : cases) {
    const Expected<std::vector<std::int64_t>> ids = parseIdList(text);
    ASSERT_FALSE(ids) << "taken: " << text;
    EXPECT_EQ(ids.error().message, message) << text;
  }
}

TEST(ParseIdList, ReadsWhatFormatIdListWrites) {
  // Order, repeats, the empty list and the largest id must all survive the round trip.
  const std::vector<std::vector<std::int64_t>> lists = {{}, {1}, {5, 3, 5}, {INT64_MAX, 1}};
  for (const auto& ids : lists) EXPECT_EQ(parseIdList(formatIdList(ids)).value(), ids);
}

}  // namespace
}  // namespace host::catalogue
