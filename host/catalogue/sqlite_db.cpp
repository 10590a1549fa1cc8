#include "sqlite_db.h"

#include <sqlite3.h>

namespace host::catalogue {

namespace {

// Long enough for any checkpoint or another index's commit, short enough to tell of a stuck one.
constexpr int kBusyTimeoutMs = 60'000;

ErrorKind kindOf(int flags) {
  return flags & SQLITE_OPEN_READWRITE ? ErrorKind::NotWritten : ErrorKind::Refused;
}

}  // namespace

Expected<std::unique_ptr<Database>> Database::open(const std::string& path, int flags) {
  return open(path, followedPath(path), flags);
}

Expected<std::unique_ptr<Database>> Database::open(const OwnedFolder& folder,
                                                   const std::string& name, int flags) {
  return open(folder.pathOf(name), folder.realPathOf(name), flags);
}

Expected<std::unique_ptr<Database>> Database::open(std::string shown, const std::string& real,
                                                   int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(real.c_str(), &db, flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string cause = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return Error{kindOf(flags), "cannot open the catalogue " + shown + ": " + cause};
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return std::unique_ptr<Database>(new Database(std::move(shown), db, flags));
}

Database::Database(std::string shown, sqlite3* db, int flags)
    : path_(std::move(shown)), db_(db), failureKind_(kindOf(flags)) {}

Database::~Database() {
  sqlite3_close_v2(db_);
}

void Database::exec(const char* sql) {
  if (!failed() && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    fail("cannot write");
}

std::int64_t Database::integer(const char* sql) {
  Statement statement(*this, sql);
  const std::int64_t value = statement.step() ? statement.integer(0) : 0;
  while (statement.step()) {
  }
  return value;
}

std::int64_t Database::lastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}

void Database::rollback() noexcept {
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::fail(std::string_view doing) const {
  fail({failureKind_, std::string(doing) + " the catalogue " + path_ + ": " + sqlite3_errmsg(db_)});
}

void Database::fail(Error error) const {
  if (!failure_) failure_ = std::move(error);
}

Expected<void> Database::status() const {
  if (failure_) return *failure_;
  return {};
}

Statement::Statement(const Database& db, const char* sql) : db_(db) {
  if (!db.failed() && sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT,
                                         &statement_, nullptr) != SQLITE_OK) {
    db.fail("cannot read");
  }
}

Statement::~Statement() {
  sqlite3_finalize(statement_);
}

Statement& Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(statement_, index, value);
  return *this;
}

Statement& Statement::bindReal(int index, double value) {
  sqlite3_bind_double(statement_, index, value);
  return *this;
}

// SQLITE_TRANSIENT: SQLite keeps its own copy, so the caller's bytes may go at once.
Statement& Statement::bindBlob(int index, std::string_view bytes) {
  sqlite3_bind_blob64(statement_, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                      SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bindBlobInPlace(int index, std::string_view bytes) {
  sqlite3_bind_blob64(statement_, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                      SQLITE_STATIC);
  return *this;
}

Statement& Statement::bindText(int index, std::string_view text) {
  sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}

Statement& Statement::bindNull(int index) {
  sqlite3_bind_null(statement_, index);
  return *this;
}

bool Statement::step() {
  if (db_.failed()) return false;
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  sqlite3_reset(statement_);
  if (code != SQLITE_DONE) {
    sqlite3_clear_bindings(statement_);
    db_.fail(sqlite3_stmt_readonly(statement_) ? "cannot read" : "cannot write");
  }
  return false;
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  sqlite3_reset(statement_);
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double Statement::real(int column) const {
  return sqlite3_column_double(statement_, column);
}

bool Statement::isNull(int column) const {
  return type(column) == SQLITE_NULL;
}

int Statement::type(int column) const {
  return sqlite3_column_type(statement_, column);
}

const char* Statement::name(int column) const {
  return sqlite3_column_name(statement_, column);
}

std::string Statement::bytes(int column) const {
  return std::string(view(column));
}

std::string_view Statement::view(int column) const {
  const void* data = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  return data ? std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size))
              : std::string_view();
}

Transaction::Transaction(Database& db, const char* begin) : db_(db) {
  db_.exec(begin);
}

Transaction::~Transaction() {
  if (open_) db_.rollback();
}

void Transaction::commit() {
  db_.exec("COMMIT");
  open_ = db_.failed();  // a commit that failed leaves the transaction to roll back
}

}  // namespace host::catalogue
