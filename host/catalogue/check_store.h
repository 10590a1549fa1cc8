// The rows of a catalogue in SQLite as CatalogueCheck reads them, the writes of its repair, and
// SQLite's own check of the file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue_check.h"
#include "sqlite_db.h"

namespace host::catalogue {

class SqliteCheckRows : public CheckRows {
 public:
  explicit SqliteCheckRows(Database& db) : db_(db) {}
  void folders(const EachRow<FolderFields>& each) override;
  void attributes(const EachRow<AttributeFields>& each) override;
  void files(const EachRow<FileFields>& each) override;
  void carriers(const EachRow<CarrierFields>& each) override;
  void totals(const EachRow<TotalsFields>& each) override;
  void comments(const EachRow<std::int64_t>& each) override;

 private:
  Database& db_;
};

class SqliteRepairRows : public RepairRows {
 public:
  explicit SqliteRepairRows(Database& db);
  ~SqliteRepairRows() override;
  void setParent(std::int64_t folder, std::optional<std::int64_t> parent) override;
  void setCounts(const AttributeCounts& counts) override;
  void removeAttribute(std::int64_t id) override;
  void removeCarriers() override;
  void addCarrier(std::int64_t attribute, std::int64_t file, std::int64_t folder,
                  std::string_view name) override;
  void setTotals(std::int64_t files, std::int64_t records) override;
  void removeComment(std::int64_t file) override;
  void setTaken(std::int64_t file, const std::optional<std::string>& taken) override;

 private:
  struct Statements;
  Database& db_;
  std::unique_ptr<Statements> statements_;
};

// The lines of PRAGMA integrity_check, none when it finds the file sound.
std::vector<std::string> integrityProblems(Database& db);

}  // namespace host::catalogue
