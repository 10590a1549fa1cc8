/*
 * Recounts what the catalogue keeps beside its rows, prints each difference and, when asked,
 * rewrites the counts and looks again. checkCatalogue refuses a path without a catalogue, takes
 * the index lock and only then opens the connection. checkOpen works on that connection and picks
 * the exit code. A failed read stays recorded in the connection, and checkCatalogue prints it
 * after the rest.
 */
#include "index_check.h"

#include <memory>

#include "catalogue_check.h"
#include "catalogue_file.h"
#include "catalogue_upgrade.h"
#include "check_store.h"
#include "core/exit_codes.h"
#include "notice.h"
#include "report/output.h"

namespace host::catalogue {

namespace {

// The catalogue's differences, SQLite's own first; the connection fails when it cannot read them.
std::vector<std::string> differences(Database& db) {
  std::vector<std::string> lines;
  for (const std::string& problem : integrityProblems(db)) lines.push_back("integrity: " + problem);
  Transaction snapshot(db);
  SqliteCheckRows rows(db);
  const CatalogueCheck check(rows);
  lines.insert(lines.end(), check.differences().begin(), check.differences().end());
  return lines;
}

void repair(Database& db) {
  // The write lock is taken at the start, so no other connection can change the rows between the
  // recount and the writes that rest on it.
  Transaction transaction(db, "BEGIN IMMEDIATE");
  SqliteCheckRows rows(db);
  SqliteRepairRows writes(db);
  CatalogueCheck(rows).repair(writes);
  transaction.commit();
}

void writeLines(Output& out, const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& line : lines) out.write(prefix + line + '\n');
}

// Checks the catalogue `db` and, with `mend`, repairs it; the exit code once the output is out.
int checkOpen(Database& db, Output& out, bool mend, bool quiet) {
  if (mend && !upgradeSchema(db)) return kSomeNotRead;  // the connection's failure, told after
  const std::vector<std::string> found = differences(db);
  // A failed read leaves the list incomplete, so none of it is printed; the caller reports the
  // connection's status instead.
  if (db.failed()) return kSomeNotRead;
  writeLines(out, found, "");
  if (!mend || found.empty()) return found.empty() ? kAllRead : kSomeNotRead;
  repair(db);
  const std::vector<std::string> left = differences(db);
  if (db.failed()) return kSomeNotRead;
  writeLines(out, left, "not mended: ");
  if (!quiet) {
    // The sizes are unsigned: 5 found and 2 left gives 3 mended, while 2 found and 3 left gives 2
    // - 2 = 0 instead of wrapping.
    notice(std::to_string(found.size() - std::min(found.size(), left.size())) +
           " differences mended, " + std::to_string(left.size()) + " left");
  }
  return left.empty() ? kAllRead : kSomeNotRead;
}

}  // namespace

Expected<LockFile> indexLock(const std::string& path) {
  return LockFile::take(path + ".lock", noticeOfWaiting(path, "indexed"));
}

Expected<int> checkCatalogue(const std::string& path, bool mend, bool quiet) {
  const Expected<bool> holds = holdsCatalogue(path);
  if (!holds) return holds.error();
  if (!*holds) return noCatalogueAt(path);
  // Declared before the connection, so destroyed after it: the database is let go before the lock.
  const Expected<LockFile> lock = indexLock(path);
  if (!lock) return lock.error();
  Expected<std::unique_ptr<Database>> db = openForWriting(path);
  if (!db) return std::move(db).error();
  Output out(stdout, true);
  const int code = checkOpen(**db, out, mend, quiet);
  if (const Expected<void> status = (*db)->status(); !status) {
    writeLines(out, {"cannot read the catalogue: " + status.error().message}, "");
  }
  if (Expected<void> finished = out.finish(); !finished) return std::move(finished).error();
  return code;
}

}  // namespace host::catalogue
