#include "catalogue_reader.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "catalogue_file.h"
#include "id_list.h"
#include "path_order.h"
#include "sqlite_db.h"

namespace host::catalogue {

namespace {

// The states of a file's row.
constexpr std::int64_t kRecord = 1;

// A file's row but its place, by id.
constexpr const char* kFileRow = "SELECT size, mtime_ns, state, attributes FROM file WHERE id = ?1";

// A file's row looked up by id costs about what reading this many rows in a row does.
constexpr std::int64_t kLookupsPerRowRead = 4;

}  // namespace

// Every (category path, text) pair that some file carries, with what conditions look at.
struct CatalogueReader::Attributes {
  std::vector<StoredAttribute> rows;
  std::vector<std::vector<std::string>> levels;  // categoryLevels of each row, once asked for
  std::vector<std::int64_t> ids;
  std::vector<std::int64_t> files;
  std::vector<std::optional<std::int64_t>> firstFile;
  std::vector<std::int64_t> firstPosition;
  std::vector<std::int64_t> rowOf;  // id → row, -1 for an id no file carries
  std::int64_t totalFiles = 0;
  std::unordered_map<std::int64_t, std::string> folders;  // folder id → path
};

struct CatalogueReader::FileRow {
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;
  bool hasRecord = false;
  std::string ids;  // the attributes' ids, in record order, as the catalogue keeps them
};

struct CatalogueReader::Match {
  std::int64_t id;
  std::string path;
  std::optional<FileRow> row;  // when the way it was found read it
};

FileResult StoredFile::result() const {
  FileResult file;
  file.path = path;
  file.hasRecord = hasRecord;
  for (const StoredAttribute& attribute : attributes) {
    file.attributes.push_back({attribute.name, attribute.category});
  }
  file.comment = comment;
  return file;
}

CatalogueReader::CatalogueReader(const std::string& path)
    : db_(openForReading(path)), attributes_(std::make_unique<Attributes>()) {
  // One read transaction for the reader's life: every answer comes from the same commit.
  db_->exec("BEGIN");
  Statement rows(*db_,
                 "SELECT id, category, category_text, name, name_text, value_text, number, files, "
                 "first_file, first_position FROM attribute WHERE files > 0");
  Attributes& a = *attributes_;
  while (rows.step()) {
    StoredAttribute& attribute = a.rows.emplace_back();
    if (!rows.isNull(1)) attribute.category = rows.bytes(1);
    if (!rows.isNull(2)) attribute.categoryText = rows.bytes(2);
    attribute.name = rows.bytes(3);
    attribute.nameText = rows.bytes(4);
    attribute.valueText = rows.bytes(5);
    if (!rows.isNull(6)) attribute.number = rows.real(6);
    const auto id = static_cast<std::size_t>(rows.integer(0));
    if (a.rowOf.size() <= id) a.rowOf.resize(id + 1, -1);
    a.rowOf[id] = static_cast<std::int64_t>(a.ids.size());
    a.ids.push_back(rows.integer(0));
    a.files.push_back(rows.integer(7));
    a.firstFile.push_back(rows.isNull(8) ? std::nullopt : std::optional(rows.integer(8)));
    a.firstPosition.push_back(rows.integer(9));
  }
  Statement folders(*db_, "SELECT id, path FROM folder");
  while (folders.step()) a.folders[folders.integer(0)] = folders.bytes(1);
  a.totalFiles = db_->integer("SELECT files FROM totals");
}

CatalogueReader::~CatalogueReader() = default;

std::vector<CatalogueReader::Match> CatalogueReader::matches(
    const std::vector<Condition>& conditions) const {
  const std::vector<std::vector<char>> meeting = meetingRows(conditions);
  const auto meetsAll = [&](std::string_view ids) {
    const std::vector<std::size_t> rows = rowsOf(ids);
    return std::all_of(meeting.begin(), meeting.end(), [&](const std::vector<char>& m) {
      return std::any_of(rows.begin(), rows.end(), [&](std::size_t row) { return m[row] != 0; });
    });
  };
  const Attributes& a = *attributes_;
  std::vector<Match> found;
  if (const std::optional<std::size_t> few = fewestCarriers(meeting)) {
    // The files that carry a pair meeting the most selective condition, found with their place
    // beside the pair; their rows are read only to check the other conditions.
    Statement carriers(*db_, "SELECT file, folder, name FROM attribute_file WHERE attribute = ?1");
    Statement rows(*db_, kFileRow);
    std::unordered_set<std::int64_t> seen;
    found.reserve(static_cast<std::size_t>(carrierCount(meeting[*few])));
    for (std::size_t row = 0; row < a.rows.size(); ++row) {
      if (!meeting[*few][row]) continue;
      carriers.bind(1, a.ids[row]);
      while (carriers.step()) {
        const std::int64_t id = carriers.integer(0);
        if (!seen.insert(id).second) continue;
        const auto folder = a.folders.find(carriers.integer(1));
        if (folder == a.folders.end()) continue;
        Match match{id, joinPath(folder->second, carriers.view(2)), std::nullopt};
        if (meeting.size() > 1) {
          match.row = fileRow(rows, id);
          if (!meetsAll(match.row->ids)) continue;
        }
        found.push_back(std::move(match));
      }
    }
  } else {
    Statement files(*db_,
                    "SELECT id, folder, name, size, mtime_ns, state, attributes FROM file "
                    "WHERE state <= 1");
    while (files.step()) {
      if (!meeting.empty() && !meetsAll(files.view(6))) continue;
      const auto folder = a.folders.find(files.integer(1));
      if (folder == a.folders.end()) continue;
      found.push_back({files.integer(0), joinPath(folder->second, files.view(2)),
                       FileRow{static_cast<std::uint64_t>(files.integer(3)), files.integer(4),
                               files.integer(5) == kRecord, files.bytes(6)}});
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Match& x, const Match& y) { return pathLess(x.path, y.path); });
  return found;
}

// For each condition, which of the attribute table's rows meet it.
std::vector<std::vector<char>> CatalogueReader::meetingRows(
    const std::vector<Condition>& conditions) const {
  Attributes& a = *attributes_;
  if (!conditions.empty() && a.levels.empty()) {
    for (const StoredAttribute& row : a.rows) {
      a.levels.push_back(row.category ? categoryLevels(*row.category) : std::vector<std::string>{});
    }
  }
  std::vector<std::vector<char>> meeting(conditions.size(), std::vector<char>(a.rows.size()));
  for (std::size_t c = 0; c < conditions.size(); ++c) {
    for (std::size_t row = 0; row < a.rows.size(); ++row) {
      meeting[c][row] =
          meets(conditions[c], {a.levels[row], a.rows[row].valueText, a.rows[row].number});
    }
  }
  return meeting;
}

// The row of file `id`, through `file`, a statement of kFileRow.
CatalogueReader::FileRow CatalogueReader::fileRow(Statement& file, std::int64_t id) {
  file.bind(1, id);
  FileRow row;
  if (file.step()) {
    row = {static_cast<std::uint64_t>(file.integer(0)), file.integer(1), file.integer(2) == kRecord,
           file.bytes(3)};
    file.run();
  }
  return row;
}

std::vector<std::size_t> CatalogueReader::rowsOf(std::string_view ids) const {
  const Attributes& a = *attributes_;
  std::vector<std::size_t> rows;
  for (const std::int64_t id : parseIdList(ids)) {
    const auto at = static_cast<std::size_t>(id);
    if (at < a.rowOf.size() && a.rowOf[at] >= 0)
      rows.push_back(static_cast<std::size_t>(a.rowOf[at]));
  }
  return rows;
}

// The condition whose pairs the fewest files carry, when they are few enough that looking each
// one up costs less than reading every file's row.
std::optional<std::size_t> CatalogueReader::fewestCarriers(
    const std::vector<std::vector<char>>& meeting) const {
  std::optional<std::size_t> best;
  std::int64_t fewest = 0;
  for (std::size_t c = 0; c < meeting.size(); ++c) {
    const std::int64_t carriers = carrierCount(meeting[c]);
    if (!best || carriers < fewest) {
      best = c;
      fewest = carriers;
    }
  }
  if (!best || fewest * kLookupsPerRowRead > attributes_->totalFiles) return std::nullopt;
  return best;
}

// How many files carry the rows marked; a file that carries two of them counts twice.
std::int64_t CatalogueReader::carrierCount(const std::vector<char>& marked) const {
  std::int64_t carriers = 0;
  for (std::size_t row = 0; row < marked.size(); ++row) {
    carriers += marked[row] ? attributes_->files[row] : 0;
  }
  return carriers;
}

void CatalogueReader::forEachFile(const std::vector<Condition>& conditions,
                                  const std::function<void(const StoredFile&)>& each) const {
  Statement comments(*db_, "SELECT bytes, text FROM comment WHERE file = ?1");
  Statement rows(*db_, kFileRow);
  for (Match& match : matches(conditions)) {
    const FileRow row = match.row ? *match.row : fileRow(rows, match.id);
    StoredFile file;
    file.path = std::move(match.path);
    file.size = row.size;
    file.mtimeNs = row.mtimeNs;
    file.hasRecord = row.hasRecord;
    for (const std::size_t attribute : rowsOf(row.ids)) {
      file.attributes.push_back(attributes_->rows[attribute]);
    }
    comments.bind(1, match.id);
    if (comments.step()) {
      file.comment = comments.bytes(0);
      file.commentText = comments.bytes(1);
      comments.run();
    }
    each(file);
  }
}

std::vector<std::string> CatalogueReader::paths(const std::vector<Condition>& conditions) const {
  std::vector<std::string> found;
  for (Match& match : matches(conditions)) found.push_back(std::move(match.path));
  return found;
}

CategoryTree CatalogueReader::tree(const std::vector<Condition>& conditions) const {
  CategoryTree tree;
  if (conditions.empty() && treeFromCounts(tree)) return tree;
  Statement rows(*db_, kFileRow);
  for (const Match& match : matches(conditions)) {
    FileResult file;
    const FileRow row = match.row ? *match.row : fileRow(rows, match.id);
    file.hasRecord = row.hasRecord;
    for (const std::size_t attribute : rowsOf(row.ids)) {
      const StoredAttribute& stored = attributes_->rows[attribute];
      file.attributes.push_back({stored.name, stored.category});
    }
    tree.addFile(file);
  }
  return tree;
}

// The tree from the counts the index keeps, with no file read: each pair is added in the order
// of the first file that carries it and its place in that record, which makes the levels in
// the order a listing of the files meets them. False when some pair's first file is not known
// (an index that removed it has not finished): then the files tell.
bool CatalogueReader::treeFromCounts(CategoryTree& tree) const {
  const Attributes& a = *attributes_;
  if (std::any_of(a.firstFile.begin(), a.firstFile.end(), [](auto& f) { return !f; })) {
    return false;
  }
  std::unordered_map<std::int64_t, std::string> firstPaths;
  Statement firsts(*db_,
                   "SELECT id, folder, name FROM file WHERE id IN "
                   "(SELECT first_file FROM attribute WHERE files > 0)");
  while (firsts.step()) {
    const auto folder = a.folders.find(firsts.integer(1));
    if (folder == a.folders.end()) return false;
    firstPaths[firsts.integer(0)] = joinPath(folder->second, firsts.view(2));
  }
  for (const auto& file : a.firstFile) {
    if (!firstPaths.count(*file)) return false;
  }
  std::vector<std::size_t> order(a.rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const std::string& px = firstPaths[*a.firstFile[x]];
    const std::string& py = firstPaths[*a.firstFile[y]];
    if (px != py) return pathLess(px, py);
    return a.firstPosition[x] < a.firstPosition[y];
  });
  for (const std::size_t row : order) {
    tree.addCount(a.rows[row].category, a.rows[row].name, static_cast<std::size_t>(a.files[row]));
  }
  Statement totals(*db_, "SELECT files, records FROM totals");
  if (totals.step()) {
    tree.countFiles(static_cast<std::size_t>(totals.integer(0)),
                    static_cast<std::size_t>(totals.integer(1)));
    totals.run();
  }
  return true;
}

}  // namespace host::catalogue
