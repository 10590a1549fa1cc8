// libFuzzer entry: a small catalogue whose rows the input changes, read as find, tree and
// html --db read one. The input is a list of edits (a table, a row, a column and a value of any
// type, or a row removed or copied); the catalogue is made once from the schema, kept in memory
// with its NOT NULL constraints lifted while the edits are made, and handed to the reader as a
// file would be, with the schema as exifac writes it. The reader may refuse what it reads (an
// Error, after which its connection is done, so the next way of reading opens it again); an
// exception, a crash or a sanitizer report is a finding.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_schema.h"
#include "catalogue/sqlite_db.h"
#include "report/report.h"

namespace {

using host::Expected;
using host::catalogue::CatalogueReader;
using host::catalogue::Condition;
using host::catalogue::Database;
using host::catalogue::Statement;

// Five photos in three folders: records with pairs given twice and without a category path,
// one file without a record and one that could not be read, two comments; the counts, first
// files and carriers as an index keeps them.
constexpr const char* kPhotos = R"sql(
PRAGMA application_id = 1163411779;
INSERT INTO plugin VALUES(1, CAST('/usr/lib/libexifac.so.0' AS BLOB), 90000, 1, '00ff', NULL, NULL);
INSERT INTO root(id, path, device, recursive)
  VALUES(1, CAST('/photos' AS BLOB), 1, 1), (2, CAST('/e.jpg' AS BLOB), 1, 0);
INSERT INTO folder VALUES(1, NULL, CAST('/' AS BLOB), 1), (2, NULL, CAST('/photos' AS BLOB), 1),
  (3, 2, CAST('/photos/2024' AS BLOB), 1);
INSERT INTO attribute VALUES
  (1, CAST('Exif\Camera' AS BLOB), 'Exif\Camera', CAST('(Exif)[Camera]:Canon EOS 40D' AS BLOB),
   '(Exif)[Camera]:Canon EOS 40D', 'Canon EOS 40D', 40.0, 2, 1, 0),
  (2, CAST('Exif\Time\Year' AS BLOB), 'Exif\Time\Year', X'2845786966295B54696D655D3A32303038944E',
   '(Exif)[Time]:2008年', '2008年', 2008.0, 1, 1, 1),
  (3, NULL, NULL, CAST('plain' AS BLOB), 'plain', 'plain', NULL, 1, 1, 2),
  (4, CAST('Exif\F' AS BLOB), 'Exif\F', CAST('(Exif)[F]:F2.8' AS BLOB), '(Exif)[F]:F2.8', 'F2.8',
   2.8, 1, 2, 1),
  (5, CAST('Exif\Camera' AS BLOB), 'Exif\Camera', CAST('(Exif)[Camera]:NIKON D70' AS BLOB),
   '(Exif)[Camera]:NIKON D70', 'NIKON D70', 70.0, 1, 5, 0),
  (6, X'457869665C835C', 'Exif\ソ', X'284578696629835C3A312F313235', '(Exif)ソ:1/125', '1/125',
   0.008, 1, 5, 1);
INSERT INTO file VALUES
  (1, 2, CAST('a.jpg' AS BLOB), 2048, 1700000000000000000, 1700000000000000000, 1, 11, 1, 1, NULL,
   '[1,2,3]', NULL),
  (2, 2, CAST('b.jpg' AS BLOB), 4096, 1700000000000000001, 1700000000000000001, 1, 12, 1, 1, NULL,
   '[1,4,4]', NULL),
  (3, 3, CAST('c.jpg' AS BLOB), 10, 1, 1, 1, 13, 1, 0, NULL, '[]', NULL),
  (4, 3, CAST('d.jpg' AS BLOB), 0, -1, 0, 1, 14, 1, 2, 'cannot read', '[]', NULL),
  (5, 1, CAST('e.jpg' AS BLOB), 512, 0, 0, 1, 15, 1, 1, NULL, '[5,6]', NULL);
INSERT INTO attribute_file VALUES(1, 1, 2, CAST('a.jpg' AS BLOB)), (2, 1, 2, CAST('a.jpg' AS BLOB)),
  (3, 1, 2, CAST('a.jpg' AS BLOB)), (1, 2, 2, CAST('b.jpg' AS BLOB)),
  (4, 2, 2, CAST('b.jpg' AS BLOB)), (5, 5, 1, CAST('e.jpg' AS BLOB)),
  (6, 5, 1, CAST('e.jpg' AS BLOB));
INSERT INTO comment VALUES(1, X'6E6F74650D0A8E52', 'note' || char(13, 10) || '山'),
  (5, CAST('x' AS BLOB), 'x');
UPDATE totals SET files = 4, records = 3;
)sql";

// What a reader reads, in the order of the edits' table numbers.
constexpr const char* kTables[] = {"attribute",      "file",    "folder",
                                   "attribute_file", "comment", "totals"};

// Conditions that take each way to the files: every file's row, and the carriers of the rarest
// pair with and without the rows of the files found.
const std::vector<std::vector<Condition>>& conditionSets() {
  static const std::vector<std::vector<Condition>> sets = [] {
    std::vector<std::vector<Condition>> made;
    for (const auto& texts : std::vector<std::vector<const char*>>{
             {}, {"Exif\\Camera"}, {"Exif\\F=2.8"}, {"Exif\\Camera~nikon", "Exif\\Time<2010"}}) {
      std::vector<Condition>& conditions = made.emplace_back();
      for (const char* text : texts) {
        conditions.push_back(host::catalogue::parseCondition(text).value());
      }
    }
    return made;
  }();
  return sets;
}

std::unique_ptr<Database> inMemory() {
  Expected<std::unique_ptr<Database>> db =
      Database::open(":memory:", ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) __builtin_trap();
  return std::move(*db);
}

std::unique_ptr<Database> load(const std::vector<unsigned char>& image) {
  std::unique_ptr<Database> db = inMemory();
  const auto size = static_cast<sqlite3_int64>(image.size());
  auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
  if (bytes == nullptr) __builtin_trap();
  std::memcpy(bytes, image.data(), image.size());
  if (sqlite3_deserialize(db->handle(), "main", bytes, size, size,
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) !=
      SQLITE_OK) {
    __builtin_trap();
  }
  return db;
}

std::vector<unsigned char> save(const Database& db) {
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db.handle(), "main", &size, 0);
  if (bytes == nullptr) __builtin_trap();
  std::vector<unsigned char> image(bytes, bytes + size);
  sqlite3_free(bytes);
  return image;
}

// The name of each table with its CREATE statement as the schema has it and without NOT NULL.
struct TableSchema {
  std::string name;
  std::string sql;
  std::string relaxed;
};

const std::vector<TableSchema>& schemas() {
  static const std::vector<TableSchema> tables = [] {
    const std::unique_ptr<Database> made = inMemory();
    made->exec(host::catalogue::kSchema);
    std::vector<TableSchema> found;
    for (Statement ours(*made, "SELECT name, sql FROM sqlite_schema WHERE type = 'table'");
         ours.step();) {
      TableSchema& table = found.emplace_back(TableSchema{ours.bytes(0), ours.bytes(1), {}});
      table.relaxed = table.sql;
      for (std::size_t at; (at = table.relaxed.find(" NOT NULL")) != std::string::npos;) {
        table.relaxed.erase(at, 9);
      }
    }
    return found;
  }();
  return tables;
}

// Sets the CREATE statement of each table: `relaxed`, so that edits may leave NULL anywhere,
// or as the schema has it.
void writeSchema(Database& db, bool relaxed) {
  db.exec("PRAGMA writable_schema = ON");
  Statement set(db, "UPDATE sqlite_schema SET sql = ?2 WHERE name = ?1");
  for (const TableSchema& table : schemas()) {
    set.bindText(1, table.name).bindText(2, relaxed ? table.relaxed : table.sql).run();
  }
  db.exec("PRAGMA writable_schema = OFF");
}

// The photos' catalogue with the relaxed schema, as the edits start from it.
const std::vector<unsigned char>& photos() {
  static const std::vector<unsigned char> image = [] {
    const std::unique_ptr<Database> db = inMemory();
    db->exec(host::catalogue::kSchema);
    db->exec(kPhotos);
    db->exec(("PRAGMA user_version = " + std::to_string(host::catalogue::kSchemaVersion)).c_str());
    writeSchema(*db, true);
    if (db->failed()) __builtin_trap();
    return save(*db);
  }();
  return image;
}

// A table a reader reads: its columns, and what picks its rows in order ("rowid", or
// attribute_file's key).
struct TableShape {
  std::string name;
  std::vector<std::string> columns;
  std::string key;
};

const std::vector<TableShape>& shapes() {
  static const std::vector<TableShape> found = [] {
    const std::unique_ptr<Database> db = load(photos());
    std::vector<TableShape> tables;
    for (const char* name : kTables) {
      TableShape& table = tables.emplace_back(TableShape{
          name, {}, std::string(name) == "attribute_file" ? "attribute, file" : "rowid"});
      const std::string columns = "SELECT name FROM pragma_table_info('" + table.name + "')";
      for (Statement column(*db, columns.c_str()); column.step();) {
        table.columns.push_back(column.bytes(0));
      }
    }
    return tables;
  }();
  return found;
}

const TableShape& shapeOf(const std::string& name) {
  const std::vector<TableShape>& tables = shapes();
  return *std::find_if(tables.begin(), tables.end(),
                       [&](const TableShape& table) { return table.name == name; });
}

constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kEdges[] = {kLeast,    -1,        0,           1,         2,         5,    6,
                                   1LL << 31, 1LL << 32, 200'000'000, 1LL << 53, 1LL << 62, kMost};

// A value of any type, with the ones that matter most made likely: small numbers, edges, lists
// of ids and absolute paths.
void bindValue(Statement& statement, int index, FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 8)) {
    case 0:
      statement.bindNull(index);
      break;
    case 1:
      statement.bind(index, input.ConsumeIntegralInRange<std::int64_t>(-2, 12));
      break;
    case 2:
      statement.bind(index, input.PickValueInArray(kEdges));
      break;
    case 3:
      statement.bind(index, input.ConsumeIntegral<std::int64_t>());
      break;
    case 4:
      statement.bindReal(index, input.ConsumeFloatingPoint<double>());
      break;
    case 5:
      statement.bindText(index, input.ConsumeRandomLengthString(64));
      break;
    case 6:
      statement.bindBlob(index, input.ConsumeRandomLengthString(64));
      break;
    case 7: {
      std::string list = "[";
      for (int count = input.ConsumeIntegralInRange(0, 4); count > 0; --count) {
        list += std::to_string(input.ConsumeIntegralInRange(-1, 8)) + (count > 1 ? "," : "");
      }
      statement.bindText(index, list + "]");
      break;
    }
    default:
      statement.bindBlob(index, "/" + input.ConsumeRandomLengthString(32));
  }
}

// One edit of a row picked by its place in the table; one that breaks a constraint left is
// dropped, as SQLite refuses it. So is one that SQLite refuses otherwise (a value of the wrong
// type for an id, which it keeps as the rowid): the connection that failed gives way to one
// opened on the catalogue as it was before the edit.
void edit(std::unique_ptr<Database>& db, FuzzedDataProvider& input) {
  const std::vector<unsigned char> before = save(*db);
  const std::string table = input.PickValueInArray(kTables);
  const TableShape& shape = shapeOf(table);
  const std::string row = " WHERE (" + shape.key + ") IN (SELECT " + shape.key + " FROM " + table +
                          " ORDER BY 1 LIMIT 1 OFFSET ?2)";
  const auto place = input.ConsumeIntegralInRange<std::int64_t>(0, 7);
  std::string sql;
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      sql = "DELETE FROM " + table + row;
      break;
    case 1: {
      // A copy under a new id, where the table has one.
      std::string columns, values;
      for (const std::string& column : shape.columns) {
        columns += (columns.empty() ? "" : ", ") + column;
        values += (values.empty() ? "" : ", ") +
                  (column == "id" ? "(SELECT max(id) + 1 FROM " + table + ")" : column);
      }
      sql = "INSERT OR IGNORE INTO " + table + "(" + columns + ") SELECT " + values + " FROM " +
            table + row;
      break;
    }
    default: {
      const std::string& column =
          shape.columns[input.ConsumeIntegralInRange<std::size_t>(0, shape.columns.size() - 1)];
      sql = "UPDATE OR IGNORE " + table + " SET " + column + " = ?1" + row;
    }
  }
  {
    Statement statement(*db, sql.c_str());
    if (sql[0] == 'U') bindValue(statement, 1, input);
    statement.bind(2, place).run();
  }
  if (db->failed()) db = load(before);
}

bool readPaths(const CatalogueReader& reader, const std::vector<Condition>& conditions) {
  return reader.paths(conditions).ok();
}

bool readTree(const CatalogueReader& reader, const std::vector<Condition>& conditions) {
  const Expected<host::CategoryTree> tree = reader.tree(conditions);
  if (!tree) return false;
  tree->render(false);
  tree->render(true);
  return true;
}

bool readFiles(const CatalogueReader& reader, const std::vector<Condition>& conditions) {
  static std::FILE* const sink = std::fopen("/dev/null", "w");
  host::Output out(sink, true);
  const std::unique_ptr<host::Report> json = host::makeJsonReport(out);
  const std::unique_ptr<host::Report> csv = host::makeCsvReport(out);
  const Expected<void> each =
      reader.forEachFile(conditions, [&](const host::catalogue::StoredFile& file) {
        for (host::Report* report : {json.get(), csv.get()}) {
          host::FileResult result = file.result();
          report->prepare(result);
          report->add(result);
        }
      });
  if (!each) return false;
  json->finish();
  csv->finish();
  return true;
}

// What find, find --json, find --csv, tree and html --db do with the reader of the catalogue
// `image`; after a refusal the next way reads through a reader opened anew.
void readAll(const std::vector<unsigned char>& image) {
  std::unique_ptr<CatalogueReader> reader;
  for (const std::vector<Condition>& conditions : conditionSets()) {
    for (const auto way : {readPaths, readTree, readFiles}) {
      if (!reader) {
        Expected<std::unique_ptr<CatalogueReader>> opened = CatalogueReader::open(load(image));
        if (!opened) return;
        reader = std::move(*opened);
      }
      if (!way(*reader, conditions)) reader.reset();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The photos' catalogue must read as it was written: else every finding would be the
  // catalogue's own fault.
  std::unique_ptr<Database> db = load(photos());
  writeSchema(*db, false);
  const Expected<std::unique_ptr<CatalogueReader>> reader = CatalogueReader::open(load(save(*db)));
  if (!reader || (*reader)->paths({})->size() != 4 ||
      (*reader)->paths(conditionSets()[2])->size() != 1) {
    __builtin_trap();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::unique_ptr<Database> db = load(photos());
  for (int edits = 0; edits < 16 && input.remaining_bytes() > 0; ++edits) edit(db, input);
  writeSchema(*db, false);
  readAll(save(*db));
  return 0;
}
