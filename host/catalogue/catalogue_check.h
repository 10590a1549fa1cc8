// The check of what the catalogue keeps beside its rows, recounted from the rows: each
// attribute's count of files and first file, the attributes each file carries, each file's
// capture time, the totals, the folders of the files and the chain of parents. It reads rows
// through CheckRows and writes a repair through RepairRows, so that it is the same whatever
// database holds them; the values it reads may be anything, and what it cannot make sense of is a
// difference too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::catalogue {

// A value of a row as the database holds it; `text` is valid during the call that hands it over.
struct Field {
  enum Kind { Null, Integer, Other, Missing } kind = Null;  // Missing: a column of a later schema
  std::string_view text;  // an integer's digits, or the bytes of a text or BLOB
};

struct FolderFields {
  std::int64_t id;
  Field parent, path;
};

struct FileFields {
  std::int64_t id;
  Field folder, name, state, attributes, taken;
};

struct AttributeFields {
  std::int64_t id;
  Field category, name, nameText, files, firstFile, firstPosition;
};

struct CarrierFields {
  Field attribute, file, folder, name;
};

struct TotalsFields {
  Field files, records;
};

template <typename Row>
using EachRow = std::function<void(const Row&)>;

// The rows a check reads, each table in any order.
class CheckRows {
 public:
  virtual ~CheckRows() = default;
  virtual void folders(const EachRow<FolderFields>& each) = 0;
  virtual void attributes(const EachRow<AttributeFields>& each) = 0;
  virtual void files(const EachRow<FileFields>& each) = 0;
  virtual void carriers(const EachRow<CarrierFields>& each) = 0;
  virtual void totals(const EachRow<TotalsFields>& each) = 0;
  virtual void comments(const EachRow<std::int64_t>& each) = 0;  // the file of each
};

struct AttributeCounts {
  std::int64_t attribute;
  std::int64_t files;
  std::optional<std::int64_t> firstFile, firstPosition;
};

// What a repair writes, within the one transaction of the caller.
class RepairRows {
 public:
  virtual ~RepairRows() = default;
  virtual void setParent(std::int64_t folder, std::optional<std::int64_t> parent) = 0;
  virtual void setCounts(const AttributeCounts& counts) = 0;
  virtual void removeAttribute(std::int64_t id) = 0;
  virtual void removeCarriers() = 0;  // every one, before addCarrier writes them all again
  virtual void addCarrier(std::int64_t attribute, std::int64_t file, std::int64_t folder,
                          std::string_view name) = 0;
  virtual void setTotals(std::int64_t files, std::int64_t records) = 0;
  virtual void removeComment(std::int64_t file) = 0;
  virtual void setTaken(std::int64_t file, const std::optional<std::string>& taken) = 0;
};

class CatalogueCheck {
 public:
  // Reads every row and recounts.
  explicit CatalogueCheck(CheckRows& rows);
  ~CatalogueCheck();
  CatalogueCheck(const CatalogueCheck&) = delete;
  CatalogueCheck& operator=(const CatalogueCheck&) = delete;

  // Each difference between the counts kept and the rows, one a line, in table order.
  const std::vector<std::string>& differences() const;

  // Writes the counts the rows give where they differ; what the rows themselves get wrong (a
  // file's folder that is no folder, a record that is no list of ids) stays a difference.
  void repair(RepairRows& rows) const;

 private:
  struct Recount;
  std::unique_ptr<Recount> recount_;
};

}  // namespace host::catalogue
