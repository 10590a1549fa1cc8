#include "index_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "checked_rows.h"
#include "core/folder_listing.h"
#include "core/gallery_marker.h"
#include "core/path_order.h"
#include "core/text_encoding.h"
#include "core/walk_rule.h"
#include "index_roots.h"
#include "parallel_stat.h"
#include "root_owners.h"

namespace host::catalogue {

namespace {

// Threads beside the scan's own that `stat` a folder's files: four calls in flight at a time.
constexpr unsigned kStatHelpers = 3;

// A folder is opened only as the folder it is, never through a link put in its place.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStat statOf(const struct stat& status) {
  return {static_cast<std::int64_t>(status.st_size),
          nanoseconds(status.st_mtim),
          nanoseconds(status.st_ctim),
          static_cast<std::int64_t>(status.st_dev),
          static_cast<std::int64_t>(status.st_ino),
          S_ISREG(status.st_mode)};
}

bool sameFile(const FileStat& a, const FileStat& b) {
  return a.size == b.size && a.mtimeNs == b.mtimeNs && a.ctimeNs == b.ctimeNs && a.inode == b.inode;
}

bool isMissing(int error) {
  return error == ENOENT || error == ENOTDIR;
}

// Why a path that `stat` or `realpath` failed on is not there to be indexed.
std::string notThere(int error) {
  return isMissing(error) ? "no such file or folder"
                          : std::string("cannot be examined: ") + std::strerror(error);
}

// A path named to the index as the system resolves it.
struct Resolved {
  std::string path;  // the real path, or the absolute form when there is none
  int error = 0;     // why there is none
};

Resolved realPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  if (real) return {real.get(), 0};
  const int error = errno;
  std::error_code failed;  // no current folder to lead from: the path is taken as named
  std::string absolute = std::filesystem::absolute(path, failed).lexically_normal().string();
  if (failed) absolute = path;
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  return {absolute, error};
}

std::string nameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// Why a folder was not listed whole, and what follows for the files indexed in it.
struct ListingFailure {
  std::string reason;
  const char* consequence;
};

ListingFailure cannotList(const std::string& cause) {
  return {"cannot list the folder: " + cause, "the files indexed in it are kept"};
}

struct StoredFolder {
  std::int64_t id;
  std::int64_t device;
};

using StoredFiles = std::unordered_map<std::string, StoredRow>;

class Scanner {
 public:
  Scanner(Database& db, const ScanSettings& settings)
      : db_(db),
        settings_(settings),
        filesOf_(db,
                 "SELECT id, name, size, mtime_ns, ctime_ns, device, inode, state, plugin, "
                 "attributes FROM file WHERE folder = ?1"),
        childrenOf_(db, "SELECT path FROM folder WHERE parent = ?1"),
        subtree_(db, "SELECT id, path FROM folder WHERE path = ?1 OR (path > ?2 AND path < ?3)") {
    Statement folders(db, "SELECT path, id, device FROM folder");
    while (folders.step()) {
      const std::string path = folders.bytes(0);
      folders_[path] = {folders.integer(1), folders.integer(2)};
      folderPaths_[folders.integer(1)] = path;
      if (path != "/") ++found_.foldersIn[parentPath(path)];
    }
    Statement roots(db, "SELECT path, device, recursive FROM root ORDER BY path");
    while (roots.step()) {
      ScanRoot& root = found_.roots.emplace_back();
      root.path = root.named = roots.bytes(0);
      root.recursive = roots.integer(2) != 0;
      root.stored = RootRow{root.path, roots.integer(1), root.recursive};
      rootAt_[root.path] = found_.roots.size() - 1;
    }
  }

  void scan(Database& db, const std::vector<RootRequest>& requests) {
    for (const RootRequest& request : requests) name(request);
    refreshNested();
    for (ScanRoot& root : found_.roots) {
      owners_.add(root.path, root.recursive);
      rootParents_.insert(parentPath(root.path));
    }
    countHeldFiles(db);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < found_.roots.size(); ++i) {
      if (found_.roots[i].refreshed) order.push_back(i);
    }
    // Outer roots first, so that each inner one's folder is met before its own walk.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return found_.roots[a].path < found_.roots[b].path;
    });
    for (const std::size_t root : order) look(root);
  }

  IndexPlan take() {
    settle(found_, settings_.prune, plan_);
    return std::move(plan_);
  }

 private:
  // A path in a message is shown as the tool shows paths: escaped, never obeyed by a terminal.
  void problem(const std::string& path, const std::string& what) {
    plan_.problems.push_back(displayPath(path, false) + ": " + what);
  }

  // Takes a root named to the index, stored or new.
  void name(const RootRequest& request) {
    const auto [path, error] = realPath(request.path);
    const auto stored = rootAt_.find(path);
    if (stored == rootAt_.end()) {
      if (error != 0) {
        problem(request.path, notThere(error));
        return;
      }
      found_.roots.emplace_back().path = path;
      rootAt_[path] = found_.roots.size() - 1;
    }
    ScanRoot& root = found_.roots[rootAt_[path]];
    if (root.refreshed) return;  // named twice
    root.named = request.path;
    root.recursive = request.recursive;
    root.refreshed = true;
  }

  // Refreshes too every stored root inside the scope of one named, with what belongs to it.
  void refreshNested() {
    RootOwners named;
    for (const ScanRoot& root : found_.roots) {
      if (root.refreshed) named.add(root.path, root.recursive);
    }
    for (ScanRoot& root : found_.roots) {
      const bool folder = folders_.count(root.path) != 0;
      const bool above = folder && named.above(root.path) != RootOwners::kNone;
      root.walkRecursive = root.recursive || above;
      if (!root.refreshed) {
        root.refreshed =
            above || (!folder && named.ofFolder(parentPath(root.path)) != RootOwners::kNone);
      }
    }
  }

  void countHeldFiles(Database& db) {
    Statement files(db, "SELECT folder, name FROM file");
    while (files.step()) {
      const auto folder = folderPaths_.find(files.integer(0));
      if (folder == folderPaths_.end()) continue;
      ++found_.filesIn[folder->first];
      const std::size_t owner = owners_.ofFile(folder->second, files.view(1));
      if (owner != RootOwners::kNone) ++found_.roots[owner].held;
    }
  }

  // The root an item under `walker`'s walk belongs to: the innermost one, else the walker.
  static std::size_t ownerOr(std::size_t owner, std::size_t walker) {
    return owner == RootOwners::kNone ? walker : owner;
  }

  // Judges the root at its place, then walks it.
  void look(std::size_t index) {
    ScanRoot& root = found_.roots[index];
    struct stat status;
    if (stat(root.path.c_str(), &status) != 0) {
      lookedAtNothing(index, errno);
      return;
    }
    if (root.stored && root.stored->device != static_cast<std::int64_t>(status.st_dev) &&
        !settings_.prune) {
      holdBack(root, "on another device than when it was indexed (a disk not mounted?)",
               "takes it as it is now");
      return;
    }
    root.device = static_cast<std::int64_t>(status.st_dev);
    root.verdict = Verdict::Present;
    if (S_ISDIR(status.st_mode)) {
      walkRoot(index);
    } else {
      scanNamedFile(index, status);
    }
  }

  void lookedAtNothing(std::size_t index, int error) {
    ScanRoot& root = found_.roots[index];
    if (!root.stored) {
      problem(root.named, notThere(error));
    } else if (!isMissing(error)) {
      if (settings_.prune) {
        problem(root.named, notThere(error) + "; the files indexed under it are kept");
      } else {
        holdBack(root, notThere(error), nullptr);
      }
    } else if (settings_.prune) {
      root.verdict = Verdict::Gone;
      plan_.rootsGone.push_back(root.path);
      removeSubtree(root.path, index);
      removeNamedFile(root.path, index);
    } else {
      holdBack(root, "missing", "removes them");
    }
  }

  void walkRoot(std::size_t index) {
    ScanRoot& root = found_.roots[index];
    std::optional<ListingFailure> failure;
    Descriptor fd(open(root.path.c_str(), kFolderFlags));
    struct stat status;
    if (!fd.valid() || fstat(fd.get(), &status) != 0) {
      failure = cannotList(std::strerror(errno));
    } else if (visited_.insert({status.st_dev, status.st_ino}).second) {
      const auto parent = reachedFrom_.find(root.path);
      const bool reached = parent != reachedFrom_.end();
      // Its sub-folders are the outer root's only where the outer walk got to it (past no
      // gallery); a gallery named as a root is passed over as one met on the walk is.
      const bool listed = !holdsGalleryMarkerAt(fd.get());
      failure =
          walk(std::move(fd), root.path, reached ? std::optional(parent->second) : std::nullopt,
               status, index, root.recursive || (root.walkRecursive && reached), listed);
    }
    if (!failure) return;
    if (settings_.prune) {
      problem(root.named, failure->reason + "; " + failure->consequence);
    } else {
      holdBack(root, failure->reason, nullptr);
    }
  }

  // Lists the folder open as `fd` and what is under it; with `listed` false, takes it as empty.
  std::optional<ListingFailure> walk(Descriptor fd, const std::string& folder,
                                     const std::optional<std::string>& parent,
                                     const struct stat& status, std::size_t walker, bool recursive,
                                     bool listed) {
    FolderListing listing;
    if (listed) {
      listing = listFolder(fd);
      if (!listing.opened) return cannotList(listing.failure);
    }
    const std::size_t owner = ownerOr(owners_.ofFolder(folder), walker);
    found_.folders.push_back({owner, {folder, parent, static_cast<std::int64_t>(status.st_dev)}});
    const auto known = folders_.find(folder);
    StoredFiles stored = known != folders_.end() ? storedFiles(known->second.id) : StoredFiles();
    std::unordered_set<std::string> present;
    std::vector<const std::string*> files;
    for (const ListedEntry& entry : listing.entries) {
      if (entry.kind != ListedKind::Folder && walkTakes(entry, recursive) == Taken::File) {
        files.push_back(&entry.name);
      }
    }
    const std::vector<StatResult> stats = stat_.statAll(fd.get(), files);
    std::size_t nextStat = 0;
    for (const ListedEntry& entry : listing.entries) {
      const Taken taken = walkTakes(entry, recursive);
      if (entry.kind == ListedKind::Folder) {
        if (taken != Taken::Folder || walkChild(fd.get(), folder, entry.name, walker)) {
          present.insert(entry.name);
        }
        continue;
      }
      if (taken != Taken::File) {
        if (entry.kind == ListedKind::File) passOver(folder, entry.name, stored, walker, present);
        continue;
      }
      const StatResult& file = stats[nextStat++];
      if (!file.found || !S_ISREG(file.status.st_mode)) continue;
      present.insert(entry.name);
      compare(folder, entry.name, file.status, stored, owner);
    }
    if (!listing.failure.empty()) {
      return ListingFailure{"cannot list the folder whole", "no file is removed from it"};
    }
    if (known == folders_.end()) return std::nullopt;
    for (auto& [name, row] : stored) {
      if (!present.count(name)) removeFile(folder, known->second.id, name, std::move(row), walker);
    }
    for (const std::string& child : storedChildren(known->second.id)) {
      if (!present.count(nameOf(child))) removeSubtree(child, walker);
    }
    return std::nullopt;
  }

  // Walks the sub-folder `name` of the folder open as `parentFd`, opened relative to it; false
  // when it is no part of the library (a gallery, whose pictures are never photos), so that what
  // the catalogue holds of it goes.
  bool walkChild(int parentFd, const std::string& parent, const std::string& name,
                 std::size_t walker) {
    const std::string folder = joinPath(parent, name);
    if (rootAt_.count(folder)) {
      reachedFrom_[folder] = parent;  // a root of its own, walked as it
      return true;
    }
    Descriptor fd(openat(parentFd, name.c_str(), kFolderFlags));
    struct stat status;
    if (!fd.valid() || fstat(fd.get(), &status) != 0) {
      const ListingFailure failure = cannotList(std::strerror(errno));
      problem(folder, failure.reason + "; " + failure.consequence);
      return true;
    }
    if (holdsGalleryMarkerAt(fd.get())) return false;
    const auto known = folders_.find(folder);
    const bool moved =
        known != folders_.end() && known->second.device != static_cast<std::int64_t>(status.st_dev);
    if (moved && !settings_.prune) {
      problem(folder,
              "on another device than when it was indexed (a disk not mounted?); nothing under "
              "it is read or removed (--prune takes it as it is now)");
    }
    if ((moved && !settings_.prune) || !visited_.insert({status.st_dev, status.st_ino}).second) {
      return true;
    }
    if (const auto failure = walk(std::move(fd), folder, parent, status, walker, true, true)) {
      problem(folder, failure->reason + "; " + failure->consequence);
    }
    return true;
  }

  void bindSubtree(Statement& statement, const std::string& folder) {
    const std::string base = folder == "/" ? "" : folder;
    statement.bindBlob(1, folder).bindBlob(2, base + "/").bindBlob(3, base + "0");
  }

  StoredFiles storedFiles(std::int64_t folder) {
    StoredFiles files;
    filesOf_.bind(1, folder);
    while (filesOf_.step()) {
      StoredRow& row = files[filesOf_.bytes(1)];
      row.id = filesOf_.integer(0);
      row.stat = {filesOf_.integer(2), filesOf_.integer(3), filesOf_.integer(4),
                  filesOf_.integer(5), filesOf_.integer(6)};
      row.state = filesOf_.integer(7);
      row.plugin = filesOf_.integer(8);
      row.attributes = fileAttributes(db_, filesOf_.view(9));
    }
    return files;
  }

  void removeFile(const std::string& folder, std::int64_t folderId, const std::string& name,
                  StoredRow row, std::size_t walker) {
    found_.removals.push_back(
        {ownerOr(owners_.ofFile(folder, name), walker), {folderId, std::move(row)}});
  }

  // Whether `path` lies in another root than the walker's, nested in it: that root's own walk
  // judges it (a root named inside a gallery that the walker passes over, say).
  bool inAnotherRoot(std::string path, std::size_t walker) const {
    for (;; path = parentPath(path)) {
      const auto root = rootAt_.find(path);
      if (root != rootAt_.end()) return root->second != walker;
      if (path == "/") return false;
    }
  }

  // Removes the folder at `path` and everything under it but what lies in a nested root.
  void removeSubtree(const std::string& path, std::size_t walker) {
    std::vector<std::pair<std::int64_t, std::string>> gone;
    bindSubtree(subtree_, path);
    while (subtree_.step()) gone.emplace_back(subtree_.integer(0), subtree_.bytes(1));
    for (auto& [id, folder] : gone) {
      if (inAnotherRoot(folder, walker)) continue;
      for (auto& [name, row] : storedFiles(id)) {
        if (!inAnotherRoot(joinPath(folder, name), walker)) {
          removeFile(folder, id, name, std::move(row), walker);
        }
      }
      const std::size_t owner = ownerOr(owners_.ofFolder(folder), walker);
      found_.foldersGone.push_back({owner, {id, std::move(folder)}});
    }
  }

  void removeNamedFile(const std::string& path, std::size_t walker) {
    const std::string folder = parentPath(path);
    const auto known = folders_.find(folder);
    if (known == folders_.end()) return;
    auto files = storedFiles(known->second.id);
    const auto file = files.find(nameOf(path));
    if (file != files.end()) {
      removeFile(folder, known->second.id, file->first, std::move(file->second), walker);
    }
  }

  // A file the walk does not take: one named as a root of its own is left to that root's look;
  // any other that the catalogue holds is removed, and counts as found, since it is there: its
  // root is not held back as one whose files are gone.
  void passOver(const std::string& folder, const std::string& name, const StoredFiles& stored,
                std::size_t walker, std::unordered_set<std::string>& present) {
    if (rootAt_.count(joinPath(folder, name))) {
      present.insert(name);
    } else if (stored.count(name)) {
      ++found_.roots[ownerOr(owners_.ofFile(folder, name), walker)].found;
    }
  }

  // Reads the file unless the catalogue holds it as it is, read by this plug-in. The file belongs
  // to `folderOwner`, the root its folder's files belong to, unless it is named as a root itself.
  void compare(const std::string& folder, const std::string& name, const struct stat& status,
               StoredFiles& stored, std::size_t folderOwner) {
    std::size_t owner = folderOwner;
    if (rootParents_.count(folder)) {
      const auto named = rootAt_.find(joinPath(folder, name));
      // A file named as a root may be in a folder listed too: it is compared once.
      if (named != rootAt_.end() && !namedCompared_.insert(named->first).second) return;
      if (named != rootAt_.end()) owner = named->second;
    }
    ScanRoot& root = found_.roots[owner];
    const FileStat now = statOf(status);
    const auto previous = stored.find(name);
    if (settings_.progress) settings_.progress(++compared_);
    if (previous != stored.end()) ++root.found;
    if (previous != stored.end() && previous->second.state != kNotRead &&
        previous->second.plugin == settings_.plugin && sameFile(previous->second.stat, now)) {
      ++root.unchanged;
      return;
    }
    Reading reading{joinPath(folder, name), folder, name, now, std::nullopt};
    if (previous != stored.end()) reading.previous = std::move(previous->second);
    found_.reads.add(owner, reading);
    ++root.reads;
  }

  void scanNamedFile(std::size_t index, const struct stat& status) {
    const std::string& path = found_.roots[index].path;
    const std::string folder = parentPath(path);
    const auto known = folders_.find(folder);
    StoredFiles stored;
    if (known != folders_.end()) {
      stored = storedFiles(known->second.id);
    } else {
      struct stat folderStatus {};
      stat(folder.c_str(), &folderStatus);
      found_.folders.push_back(
          {index, {folder, std::nullopt, static_cast<std::int64_t>(folderStatus.st_dev)}});
    }
    compare(folder, nameOf(path), status, stored, index);
  }

  std::vector<std::string> storedChildren(std::int64_t folder) {
    std::vector<std::string> children;
    childrenOf_.bind(1, folder);
    while (childrenOf_.step()) children.push_back(childrenOf_.bytes(0));
    return children;
  }

  const Database& db_;
  const ScanSettings& settings_;
  Statement filesOf_;
  Statement childrenOf_;
  Statement subtree_;
  std::unordered_map<std::string, StoredFolder> folders_;
  std::unordered_map<std::int64_t, std::string> folderPaths_;
  std::unordered_map<std::string, std::size_t> rootAt_;       // path → index in found_.roots
  std::unordered_map<std::string, std::string> reachedFrom_;  // a root's folder → its parent
  RootOwners owners_;
  std::set<std::pair<dev_t, ino_t>> visited_;
  ParallelStat stat_{kStatHelpers};
  std::unordered_set<std::string> rootParents_;  // the folders that hold a root
  std::unordered_set<std::string> namedCompared_;
  std::size_t compared_ = 0;
  Findings found_;
  IndexPlan plan_;
};

}  // namespace

Expected<std::vector<RootRequest>> storedRoots(Database& db) {
  std::vector<RootRequest> roots;
  Statement rows(db, "SELECT path, recursive FROM root ORDER BY path");
  while (rows.step()) roots.push_back({rows.bytes(0), rows.integer(1) != 0});
  return db.checked(std::move(roots));
}

Expected<IndexPlan> scanRoots(Database& db, const std::vector<RootRequest>& roots,
                              const ScanSettings& settings) {
  Transaction snapshot(db);
  Scanner scanner(db, settings);
  scanner.scan(db, roots);
  return db.checked(scanner.take());
}

}  // namespace host::catalogue
