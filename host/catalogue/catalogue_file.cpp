#include "catalogue_file.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "catalogue_schema.h"
#include "core/owned_folder.h"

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

Error refused(std::string message) {
  return {ErrorKind::Refused, std::move(message)};
}

using Header = std::array<unsigned char, kHeaderSize>;

// Refused unless the header is that of a catalogue whose schema this build knows.
Expected<void> checkHeader(const std::string& path, const Header& header) {
  if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) {
    return refused(path + " is not a catalogue: not an SQLite database; left untouched");
  }
  const std::uint32_t application = bigEndianAt(header, kApplicationIdAt);
  if (application != kApplicationId) {
    return refused(path + " is not a catalogue: an SQLite database of another program " +
                   "(application id " + hex(application) + "); left untouched");
  }
  const std::uint32_t version = bigEndianAt(header, kUserVersionAt);
  if (version > static_cast<std::uint32_t>(kSchemaVersion)) {
    return refused(path + " is a catalogue of a newer exifac (schema " + std::to_string(version) +
                   ", this one knows " + std::to_string(kSchemaVersion) + "); left untouched");
  }
  if (version == 0) return refused(path + " is not a catalogue: no schema; left untouched");
  return {};
}

// The fields of the header that tell what a database is, as the open connection reads them.
Expected<Header> headerOf(Database& db) {
  Header header{};
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  const auto put = [&](std::size_t at, std::int64_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
      header[at + i] =
          static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (24 - 8 * i));
    }
  };
  put(kApplicationIdAt, db.integer("PRAGMA application_id"));
  put(kUserVersionAt, db.integer("PRAGMA user_version"));
  return db.checked(header);
}

// The connection `db`, unless it has failed.
Expected<std::unique_ptr<Database>> unlessFailed(std::unique_ptr<Database> db) {
  if (Expected<void> status = db->status(); !status) return std::move(status).error();
  return db;
}

Expected<void> checkSchema(Database& db) {
  const Expected<Header> header = headerOf(db);
  if (!header) return header.error();
  return checkHeader(db.path(), *header);
}

// The files SQLite keeps beside a database: a link there would lead its writes elsewhere.
constexpr std::array<const char*, 3> kCompanions = {"-journal", "-wal", "-shm"};

Expected<void> refuseLinkedCompanions(const OwnedFolder& folder, const std::string& name) {
  for (const char* suffix : kCompanions) {
    const Expected<bool> file = folder.holdsFile(name + suffix);
    if (!file) return file.error();
  }
  return {};
}

// Writes a whole new catalogue as `name` in `folder` through a file beside it, made new for it.
Expected<void> create(const OwnedFolder& folder, const std::string& name) {
  const std::string made = name + ".new";
  if (Expected<void> refused = refuseLinkedCompanions(folder, made); !refused) return refused;
  if (Expected<void> new_ = folder.makeNew(made); !new_) return new_;
  {
    Expected<std::unique_ptr<Database>> opened =
        Database::open(folder, made, SQLITE_OPEN_READWRITE);
    if (!opened) return std::move(opened).error();
    Database& db = **opened;
    Transaction transaction(db);
    db.exec(kSchema);
    db.exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    db.exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    transaction.commit();
    // Readers beside an index never wait for it: WAL, kept in the file from now on.
    db.exec("PRAGMA journal_mode = WAL");
    if (Expected<void> status = db.status(); !status) return status;
  }
  return folder.rename(made, name);
}

// The catalogue just opened, whose header reads as `header`, ready to be read.
Expected<std::unique_ptr<Database>> readyToRead(std::unique_ptr<Database> db,
                                                const Header& header) {
  if (Expected<void> ours = checkHeader(db->path(), header); !ours) return std::move(ours).error();
  if (bigEndianAt(header, kUserVersionAt) < kSchemaVersion) {
    return refused(db->path() +
                   ": made by an earlier exifac: run exifac index once to bring it up to "
                   "date (no photo is read again)");
  }
  // A query reads each page about once: a small cache that reuses its buffers costs less than
  // fresh memory for every page.
  db->exec("PRAGMA cache_size = 64");
  return unlessFailed(std::move(db));
}

// Whether this process may make files in the folder of `path` (root may, but not on a file
// system mounted read-only).
bool canWriteBeside(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  return access(folder.c_str(), W_OK) == 0;
}

// Whether the -wal beside `path` may hold commits that the file lacks: it holds more than its
// header. Whether they were copied into the file already only the -shm tells.
bool walMayHoldCommits(const std::string& path) {
  constexpr off_t kWalHeaderSize = 32;
  struct stat status;
  if (stat((path + "-wal").c_str(), &status) != 0) return errno != ENOENT;
  return status.st_size > kWalHeaderSize;
}

// An SQLite URI that opens `path` as immutable: no lock taken, no file made beside it.
std::string immutableUri(const std::string& path) {
  std::string uri = !path.empty() && path[0] == '/' ? "file://" : "file:";
  for (const char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '-' || c == '_' || c == '~';
    if (plain) {
      uri += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

Error noCatalogueAt(const std::string& path) {
  return refused("no catalogue at " + path + " (exifac index makes it)");
}

Expected<std::string> defaultCataloguePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/exifac/catalogue.db";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/exifac/catalogue.db";
  return refused("no place for the catalogue: HOME is not set; name one with --db");
}

Expected<bool> holdsCatalogue(const std::string& path) {
  const auto notOpened = [&] {
    return Error{ErrorKind::NotWritten,
                 "cannot open the catalogue " + path + ": " + std::strerror(errno)};
  };
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return false;
    return notOpened();
  }
  if (!S_ISREG(status.st_mode)) {
    return refused(path + " is not a catalogue: not a regular file; left untouched");
  }
  if (status.st_size == 0) return false;
  Header header{};
  std::ifstream file(path, std::ios::binary);
  if (!file) return notOpened();
  file.read(reinterpret_cast<char*>(header.data()), kHeaderSize);
  if (Expected<void> ours = checkHeader(path, header); !ours) return std::move(ours).error();
  return true;
}

namespace {

// The folder of the catalogue at `path`, followed once, with no link beside it; then `then` with
// the folder and the catalogue's name there.
template <typename Then>
Expected<void> besideCatalogue(const std::string& path, const Then& then) {
  const std::filesystem::path real(followedPath(path));
  const std::string name = real.filename().string();
  Expected<OwnedFolder> folder = OwnedFolder::open(real.parent_path().string(), false);
  if (!folder) return std::move(folder).error();
  if (Expected<void> refused = refuseLinkedCompanions(*folder, name); !refused) return refused;
  return then(*folder, name);
}

// The header of the catalogue `db` opened, or why it did not open or read.
Expected<Header> headerOf(const Expected<std::unique_ptr<Database>>& db) {
  if (!db) return db.error();
  return headerOf(**db);
}

}  // namespace

Expected<std::unique_ptr<Database>> openForWriting(const std::string& path) {
  const Expected<void> made =
      besideCatalogue(path, [&](const OwnedFolder& folder, const std::string& name) {
        const Expected<bool> holds = holdsCatalogue(path);
        if (!holds) return Expected<void>(holds.error());
        return *holds ? Expected<void>() : create(folder, name);
      });
  if (!made) return made.error();
  Expected<std::unique_ptr<Database>> db = Database::open(path, SQLITE_OPEN_READWRITE);
  if (!db) return db;
  if (Expected<void> ours = checkSchema(**db); !ours) return std::move(ours).error();
  // A commit survives the end of the process at any moment; a power cut may take the last ones
  // but never leaves a catalogue that does not open.
  (*db)->exec(
      "PRAGMA synchronous = NORMAL; PRAGMA cache_size = -16384; PRAGMA temp_store = MEMORY");
  return unlessFailed(std::move(*db));
}

namespace {

Expected<std::unique_ptr<Database>> openToRead(const std::string& path) {
  const Expected<bool> holds = holdsCatalogue(path);
  if (!holds) return holds.error();
  if (!*holds) return noCatalogueAt(path);
  // A reader of a WAL database writes its shared-memory file.
  const Expected<void> beside = besideCatalogue(
      path, [](const OwnedFolder&, const std::string&) { return Expected<void>(); });
  if (!beside) return beside.error();
  const std::string real = followedPath(path);
  Expected<std::unique_ptr<Database>> db = Database::open(path, SQLITE_OPEN_READONLY);
  Expected<Header> header = headerOf(db);
  if (!header && canWriteBeside(real)) return header.error();
  if (!header) {
    // SQLite reads a catalogue in WAL mode through the -wal and -shm beside it, which it makes
    // when they are missing: that takes write access to the folder. Without it the file alone
    // is the catalogue as long as no -wal holds commits, and is read as immutable.
    if (walMayHoldCommits(real)) {
      return refused("cannot read the catalogue " + path + " now: it is being written (" + path +
                     "-wal holds commits not in it yet), and a reader needs write access to its " +
                     "folder to see them; try again when the index is done");
    }
    db = Database::open(path, immutableUri(real), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    header = headerOf(db);
    if (!header) return header.error();
  }
  return readyToRead(std::move(*db), *header);
}

}  // namespace

// A reader that cannot read the catalogue refuses it, whatever stopped it.
Expected<std::unique_ptr<Database>> openForReading(const std::string& path) {
  Expected<std::unique_ptr<Database>> db = openToRead(path);
  if (!db) return Error{ErrorKind::Refused, std::move(db).error().message};
  return db;
}

}  // namespace host::catalogue
