#include "catalogue_upgrade.h"

#include <iterator>
#include <string>

#include "catalogue_file.h"

namespace host::catalogue {

namespace {

// The statements that bring schema N + 1 from schema N, from schema 1 on.
constexpr const char* kSteps[] = {
    // 2: a root held back by an index says since when and why.
    "ALTER TABLE root ADD COLUMN held_since INTEGER; ALTER TABLE root ADD COLUMN held_why TEXT;",
};

static_assert(std::size(kSteps) == kSchemaVersion - 1, "one step to each schema after the first");

}  // namespace

Expected<void> upgradeSchema(Database& db) {
  Transaction transaction(db, "BEGIN IMMEDIATE");
  const std::int64_t version = db.integer("PRAGMA user_version");
  if (version >= kSchemaVersion) return db.status();
  for (std::int64_t step = version; step < kSchemaVersion; ++step) db.exec(kSteps[step - 1]);
  db.exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  transaction.commit();
  return db.status();
}

}  // namespace host::catalogue
