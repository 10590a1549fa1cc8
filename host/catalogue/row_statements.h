// The statements on the rows that an index's writer and --repair both run, written once so that
// both change the rows alike.
#pragma once

namespace host::catalogue::statements {

constexpr const char* kSetAttributeCounts =
    "UPDATE attribute SET files = ?2, first_file = ?3, first_position = ?4 WHERE id = ?1";
constexpr const char* kRemoveAttribute = "DELETE FROM attribute WHERE id = ?1";
constexpr const char* kAddCarrier =
    "INSERT INTO attribute_file(attribute, file, folder, name) VALUES(?1, ?2, ?3, ?4)";
constexpr const char* kRemoveComment = "DELETE FROM comment WHERE file = ?1";

}  // namespace host::catalogue::statements
