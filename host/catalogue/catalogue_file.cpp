#include "catalogue_file.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "catalogue_schema.h"

namespace host::catalogue {

namespace {

// "EXAC": tells a catalogue of ours from every other SQLite database (PRAGMA application_id).
constexpr std::uint32_t kApplicationId = 0x45584143;

// The fields of SQLite's 100-byte file header that tell what a database is.
constexpr std::size_t kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";
constexpr std::size_t kUserVersionAt = 60;
constexpr std::size_t kApplicationIdAt = 68;

std::uint32_t bigEndianAt(const std::array<unsigned char, kHeaderSize>& header, std::size_t at) {
  return static_cast<std::uint32_t>(header[at]) << 24 |
         static_cast<std::uint32_t>(header[at + 1]) << 16 |
         static_cast<std::uint32_t>(header[at + 2]) << 8 | header[at + 3];
}

std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Throws NotACatalogue unless the header is that of a catalogue whose schema this build knows.
void checkHeader(const std::string& path, const std::array<unsigned char, kHeaderSize>& header) {
  if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) {
    throw NotACatalogue(path + " is not a catalogue: not an SQLite database; left untouched");
  }
  const std::uint32_t application = bigEndianAt(header, kApplicationIdAt);
  if (application != kApplicationId) {
    throw NotACatalogue(path + " is not a catalogue: an SQLite database of another program " +
                        "(application id " + hex(application) + "); left untouched");
  }
  const std::uint32_t version = bigEndianAt(header, kUserVersionAt);
  if (version > static_cast<std::uint32_t>(kSchemaVersion)) {
    throw NotACatalogue(path + " is a catalogue of a newer exifac (schema " +
                        std::to_string(version) + ", this one knows " +
                        std::to_string(kSchemaVersion) + "); left untouched");
  }
  if (version == 0) throw NotACatalogue(path + " is not a catalogue: no schema; left untouched");
}

void checkSchema(Database& db) {
  std::array<unsigned char, kHeaderSize> header{};
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  const auto put = [&](std::size_t at, std::int64_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
      header[at + i] =
          static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (24 - 8 * i));
    }
  };
  put(kApplicationIdAt, db.integer("PRAGMA application_id"));
  put(kUserVersionAt, db.integer("PRAGMA user_version"));
  checkHeader(db.path(), header);
}

// Writes a whole new catalogue at `path` through a file beside it.
void create(const std::string& path) {
  const std::string made = path + ".new";
  std::remove(made.c_str());
  {
    Database db(made, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Transaction transaction(db);
    db.exec(kSchema);
    db.exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    db.exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    transaction.commit();
    // Readers beside an index never wait for it: WAL, kept in the file from now on.
    db.exec("PRAGMA journal_mode = WAL");
  }
  if (std::rename(made.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::remove(made.c_str());
    throw CatalogueError("cannot make the catalogue " + path + ": " + std::strerror(error));
  }
}

}  // namespace

std::string defaultCataloguePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/exifac/catalogue.db";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/exifac/catalogue.db";
  throw CatalogueError("no place for the catalogue: HOME is not set; name one with --db");
}

bool holdsCatalogue(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return false;
    throw CatalogueError("cannot open the catalogue " + path + ": " + std::strerror(errno));
  }
  if (!S_ISREG(status.st_mode)) {
    throw NotACatalogue(path + " is not a catalogue: not a regular file; left untouched");
  }
  if (status.st_size == 0) return false;
  std::array<unsigned char, kHeaderSize> header{};
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw CatalogueError("cannot open the catalogue " + path + ": " + std::strerror(errno));
  file.read(reinterpret_cast<char*>(header.data()), kHeaderSize);
  checkHeader(path, header);
  return true;
}

std::unique_ptr<Database> openForWriting(const std::string& path) {
  if (!holdsCatalogue(path)) create(path);
  auto db = std::make_unique<Database>(path, SQLITE_OPEN_READWRITE);
  checkSchema(*db);
  // A commit survives the end of the process at any moment; a power cut may take the last ones
  // but never leaves a catalogue that does not open.
  db->exec("PRAGMA synchronous = NORMAL; PRAGMA cache_size = -16384; PRAGMA temp_store = MEMORY");
  return db;
}

std::unique_ptr<Database> openForReading(const std::string& path) {
  if (!holdsCatalogue(path)) {
    throw CatalogueError("no catalogue at " + path + " (exifac index makes it)");
  }
  auto db = std::make_unique<Database>(path, SQLITE_OPEN_READONLY);
  checkSchema(*db);
  if (db->integer("PRAGMA user_version") < kSchemaVersion) {
    throw OutOfDate(path +
                    ": made by an earlier exifac: run exifac index once to bring it up to "
                    "date (no photo is read again)");
  }
  // A query reads each page about once: a small cache that reuses its buffers costs less than
  // fresh memory for every page.
  db->exec("PRAGMA cache_size = 64");
  return db;
}

}  // namespace host::catalogue
