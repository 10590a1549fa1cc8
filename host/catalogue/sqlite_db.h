// A thin hold on SQLite: a connection and its prepared statements, each value bound as a
// parameter, every failure thrown with SQLite's own words.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/owned_folder.h"

struct sqlite3;
struct sqlite3_stmt;

namespace host::catalogue {

struct CatalogueError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Database {
 public:
  // Opens `path`, as the user named it, with SQLite's open flags: its links are followed once, to
  // the file they lead to, which is opened with no link followed (SQLITE_OPEN_NOFOLLOW). Waits up
  // to the busy timeout for another connection's lock instead of failing at once.
  Database(const std::string& path, int flags);
  // Opens the file `name` in `folder`, which the tool made there: no link is followed at all.
  Database(const OwnedFolder& folder, const std::string& name, int flags);
  // Opens `real` as it is, no link followed: a path, SQLite's URI of one where `flags` hold
  // SQLITE_OPEN_URI, or ":memory:"; `shown` names the catalogue in messages.
  Database(std::string shown, const std::string& real, int flags);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs statements that take no parameters.
  void exec(const char* sql);
  // The integer a one-row query gives, as PRAGMA user_version does.
  std::int64_t integer(const char* sql);
  std::int64_t lastInsertId() const;
  // Ends the open transaction, if any, keeping nothing of it.
  void rollback() noexcept;
  sqlite3* handle() const { return db_; }
  const std::string& path() const { return path_; }

  // The error of the last call, named with the catalogue's path.
  [[noreturn]] void fail(std::string_view doing) const;

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
};

// One prepared statement, reset after each run so that it can serve again.
class Statement {
 public:
  Statement(const Database& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1, as in SQL's ?1.
  Statement& bind(int index, std::int64_t value);
  Statement& bindReal(int index, double value);
  Statement& bindBlob(int index, std::string_view bytes);
  Statement& bindText(int index, std::string_view text);
  Statement& bindNull(int index);

  // Steps to the next row; false once there is none, and the statement is reset then.
  bool step();
  // Runs a statement that gives no rows.
  void run();

  std::int64_t integer(int column) const;
  double real(int column) const;
  bool isNull(int column) const;
  // SQLite's type of the value (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or
  // SQLITE_NULL) and the column's name, for the checks of what a catalogue holds.
  int type(int column) const;
  const char* name(int column) const;
  std::string bytes(int column) const;
  std::string_view view(int column) const;  // valid until the next step

 private:
  const Database& db_;
  sqlite3_stmt* statement_ = nullptr;
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  Transaction(Database& db, const char* begin = "BEGIN");
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace host::catalogue
