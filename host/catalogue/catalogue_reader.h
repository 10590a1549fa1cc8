// Reading a catalogue: the files whose records meet a list of conditions, whole, in path order,
// and the category tree with its counts. What `exifac find`, `exifac tree` and any other view of
// the catalogue need; it never writes, and an index may run beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/category_tree.h"
#include "core/condition.h"
#include "core/expected.h"
#include "core/file_result.h"
#include "find_order.h"

namespace host::catalogue {

class CheckedRows;
class Database;

struct StoredAttribute {
  std::string name;                         // the plug-in's code page 932 bytes
  std::optional<std::string> category;      // code page 932; absent when it gave none
  std::string nameText;                     // UTF-8 of name
  std::optional<std::string> categoryText;  // UTF-8 of category, as --json's "Category"
  std::string valueText;                    // UTF-8 of the value part, as --json's "Value"
  std::optional<double> number;             // the number the value shows
};

struct StoredFile {
  std::string path;  // the bytes of the root's real path and of each entry below it
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;  // modification time, nanoseconds since 1970
  bool hasRecord = false;
  std::vector<StoredAttribute> attributes;  // in record order
  std::optional<std::string> comment;       // code page 932, lines joined by CR LF
  std::optional<std::string> commentText;   // UTF-8 of comment

  // The file as the tool's reports take it (--json, --csv, text, tree).
  FileResult result() const;
};

class CatalogueReader {
 public:
  // Opens the catalogue at `path` read-only, as it stands now: an index running beside it
  // commits batches that this reader does not see. Refused when there is none, it cannot be
  // read or is no catalogue of ours (catalogue_file.h), and when it holds a value exifac never
  // writes there (checked_rows.h); so is every answer below that meets such a value.
  static Expected<std::unique_ptr<CatalogueReader>> open(const std::string& path);
  // The same for a catalogue open already, e.g. one in memory.
  static Expected<std::unique_ptr<CatalogueReader>> open(std::unique_ptr<Database> db);
  ~CatalogueReader();
  CatalogueReader(const CatalogueReader&) = delete;
  CatalogueReader& operator=(const CatalogueReader&) = delete;

  // Hands `each` every file that was read (with or without a record) and meets every
  // condition, in `order`: by default the order in which `exifac -r` lists them. No condition:
  // every such file.
  Expected<void> forEachFile(const std::vector<Condition>& conditions,
                             const std::function<void(const StoredFile&)>& each,
                             const FindOrder& order = {}) const;

  // The paths of the same files, in the same order, without their records.
  Expected<std::vector<std::string>> paths(const std::vector<Condition>& conditions,
                                           const FindOrder& order = {}) const;

  // The category tree over the same files, as `exifac --tree` prints it for them.
  Expected<CategoryTree> tree(const std::vector<Condition>& conditions) const;

  // The conditions whose lists hold a value that no attribute has, while the values joined by
  // commas are one that some attribute under the condition's path has: each written with its
  // commas escaped, as it finds that value.
  std::vector<std::string> joinedValues(const std::vector<Condition>& conditions) const;

  // Every category path some file carries, with each level above it, in UTF-8.
  std::vector<std::string> categoryPaths() const;

 private:
  explicit CatalogueReader(std::unique_ptr<Database> db);

  struct Match;
  struct FileRow;
  struct Attributes;
  struct RowBits;
  struct FirstFile {
    std::string path;
    std::vector<std::size_t> attributes;
  };
  void loadTotals();
  void loadAttributes();
  std::vector<Match> matches(const std::vector<Condition>& conditions) const;
  std::vector<SortedFile> sortKeys(const std::vector<Match>& found, SortKey key) const;
  std::vector<Match> ordered(std::vector<Match> found, const FindOrder& order) const;
  std::vector<Match> firstByDate(const FindOrder& order) const;
  std::vector<Match> filesFound(const std::vector<Condition>& conditions,
                                const FindOrder& order) const;
  std::vector<RowBits> rowBits(const std::vector<Condition>& conditions) const;
  Facts factsOf(const Condition& condition, const RowBits& bits, std::int64_t id,
                const FileRow& row, CheckedRows& comments) const;
  void loadLevels() const;
  static const std::vector<char>& narrowing(const Condition& condition, const RowBits& bits);
  static bool narrows(const Condition& condition);
  static bool decidedByRows(const Condition& condition);
  const std::string& folderOf(const CheckedRows& row, int column) const;
  FileRow readFileRow(const CheckedRows& file, int first) const;
  FileRow fileRow(CheckedRows& file, const Match& match) const;
  // The attribute table's rows of the ids in a file's list, in record order.
  std::vector<std::size_t> attributeRows(const CheckedRows& row, int column) const;
  const FirstFile& firstOf(const std::unordered_map<std::int64_t, FirstFile>& firsts,
                           std::size_t row) const;
  std::int64_t carrierCount(const std::vector<char>& marked) const;
  std::optional<std::size_t> fewestCarriers(const std::vector<Condition>& conditions,
                                            const std::vector<RowBits>& bits) const;
  bool treeFromCounts(CategoryTree& tree) const;

  std::unique_ptr<Database> db_;
  std::unique_ptr<Attributes> attributes_;
};

// The catalogue at `path`, opened once the conditions are known to name only short names and
// category paths that it or the table of short names holds.
Expected<std::unique_ptr<CatalogueReader>> openForConditions(
    const std::string& path, const std::vector<Condition>& conditions);

}  // namespace host::catalogue
