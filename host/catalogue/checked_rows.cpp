/*
 * Checks values as they are taken from catalogue rows, and compares the tables' definitions with
 * those of a newly made schema. A getter of CheckedRows first has typed() compare the storage
 * class, then tests the range or form; the optional ones turn NULL into no value before that. A
 * failed check ends in the free function damaged(), which fails the connection, while the getter
 * still returns a usable value. Callers can thus take a whole row without testing each value, but
 * must look at the connection's failure before they rely on what they read.
 */
#include "checked_rows.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "catalogue_schema.h"
#include "id_list.h"

namespace host::catalogue {

namespace {

// The tables readers read; `plugin` and `root` are the index's alone.
constexpr const char* kOwnTables =
    "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name IN "
    "('folder', 'attribute', 'file', 'attribute_file', 'comment', 'totals')";

// SQLite has five storage classes, so what is left for the default is NULL.
const char* typeName(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    case SQLITE_BLOB:
      return "BLOB";
    default:
      return "NULL";
  }
}

// The name and the CREATE statement of each table readers read, as SQLite keeps them for the
// schema; made once. None when no database could be made in memory.
const std::vector<std::pair<std::string, std::string>>& ownTables() {
  // The initializer of a static local runs once, even with several threads calling, and its result
  // is kept, an empty list included. Running kSchema and reading sqlite_schema back gives the
  // statements in the form SQLite stores them, so checkTables() can compare them byte for byte.
  static const auto tables = [] {
    std::vector<std::pair<std::string, std::string>> found;
    const Expected<std::unique_ptr<Database>> made =
        Database::open(":memory:", ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!made) return found;
    (*made)->exec(kSchema);
    // The statement lives only as long as the loop, so it is gone before `made` closes its
    // database.
    for (Statement ours(**made, kOwnTables); ours.step();) {
      found.emplace_back(ours.bytes(0), ours.bytes(1));
    }
    return found;
  }();
  return tables;
}

bool hasZero(std::string_view bytes) {
  return bytes.find('\0') != std::string_view::npos;
}

bool isEntry(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         !hasZero(name);
}

bool isFolder(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  // Takes one level at a time: in "/a/b" it checks "a" from 1 to 2, then "b" from 3 to 4, and ends
  // with `at` at 5. "/" alone skips the loop and is accepted; "//" fails on its empty level.
  for (std::size_t at = 1; at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (!isEntry(path.substr(at, end - at))) return false;
    at = end + 1;
    if (at == path.size()) return false;  // a '/' at the end
  }
  return true;
}

}  // namespace

void damaged(const Database& db, std::string_view table, std::string_view row,
             std::string_view what) {
  std::string message = "damaged catalogue: ";
  message.append(table);
  // Without a row the message goes straight from the table to the reason, as in "damaged
  // catalogue: sqlite_schema: no table file (in PATH)".
  if (!row.empty()) message.append(" ").append(row);
  message.append(": ").append(what).append(" (in ").append(db.path()).append(")");
  db.fail({ErrorKind::Refused, std::move(message)});
}

namespace {

std::string notAnIdList(std::string_view column, const std::string& why) {
  return std::string(column) + " is not a JSON array of positive ids (" + why + ")";
}

}  // namespace

std::vector<std::int64_t> fileAttributes(const Database& db, std::string_view list) {
  Expected<std::vector<std::int64_t>> ids = parseIdList(list);
  if (ids) return std::move(*ids);
  // Only the list's text is passed in, so the message cannot name the row.
  damaged(db, "file", "", notAnIdList("attributes", ids.error().message));
  return {};
}

void checkTables(const Database& db) {
  Statement theirs(db,
                   "SELECT rowid, type, sql FROM sqlite_schema "
                   "WHERE name = ?1 AND type IN ('table', 'view')");
  // With an empty list the loop below would compare nothing and let any catalogue pass, so this
  // case has to fail by itself.
  if (ownTables().empty()) {
    db.fail({ErrorKind::Refused,
             "cannot check the tables of the catalogue " + db.path() + ": out of memory"});
  }
  for (const auto& [name, sql] : ownTables()) {
    theirs.bindText(1, name);
    if (!theirs.step()) {
      damaged(db, "sqlite_schema", "", "no table " + name);
      return;
    }
    // A view shows by its type, but a virtual table is listed as 'table' too and only its CREATE
    // statement tells it apart. The comparison is exact: a difference in spacing alone is refused.
    if (theirs.view(1) != "table" || theirs.view(2) != sql) {
      damaged(db, "sqlite_schema", "row " + std::to_string(theirs.integer(0)),
              "the table " + name + " is not as exifac makes it");
    }
    // SQLite refuses to bind a statement that still stands on a row, so it is ended before the
    // next name.
    theirs.run();
  }
}

// Only the pointer `table` is kept, so it must outlive the object, as a string literal does.
CheckedRows::CheckedRows(const Database& db, const char* table, const char* sql, int keys)
    : db_(db), table_(table), statement_(db, sql), keys_(keys) {}

CheckedRows& CheckedRows::bind(int index, std::int64_t value) {
  statement_.bind(index, value);
  return *this;
}

bool CheckedRows::step() {
  return statement_.step();
}

std::int64_t CheckedRows::id(int column) const {
  // Called for its check alone. After a wrong type, what integer() gives still has to pass the
  // range test below.
  typed(column, SQLITE_INTEGER);
  const std::int64_t value = statement_.integer(column);
  if (value < 1) {
    damaged(std::string(statement_.name(column)) + " " + std::to_string(value) +
            " is not a positive id");
    return 1;
  }
  return value;
}

std::optional<std::int64_t> CheckedRows::optionalId(int column) const {
  // Only NULL counts as absent; a 0 or a negative number is still damage.
  if (statement_.isNull(column)) return std::nullopt;
  return id(column);
}

std::int64_t CheckedRows::integer(int column, std::int64_t least, std::int64_t most) const {
  typed(column, SQLITE_INTEGER);
  const std::int64_t value = statement_.integer(column);
  // Both bounds are allowed values. With 0 to 3, a stored 7 fails the connection and gives 0, so
  // `least` must be a value the caller can use.
  if (value < least || value > most) {
    damaged(std::string(statement_.name(column)) + " " + std::to_string(value) +
            " is out of range (" + std::to_string(least) + " to " + std::to_string(most) + ")");
    return least;
  }
  return value;
}

std::optional<std::int64_t> CheckedRows::optionalInteger(int column, std::int64_t least,
                                                         std::int64_t most) const {
  if (statement_.isNull(column)) return std::nullopt;
  return integer(column, least, most);
}

std::string_view CheckedRows::pluginText(int column) const {
  // After a wrong type this is empty and passes the test below, so the column is reported once.
  const std::string_view bytes = typed(column, SQLITE_BLOB);
  if (!hasZero(bytes)) return bytes;
  damaged(std::string(statement_.name(column)) + " holds a zero byte");
  return {};
}

std::optional<std::string_view> CheckedRows::optionalPluginText(int column) const {
  if (statement_.isNull(column)) return std::nullopt;
  return pluginText(column);
}

std::string_view CheckedRows::blob(int column) const {
  return typed(column, SQLITE_BLOB);
}

std::string_view CheckedRows::text(int column) const {
  return typed(column, SQLITE_TEXT);
}

std::optional<std::string_view> CheckedRows::optionalText(int column) const {
  if (statement_.isNull(column)) return std::nullopt;
  return text(column);
}

std::optional<double> CheckedRows::optionalReal(int column) const {
  if (statement_.isNull(column)) return std::nullopt;
  // A number stored as INTEGER is refused as well, although SQLite could convert it.
  typed(column, SQLITE_FLOAT);
  return statement_.real(column);
}

std::string_view CheckedRows::folderPath(int column) const {
  const std::string_view path = typed(column, SQLITE_BLOB);
  if (isFolder(path)) return path;
  damaged(std::string(statement_.name(column)) +
          " is not an absolute path without empty, . or .. levels");
  return "/";
}

std::string_view CheckedRows::entryName(int column) const {
  const std::string_view name = typed(column, SQLITE_BLOB);
  if (isEntry(name)) return name;
  damaged(std::string(statement_.name(column)) + " is not the name of an entry in a folder");
  // "-" passes isEntry(), as "/" passes isFolder(), so a path joined from them before the failure
  // is noticed is still well formed.
  return "-";
}

std::vector<std::int64_t> CheckedRows::idList(int column) const {
  Expected<std::vector<std::int64_t>> ids = parseIdList(typed(column, SQLITE_TEXT));
  if (ids) return std::move(*ids);
  damaged(notAnIdList(statement_.name(column), ids.error().message));
  return {};
}

void CheckedRows::damaged(std::string_view what) const {
  // Gives "row 7" with one key column and "row (7, 12)" with two.
  std::string row = "row " + (keys_ == 1 ? valueOf(0) : "(" + valueOf(0) + ", " + valueOf(1) + ")");
  // Unqualified, the name would find only this member, which takes one argument.
  catalogue::damaged(db_, table_, row, what);
}

// Compares the storage class exactly, with no conversion. The view points into SQLite's memory for
// the current row, so it must be used or copied before the next step() or finish().
std::string_view CheckedRows::typed(int column, int type) const {
  const int found = statement_.type(column);
  if (found == type) return statement_.view(column);
  damaged(std::string(statement_.name(column)) + " is " + typeName(found) + ", not " +
          typeName(type));
  return {};
}

// Names a key of another type by that type, such as "row TEXT", as its bytes could be anything.
// Using id() here would recurse, since its failure calls damaged() again.
std::string CheckedRows::valueOf(int column) const {
  const int type = statement_.type(column);
  return type == SQLITE_INTEGER ? std::to_string(statement_.integer(column)) : typeName(type);
}

}  // namespace host::catalogue
