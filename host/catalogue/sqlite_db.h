// A thin hold on SQLite: a connection and its prepared statements, each value bound as a
// parameter, every failure told in SQLite's own words. A failure ends a connection's use: it
// keeps the first one, and from then on every statement of it runs no more and gives no row, so
// that a unit of work (a query, a batch) runs to its end and asks `status` once there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/expected.h"
#include "core/owned_folder.h"

struct sqlite3;
struct sqlite3_stmt;

namespace host::catalogue {

class Database {
 public:
  // Opens `path`, as the user named it, with SQLite's open flags: its links are followed once, to
  // the file they lead to, which is opened with no link followed (SQLITE_OPEN_NOFOLLOW). Waits up
  // to the busy timeout for another connection's lock instead of failing at once.
  static Expected<std::unique_ptr<Database>> open(const std::string& path, int flags);
  // Opens the file `name` in `folder`, which the tool made there: no link is followed at all.
  static Expected<std::unique_ptr<Database>> open(const OwnedFolder& folder,
                                                  const std::string& name, int flags);
  // Opens `real` as it is, no link followed: a path, SQLite's URI of one where `flags` hold
  // SQLITE_OPEN_URI, or ":memory:"; `shown` names the catalogue in messages.
  static Expected<std::unique_ptr<Database>> open(std::string shown, const std::string& real,
                                                  int flags);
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

  // Keeps the error of the last call, named with the catalogue's path, unless one is kept
  // already: "cannot read" or "cannot write" (`doing`) the catalogue.
  void fail(std::string_view doing) const;
  // Keeps `error` unless one is kept already.
  void fail(Error error) const;
  bool failed() const { return failure_.has_value(); }
  // The first failure since the connection was opened, if any.
  Expected<void> status() const;
  // `value`, the answer of a unit of work, unless the connection has failed.
  template <typename T>
  Expected<T> checked(T value) const {
    if (failure_) return *failure_;
    return value;
  }

 private:
  Database(std::string shown, sqlite3* db, int flags);

  std::string path_;
  sqlite3* db_ = nullptr;
  // A connection that writes fails to write the catalogue; one that only reads finds it unfit.
  ErrorKind failureKind_;
  mutable std::optional<Error> failure_;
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
  // The same without a copy: `bytes` must stay in place until the statement is run or bound anew.
  Statement& bindBlobInPlace(int index, std::string_view bytes);
  Statement& bindText(int index, std::string_view text);
  Statement& bindNull(int index);

  // Steps to the next row; false once there is none, and the statement is reset then, or once
  // the connection has failed.
  bool step();
  // Runs a statement that gives no rows.
  void run();
  // Ends a query early, its rows left unread, ready to run again.
  void reset();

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
  // `begin` is "BEGIN", or "BEGIN IMMEDIATE" to take the write lock at once.
  Transaction(Database& db, const char* begin = "BEGIN");
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Commits; the connection's status tells whether it did.
  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace host::catalogue
