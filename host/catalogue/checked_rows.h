// A catalogue read as untrusted input: whoever can write its folder may have arranged the file,
// so each value a reader takes is checked against what exifac writes there before it is used.
// A value out of range is the connection's failure, refused: its message names the table, the
// row and what is wrong, so that a command exits 2 with it and never dies of a signal. A check
// that fails gives a harmless value (zero, empty) in place of the one taken, and the query ends
// there, as every query of a failed connection does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite_db.h"

namespace host::catalogue {

// Fails `db` with "damaged catalogue: TABLE ROW: WHAT (in PATH)".
void damaged(const Database& db, std::string_view table, std::string_view row,
             std::string_view what);

// The ids of the list `list`, a file's attributes as an index reads them back; a text that is
// no list of ids fails `db` as damaged, with no id.
std::vector<std::int64_t> fileAttributes(const Database& db, std::string_view list);

// The tables a reader reads must be ordinary tables as the schema makes them: a view or a
// virtual table in the place of one could run any query, endlessly, inside the reader.
void checkTables(const Database& db);

// The rows of one table as a query gives them, each value checked as it is taken. The query
// selects first what names its row: the id (the rowid of totals), or for attribute_file the
// attribute and the file, `keys` columns in all.
class CheckedRows {
 public:
  CheckedRows(const Database& db, const char* table, const char* sql, int keys = 1);

  CheckedRows& bind(int index, std::int64_t value);
  // The next row; false once there is none.
  bool step();
  // Ends the query early, ready to run again.
  void finish() { statement_.reset(); }

  // A positive integer, as every id is.
  std::int64_t id(int column) const;
  std::optional<std::int64_t> optionalId(int column) const;
  std::int64_t integer(int column, std::int64_t least, std::int64_t most) const;
  std::optional<std::int64_t> optionalInteger(int column, std::int64_t least,
                                              std::int64_t most) const;
  // A text of the plug-in's: a BLOB without a zero byte, at which the plug-in's texts end.
  std::string_view pluginText(int column) const;
  std::optional<std::string_view> optionalPluginText(int column) const;
  std::string_view blob(int column) const;
  std::string_view text(int column) const;
  std::optional<std::string_view> optionalText(int column) const;
  std::optional<double> optionalReal(int column) const;
  // An absolute path with no empty, "." or ".." level and no zero byte: a folder as listed.
  std::string_view folderPath(int column) const;
  // The name of an entry in a folder: not empty, ".", "..", and without '/' or a zero byte.
  std::string_view entryName(int column) const;
  // A list of ids as id_list.h has it.
  std::vector<std::int64_t> idList(int column) const;

  // Names the current row.
  void damaged(std::string_view what) const;

 private:
  std::string_view typed(int column, int type) const;
  std::string valueOf(int column) const;

  const Database& db_;
  const char* const table_;
  Statement statement_;
  const int keys_;
};

}  // namespace host::catalogue
