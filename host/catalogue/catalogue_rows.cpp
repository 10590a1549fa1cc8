#include "catalogue_rows.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/condition_view.h"
#include "core/path_order.h"
#include "core/text_encoding.h"
#include "id_list.h"

namespace host::catalogue {

namespace {

// Each pair's key: whether it has a category path, the path, and the text. The plug-in's texts
// end at their first zero byte, so a zero byte separates them.
std::string keyOf(const Attribute& attribute) {
  std::string key = attribute.catPath ? "+" + *attribute.catPath : "-";
  return key.append(1, '\0').append(attribute.name);
}

std::int64_t stateOf(const FileResult& file) {
  return !file.error.empty() ? kNotRead : file.hasRecord ? kReadWithRecord : kReadWithoutRecord;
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

struct CatalogueRows::Pair {
  std::int64_t id = 0;
  std::int64_t files = 0;
  std::int64_t firstFile = 0;  // 0: not known, to be found when the index ends
  std::int64_t firstPosition = 0;
  std::string firstPath;
  bool changed = false;
};

struct CatalogueRows::Cache {
  std::unordered_map<std::string, Pair> byKey;
  std::unordered_map<std::int64_t, Pair*> byId;
  std::unordered_map<std::string, std::int64_t> folders;  // path → id
  std::vector<Pair*> changed;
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
                  "inode, plugin, state, error, attributes) "
                  "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"),
        removeFile(db, "DELETE FROM file WHERE id = ?1"),
        storeComment(db, "INSERT OR REPLACE INTO comment(file, bytes, text) VALUES(?1, ?2, ?3)"),
        removeComment(db, "DELETE FROM comment WHERE file = ?1"),
        addPair(db,
                "INSERT INTO attribute(category, category_text, name, name_text, value_text, "
                "number, files) VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0)"),
        updatePair(db,
                   "UPDATE attribute SET files = ?2, first_file = ?3, first_position = ?4 "
                   "WHERE id = ?1"),
        removePair(db, "DELETE FROM attribute WHERE id = ?1"),
        addCarrier(db,
                   "INSERT INTO attribute_file(attribute, file, folder, name) "
                   "VALUES(?1, ?2, ?3, ?4)"),
        removeCarrier(db, "DELETE FROM attribute_file WHERE attribute = ?1 AND file = ?2"),
        totals(db, "UPDATE totals SET files = files + ?1, records = records + ?2") {}

  Statement addRoot, holdRoot, removeRoot, addFolder, folderId, removeFolder, storeFile, removeFile,
      storeComment, removeComment, addPair, updatePair, removePair, addCarrier, removeCarrier,
      totals;
};

CatalogueRows::CatalogueRows(Database& db, std::int64_t plugin)
    : db_(db),
      plugin_(plugin),
      statements_(std::make_unique<Statements>(db)),
      cache_(std::make_unique<Cache>()) {
  Statement folders(db, "SELECT path, id FROM folder");
  while (folders.step()) cache_->folders[folders.bytes(0)] = folders.integer(1);
  Statement pairs(db,
                  "SELECT a.id, a.category, a.name, a.files, a.first_file, a.first_position, "
                  "folder.path, file.name FROM attribute AS a "
                  "LEFT JOIN file ON file.id = a.first_file "
                  "LEFT JOIN folder ON folder.id = file.folder");
  while (pairs.step()) {
    Attribute attribute{pairs.bytes(2), std::nullopt};
    if (!pairs.isNull(1)) attribute.catPath = pairs.bytes(1);
    Pair& pair = cache_->byKey[keyOf(attribute)];
    pair.id = pairs.integer(0);
    pair.files = pairs.integer(3);
    if (!pairs.isNull(6)) {
      pair.firstFile = pairs.integer(4);
      pair.firstPosition = pairs.integer(5);
      pair.firstPath = joinPath(pairs.view(6), pairs.view(7));
    }
    cache_->byId[pair.id] = &pair;
  }
}

CatalogueRows::~CatalogueRows() = default;

void CatalogueRows::begin() {
  db_.exec("BEGIN IMMEDIATE");
}

void CatalogueRows::commit() {
  writePairs();
  if (files_ != 0 || records_ != 0) statements_->totals.bind(1, files_).bind(2, records_).run();
  files_ = 0;
  records_ = 0;
  db_.exec("COMMIT");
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
    if (const auto pair = cache_->byId.find(id); pair != cache_->byId.end()) {
      uncount(*pair->second, file.id);
    }
  }
  statements_->removeFile.bind(1, file.id).run();
  statements_->removeComment.bind(1, file.id).run();
  files_ -= file.state != kNotRead;
  records_ -= file.state == kReadWithRecord;
}

void CatalogueRows::store(const Reading& reading, const FileResult& file) {
  std::vector<std::int64_t> ids;
  for (const Attribute& attribute : file.attributes) ids.push_back(pairOf(attribute).id);
  const std::int64_t state = stateOf(file);
  Statement& row = statements_->storeFile;
  if (reading.previous) {
    row.bind(1, reading.previous->id);
  } else {
    row.bindNull(1);
  }
  row.bind(2, cache_->folders.at(reading.folder)).bindBlob(3, reading.name);
  row.bind(4, reading.stat.size).bind(5, reading.stat.mtimeNs).bind(6, reading.stat.ctimeNs);
  row.bind(7, reading.stat.device).bind(8, reading.stat.inode).bind(9, plugin_).bind(10, state);
  if (file.error.empty()) {
    row.bindNull(11);
  } else {
    row.bindText(11, file.error);
  }
  row.bindText(12, formatIdList(ids)).run();
  const std::int64_t id = reading.previous ? reading.previous->id : db_.lastInsertId();

  // A pair the file kept stays counted; one it lost or gained is counted anew.
  const auto now = firstPlaces(ids);
  std::unordered_map<std::int64_t, std::int64_t> kept;
  for (const auto& [pairId, position] : now) kept[pairId] = position;
  if (reading.previous) {
    for (const auto& [pairId, position] : firstPlaces(reading.previous->attributes)) {
      const auto pair = cache_->byId.find(pairId);
      if (pair == cache_->byId.end()) continue;
      const auto still = kept.find(pairId);
      if (still == kept.end()) {
        uncount(*pair->second, id);
      } else if (pair->second->firstFile == id) {
        pair->second->firstPosition = still->second;
        pair->second->changed = true;
        cache_->changed.push_back(pair->second);
      }
      if (still != kept.end()) kept.erase(still);
    }
  }
  for (const auto& [pairId, position] : now) {
    if (kept.count(pairId)) count(*cache_->byId.at(pairId), id, reading, position);
  }
  if (file.comment) {
    statements_->storeComment.bind(1, id).bindBlob(2, *file.comment);
    statements_->storeComment.bindText(3, cp932ToUtf8(*file.comment)).run();
  } else if (reading.previous) {
    statements_->removeComment.bind(1, id).run();
  }
  const std::int64_t before = reading.previous ? reading.previous->state : kNotRead;
  files_ += (state != kNotRead) - (before != kNotRead);
  records_ += (state == kReadWithRecord) - (before == kReadWithRecord);
}

CatalogueRows::Pair& CatalogueRows::pairOf(const Attribute& attribute) {
  const auto [at, added] = cache_->byKey.try_emplace(keyOf(attribute));
  Pair& pair = at->second;
  if (!added) return pair;
  const ValueTerms value = valueTermsOf(attribute.name);
  Statement& add = statements_->addPair;
  if (attribute.catPath) {
    add.bindBlob(1, *attribute.catPath).bindText(2, cp932ToUtf8(*attribute.catPath));
  } else {
    add.bindNull(1).bindNull(2);
  }
  add.bindBlob(3, attribute.name).bindText(4, cp932ToUtf8(attribute.name));
  add.bindText(5, value.text);
  if (value.number) {
    add.bindReal(6, *value.number);
  } else {
    add.bindNull(6);
  }
  add.run();
  pair.id = db_.lastInsertId();
  cache_->byId[pair.id] = &pair;
  return pair;
}

void CatalogueRows::count(Pair& pair, std::int64_t file, const Reading& reading,
                          std::int64_t position) {
  const std::string& path = reading.path;
  const bool first =
      pair.files == 0 ||
      (pair.firstFile != 0 && (pathLess(path, pair.firstPath) ||
                               (path == pair.firstPath && position < pair.firstPosition)));
  ++pair.files;
  // The carrier's place beside it, so that find lists the files of one pair without their rows.
  statements_->addCarrier.bind(1, pair.id)
      .bind(2, file)
      .bind(3, cache_->folders.at(reading.folder));
  statements_->addCarrier.bindBlob(4, reading.name).run();
  if (first) {
    pair.firstFile = file;
    pair.firstPosition = position;
    pair.firstPath = path;
  }
  if (!pair.changed) cache_->changed.push_back(&pair);
  pair.changed = true;
}

void CatalogueRows::uncount(Pair& pair, std::int64_t file) {
  --pair.files;
  statements_->removeCarrier.bind(1, pair.id).bind(2, file).run();
  if (pair.firstFile == file) pair.firstFile = 0;
  if (!pair.changed) cache_->changed.push_back(&pair);
  pair.changed = true;
}

// A pair no file carries any more goes, so that ids of texts once seen do not pile up.
void CatalogueRows::writePairs() {
  for (Pair* pair : cache_->changed) {
    if (!pair->changed) continue;
    pair->changed = false;
    if (pair->files > 0) {
      Statement& update = statements_->updatePair;
      update.bind(1, pair->id).bind(2, pair->files);
      if (pair->firstFile != 0) {
        update.bind(3, pair->firstFile).bind(4, pair->firstPosition);
      } else {
        update.bindNull(3).bindNull(4);
      }
      update.run();
    } else {
      statements_->removePair.bind(1, pair->id).run();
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
  std::unordered_map<std::int64_t, Pair*> unknown;
  for (auto& [key, pair] : cache_->byKey) {
    if (pair.files > 0 && pair.firstFile == 0) unknown[pair.id] = &pair;
  }
  if (unknown.empty()) return;
  std::unordered_map<std::int64_t, std::string> folders;
  for (const auto& [path, id] : cache_->folders) folders[id] = path;
  begin();
  Statement files(db_, "SELECT id, folder, name, attributes FROM file WHERE state = 1");
  while (files.step()) {
    for (const auto& [pairId, position] : firstPlaces(parseIdList(files.view(3)))) {
      const auto pair = unknown.find(pairId);
      if (pair == unknown.end()) continue;
      const std::string path = joinPath(folders[files.integer(1)], files.view(2));
      Pair& p = *pair->second;
      if (p.firstFile == 0 || pathLess(path, p.firstPath)) {
        p.firstFile = files.integer(0);
        p.firstPosition = position;
        p.firstPath = path;
        if (!p.changed) cache_->changed.push_back(&p);
        p.changed = true;
      }
    }
  }
  commit();
}

}  // namespace host::catalogue
