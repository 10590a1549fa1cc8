#include "plugin_identity.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/text_encoding.h"

namespace host::catalogue {

namespace {

// FNV-1a, 64 bits, as 16 hex digits: enough to tell one build of a library from another.
std::string hashOf(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const char c : bytes) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

// The file the loader took the plug-in from, wherever it was found.
std::string loadedFile(const Plugin& plugin) {
  Dl_info info{};
  void* symbol = nullptr;
  static_assert(sizeof symbol == sizeof plugin.getAC, "entry points must fit a data pointer");
  std::memcpy(&symbol, &plugin.getAC, sizeof symbol);
  if (dladdr(symbol, &info) == 0 || !info.dli_fname) return plugin.path();
  return info.dli_fname;
}

}  // namespace

Expected<std::int64_t> pluginId(Database& db, const Plugin& plugin) {
  const std::string path = loadedFile(plugin);
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  struct stat status {};
  if (!file || stat(path.c_str(), &status) != 0) {
    return Error{ErrorKind::Refused,
                 "cannot read the plug-in " + path + " to tell which one it is"};
  }
  const std::string hash = hashOf(bytes);
  const char* version = plugin.getVersion();
  const std::string versionBytes = version ? version : "";
  Statement known(db,
                  "SELECT id FROM plugin WHERE size = ?1 AND hash = ?2 AND version IS ?3 "
                  "ORDER BY id DESC LIMIT 1");
  known.bind(1, static_cast<std::int64_t>(bytes.size())).bindText(2, hash);
  if (version) known.bindBlob(3, versionBytes);
  if (known.step()) {
    const std::int64_t id = known.integer(0);
    known.run();
    return db.checked(id);
  }
  Statement add(db,
                "INSERT INTO plugin(path, size, mtime_ns, hash, version, version_text) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  add.bindBlob(1, path).bind(2, static_cast<std::int64_t>(bytes.size()));
  add.bind(
      3, static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec);
  add.bindText(4, hash);
  if (version) add.bindBlob(5, versionBytes).bindText(6, cp932ToUtf8(versionBytes));
  add.run();
  return db.checked(db.lastInsertId());
}

}  // namespace host::catalogue
