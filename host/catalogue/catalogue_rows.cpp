#include "catalogue_rows.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checked_rows.h"
#include "core/path_order.h"
#include "core/text_encoding.h"
#include "derived_columns.h"
#include "id_list.h"
#include "row_statements.h"

namespace host::catalogue {

namespace {

// Carriers written by one statement: a statement's own cost, paid once for many rows.
constexpr int kCarriersAtOnce = 64;

std::int64_t stateOf(const FileResult& file) {
  return file.failure ? kNotRead : file.hasRecord ? kReadWithRecord : kReadWithoutRecord;
}

// The distinct ids of a record with the place of each one's first attribute.
std::vector<std::pair<std::int64_t, std::int64_t>> firstPlaces(
    const std::vector<std::int64_t>& ids) {
  std::vector<std::pair<std::int64_t, std::int64_t>> places;
  std::unordered_set<std::int64_t> seen;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (seen.insert(ids[i]).second) places.emplace_back(ids[i], static_cast<std::int64_t>(i));
  }
  return places;
}

}  // namespace

// An attribute's row as the index keeps it current: the files that carry it and the first one.
struct CatalogueRows::AttributeRow {
  std::int64_t id = 0;
  std::int64_t files = 0;
  std::int64_t firstFile = 0;  // 0: not known, to be found when the index ends
  std::int64_t firstPosition = 0;
  std::string firstPath;
  bool changed = false;
};

// A file's place beside an attribute it carries, written with the batch's others at its commit,
// in key order.
struct CatalogueRows::Carrier {
  std::int64_t attribute;
  std::int64_t file;
  std::int64_t folder;
  std::string_view name;  // the Reading's, which the writer keeps until the batch's commit

  bool operator<(const Carrier& other) const {
    return std::tie(attribute, file) < std::tie(other.attribute, other.file);
  }
};

struct CatalogueRows::Cache {
  std::vector<Carrier> carriers;
  std::unordered_map<std::string, AttributeRow> byKey;
  std::unordered_map<std::int64_t, AttributeRow*> byId;
  std::unordered_map<std::string, std::int64_t> folders;  // path → id
  std::vector<AttributeRow*> changed;
};

struct CatalogueRows::Statements {
  explicit Statements(Database& db)
      : addRoot(db,
                "INSERT INTO root(path, device, recursive) VALUES(?1, ?2, ?3) ON CONFLICT(path) "
                "DO UPDATE SET device = excluded.device, recursive = excluded.recursive, "
                "held_since = NULL, held_why = NULL"),
        holdRoot(db,
                 "INSERT INTO root(path, device, recursive, held_since, held_why) "
                 "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(path) DO UPDATE SET "
                 "held_since = coalesce(held_since, excluded.held_since), "
                 "held_why = excluded.held_why"),
        removeRoot(db, "DELETE FROM root WHERE path = ?1"),
        addFolder(db,
                  "INSERT INTO folder(parent, path, device) VALUES(?1, ?2, ?3) ON CONFLICT(path) "
                  "DO UPDATE SET device = excluded.device, "
                  "parent = coalesce(excluded.parent, parent)"),
        folderId(db, "SELECT id FROM folder WHERE path = ?1"),
        removeFolder(db, "DELETE FROM folder WHERE id = ?1"),
        storeFile(db,
                  "INSERT OR REPLACE INTO file(id, folder, name, size, mtime_ns, ctime_ns, device, "
                  "inode, plugin, state, error, attributes, taken) "
                  "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"),
        removeFile(db, "DELETE FROM file WHERE id = ?1"),
        storeComment(db, "INSERT OR REPLACE INTO comment(file, bytes, text) VALUES(?1, ?2, ?3)"),
        removeComment(db, statements::kRemoveComment),
        addAttribute(db,
                     "INSERT INTO attribute(category, category_text, name, name_text, value_text, "
                     "number, files) VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0)"),
        updateAttribute(db, statements::kSetAttributeCounts),
        removeAttribute(db, statements::kRemoveAttribute),
        addCarrier(db, statements::carrierRows(1).c_str()),
        addCarriers(db, statements::carrierRows(kCarriersAtOnce).c_str()),
        removeCarrier(db, "DELETE FROM attribute_file WHERE attribute = ?1 AND file = ?2"),
        totals(db, "UPDATE totals SET files = files + ?1, records = records + ?2") {}

  Statement addRoot, holdRoot, removeRoot, addFolder, folderId, removeFolder, storeFile, removeFile,
      storeComment, removeComment, addAttribute, updateAttribute, removeAttribute, addCarrier,
      addCarriers, removeCarrier, totals;
};

CatalogueRows::CatalogueRows(Database& db, std::int64_t plugin)
    : db_(db),
      plugin_(plugin),
      statements_(std::make_unique<Statements>(db)),
      cache_(std::make_unique<Cache>()) {
  Statement folders(db, "SELECT path, id FROM folder");
  while (folders.step()) cache_->folders[folders.bytes(0)] = folders.integer(1);
  Statement attributes(db,
                       "SELECT a.id, a.category, a.name, a.files, a.first_file, a.first_position, "
                       "folder.path, file.name FROM attribute AS a "
                       "LEFT JOIN file ON file.id = a.first_file "
                       "LEFT JOIN folder ON folder.id = file.folder");
  while (attributes.step()) {
    Attribute attribute{attributes.bytes(2), std::nullopt};
    if (!attributes.isNull(1)) attribute.catPath = attributes.bytes(1);
    AttributeRow& counted = cache_->byKey[attributeKey(attribute)];
    counted.id = attributes.integer(0);
    counted.files = attributes.integer(3);
    if (!attributes.isNull(6)) {
      counted.firstFile = attributes.integer(4);
      counted.firstPosition = attributes.integer(5);
      counted.firstPath = joinPath(attributes.view(6), attributes.view(7));
    }
    cache_->byId[counted.id] = &counted;
  }
}

CatalogueRows::~CatalogueRows() = default;

void CatalogueRows::begin() {
  db_.exec("BEGIN IMMEDIATE");
}

void CatalogueRows::commit() {
  writeCarriers();
  writeAttributeRows();
  if (files_ != 0 || records_ != 0) statements_->totals.bind(1, files_).bind(2, records_).run();
  files_ = 0;
  records_ = 0;
  db_.exec("COMMIT");
}

void CatalogueRows::rollback() {
  cache_->carriers.clear();
  db_.rollback();
}

void CatalogueRows::addRoot(const RootRow& root) {
  statements_->addRoot.bindBlob(1, root.path).bind(2, root.device).bind(3, root.recursive).run();
}

void CatalogueRows::holdRoot(const HeldRoot& held, std::int64_t nowNs) {
  const RootRow& root = held.root;
  statements_->holdRoot.bindBlob(1, root.path).bind(2, root.device).bind(3, root.recursive);
  statements_->holdRoot.bind(4, nowNs).bindText(5, held.why).run();
}

void CatalogueRows::removeRoot(const std::string& path) {
  statements_->removeRoot.bindBlob(1, path).run();
}

void CatalogueRows::addFolder(const FolderRow& folder) {
  Statement& add = statements_->addFolder;
  const auto parent = folder.parent ? cache_->folders.find(*folder.parent) : cache_->folders.end();
  if (parent != cache_->folders.end()) {
    add.bind(1, parent->second);
  } else {
    add.bindNull(1);
  }
  add.bindBlob(2, folder.path).bind(3, folder.device).run();
  Statement& id = statements_->folderId;
  id.bindBlob(1, folder.path);
  if (id.step()) cache_->folders[folder.path] = id.integer(0);
  id.run();
}

void CatalogueRows::removeFolder(std::int64_t id) {
  statements_->removeFolder.bind(1, id).run();
}

void CatalogueRows::remove(const StoredRow& file) {
  for (const auto& [id, position] : firstPlaces(file.attributes)) {
    if (const auto counted = cache_->byId.find(id); counted != cache_->byId.end()) {
      uncount(*counted->second, file.id);
    }
  }
  statements_->removeFile.bind(1, file.id).run();
  statements_->removeComment.bind(1, file.id).run();
  files_ -= file.state != kNotRead;
  records_ -= file.state == kReadWithRecord;
}

void CatalogueRows::store(const Reading& reading, const FileResult& file,
                          const DerivedColumns& derived) {
  if (db_.failed()) return;  // the folders and attributes it would name may have no row
  std::vector<std::int64_t> ids;
  for (const Attribute& attribute : file.attributes) ids.push_back(rowOf(attribute).id);
  const std::int64_t state = stateOf(file);
  Statement& row = statements_->storeFile;
  if (reading.previous) {
    row.bind(1, reading.previous->id);
  } else {
    row.bindNull(1);
  }
  const std::int64_t folder = cache_->folders.at(reading.folder);
  row.bind(2, folder).bindBlob(3, reading.name);
  row.bind(4, reading.stat.size).bind(5, reading.stat.mtimeNs).bind(6, reading.stat.ctimeNs);
  row.bind(7, reading.stat.device).bind(8, reading.stat.inode).bind(9, plugin_).bind(10, state);
  if (!file.failure) {
    row.bindNull(11);
  } else {
    row.bindText(11, file.failure->message);
  }
  row.bindText(12, formatIdList(ids));
  bindOptionalText(row, 13, derived.taken).run();
  const std::int64_t id = reading.previous ? reading.previous->id : db_.lastInsertId();

  // An attribute the file kept stays counted; one it lost or gained is counted anew.
  const auto now = firstPlaces(ids);
  std::unordered_map<std::int64_t, std::int64_t> kept;
  for (const auto& [attributeId, position] : now) kept[attributeId] = position;
  if (reading.previous) {
    for (const auto& [attributeId, position] : firstPlaces(reading.previous->attributes)) {
      const auto counted = cache_->byId.find(attributeId);
      if (counted == cache_->byId.end()) continue;
      const auto still = kept.find(attributeId);
      if (still == kept.end()) {
        uncount(*counted->second, id);
      } else if (counted->second->firstFile == id) {
        counted->second->firstPosition = still->second;
        counted->second->changed = true;
        cache_->changed.push_back(counted->second);
      }
      if (still != kept.end()) kept.erase(still);
    }
  }
  for (const auto& [attributeId, position] : now) {
    if (kept.count(attributeId)) {
      count(*cache_->byId.at(attributeId), {attributeId, id, folder, reading.name}, reading.path,
            position);
    }
  }
  if (file.comment) {
    statements_->storeComment.bind(1, id).bindBlob(2, *file.comment);
    statements_->storeComment.bindText(3, derived.commentText).run();
  } else if (reading.previous) {
    statements_->removeComment.bind(1, id).run();
  }
  const std::int64_t before = reading.previous ? reading.previous->state : kNotRead;
  files_ += (state != kNotRead) - (before != kNotRead);
  records_ += (state == kReadWithRecord) - (before == kReadWithRecord);
}

CatalogueRows::AttributeRow& CatalogueRows::rowOf(const Attribute& attribute) {
  const auto [at, added] = cache_->byKey.try_emplace(attributeKey(attribute));
  AttributeRow& counted = at->second;
  if (!added) return counted;
  Statement& add = statements_->addAttribute;
  if (attribute.catPath) {
    add.bindBlob(1, *attribute.catPath).bindText(2, cp932ToUtf8(*attribute.catPath));
  } else {
    add.bindNull(1).bindNull(2);
  }
  bindNameTerms(add.bindBlob(3, attribute.name), 4, attribute.name).run();
  counted.id = db_.lastInsertId();
  cache_->byId[counted.id] = &counted;
  return counted;
}

void CatalogueRows::count(AttributeRow& counted, const Carrier& carrier, const std::string& path,
                          std::int64_t position) {
  const bool first =
      counted.files == 0 ||
      (counted.firstFile != 0 && (pathLess(path, counted.firstPath) ||
                                  (path == counted.firstPath && position < counted.firstPosition)));
  ++counted.files;
  // The carrier's place beside it, so that find lists the files of one attribute without their
  // rows.
  cache_->carriers.push_back(carrier);
  if (first) {
    counted.firstFile = carrier.file;
    counted.firstPosition = position;
    counted.firstPath = path;
  }
  if (!counted.changed) cache_->changed.push_back(&counted);
  counted.changed = true;
}

void CatalogueRows::uncount(AttributeRow& counted, std::int64_t file) {
  writeCarriers();  // the row to delete may be among them
  --counted.files;
  statements_->removeCarrier.bind(1, counted.id).bind(2, file).run();
  if (counted.firstFile == file) counted.firstFile = 0;
  if (!counted.changed) cache_->changed.push_back(&counted);
  counted.changed = true;
}

void CatalogueRows::writeCarriers() {
  std::vector<Carrier>& carriers = cache_->carriers;
  std::sort(carriers.begin(), carriers.end());
  const auto write = [&](Statement& add, std::size_t from, int rows) {
    for (int i = 0; i < rows; ++i) {
      const Carrier& carrier = carriers[from + static_cast<std::size_t>(i)];
      add.bind(4 * i + 1, carrier.attribute).bind(4 * i + 2, carrier.file);
      add.bind(4 * i + 3, carrier.folder).bindBlobInPlace(4 * i + 4, carrier.name);
    }
    add.run();
  };
  std::size_t at = 0;
  for (; carriers.size() - at >= kCarriersAtOnce; at += kCarriersAtOnce) {
    write(statements_->addCarriers, at, kCarriersAtOnce);
  }
  for (; at < carriers.size(); ++at) write(statements_->addCarrier, at, 1);
  carriers.clear();
}

// An attribute no file carries any more goes, so that ids of texts once seen do not pile up.
void CatalogueRows::writeAttributeRows() {
  for (AttributeRow* counted : cache_->changed) {
    if (!counted->changed) continue;
    counted->changed = false;
    if (counted->files > 0) {
      Statement& update = statements_->updateAttribute;
      update.bind(1, counted->id).bind(2, counted->files);
      if (counted->firstFile != 0) {
        update.bind(3, counted->firstFile).bind(4, counted->firstPosition);
      } else {
        update.bindNull(3).bindNull(4);
      }
      update.run();
    } else {
      statements_->removeAttribute.bind(1, counted->id).run();
    }
  }
  cache_->changed.clear();
  for (auto at = cache_->byKey.begin(); at != cache_->byKey.end();) {
    if (at->second.files > 0) {
      ++at;
      continue;
    }
    cache_->byId.erase(at->second.id);
    at = cache_->byKey.erase(at);
  }
}

void CatalogueRows::settleFirstFiles() {
  std::unordered_map<std::int64_t, AttributeRow*> unknown;
  for (auto& [key, counted] : cache_->byKey) {
    if (counted.files > 0 && counted.firstFile == 0) unknown[counted.id] = &counted;
  }
  if (unknown.empty()) return;
  std::unordered_map<std::int64_t, std::string> folders;
  for (const auto& [path, id] : cache_->folders) folders[id] = path;
  begin();
  Statement files(db_, "SELECT id, folder, name, attributes FROM file WHERE state = 1");
  while (files.step()) {
    for (const auto& [attributeId, position] : firstPlaces(fileAttributes(db_, files.view(3)))) {
      const auto found = unknown.find(attributeId);
      if (found == unknown.end()) continue;
      const std::string path = joinPath(folders[files.integer(1)], files.view(2));
      AttributeRow& counted = *found->second;
      if (counted.firstFile == 0 || pathLess(path, counted.firstPath)) {
        counted.firstFile = files.integer(0);
        counted.firstPosition = position;
        counted.firstPath = path;
        if (!counted.changed) cache_->changed.push_back(&counted);
        counted.changed = true;
      }
    }
  }
  commit();
}

}  // namespace host::catalogue
