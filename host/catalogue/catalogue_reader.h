// Reading a catalogue: the files whose records meet a list of conditions, whole, in path order,
// and the category tree with its counts. What `exifac find`, `exifac tree` and any other view of
// the catalogue need; it never writes, and an index may run beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "category_tree.h"
#include "condition.h"
#include "file_result.h"

namespace host::catalogue {

class Database;
class Statement;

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
  // commits batches that this reader does not see. Throws CatalogueError when there is none
  // and NotACatalogue (catalogue_file.h) when the file is no catalogue of ours.
  explicit CatalogueReader(const std::string& path);
  ~CatalogueReader();
  CatalogueReader(const CatalogueReader&) = delete;
  CatalogueReader& operator=(const CatalogueReader&) = delete;

  // Hands `each` every file that was read (with or without a record) and meets every
  // condition, in the order in which `exifac -r` lists them. No condition: every such file.
  void forEachFile(const std::vector<Condition>& conditions,
                   const std::function<void(const StoredFile&)>& each) const;

  // The paths of the same files, in the same order, without their records.
  std::vector<std::string> paths(const std::vector<Condition>& conditions) const;

  // The category tree over the same files, as `exifac --tree` prints it for them.
  CategoryTree tree(const std::vector<Condition>& conditions) const;

 private:
  struct Match;
  struct FileRow;
  struct Attributes;
  std::vector<Match> matches(const std::vector<Condition>& conditions) const;
  std::vector<std::vector<char>> meetingRows(const std::vector<Condition>& conditions) const;
  static FileRow fileRow(Statement& file, std::int64_t id);
  // The attribute table's rows of a file's ids, in record order.
  std::vector<std::size_t> rowsOf(std::string_view ids) const;
  std::int64_t carrierCount(const std::vector<char>& marked) const;
  std::optional<std::size_t> fewestCarriers(const std::vector<std::vector<char>>& meeting) const;
  bool treeFromCounts(CategoryTree& tree) const;

  std::unique_ptr<Database> db_;
  std::unique_ptr<Attributes> attributes_;
};

}  // namespace host::catalogue
