#include "catalogue_upgrade.h"

#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalogue_file.h"
#include "catalogue_schema.h"
#include "checked_rows.h"
#include "core/text_encoding.h"
#include "derived_columns.h"

namespace host::catalogue {

namespace {

// Every attribute's texts and number from its bytes; returns the attributes by id.
std::unordered_map<std::int64_t, Attribute> rederiveAttributes(Database& db) {
  std::unordered_map<std::int64_t, Attribute> attributes;
  Statement rows(db, "SELECT id, category, name FROM attribute");
  while (rows.step()) {
    Attribute& attribute = attributes[rows.integer(0)];
    attribute.name = rows.bytes(2);
    if (!rows.isNull(1)) attribute.catPath = rows.bytes(1);
  }
  Statement update(
      db, "UPDATE attribute SET name_text = ?2, value_text = ?3, number = ?4 WHERE id = ?1");
  for (const auto& [id, attribute] : attributes) {
    bindNameTerms(update.bind(1, id), 2, attribute.name).run();
  }
  return attributes;
}

// Every file's capture time from the attributes of its record.
void deriveTaken(Database& db, const std::unordered_map<std::int64_t, Attribute>& byId) {
  std::vector<std::pair<std::int64_t, std::string>> taken;
  Statement files(db, "SELECT id, attributes FROM file");
  std::vector<Attribute> record;
  while (files.step()) {
    record.clear();
    for (const std::int64_t id : fileAttributes(db, files.view(1))) {
      if (const auto found = byId.find(id); found != byId.end()) record.push_back(found->second);
    }
    if (std::optional<std::string> time = takenOf(record)) {
      taken.emplace_back(files.integer(0), std::move(*time));
    }
  }
  Statement update(db, "UPDATE file SET taken = ?2 WHERE id = ?1");
  for (const auto& [id, time] : taken) update.bind(1, id).bindText(2, time).run();
}

void rederiveComments(Database& db) {
  std::vector<std::pair<std::int64_t, std::string>> texts;
  Statement comments(db, "SELECT file, bytes FROM comment");
  while (comments.step()) texts.emplace_back(comments.integer(0), commentToUtf8(comments.view(1)));
  Statement update(db, "UPDATE comment SET text = ?2 WHERE file = ?1");
  for (const auto& [file, text] : texts) update.bind(1, file).bindText(2, text).run();
}

// The statement of kSchema that begins with `start`, as SQLite keeps it: without its ";".
std::string schemaStatement(const char* start) {
  const std::string_view schema(kSchema);
  const std::size_t at = schema.find(start);
  return std::string(schema.substr(at, schema.find(';', at) - at));
}

// The file table made anew as kSchema has it, with `taken` last, so that readers find it as
// they find a new catalogue's; a rename that left the views alone keeps the older rows aside.
void remakeFileTable(Database& db) {
  db.exec(schemaStatement("CREATE TABLE file(").c_str());
  db.exec(
      "INSERT INTO file SELECT *, NULL FROM file_before; DROP TABLE file_before; "
      "PRAGMA legacy_alter_table = OFF; CREATE INDEX file_taken ON file(taken);");
}

// A file's capture time added, and the columns an earlier exifac derived otherwise from the
// bytes stored derived anew.
void addTakenAndRederive(Database& db) {
  remakeFileTable(db);
  if (db.failed()) return;
  deriveTaken(db, rederiveAttributes(db));
  rederiveComments(db);
}

// What brings schema N + 1 from schema N, from schema 1 on: statements, then what derives the
// columns they add from the rows, if anything.
struct Step {
  const char* sql;
  void (*derive)(Database& db);
};

constexpr Step kSteps[] = {
    // 2: a root held back by an index says since when and why.
    {"ALTER TABLE root ADD COLUMN held_since INTEGER; ALTER TABLE root ADD COLUMN held_why TEXT;",
     nullptr},
    // 3: a file's capture time; texts copied from the file read as UTF-8 when they are, and a
    // number beyond a double's range infinite.
    {"PRAGMA legacy_alter_table = ON; ALTER TABLE file RENAME TO file_before;",
     addTakenAndRederive},
};

static_assert(std::size(kSteps) == kSchemaVersion - 1, "one step to each schema after the first");

}  // namespace

Expected<void> upgradeSchema(Database& db) {
  Transaction transaction(db, "BEGIN IMMEDIATE");
  const std::int64_t version = db.integer("PRAGMA user_version");
  if (version >= kSchemaVersion) return db.status();
  for (std::int64_t step = version; step < kSchemaVersion; ++step) {
    const Step& next = kSteps[step - 1];
    db.exec(next.sql);
    if (next.derive && !db.failed()) next.derive(db);
  }
  db.exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  transaction.commit();
  return db.status();
}

}  // namespace host::catalogue
