/*
 * Streams the rows of the catalogue's tables to callbacks for a consistency check, and runs the
 * writes that repair them. The reading side selects typeof() beside each value to be checked, so
 * that one of the wrong type arrives as a kind and its bytes instead of being converted unnoticed.
 * The column numbers in the lambdas follow the SELECT lists, so the two must change together. The
 * writing side prepares most of its statements once, in the constructor, and binds them anew for
 * each call. No transaction is opened here: grouping the writes is up to the caller.
 */
#include "check_store.h"

#include "derived_columns.h"
#include "row_statements.h"

namespace host::catalogue {

namespace {

// The value at `column`, whose SQLite type typeof() gave in the column before it.
Field fieldAt(const Statement& row, int column) {
  // The query must select typeof(x) directly before x: in folders(), column 1 is typeof(parent)
  // and column 2 is parent, so fieldAt(row, 2) reads both.
  const std::string_view type = row.view(column - 1);
  // Reals, texts and blobs all become Other. typeof() never gives 'missing', so that word can only
  // come from the literal in files().
  const Field::Kind kind = type == "null"      ? Field::Null
                           : type == "integer" ? Field::Integer
                           : type == "missing" ? Field::Missing
                                               : Field::Other;
  return {kind, row.view(column)};
}

// Hands over each row before stepping to the next, so the table is never gathered in memory; the
// query is still open while the callback runs.
template <typename Row, typename Make>
void eachRow(Database& db, const char* sql, const EachRow<Row>& each, Make make) {
  Statement rows(db, sql);
  while (rows.step()) each(make(rows));
}

void bindOptional(Statement& statement, int index, const std::optional<std::int64_t>& value) {
  // Tests for presence, not for zero: a first position of 0 is stored as 0.
  if (value) {
    statement.bind(index, *value);
  } else {
    // SQLite keeps a parameter's value when a statement is reset, so leaving it unbound could
    // store the value of the row before.
    statement.bindNull(index);
  }
}

}  // namespace

void SqliteCheckRows::folders(const EachRow<FolderFields>& each) {
  eachRow(db_, "SELECT id, typeof(parent), parent, typeof(path), path FROM folder", each,
          [](const Statement& row) {
            // The id has no typeof() before it, so the pairs start at column 1 and the values sit
            // at the even columns.
            return FolderFields{row.integer(0), fieldAt(row, 2), fieldAt(row, 4)};
          });
}

void SqliteCheckRows::attributes(const EachRow<AttributeFields>& each) {
  eachRow(db_,
          "SELECT id, typeof(category), category, typeof(name), name, typeof(name_text), "
          "name_text, typeof(files), files, typeof(first_file), first_file, "
          "typeof(first_position), first_position FROM attribute",
          each, [](const Statement& row) {
            return AttributeFields{row.integer(0),  fieldAt(row, 2), fieldAt(row, 4),
                                   fieldAt(row, 6), fieldAt(row, 8), fieldAt(row, 10),
                                   fieldAt(row, 12)};
          });
}

void SqliteCheckRows::files(const EachRow<FileFields>& each) {
  // An older schema has no capture time, which the next index adds.
  const bool taken =
      db_.integer("SELECT count(*) FROM pragma_table_info('file') WHERE name = 'taken'") > 0;
  // Naming a column that does not exist would make the whole query fail. The literal pair fills
  // columns 9 and 10 instead, so the lambda reads the same numbers either way and `taken` comes
  // out as Field::Missing, distinct from a NULL one.
  const std::string sql =
      std::string(
          "SELECT id, typeof(folder), folder, typeof(name), name, typeof(state), state, "
          "typeof(attributes), attributes, ") +
      (taken ? "typeof(taken), taken" : "'missing', NULL") + " FROM file";
  eachRow(db_, sql.c_str(), each, [](const Statement& row) {
    return FileFields{row.integer(0),  fieldAt(row, 2), fieldAt(row, 4),
                      fieldAt(row, 6), fieldAt(row, 8), fieldAt(row, 10)};
  });
}

void SqliteCheckRows::carriers(const EachRow<CarrierFields>& each) {
  eachRow(
      db_,
      "SELECT typeof(attribute), attribute, typeof(file), file, typeof(folder), folder, "
      "typeof(name), name FROM attribute_file",
      each, [](const Statement& row) {
        // No plain id comes first here, so the values sit at the odd columns.
        return CarrierFields{fieldAt(row, 1), fieldAt(row, 3), fieldAt(row, 5), fieldAt(row, 7)};
      });
}

void SqliteCheckRows::totals(const EachRow<TotalsFields>& each) {
  eachRow(db_, "SELECT typeof(files), files, typeof(records), records FROM totals", each,
          [](const Statement& row) {
            return TotalsFields{fieldAt(row, 1), fieldAt(row, 3)};
          });
}

void SqliteCheckRows::comments(const EachRow<std::int64_t>& each) {
  eachRow(db_, "SELECT file FROM comment", each,
          [](const Statement& row) { return row.integer(0); });
}

// Preparing a statement resolves the names in it, so the tables and columns used here, `taken`
// among them, must exist before a SqliteRepairRows is made.
struct SqliteRepairRows::Statements {
  explicit Statements(Database& db)
      : setParent(db, "UPDATE folder SET parent = ?2 WHERE id = ?1"),
        setCounts(db, statements::kSetAttributeCounts),
        removeAttribute(db, statements::kRemoveAttribute),
        addCarrier(db, statements::carrierRows(1).c_str()),
        addTotals(db, "INSERT INTO totals(files, records) VALUES(?1, ?2)"),
        removeComment(db, statements::kRemoveComment),
        setTaken(db, "UPDATE file SET taken = ?2 WHERE id = ?1") {}

  Statement setParent, setCounts, removeAttribute, addCarrier, addTotals, removeComment, setTaken;
};

SqliteRepairRows::SqliteRepairRows(Database& db)
    : db_(db), statements_(std::make_unique<Statements>(db)) {}

// Defined here because the header only declares Statements, and unique_ptr needs the complete type
// to delete it.
SqliteRepairRows::~SqliteRepairRows() = default;

void SqliteRepairRows::setParent(std::int64_t folder, std::optional<std::int64_t> parent) {
  Statement& set = statements_->setParent;
  set.bind(1, folder);
  bindOptional(set, 2, parent);
  set.run();
}

void SqliteRepairRows::setCounts(const AttributeCounts& counts) {
  Statement& set = statements_->setCounts;
  // The numbers follow the parameters of kSetAttributeCounts, which is defined elsewhere:
  // attribute, files, first file, first position.
  set.bind(1, counts.attribute).bind(2, counts.files);
  bindOptional(set, 3, counts.firstFile);
  bindOptional(set, 4, counts.firstPosition);
  set.run();
}

void SqliteRepairRows::removeAttribute(std::int64_t id) {
  statements_->removeAttribute.bind(1, id).run();
}

// Empties the whole table, not one attribute's rows: each row still wanted has to come back
// through addCarrier().
void SqliteRepairRows::removeCarriers() {
  db_.exec("DELETE FROM attribute_file");
}

void SqliteRepairRows::addCarrier(std::int64_t attribute, std::int64_t file, std::int64_t folder,
                                  std::string_view name) {
  // As a BLOB the name keeps its bytes whatever their encoding; stored as text, it would be
  // refused by CheckedRows::entryName().
  statements_->addCarrier.bind(1, attribute).bind(2, file).bind(3, folder).bindBlob(4, name).run();
}

void SqliteRepairRows::setTotals(std::int64_t files, std::int64_t records) {
  // Deleting first leaves a single row whether the table held none, one or several.
  db_.exec("DELETE FROM totals");
  statements_->addTotals.bind(1, files).bind(2, records).run();
}

void SqliteRepairRows::removeComment(std::int64_t file) {
  statements_->removeComment.bind(1, file).run();
}

void SqliteRepairRows::setTaken(std::int64_t file, const std::optional<std::string>& taken) {
  bindOptionalText(statements_->setTaken.bind(1, file), 2, taken).run();
}

std::vector<std::string> integrityProblems(Database& db) {
  std::vector<std::string> problems;
  Statement check(db, "PRAGMA integrity_check");
  while (check.step()) {
    // For a sound file SQLite gives the one row "ok"; otherwise the rows describe what it found,
    // by default up to 100 of them.
    if (check.view(0) != "ok") problems.push_back(check.bytes(0));
  }
  return problems;
}

}  // namespace host::catalogue
