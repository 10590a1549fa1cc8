#include "catalogue_reader.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "catalogue_file.h"
#include "checked_rows.h"
#include "core/capture_time.h"
#include "core/condition_names.h"
#include "core/condition_view.h"
#include "core/path_order.h"
#include "core/text_encoding.h"
#include "index_plan.h"
#include "sqlite_db.h"

namespace host::catalogue {

namespace {

// A file's row but its place, by id.
constexpr const char* kFileRow =
    "SELECT id, size, mtime_ns, state, attributes FROM file WHERE id = ?1";

// A file's row looked up by id costs about what reading this many rows in a row does.
constexpr std::int64_t kLookupsPerRowRead = 4;

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

// A condition's text with a backslash before each comma that has none.
std::string withCommasEscaped(const std::string& text) {
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',' && (i == 0 || text[i - 1] != '\\')) escaped += '\\';
    escaped += text[i];
  }
  return escaped;
}

// The capture time in column `column`, none for NULL; a text sortableText never writes is damage.
std::optional<std::string> storedTaken(const CheckedRows& row, int column) {
  const std::optional<std::string_view> taken = row.optionalText(column);
  if (!taken) return std::nullopt;
  if (!captureTimeOfText(*taken)) {
    row.damaged("taken '" + displayPath(*taken, false) + "' is no capture time");
  }
  return std::string(*taken);
}

// The files moved out of `files` in `order` of their keys, keys[i] being files[i]'s.
template <typename File>
std::vector<File> inSortedOrder(std::vector<File>& files, const std::vector<SortedFile>& keys,
                                const FindOrder& order) {
  std::vector<File> inOrder;
  for (const std::size_t i : sortedOrder(keys, order)) inOrder.push_back(std::move(files[i]));
  return inOrder;
}

}  // namespace

// Every attribute that some file carries, with what conditions look at.
struct CatalogueReader::Attributes {
  std::vector<StoredAttribute> rows;
  std::vector<std::vector<std::string>> levels;  // categoryLevels of each row, once asked for
  std::vector<std::int64_t> ids;
  std::vector<std::int64_t> files;
  std::vector<std::optional<std::int64_t>> firstFile;
  std::vector<std::int64_t> firstPosition;
  std::unordered_map<std::int64_t, std::size_t> rowOf;  // id → row
  std::int64_t totalFiles = 0;
  std::int64_t totalRecords = 0;
  std::unordered_map<std::int64_t, std::string> folders;  // folder id → path
};

struct CatalogueReader::FileRow {
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t state = kNotRead;
  std::vector<std::size_t> attributes;  // the attribute table's rows, in record order
};

struct CatalogueReader::Match {
  std::int64_t id;
  std::string path;
  std::optional<FileRow> row;  // when the way it was found read it
  std::int64_t carrierOf = 0;  // the attribute through whose carriers it was found, if so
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

Expected<std::unique_ptr<CatalogueReader>> CatalogueReader::open(const std::string& path) {
  Expected<std::unique_ptr<Database>> db = openForReading(path);
  if (!db) return std::move(db).error();
  return open(std::move(*db));
}

Expected<std::unique_ptr<CatalogueReader>> openForConditions(
    const std::string& path, const std::vector<Condition>& conditions) {
  Expected<std::unique_ptr<CatalogueReader>> reader = CatalogueReader::open(path);
  if (!reader) return reader;
  // Short names need no look at the catalogue's paths.
  const bool paths = std::any_of(conditions.begin(), conditions.end(),
                                 [](const Condition& c) { return c.kind == ValueKind::Path; });
  if (!paths) return reader;
  if (const Expected<void> known = checkNames(conditions, (*reader)->categoryPaths()); !known) {
    return known.error();
  }
  return reader;
}

Expected<std::unique_ptr<CatalogueReader>> CatalogueReader::open(std::unique_ptr<Database> db) {
  const Database& connection = *db;
  std::unique_ptr<CatalogueReader> reader(new CatalogueReader(std::move(db)));
  return connection.checked(std::move(reader));
}

CatalogueReader::CatalogueReader(std::unique_ptr<Database> db)
    : db_(std::move(db)), attributes_(std::make_unique<Attributes>()) {
  // One read transaction for the reader's life: every answer comes from the same commit.
  db_->exec("BEGIN");
  checkTables(*db_);
  loadTotals();
  loadAttributes();
  CheckedRows folders(*db_, "folder", "SELECT id, path FROM folder");
  while (folders.step()) attributes_->folders[folders.id(0)] = folders.folderPath(1);
}

CatalogueReader::~CatalogueReader() = default;

void CatalogueReader::loadTotals() {
  Attributes& a = *attributes_;
  CheckedRows totals(*db_, "totals", "SELECT rowid, files, records FROM totals");
  if (!totals.step()) {
    damaged(*db_, "totals", "", "no row");
    return;
  }
  // No more files than the largest id: a bound that costs no reading of the rows.
  a.totalFiles = totals.integer(1, 0, db_->integer("SELECT coalesce(max(id), 0) FROM file"));
  a.totalRecords = totals.integer(2, 0, a.totalFiles);
  if (totals.step()) totals.damaged("a second row");
}

void CatalogueReader::loadAttributes() {
  Attributes& a = *attributes_;
  CheckedRows rows(*db_, "attribute",
                   "SELECT id, category, category_text, name, name_text, value_text, number, "
                   "files, first_file, first_position FROM attribute");
  while (rows.step()) {
    StoredAttribute& attribute = a.rows.emplace_back();
    attribute.category = rows.optionalPluginText(1);
    attribute.categoryText = rows.optionalText(2);
    if (attribute.category.has_value() != attribute.categoryText.has_value()) {
      rows.damaged("category_text is NULL where category is not, or the other way round");
    }
    attribute.name = rows.pluginText(3);
    attribute.nameText = rows.text(4);
    attribute.valueText = rows.text(5);
    attribute.number = rows.optionalReal(6);
    a.rowOf[rows.id(0)] = a.ids.size();
    a.ids.push_back(rows.id(0));
    a.files.push_back(rows.integer(7, 1, a.totalRecords));
    a.firstFile.push_back(rows.optionalId(8));
    const std::optional<std::int64_t> position = rows.optionalInteger(9, 0, kMost);
    if (a.firstFile.back().has_value() != position.has_value()) {
      rows.damaged("first_position is NULL where first_file is not, or the other way round");
    }
    a.firstPosition.push_back(position.value_or(0));
  }
}

// What each row of the attribute table shows one condition.
struct CatalogueReader::RowBits {
  std::vector<char> under;  // the row lies at the condition's path or below it
  std::vector<char> hit;    // and its value meets it; for a date, a year that may (yearMayMeet)
};

std::vector<CatalogueReader::Match> CatalogueReader::matches(
    const std::vector<Condition>& conditions) const {
  const std::vector<RowBits> bits = rowBits(conditions);
  CheckedRows comments(*db_, "comment", "SELECT file, text FROM comment WHERE file = ?1");
  const auto meetsAll = [&](std::int64_t id, const FileRow& row) {
    for (std::size_t c = 0; c < conditions.size(); ++c) {
      if (!holds(conditions[c], factsOf(conditions[c], bits[c], id, row, comments))) return false;
    }
    return true;
  };
  const Attributes& a = *attributes_;
  std::vector<Match> found;
  if (const std::optional<std::size_t> few = fewestCarriers(conditions, bits)) {
    // The files that carry an attribute the most selective condition needs, found with their
    // place beside it; their rows are read only when the conditions need more than that.
    const std::vector<char>& carried = narrowing(conditions[*few], bits[*few]);
    const bool decided = conditions.size() == 1 && decidedByRows(conditions[0]);
    CheckedRows carriers(*db_, "attribute_file",
                         "SELECT attribute, file, folder, name FROM attribute_file "
                         "WHERE attribute = ?1",
                         2);
    CheckedRows rows(*db_, "file", kFileRow);
    std::unordered_set<std::int64_t> seen;
    for (std::size_t row = 0; row < a.rows.size(); ++row) {
      if (!carried[row]) continue;
      carriers.bind(1, a.ids[row]);
      while (carriers.step()) {
        const std::int64_t id = carriers.id(1);
        if (!seen.insert(id).second) continue;
        Match match{id, joinPath(folderOf(carriers, 2), carriers.entryName(3)), std::nullopt,
                    a.ids[row]};
        if (!decided) {
          match.row = fileRow(rows, match);
          if (!meetsAll(id, *match.row)) continue;
        }
        found.push_back(std::move(match));
      }
    }
  } else {
    CheckedRows files(*db_, "file",
                      "SELECT id, folder, name, size, mtime_ns, state, attributes FROM file");
    while (files.step()) {
      FileRow row = readFileRow(files, 3);
      if (row.state == kNotRead || !meetsAll(files.id(0), row)) continue;
      found.push_back(
          {files.id(0), joinPath(folderOf(files, 1), files.entryName(2)), std::move(row)});
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Match& x, const Match& y) { return pathLess(x.path, y.path); });
  return found;
}

// What a file shows a condition: through the bits of its attributes' rows, its capture time or
// its comment.
Facts CatalogueReader::factsOf(const Condition& condition, const RowBits& bits, std::int64_t id,
                               const FileRow& row, CheckedRows& comments) const {
  if (condition.kind == ValueKind::Date) {
    // Only the attributes under the date's path can be its pieces; their texts are stored in
    // UTF-8 already.
    std::vector<PieceText> pieces;
    for (const std::size_t attribute : row.attributes) {
      const StoredAttribute& stored = attributes_->rows[attribute];
      if (bits.under[attribute]) pieces.push_back({*stored.categoryText, stored.valueText});
    }
    const std::optional<CaptureTime> taken = captureTimeOf(pieces);
    return dateFacts(condition, taken ? std::optional(sortableText(*taken)) : std::nullopt);
  }
  if (condition.kind == ValueKind::Comment) {
    std::optional<std::string> comment;
    comments.bind(1, id);
    if (comments.step()) {
      comment = comments.text(1);
      comments.finish();
    }
    return commentFacts(condition, comment);
  }
  const auto any = [&](const std::vector<char>& marked) {
    return std::any_of(row.attributes.begin(), row.attributes.end(),
                       [&](std::size_t attribute) { return marked[attribute] != 0; });
  };
  return {any(bits.under), any(bits.hit)};
}

void CatalogueReader::loadLevels() const {
  Attributes& a = *attributes_;
  if (!a.levels.empty() || a.rows.empty()) return;
  for (const StoredAttribute& row : a.rows) a.levels.push_back(levelsOf(row.category));
}

// For each condition, which of the attribute table's rows lie under it and meet it.
std::vector<CatalogueReader::RowBits> CatalogueReader::rowBits(
    const std::vector<Condition>& conditions) const {
  const Attributes& a = *attributes_;
  if (!conditions.empty()) loadLevels();
  std::vector<RowBits> bits(conditions.size(),
                            {std::vector<char>(a.rows.size()), std::vector<char>(a.rows.size())});
  for (std::size_t c = 0; c < conditions.size(); ++c) {
    for (std::size_t row = 0; row < a.rows.size(); ++row) {
      const AttributeView view{a.levels[row], a.rows[row].valueText, a.rows[row].number};
      bits[c].under[row] = under(conditions[c], view);
      bits[c].hit[row] = conditions[c].kind == ValueKind::Date
                             ? yearMayMeet(conditions[c], view)
                             : bits[c].under[row] && hits(conditions[c], view);
    }
  }
  return bits;
}

// The rows one of which every file that meets the condition carries; none for a condition that a
// file without attributes may meet.
const std::vector<char>& CatalogueReader::narrowing(const Condition& condition,
                                                    const RowBits& bits) {
  return condition.comparison == Comparison::NotEqual ? bits.under : bits.hit;
}

bool CatalogueReader::narrows(const Condition& condition) {
  return !condition.negated && condition.kind != ValueKind::Comment;
}

// Whether the rows that narrow decide the condition on their own.
bool CatalogueReader::decidedByRows(const Condition& condition) {
  return narrows(condition) && byAttribute(condition) &&
         condition.comparison != Comparison::NotEqual;
}

std::vector<std::string> CatalogueReader::joinedValues(
    const std::vector<Condition>& conditions) const {
  const Attributes& a = *attributes_;
  loadLevels();
  const auto anyRow = [&](const Condition& condition) {
    for (std::size_t row = 0; row < a.rows.size(); ++row) {
      if (hits(condition, {a.levels[row], a.rows[row].valueText, a.rows[row].number})) return true;
    }
    return false;
  };
  std::vector<std::string> escaped;
  for (const Condition& condition : conditions) {
    const bool text = condition.kind == ValueKind::Text || condition.kind == ValueKind::Path;
    if (!text || condition.members.size() < 2 ||
        (condition.comparison != Comparison::Equal &&
         condition.comparison != Comparison::NotEqual)) {
      continue;
    }
    Condition joined = condition;
    joined.members = {Member{}};
    bool missing = false;
    for (const Member& member : condition.members) {
      Condition alone = condition;
      alone.members = {member};
      missing = missing || !anyRow(alone);
      joined.members[0].text += (&member == &condition.members[0] ? "" : ",") + member.text;
    }
    if (missing && anyRow(joined)) escaped.push_back(withCommasEscaped(condition.text));
  }
  return escaped;
}

std::vector<std::string> CatalogueReader::categoryPaths() const {
  loadLevels();
  std::set<std::string> paths;
  for (const std::vector<std::string>& levels : attributes_->levels) {
    paths.insert(levels.begin(), levels.end());
  }
  return {paths.begin(), paths.end()};
}

const std::string& CatalogueReader::folderOf(const CheckedRows& row, int column) const {
  const std::int64_t id = row.id(column);
  const auto folder = attributes_->folders.find(id);
  if (folder != attributes_->folders.end()) return folder->second;
  row.damaged("folder " + std::to_string(id) + " has no row");
  static const std::string none;
  return none;
}

// Size, modification time, state and attributes, from `first` on.
CatalogueReader::FileRow CatalogueReader::readFileRow(const CheckedRows& file, int first) const {
  FileRow row;
  row.size = static_cast<std::uint64_t>(file.integer(first, 0, kMost));
  row.mtimeNs = file.integer(first + 1, std::numeric_limits<std::int64_t>::min(), kMost);
  row.state = file.integer(first + 2, 0, kNotRead);
  row.attributes = attributeRows(file, first + 3);
  return row;
}

// The row of the file matched, through `file`, a query of kFileRow.
CatalogueReader::FileRow CatalogueReader::fileRow(CheckedRows& file, const Match& match) const {
  file.bind(1, match.id);
  if (!file.step()) {
    damaged(*db_, "attribute_file",
            "row (" + std::to_string(match.carrierOf) + ", " + std::to_string(match.id) + ")",
            "file " + std::to_string(match.id) + " has no row");
    return {};
  }
  FileRow row = readFileRow(file, 1);
  file.finish();
  return row;
}

std::vector<std::size_t> CatalogueReader::attributeRows(const CheckedRows& row, int column) const {
  const Attributes& a = *attributes_;
  std::vector<std::size_t> rows;
  for (const std::int64_t id : row.idList(column)) {
    const auto at = a.rowOf.find(id);
    if (at == a.rowOf.end()) {
      row.damaged("attributes names attribute " + std::to_string(id) + ", which has no row");
      break;
    }
    rows.push_back(at->second);
  }
  return rows;
}

// The first file of row `row` among `firsts`, which must hold the attribute at its first position.
const CatalogueReader::FirstFile& CatalogueReader::firstOf(
    const std::unordered_map<std::int64_t, FirstFile>& firsts, std::size_t row) const {
  const Attributes& a = *attributes_;
  const std::int64_t file = *a.firstFile[row];
  const std::int64_t position = a.firstPosition[row];
  static const FirstFile none;
  const auto wrong = [&](const std::string& what) -> const FirstFile& {
    damaged(*db_, "attribute", "row " + std::to_string(a.ids[row]), what);
    return none;
  };
  const auto first = firsts.find(file);
  if (first == firsts.end()) return wrong("first_file " + std::to_string(file) + " has no row");
  const std::vector<std::size_t>& record = first->second.attributes;
  if (position >= static_cast<std::int64_t>(record.size())) {
    return wrong("first_position " + std::to_string(position) + " is past the record of file " +
                 std::to_string(file) + " (" + std::to_string(record.size()) + " attributes)");
  }
  if (record[static_cast<std::size_t>(position)] != row) {
    wrong("first_position " + std::to_string(position) + " of file " + std::to_string(file) +
          " holds attribute " + std::to_string(a.ids[record[static_cast<std::size_t>(position)]]));
  }
  return first->second;
}

// The condition whose attributes the fewest files carry, when they are few enough that looking each
// one up costs less than reading every file's row.
std::optional<std::size_t> CatalogueReader::fewestCarriers(const std::vector<Condition>& conditions,
                                                           const std::vector<RowBits>& bits) const {
  std::optional<std::size_t> best;
  std::int64_t fewest = 0;
  for (std::size_t c = 0; c < conditions.size(); ++c) {
    if (!narrows(conditions[c])) continue;
    const std::int64_t carriers = carrierCount(narrowing(conditions[c], bits[c]));
    if (!best || carriers < fewest) {
      best = c;
      fewest = carriers;
    }
  }
  if (!best || fewest > attributes_->totalFiles / kLookupsPerRowRead) return std::nullopt;
  return best;
}

// How many files carry the rows marked; a file that carries two of them counts twice. The sum
// stops at the largest integer, which counts that the catalogue claims might pass.
std::int64_t CatalogueReader::carrierCount(const std::vector<char>& marked) const {
  std::int64_t carriers = 0;
  for (std::size_t row = 0; row < marked.size(); ++row) {
    const std::int64_t files = marked[row] ? attributes_->files[row] : 0;
    carriers = files > kMost - carriers ? kMost : carriers + files;
  }
  return carriers;
}

// The keys of the files found, from the file table: looked up one by one when they are few, else
// read in one pass in id order. Each value is checked as every value read is.
std::vector<SortedFile> CatalogueReader::sortKeys(const std::vector<Match>& found,
                                                  SortKey key) const {
  std::vector<SortedFile> keys(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) keys[i].path = found[i].path;
  if (key != SortKey::Date && key != SortKey::Size) return keys;
  const auto read = [](const CheckedRows& row, SortedFile& file) {
    file.size = static_cast<std::uint64_t>(row.integer(1, 0, kMost));
    file.taken = storedTaken(row, 2);
  };
  if (static_cast<std::int64_t>(found.size()) * kLookupsPerRowRead < attributes_->totalFiles) {
    CheckedRows row(*db_, "file", "SELECT id, size, taken FROM file WHERE id = ?1");
    for (std::size_t i = 0; i < found.size(); ++i) {
      row.bind(1, found[i].id);
      if (row.step()) {
        read(row, keys[i]);
        row.finish();
      }
    }
    return keys;
  }
  std::vector<std::pair<std::int64_t, SortedFile>> all;
  CheckedRows rows(*db_, "file", "SELECT id, size, taken FROM file ORDER BY id");
  while (rows.step()) read(rows, all.emplace_back(rows.id(0), SortedFile{}).second);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto at =
        std::lower_bound(all.begin(), all.end(), found[i].id,
                         [](const auto& entry, std::int64_t id) { return entry.first < id; });
    if (at != all.end() && at->first == found[i].id) {
      keys[i].size = at->second.size;
      keys[i].taken = std::move(at->second.taken);
    }
  }
  return keys;
}

// The files found, in `order`.
std::vector<CatalogueReader::Match> CatalogueReader::ordered(std::vector<Match> found,
                                                             const FindOrder& order) const {
  if (order.key == SortKey::Path && !order.reverse && order.limit == 0) return found;
  return inSortedOrder(found, sortKeys(found, order.key), order);
}

// The first `order.limit` files of all by capture time, through the index on it: the files up to
// the last time taken, those that share it too, and the undated ones when the dated are fewer.
std::vector<CatalogueReader::Match> CatalogueReader::firstByDate(const FindOrder& order) const {
  std::vector<Match> found;
  std::vector<SortedFile> keys;
  const auto take = [&](CheckedRows& files, std::optional<std::string> taken) {
    FileRow row = readFileRow(files, 3);
    keys.push_back({{}, std::move(taken), row.size});
    found.push_back(
        {files.id(0), joinPath(folderOf(files, 1), files.entryName(2)), std::move(row)});
  };
  CheckedRows dated(*db_, "file",
                    order.reverse ? "SELECT id, folder, name, size, mtime_ns, state, attributes, "
                                    "taken FROM file WHERE taken IS NOT NULL AND state != ?1 "
                                    "ORDER BY taken DESC"
                                  : "SELECT id, folder, name, size, mtime_ns, state, attributes, "
                                    "taken FROM file WHERE taken IS NOT NULL AND state != ?1 "
                                    "ORDER BY taken");
  dated.bind(1, kNotRead);
  while (dated.step()) {
    std::optional<std::string> taken = storedTaken(dated, 7);
    if (found.size() >= order.limit && taken != keys.back().taken) break;
    take(dated, std::move(taken));
  }
  dated.finish();  // the later times left unread
  if (found.size() < order.limit) {
    CheckedRows undated(*db_, "file",
                        "SELECT id, folder, name, size, mtime_ns, state, attributes, taken "
                        "FROM file WHERE taken IS NULL AND state != ?1");
    undated.bind(1, kNotRead);
    while (undated.step()) take(undated, std::nullopt);
  }
  // In path order first, as the order's ties want them.
  std::vector<std::size_t> byPath(found.size());
  std::iota(byPath.begin(), byPath.end(), 0);
  std::sort(byPath.begin(), byPath.end(),
            [&](std::size_t x, std::size_t y) { return pathLess(found[x].path, found[y].path); });
  std::vector<Match> inPathOrder;
  inPathOrder.reserve(found.size());  // the keys' paths point into it
  std::vector<SortedFile> pathKeys;
  for (const std::size_t i : byPath) {
    inPathOrder.push_back(std::move(found[i]));
    pathKeys.push_back(std::move(keys[i]));
    pathKeys.back().path = inPathOrder.back().path;
  }
  return inSortedOrder(inPathOrder, pathKeys, order);
}

// The files that meet the conditions, in `order`.
std::vector<CatalogueReader::Match> CatalogueReader::filesFound(
    const std::vector<Condition>& conditions, const FindOrder& order) const {
  if (conditions.empty() && order.key == SortKey::Date && order.limit != 0) {
    return firstByDate(order);
  }
  return ordered(matches(conditions), order);
}

Expected<void> CatalogueReader::forEachFile(const std::vector<Condition>& conditions,
                                            const std::function<void(const StoredFile&)>& each,
                                            const FindOrder& order) const {
  CheckedRows comments(*db_, "comment", "SELECT file, bytes, text FROM comment WHERE file = ?1");
  CheckedRows rows(*db_, "file", kFileRow);
  for (Match& match : filesFound(conditions, order)) {
    const FileRow row = match.row ? *match.row : fileRow(rows, match);
    StoredFile file;
    file.path = std::move(match.path);
    file.size = row.size;
    file.mtimeNs = row.mtimeNs;
    file.hasRecord = row.state == kReadWithRecord;
    for (const std::size_t attribute : row.attributes) {
      file.attributes.push_back(attributes_->rows[attribute]);
    }
    comments.bind(1, match.id);
    if (comments.step()) {
      file.comment = comments.blob(1);
      file.commentText = comments.text(2);
      comments.finish();
    }
    if (db_->failed()) break;  // a file read in part is handed to no one
    each(file);
  }
  return db_->status();
}

Expected<std::vector<std::string>> CatalogueReader::paths(const std::vector<Condition>& conditions,
                                                          const FindOrder& order) const {
  std::vector<std::string> found;
  for (Match& match : filesFound(conditions, order)) found.push_back(std::move(match.path));
  return db_->checked(std::move(found));
}

Expected<CategoryTree> CatalogueReader::tree(const std::vector<Condition>& conditions) const {
  CategoryTree tree;
  if (!conditions.empty() || !treeFromCounts(tree)) {
    CheckedRows rows(*db_, "file", kFileRow);
    for (const Match& match : matches(conditions)) {
      FileResult file;
      const FileRow row = match.row ? *match.row : fileRow(rows, match);
      file.hasRecord = row.state == kReadWithRecord;
      for (const std::size_t attribute : row.attributes) {
        const StoredAttribute& stored = attributes_->rows[attribute];
        file.attributes.push_back({stored.name, stored.category});
      }
      tree.addFile(file);
    }
  }
  return db_->checked(std::move(tree));
}

// The tree from the counts the index keeps, with no file read: each attribute is added in the order
// of the first file that carries it and its place in that record, which makes the levels in
// the order a listing of the files meets them. False when some attribute's first file is not known
// (an index that removed it has not finished): then the files tell.
bool CatalogueReader::treeFromCounts(CategoryTree& tree) const {
  const Attributes& a = *attributes_;
  if (std::any_of(a.firstFile.begin(), a.firstFile.end(), [](auto& f) { return !f; })) {
    return false;
  }
  std::unordered_map<std::int64_t, FirstFile> firsts;
  CheckedRows files(*db_, "file",
                    "SELECT id, folder, name, state, attributes FROM file WHERE id IN "
                    "(SELECT first_file FROM attribute)");
  while (files.step()) {
    const std::int64_t state = files.integer(3, 0, kNotRead);
    if (state != kReadWithRecord) {
      files.damaged("state " + std::to_string(state) + " of a pair's first file, not 1 (a record)");
    }
    firsts[files.id(0)] = {joinPath(folderOf(files, 1), files.entryName(2)),
                           attributeRows(files, 4)};
  }
  std::vector<const std::string*> firstPaths;
  for (std::size_t row = 0; row < a.rows.size(); ++row) {
    firstPaths.push_back(&firstOf(firsts, row).path);
  }
  std::vector<std::size_t> order(a.rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    if (*firstPaths[x] != *firstPaths[y]) return pathLess(*firstPaths[x], *firstPaths[y]);
    return a.firstPosition[x] < a.firstPosition[y];
  });
  for (const std::size_t row : order) {
    tree.addCount(a.rows[row].category, a.rows[row].name, static_cast<std::size_t>(a.files[row]));
  }
  tree.countFiles(static_cast<std::size_t>(a.totalFiles), static_cast<std::size_t>(a.totalRecords));
  return true;
}

}  // namespace host::catalogue
