// The rows an index writes, with what must stay current as it writes them: each (category path,
// text) attribute once, with the number of files that carry it and the first of them in listing
// order (which orders the tree's levels), and the totals of files and records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/file_result.h"
#include "derived_columns.h"
#include "index_plan.h"
#include "sqlite_db.h"

namespace host::catalogue {

class CatalogueRows {
 public:
  CatalogueRows(Database& db, std::int64_t plugin);
  ~CatalogueRows();
  CatalogueRows(const CatalogueRows&) = delete;
  CatalogueRows& operator=(const CatalogueRows&) = delete;

  void begin();
  // Writes the attributes and totals the batch changed, then commits.
  void commit();
  void rollback();

  void addRoot(const RootRow& root);  // a root present: any hold on it ends
  // Keeps the root's row as it is, but for the hold: held since `nowNs` unless it was already.
  void holdRoot(const HeldRoot& held, std::int64_t nowNs);
  void removeRoot(const std::string& path);
  void addFolder(const FolderRow& folder);
  void removeFolder(std::int64_t id);
  void remove(const StoredRow& file);
  // Stores a file read, with what its rows derive from its record; `reading` must stay in place
  // until the batch's commit.
  void store(const Reading& reading, const FileResult& file, const DerivedColumns& derived);

  // Finds the first file of each counted whose first file was removed, in a transaction of its own.
  void settleFirstFiles();

 private:
  struct AttributeRow;
  struct Carrier;
  struct Statements;

  AttributeRow& rowOf(const Attribute& attribute);
  // Counts the file at `path` that `carrier` places beside the attribute `counted`.
  void count(AttributeRow& counted, const Carrier& carrier, const std::string& path,
             std::int64_t position);
  void uncount(AttributeRow& counted, std::int64_t file);
  void writeCarriers();
  void writeAttributeRows();

  Database& db_;
  const std::int64_t plugin_;
  std::unique_ptr<Statements> statements_;
  struct Cache;
  std::unique_ptr<Cache> cache_;
  std::int64_t files_ = 0;  // change of the totals in this batch
  std::int64_t records_ = 0;
};

}  // namespace host::catalogue
