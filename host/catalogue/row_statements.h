// The statements on the rows that an index's writer and --repair both run, written once so that
// both change the rows alike.
#pragma once

#include <string>

namespace host::catalogue::statements {

constexpr const char* kSetAttributeCounts =
    "UPDATE attribute SET files = ?2, first_file = ?3, first_position = ?4 WHERE id = ?1";
constexpr const char* kRemoveAttribute = "DELETE FROM attribute WHERE id = ?1";
constexpr const char* kRemoveComment = "DELETE FROM comment WHERE file = ?1";

// The statement that adds `rows` carriers, (attribute, file, folder, name) each.
inline std::string carrierRows(int rows) {
  std::string sql = "INSERT INTO attribute_file(attribute, file, folder, name) VALUES";
  for (int i = 0; i < rows; ++i) sql += i == 0 ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
  return sql;
}

}  // namespace host::catalogue::statements
