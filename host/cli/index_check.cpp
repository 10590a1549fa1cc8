/*
 * Compares what the catalogue keeps beside its rows with the rows themselves, and rewrites it when
 * asked to mend. checkCatalogue takes the index lock before it opens the database and holds it to
 * the end, so the check, the repair and the second check run under one lock. The second check
 * supplies the count of what is left.
 */
#include "index_check.h"

#include <memory>

#include "catalogue/catalogue_check.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_upgrade.h"
#include "catalogue/check_store.h"
#include "command_line.h"
#include "error_exit.h"
#include "options.h"

namespace host::catalogue {

namespace {

// The catalogue's differences, SQLite's own first; throws CatalogueError when it cannot be read.
std::vector<std::string> differences(Database& db) {
  std::vector<std::string> lines;
  for (const std::string& problem : integrityProblems(db)) lines.push_back("integrity: " + problem);
  // One transaction around the reads lets the rows and the counts compared come from the same
  // state. It is not committed, as nothing is written.
  Transaction snapshot(db);
  SqliteCheckRows rows(db);
  const CatalogueCheck check(rows);
  lines.insert(lines.end(), check.differences().begin(), check.differences().end());
  return lines;
}

void repair(Database& db) {
  // Takes SQLite's write lock at the start rather than at the first write, so no other writer can
  // change the rows between the recount and the rewriting.
  Transaction transaction(db, "BEGIN IMMEDIATE");
  SqliteCheckRows rows(db);
  SqliteRepairRows writes(db);
  CatalogueCheck(rows).repair(writes);
  transaction.commit();
}

void writeLines(Output& out, const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& line : lines) out.write(prefix + line + '\n');
}

}  // namespace

// The caller must keep the returned lock for as long as it works on the catalogue. The message
// covers a holder that is not known, for which the text is empty.
LockFile indexLock(const std::string& path) {
  return LockFile(path + ".lock", [&](const std::string& holder) {
    report(path + " is being indexed by " +
           (holder.empty() ? std::string("another process") : "process " + holder) +
           "; waiting for it");
  });
}

int checkCatalogue(const std::string& path, bool mend, bool quiet) {
  if (!holdsCatalogue(path)) {
    report("no catalogue at " + path + " (exifac index makes it)");
    return kUsageError;
  }
  const LockFile lock = indexLock(path);
  const std::unique_ptr<Database> db = openForWriting(path);
  Output out(stdout, true);
  std::vector<std::string> found;
  try {
    if (mend) upgradeSchema(*db);
    found = differences(*db);
    writeLines(out, found, "");
    // A plain check ends here, and so does a repair with nothing to mend.
    if (!mend || found.empty()) return finishOutput(out, found.empty() ? kAllRead : kSomeNotRead);
    repair(*db);
    const std::vector<std::string> left = differences(*db);
    writeLines(out, left, "not mended: ");
    if (!quiet) {
      // The minimum keeps the unsigned subtraction from wrapping: 5 found and 2 left give 3
      // mended, while 2 found and 3 left give 0.
      report(std::to_string(found.size() - std::min(found.size(), left.size())) +
             " differences mended, " + std::to_string(left.size()) + " left");
    }
    return finishOutput(out, left.empty() ? kAllRead : kSomeNotRead);
  } catch (const CatalogueError& e) {
    // Goes to standard output as one more line of the check, after those already written, and
    // gives the same exit code as a difference.
    writeLines(out, {std::string("cannot read the catalogue: ") + e.what()}, "");
    return finishOutput(out, kSomeNotRead);
  }
}

}  // namespace host::catalogue
