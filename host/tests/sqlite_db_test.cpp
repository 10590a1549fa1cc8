// A connection keeps its first failure and runs nothing after it: the statements of a batch that
// failed midway neither run nor commit, and the batch's transaction rolls back whole.
#include "catalogue/sqlite_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace host::catalogue {
namespace {

std::unique_ptr<Database> inMemory() {
  return Database::open(":memory:", ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
}

// The rows of `table`, counted past the connection's own failure.
int rowsOf(const Database& db, const char* table) {
  int rows = -1;
  const std::string sql = std::string("SELECT count(*) FROM ") + table;
  sqlite3_exec(
      db.handle(), sql.c_str(),
      [](void* count, int, char** values, char**) {
        *static_cast<int*>(count) = std::stoi(values[0]);
        return 0;
      },
      &rows, nullptr);
  return rows;
}

TEST(Database, AFailureEndsTheBatchWhichRollsBackWhole) {
  const std::unique_ptr<Database> db = inMemory();
  db->exec("CREATE TABLE kept(n INTEGER)");
  {
    Transaction batch(*db);
    Statement(*db, "INSERT INTO kept VALUES(1)").run();
    Statement(*db, "INSERT INTO missing VALUES(2)").run();  // fails as it is prepared
    Statement add(*db, "INSERT INTO kept VALUES(3)");
    add.run();
    EXPECT_FALSE(Statement(*db, "SELECT n FROM kept").step());
    batch.commit();
  }
  ASSERT_TRUE(db->failed());
  const Expected<void> status = db->status();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().kind, ErrorKind::NotWritten);
  EXPECT_EQ(status.error().message, "cannot read the catalogue :memory:: no such table: missing");
  EXPECT_EQ(db->checked(7).error().message, status.error().message);
  EXPECT_EQ(rowsOf(*db, "kept"), 0);
}

TEST(Database, AConnectionThatReadsOnlyRefusesWhatItCannotRead) {
  const Expected<std::unique_ptr<Database>> db =
      Database::open(":memory:", ":memory:", SQLITE_OPEN_READONLY);
  ASSERT_TRUE(db);
  EXPECT_EQ((*db)->integer("SELECT count(*) FROM missing"), 0);
  EXPECT_EQ((*db)->status().error().kind, ErrorKind::Refused);
  EXPECT_EQ(inMemory()->checked(7).value(), 7);
}

}  // namespace
}  // namespace host::catalogue
