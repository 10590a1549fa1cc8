#include "index_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "id_list.h"
#include "path_order.h"
#include "text_encoding.h"

namespace host::catalogue {

namespace {

constexpr const char* kJpegExtensions[] = {"jpg", "jpeg", "jpe", "jfif"};

bool isJpegName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  return std::any_of(std::begin(kJpegExtensions), std::end(kJpegExtensions), [&](const char* e) {
    return std::equal(extension.begin(), extension.end(), e, e + std::strlen(e),
                      [](char a, char b) { return (a | 0x20) == b; });
  });
}

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStat statOf(const struct stat& status) {
  return {static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim),
          nanoseconds(status.st_ctim), static_cast<std::int64_t>(status.st_dev),
          static_cast<std::int64_t>(status.st_ino)};
}

bool sameFile(const FileStat& a, const FileStat& b) {
  return a.size == b.size && a.mtimeNs == b.mtimeNs && a.ctimeNs == b.ctimeNs && a.inode == b.inode;
}

std::string realPath(const std::string& path, bool& exists) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  exists = real != nullptr;
  if (real) return real.get();
  std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  return absolute;
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

struct Entry {
  std::string name;
  bool folder;
};

struct Closer {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The entries of the open folder, but "." and ".."; `whole` false when the listing failed.
std::vector<Entry> entriesOf(int fd, bool& whole) {
  std::vector<Entry> entries;
  std::unique_ptr<DIR, Closer> dir(fdopendir(dup(fd)));
  whole = dir != nullptr;
  if (!dir) return entries;
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool folder = entry->d_type == DT_DIR;
    struct stat status;
    if (entry->d_type == DT_UNKNOWN &&
        fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
      folder = S_ISDIR(status.st_mode);
    }
    entries.push_back({std::string(name), folder});
  }
  if (errno != 0) whole = false;
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

struct StoredFolder {
  std::int64_t id;
  std::int64_t device;
};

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
    while (folders.step()) folders_[folders.bytes(0)] = {folders.integer(1), folders.integer(2)};
    Statement roots(db, "SELECT path, device FROM root");
    while (roots.step()) rootDevices_[roots.bytes(0)] = roots.integer(1);
  }

  void scan(const RootRequest& request) {
    bool exists = false;
    const std::string root = realPath(request.path, exists);
    const auto stored = rootDevices_.find(root);
    struct stat status;
    if (!exists || stat(root.c_str(), &status) != 0) {
      missing(request.path, root, stored != rootDevices_.end());
      return;
    }
    if (stored != rootDevices_.end() &&
        stored->second != static_cast<std::int64_t>(status.st_dev) && !settings_.prune) {
      anotherDevice(request.path);
      return;
    }
    plan_.roots.push_back({root, static_cast<std::int64_t>(status.st_dev), request.recursive});
    const std::size_t removalsBefore = plan_.removals.size();
    if (S_ISDIR(status.st_mode)) {
      walk(root, std::nullopt, request.recursive);
    } else {
      scanNamedFile(root, status);
    }
    holdBackIfEveryFileGoes(request.path, root, removalsBefore);
  }

  IndexPlan take() { return std::move(plan_); }

 private:
  // A path in a message is shown as the tool shows paths: escaped, never obeyed by a terminal.
  void problem(const std::string& path, const std::string& what) {
    plan_.problems.push_back(displayPath(path, false) + ": " + what);
  }

  void anotherDevice(const std::string& path) {
    problem(path,
            "on another device than when it was indexed (a disk not mounted?); nothing under it "
            "is read or removed (--prune takes it as it is now)");
  }

  void missing(const std::string& named, const std::string& root, bool stored) {
    if (!stored) {
      problem(named, "no such file or folder");
    } else if (settings_.prune) {
      plan_.rootsGone.push_back(root);
      removeSubtree(root);
      removeNamedFile(root);
    } else {
      problem(named, "missing; the files indexed under it are kept (--prune removes them)");
    }
  }

  // Keeps the removals from `from` on when they would empty the root.
  void holdBackIfEveryFileGoes(const std::string& named, const std::string& root,
                               std::size_t from) {
    const std::size_t removing = plan_.removals.size() - from;
    if (removing == 0 || settings_.prune || removing < filesUnder(root)) return;
    plan_.removals.resize(from);
    problem(named, "every file indexed under it is gone; none is removed (--prune removes them)");
  }

  std::size_t filesUnder(const std::string& root) {
    Statement count(db_,
                    "SELECT count(*) FROM file WHERE folder IN (SELECT id FROM folder WHERE "
                    "path = ?1 OR (path > ?2 AND path < ?3)) OR (folder IN (SELECT id FROM folder "
                    "WHERE path = ?4) AND name = ?5)");
    bindSubtree(count, root);
    count.bindBlob(4, parentOf(root)).bindBlob(5, root.substr(root.rfind('/') + 1));
    const std::size_t files = count.step() ? static_cast<std::size_t>(count.integer(0)) : 0;
    count.run();
    return files;
  }

  void bindSubtree(Statement& statement, const std::string& folder) {
    const std::string base = folder == "/" ? "" : folder;
    statement.bindBlob(1, folder).bindBlob(2, base + "/").bindBlob(3, base + "0");
  }

  std::unordered_map<std::string, StoredRow> storedFiles(std::int64_t folder) {
    std::unordered_map<std::string, StoredRow> files;
    filesOf_.bind(1, folder);
    while (filesOf_.step()) {
      StoredRow& row = files[filesOf_.bytes(1)];
      row.id = filesOf_.integer(0);
      row.stat = {filesOf_.integer(2), filesOf_.integer(3), filesOf_.integer(4),
                  filesOf_.integer(5), filesOf_.integer(6)};
      row.state = filesOf_.integer(7);
      row.plugin = filesOf_.integer(8);
      row.attributes = parseIdList(filesOf_.view(9));
    }
    return files;
  }

  void removeFolderFiles(std::int64_t folder) {
    for (auto& [name, row] : storedFiles(folder)) plan_.removals.push_back(std::move(row));
  }

  // Removes the folder at `path` and everything under it.
  void removeSubtree(const std::string& path) {
    std::vector<std::int64_t> gone;
    bindSubtree(subtree_, path);
    while (subtree_.step()) gone.push_back(subtree_.integer(0));
    for (const std::int64_t folder : gone) {
      removeFolderFiles(folder);
      plan_.foldersGone.push_back(folder);
    }
  }

  void removeNamedFile(const std::string& path) {
    const auto folder = folders_.find(parentOf(path));
    if (folder == folders_.end()) return;
    auto files = storedFiles(folder->second.id);
    const auto file = files.find(path.substr(path.rfind('/') + 1));
    if (file != files.end()) plan_.removals.push_back(std::move(file->second));
  }

  // Reads the file unless the catalogue holds it as it is, read by this plug-in.
  void compare(const std::string& folder, const std::string& name, const struct stat& status,
               std::unordered_map<std::string, StoredRow>& stored) {
    std::string path = joinPath(folder, name);
    if (!compared_.insert(path).second) return;  // named and in a folder listed too
    const FileStat now = statOf(status);
    const auto previous = stored.find(name);
    if (settings_.progress) settings_.progress(plan_.unchanged + plan_.reads.size() + 1);
    if (previous != stored.end() && previous->second.state != kNotRead &&
        previous->second.plugin == settings_.plugin && sameFile(previous->second.stat, now)) {
      ++plan_.unchanged;
      return;
    }
    Reading& reading = plan_.reads.emplace_back();
    reading.path = std::move(path);
    reading.folder = folder;
    reading.name = name;
    reading.stat = now;
    if (previous != stored.end()) reading.previous = std::move(previous->second);
  }

  void scanNamedFile(const std::string& path, const struct stat& status) {
    const std::string folder = parentOf(path);
    const auto known = folders_.find(folder);
    std::unordered_map<std::string, StoredRow> stored;
    if (known != folders_.end()) {
      stored = storedFiles(known->second.id);
    } else {
      struct stat folderStatus {};
      stat(folder.c_str(), &folderStatus);
      plan_.folders.push_back(
          {folder, std::nullopt, static_cast<std::int64_t>(folderStatus.st_dev)});
    }
    compare(folder, path.substr(path.rfind('/') + 1), status, stored);
  }

  void walk(const std::string& folder, const std::optional<std::string>& parent, bool recursive) {
    if (!visited_.insert(folder).second) return;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
      problem(folder, std::string("cannot list the folder: ") + std::strerror(errno) +
                          "; the files indexed in it are kept");
      if (fd >= 0) close(fd);
      return;
    }
    const auto known = folders_.find(folder);
    const bool wasKnown = known != folders_.end();
    if (wasKnown && known->second.device != static_cast<std::int64_t>(status.st_dev) &&
        !settings_.prune) {
      anotherDevice(folder);
      close(fd);
      return;
    }
    plan_.folders.push_back({folder, parent, static_cast<std::int64_t>(status.st_dev)});
    bool whole = false;
    const std::vector<Entry> entries = entriesOf(fd, whole);
    if (!whole) {
      problem(folder, "cannot list the folder whole; no file is removed from it");
    }
    auto stored =
        wasKnown ? storedFiles(known->second.id) : std::unordered_map<std::string, StoredRow>();
    std::unordered_set<std::string> present;
    for (const Entry& entry : entries) {
      if (entry.folder) {
        present.insert(entry.name);
        if (recursive && entry.name[0] != '.') walk(joinPath(folder, entry.name), folder, true);
        continue;
      }
      if (!isJpegName(entry.name) && !stored.count(entry.name)) continue;
      struct stat file;
      if (fstatat(fd, entry.name.c_str(), &file, 0) != 0 || !S_ISREG(file.st_mode)) continue;
      present.insert(entry.name);
      compare(folder, entry.name, file, stored);
    }
    close(fd);
    if (!whole || !wasKnown) return;
    for (auto& [name, row] : stored) {
      if (!present.count(name)) plan_.removals.push_back(std::move(row));
    }
    for (const std::string& child : storedChildren(known->second.id)) {
      if (!present.count(child.substr(child.rfind('/') + 1))) removeSubtree(child);
    }
  }

  std::vector<std::string> storedChildren(std::int64_t folder) {
    std::vector<std::string> children;
    childrenOf_.bind(1, folder);
    while (childrenOf_.step()) children.push_back(childrenOf_.bytes(0));
    return children;
  }

  Database& db_;
  const ScanSettings& settings_;
  Statement filesOf_;
  Statement childrenOf_;
  Statement subtree_;
  std::unordered_map<std::string, StoredFolder> folders_;
  std::unordered_map<std::string, std::int64_t> rootDevices_;
  std::set<std::string> visited_;
  std::unordered_set<std::string> compared_;
  IndexPlan plan_;
};

}  // namespace

std::vector<RootRequest> storedRoots(Database& db) {
  std::vector<RootRequest> roots;
  Statement rows(db, "SELECT path, recursive FROM root ORDER BY path");
  while (rows.step()) roots.push_back({rows.bytes(0), rows.integer(1) != 0});
  return roots;
}

IndexPlan scanRoots(Database& db, const std::vector<RootRequest>& roots,
                    const ScanSettings& settings) {
  Transaction snapshot(db);
  Scanner scanner(db, settings);
  for (const RootRequest& root : roots) scanner.scan(root);
  return scanner.take();
}

}  // namespace host::catalogue
