/*
 * Recounts what the catalogue keeps derived from its own rows and notes each disagreement twice
 * over: as a line for people and, where the right value can be worked out, as data for a repair.
 * The constructor does all the reading; folders and attributes come first, because a file's path
 * and record are resolved against them, and the carrier rows, counts, totals and comments are then
 * judged against the files. All of it meets in one Recount object. The repair reads nothing again
 * and writes from what that object holds, so it fits only the rows that were checked.
 */
#include "catalogue_check.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "core/path_order.h"
#include "core/text_encoding.h"
#include "derived_columns.h"
#include "id_list.h"
#include "index_plan.h"

namespace host::catalogue {

namespace {

// Stricter than a conversion: from_chars must use the whole text, so "12x", an empty text or a
// number beyond 64 bits gives nothing. Callers compare the optional result directly with a number,
// and an empty one is unequal to every number, so NULL and malformed values count as wrong without
// a test of their own.
std::optional<std::int64_t> integerOf(const Field& field) {
  if (field.kind != Field::Integer) return std::nullopt;
  std::int64_t value = 0;
  const char* end = field.text.data() + field.text.size();
  const auto [at, error] = std::from_chars(field.text.data(), end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

// A value in a message, escaped as the tool shows paths.
std::string shown(const Field& field) {
  // NULL stands without quotes, which keeps it apart from a text value 'NULL'.
  if (field.kind == Field::Null) return "NULL";
  const std::string text = displayPath(field.text, false);
  return field.kind == Field::Integer ? text : "'" + text + "'";
}

// A record's ids when the text is a list as the index writes it ("[3,1,4]"), else nothing.
std::optional<std::vector<std::int64_t>> idListOf(std::string_view text) {
  // The length is tested first: a lone "[" would otherwise make the size - 2 below wrap round.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  const std::string_view inner = text.substr(1, text.size() - 2);
  std::vector<std::int64_t> ids;
  // For "3,1" the commas are found at 1 and then, past the last id, at the clamped end 3, so start
  // becomes 4 and the loop stops. The <= matters for "3,": start equals the size, the empty rest
  // is read as an id and the list is refused. "[]" skips the loop and gives an empty list.
  for (std::size_t start = 0; !inner.empty() && start <= inner.size();) {
    const std::size_t comma = std::min(inner.find(',', start), inner.size());
    const Field id{Field::Integer, inner.substr(start, comma - start)};
    const std::optional<std::int64_t> value = integerOf(id);
    if (!value) return std::nullopt;
    ids.push_back(*value);
    start = comma + 1;
  }
  if (formatIdList(ids) != text) return std::nullopt;  // a sign, leading zeros, spaces
  return ids;
}

// What the check knows of a file that has a path. `places` and `carried` run in parallel:
// carried[i] belongs to places[i], so neither may be reordered alone.
struct FileInfo {
  std::int64_t folder = 0;
  std::string path;
  std::size_t nameAt = 0;                                     // where its name begins in path
  std::vector<std::pair<std::int64_t, std::int64_t>> places;  // distinct ids, first places, by id
  std::vector<char> carried;                                  // an attribute_file row says so
  std::string_view name() const { return std::string_view(path).substr(nameAt); }

  // Where `attribute` is among the places, if it is one.
  std::optional<std::size_t> placeOf(std::int64_t attribute) const {
    // A binary search, which holds only once readRecord has sorted the places by id.
    const auto at =
        std::lower_bound(places.begin(), places.end(), attribute,
                         [](const auto& place, std::int64_t id) { return place.first < id; });
    if (at == places.end() || at->first != attribute) return std::nullopt;
    return static_cast<std::size_t>(at - places.begin());
  }
};

// Two sides of the same facts: the values kept in the attribute row, and those counted from the
// files' records by readRecord. checkPairs compares them.
struct AttributeInfo {
  std::string text;
  Attribute bytes;  // as the plug-in gave it, for the capture time of the files carrying it
  // The counts kept, when they are integers (or NULL, for the first file), as messages show them.
  std::optional<std::int64_t> files, firstFile, firstPosition;
  std::string filesShown, firstFileShown, firstPositionShown;
  std::int64_t carriers = 0;
  std::int64_t first = 0;  // the first carrier in path order, 0 before one is met
  std::int64_t firstAt = 0;
  // Points at the path inside an entry of Recount::files. Entries of a std::map stay where they
  // are as others are added, so the pointer holds while more files are read; a container that
  // moves its elements would break it.
  const std::string* firstPath = nullptr;
};

// A folder's parent as read, kept until every folder row is known, since a child may come before
// its parent.
struct ParentLink {
  std::int64_t id;
  Field::Kind kind;
  std::optional<std::int64_t> parent;
  std::string shown;
};

}  // namespace

struct CatalogueCheck::Recount {
  std::unordered_map<std::int64_t, std::string> folderPaths;
  std::unordered_map<std::string, std::int64_t> folderIds;
  std::map<std::int64_t, FileInfo> files;  // those in a folder, by id
  // Holds every file row, also one left out of `files` for want of a path, so that the comment of
  // such a file is not taken for an orphan.
  std::unordered_set<std::int64_t> fileIds;
  std::map<std::int64_t, AttributeInfo> attributeInfo;
  std::vector<std::string> differences;

  // From here on the members hold what repair() writes; they stay empty or false where nothing is
  // wrong. An empty inner optional means that the right value is none.
  std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> parents;
  bool carriersWrong = false;
  std::vector<AttributeCounts> counts;
  std::vector<std::int64_t> attributesGone;
  std::optional<std::pair<std::int64_t, std::int64_t>> totals;
  std::vector<std::int64_t> commentsGone;
  std::vector<std::pair<std::int64_t, std::optional<std::string>>> takenWrong;

  void differ(std::string line) { differences.push_back(std::move(line)); }

  // Falls back to the bare id when the file has no known path.
  std::string fileName(std::int64_t id) const {
    const auto file = files.find(id);
    return "file " + std::to_string(id) +
           (file != files.end() ? " (" + displayPath(file->second.path, false) + ")" : "");
  }

  std::string attributeName(std::int64_t id, const AttributeInfo& info) const {
    return "attribute " + std::to_string(id) + " (" + displayPath(info.text, false) + ")";
  }

  void readFolders(CheckRows& rows);
  void checkParents(const std::vector<ParentLink>& links);
  void readAttributes(CheckRows& rows);
  void readFiles(CheckRows& rows, std::int64_t& read, std::int64_t& records);
  void readRecord(const FileFields& row, FileInfo& file);
  void checkTaken(const FileFields& row, const std::vector<std::int64_t>& ids);
  void readCarriers(CheckRows& rows);
  void checkCarrier(const CarrierFields& row);
  void checkPairs();
  void checkTotals(CheckRows& rows, std::int64_t read, std::int64_t records);
  void checkComments(CheckRows& rows);
};

void CatalogueCheck::Recount::readFolders(CheckRows& rows) {
  std::vector<ParentLink> links;
  rows.folders([&](const FolderFields& row) {
    const std::string folder = "folder " + std::to_string(row.id);
    if (row.path.kind == Field::Null || row.path.text.empty() || row.path.text[0] != '/') {
      differ(folder + ": its path " + shown(row.path) + " is no absolute path");
      return;
    }
    // Only folders with an absolute path get this far. A file in a refused folder is later
    // reported as having no path, and a child's link to it as naming no folder row.
    folderPaths[row.id] = std::string(row.path.text);
    folderIds[std::string(row.path.text)] = row.id;
    links.push_back({row.id, row.parent.kind, integerOf(row.parent), shown(row.parent)});
  });
  checkParents(links);
}

// A folder's parent, when it has one, is the folder row of the folder that holds it.
void CatalogueCheck::Recount::checkParents(const std::vector<ParentLink>& links) {
  for (const ParentLink& link : links) {
    // A NULL parent is accepted as it is, even when the holding folder has a row.
    if (link.kind == Field::Null) continue;
    const std::string& path = folderPaths.at(link.id);
    // The root is held by nothing, so any parent it names is wrong. For "/photos/2024" the id
    // expected is that of the row for "/photos", or none when there is no such row.
    const auto holder = path == "/" ? folderIds.end() : folderIds.find(parentPath(path));
    const std::optional<std::int64_t> expected =
        holder == folderIds.end() ? std::nullopt : std::optional(holder->second);
    // The first test is needed because two empty optionals compare equal: a parent that is no
    // integer would pass whenever no holder is expected.
    if (link.parent && link.parent == expected) continue;
    const std::string folder =
        "folder " + std::to_string(link.id) + " (" + displayPath(path, false) + "): parent ";
    if (!link.parent) {
      differ(folder + link.shown + " is no folder id");
    } else if (!folderPaths.count(*link.parent)) {
      differ(folder + link.shown + " is no folder row");
    } else {
      differ(folder + link.shown + " is " + displayPath(folderPaths.at(*link.parent), false) +
             ", not the folder that holds it");
    }
    parents.emplace_back(link.id, expected);
  }
}

void CatalogueCheck::Recount::readAttributes(CheckRows& rows) {
  rows.attributes([&](const AttributeFields& row) {
    AttributeInfo& info = attributeInfo[row.id];
    info.text = std::string(row.nameText.text);
    info.bytes.name = std::string(row.name.text);
    // A NULL category leaves catPath as it was made, which keeps it distinct from an empty one
    // given to takenOf.
    if (row.category.kind != Field::Null) info.bytes.catPath = std::string(row.category.text);
    info.files = integerOf(row.files);
    info.firstFile = integerOf(row.firstFile);
    info.firstPosition = integerOf(row.firstPosition);
    info.filesShown = shown(row.files);
    info.firstFileShown = shown(row.firstFile);
    info.firstPositionShown = shown(row.firstPosition);
  });
}

void CatalogueCheck::Recount::readFiles(CheckRows& rows, std::int64_t& read,
                                        std::int64_t& records) {
  rows.files([&](const FileFields& row) {
    // Noted before the path is judged, as checkComments asks only whether the row exists.
    fileIds.insert(row.id);
    const std::string name = "file " + std::to_string(row.id);
    const std::optional<std::int64_t> folder = integerOf(row.folder);
    const auto path = folder ? folderPaths.find(*folder) : folderPaths.end();
    if (path == folderPaths.end() || row.name.kind == Field::Null) {
      differ(name + ": its folder " + shown(row.folder) + " and name " + shown(row.name) +
             " give no path: no folder row has that id");
      // The file's state and record are left out as well, so it adds nothing to the totals or to
      // any attribute's carriers.
      return;
    }
    FileInfo& file = files[row.id];
    file.folder = *folder;
    file.path = joinPath(path->second, row.name.text);
    // Counted from the end, as the name is the tail of the joined path: "/photos/a.jpg" has 13
    // characters and "a.jpg" 5, so the name begins at 8.
    file.nameAt = file.path.size() - row.name.text.size();
    const std::optional<std::int64_t> state = integerOf(row.state);
    if (!state || *state < kReadWithoutRecord || *state > kNotRead) {
      differ(fileName(row.id) + ": its state " + shown(row.state) + " is none of 0, 1, 2");
    } else {
      // The comparisons add 0 or 1: a file not read adds to neither sum, one read without a record
      // to `read` alone, one with a record to both.
      read += *state != kNotRead;
      records += *state == kReadWithRecord;
    }
    readRecord(row, file);
  });
}

// The attributes of a file's record, each with the place of its first one.
void CatalogueCheck::Recount::readRecord(const FileFields& row, FileInfo& file) {
  const std::int64_t id = row.id;
  const Field& attributes = row.attributes;
  const auto ids = attributes.kind == Field::Null ? std::nullopt : idListOf(attributes.text);
  if (!ids) {
    differ(fileName(id) + ": its attributes " + shown(attributes) + " are no list of ids");
    // The file keeps no places, so attribute_file rows that name it are reported and its
    // attributes are counted without it.
    return;
  }
  checkTaken(row, *ids);
  std::unordered_set<std::int64_t> seen;
  for (std::size_t position = 0; position < ids->size(); ++position) {
    const std::int64_t attribute = (*ids)[position];
    // A repeated id is passed over but still takes up a position: in [1,4,4,2] attribute 4 has
    // place 1 and attribute 2 has place 3. An unknown id is likewise reported once per record.
    if (!seen.insert(attribute).second) continue;
    const auto info = attributeInfo.find(attribute);
    if (info == attributeInfo.end()) {
      differ(fileName(id) + ": attribute " + std::to_string(attribute) +
             " of its record is no attribute row");
      continue;
    }
    file.places.emplace_back(attribute, static_cast<std::int64_t>(position));
    AttributeInfo& p = info->second;
    ++p.carriers;
    // Files may arrive in any order, so the least path so far is kept, and the lower id among
    // equal paths. The test for 0 must come first, because firstPath is null until a carrier is
    // met.
    if (p.first == 0 || pathLess(file.path, *p.firstPath) ||
        (file.path == *p.firstPath && id < p.first)) {
      p.first = id;
      p.firstAt = static_cast<std::int64_t>(position);
      p.firstPath = &file.path;
    }
  }
  // The ids are distinct, so this orders by id, as placeOf needs. The flags are made afterwards,
  // one for each place.
  std::sort(file.places.begin(), file.places.end());
  file.carried.assign(file.places.size(), 0);
}

// A file's capture time is the one its record's attributes give.
void CatalogueCheck::Recount::checkTaken(const FileFields& row,
                                         const std::vector<std::int64_t>& ids) {
  if (row.taken.kind == Field::Missing) return;
  std::vector<Attribute> record;
  // Order and repeats are kept, so takenOf gets the record as the file lists it; ids without an
  // attribute row are left out.
  for (const std::int64_t attribute : ids) {
    const auto info = attributeInfo.find(attribute);
    if (info != attributeInfo.end()) record.push_back(info->second.bytes);
  }
  const std::optional<std::string> taken = takenOf(record);
  // The kind counts as well as the text: an integer is wrong even with the same digits, and where
  // there is no capture time only NULL is right, not an empty text.
  const bool right = taken ? row.taken.kind == Field::Other && row.taken.text == *taken
                           : row.taken.kind == Field::Null;
  if (right) return;
  differ(fileName(row.id) + ": taken is " + shown(row.taken) + ", and its record's capture time " +
         (taken ? "is '" + *taken + "'" : "is none"));
  takenWrong.emplace_back(row.id, taken);
}

void CatalogueCheck::Recount::readCarriers(CheckRows& rows) {
  // The check goes both ways: each row is held against the records and marks the pair it proves,
  // then the pairs left unmarked are those that lack a row.
  rows.carriers([&](const CarrierFields& row) { checkCarrier(row); });
  for (const auto& [id, file] : files) {
    for (std::size_t i = 0; i < file.places.size(); ++i) {
      if (file.carried[i]) continue;
      differ(fileName(id) + ": its record holds attribute " + std::to_string(file.places[i].first) +
             ", and no attribute_file row says so");
      carriersWrong = true;
    }
  }
}

// An attribute_file row names an attribute of its file's record, and the file's place.
void CatalogueCheck::Recount::checkCarrier(const CarrierFields& row) {
  const std::optional<std::int64_t> attribute = integerOf(row.attribute);
  const std::optional<std::int64_t> id = integerOf(row.file);
  const std::string carrier =
      "attribute_file (" + shown(row.attribute) + ", " + shown(row.file) + ")";
  const auto file = id ? files.find(*id) : files.end();
  if (!attribute || !id) {
    differ(carrier + ": no attribute id and file id");
  } else if (file == files.end()) {
    differ(carrier + ": no file " + std::to_string(*id) + " in a folder row");
  } else {
    const std::optional<std::size_t> place = file->second.placeOf(*attribute);
    std::vector<char>& carried = file->second.carried;
    if (!place) {
      differ(carrier + ": the record of " + fileName(*id) + " holds no attribute " +
             std::to_string(*attribute));
    } else if (integerOf(row.folder) != file->second.folder || row.name.kind == Field::Null ||
               row.name.text != file->second.name()) {
      differ(carrier + ": its folder " + shown(row.folder) + " and name " + shown(row.name) +
             " are not those of the file");
    } else if (carried[*place]) {
      differ(carrier + ": the pair has another attribute_file row");
    } else {
      // Only a row right in every column marks its pair. One with a wrong folder or name leaves it
      // unmarked, so unless another row is right, the pair is also reported as having no row.
      carried[*place] = 1;
      return;
    }
  }
  // Every branch but the right one ends here, and a single wrong row is enough to have the whole
  // table rebuilt.
  carriersWrong = true;
}

void CatalogueCheck::Recount::checkPairs() {
  for (const auto& [id, info] : attributeInfo) {
    const std::string name = attributeName(id, info);
    // Such an attribute has no first file to compare with, so it is set down for removal and its
    // kept counts are not looked at.
    if (info.carriers == 0) {
      differ(name + ": no file carries it");
      attributesGone.push_back(id);
      continue;
    }
    const std::size_t before = differences.size();
    if (info.files != info.carriers) {
      differ(name + ": files is " + info.filesShown + ", and " +
             (info.carriers == 1 ? std::string("1 file carries")
                                 : std::to_string(info.carriers) + " files carry") +
             " it");
    }
    if (info.firstFile != info.first) {
      differ(name + ": first_file is " + info.firstFileShown + ", and the first file carrying " +
             "it is " + fileName(info.first));
    }
    if (info.firstPosition != info.firstAt) {
      differ(name + ": first_position is " + info.firstPositionShown + ", and its place in " +
             fileName(info.first) + " is " + std::to_string(info.firstAt));
    }
    // One entry serves up to three differences, since it carries all the counted values together.
    if (differences.size() != before)
      counts.push_back({id, info.carriers, info.first, info.firstAt});
  }
}

void CatalogueCheck::Recount::checkTotals(CheckRows& rows, std::int64_t read,
                                          std::int64_t records) {
  std::vector<std::string> found;  // each row as a message shows it, or empty when it is right
  rows.totals([&](const TotalsFields& row) {
    const bool right = integerOf(row.files) == read && integerOf(row.records) == records;
    found.push_back(right ? "" : "files " + shown(row.files) + ", records " + shown(row.records));
  });
  const std::string counted = "the rows hold " + std::to_string(read) + " read, " +
                              std::to_string(records) + " with records";
  // No row and several rows are as wrong as a false count; each case sets the totals to be
  // written.
  if (found.size() != 1) {
    differ("totals: " + std::to_string(found.size()) + " rows, not one; " + counted);
  } else if (!found[0].empty()) {
    differ("totals: " + found[0] + "; " + counted);
  } else {
    return;
  }
  totals = {read, records};
}

void CatalogueCheck::Recount::checkComments(CheckRows& rows) {
  rows.comments([&](std::int64_t file) {
    if (fileIds.count(file)) return;
    differ("comment of file " + std::to_string(file) + ": no such file row");
    commentsGone.push_back(file);
  });
}

CatalogueCheck::CatalogueCheck(CheckRows& rows) : recount_(std::make_unique<Recount>()) {
  Recount& r = *recount_;
  r.readFolders(rows);
  r.readAttributes(rows);
  std::int64_t read = 0;
  std::int64_t records = 0;
  r.readFiles(rows, read, records);
  r.readCarriers(rows);
  r.checkPairs();
  r.checkTotals(rows, read, records);
  r.checkComments(rows);
}

// Defined here, where Recount is a complete type, as the unique_ptr needs that to delete it.
CatalogueCheck::~CatalogueCheck() = default;

const std::vector<std::string>& CatalogueCheck::differences() const {
  return recount_->differences;
}

// Not every difference has a repair: a bad folder path, a file without a path, an unknown state,
// an unreadable list or an id without an attribute row is only reported, as the rows do not tell
// the right value.
void CatalogueCheck::repair(RepairRows& rows) const {
  const Recount& r = *recount_;
  for (const auto& [folder, parent] : r.parents) rows.setParent(folder, parent);
  if (r.carriersWrong) {
    // The table is emptied and filled again from the records, which also drops duplicate rows and
    // rows of files without a path.
    rows.removeCarriers();
    for (const auto& [id, file] : r.files) {
      for (const auto& [attribute, position] : file.places) {
        rows.addCarrier(attribute, id, file.folder, file.name());
      }
    }
  }
  for (const AttributeCounts& counts : r.counts) rows.setCounts(counts);
  for (const std::int64_t id : r.attributesGone) rows.removeAttribute(id);
  if (r.totals) rows.setTotals(r.totals->first, r.totals->second);
  for (const std::int64_t file : r.commentsGone) rows.removeComment(file);
  for (const auto& [file, taken] : r.takenWrong) rows.setTaken(file, taken);
}

}  // namespace host::catalogue
