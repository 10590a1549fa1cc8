#include "file_request.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "file_bytes.h"

namespace host {

namespace {

// Hands a record back exactly once, however the copy of its texts ends.
struct Release {
  const Plugin* plugin;
  void operator()(AC* ac) const { plugin->releaseAC(ac); }
};
using Record = std::unique_ptr<AC, Release>;

// Copies what the record holds, through the accessors only, so that it can be released at once.
void copyRecord(const Plugin& plugin, const AC* ac, FileResult& result) {
  result.hasRecord = true;
  const std::uint32_t count = plugin.getAttNum(ac);
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* name = plugin.getAttName(ac, i);
    const char* catPath = plugin.getCatPath(ac, i);
    Attribute& attribute = result.attributes.emplace_back();
    attribute.name = name ? name : "";
    if (catPath) attribute.catPath = catPath;
  }
  if (const char* comment = plugin.getComment(ac)) result.comment = comment;
}

// What the plug-in is handed of a file: its bytes in memory mode, and its length.
struct Handed {
  std::string bytes;
  std::uint32_t size = 0;
};

Expected<Handed> handedOf(const std::string& path, Delivery delivery,
                          std::optional<std::uint64_t> known) {
  if (delivery == Delivery::Memory) {
    Expected<std::string> bytes = readFileBytes(path);
    if (!bytes) return std::move(bytes).error();
    const auto size = static_cast<std::uint32_t>(bytes->size());
    return Handed{std::move(*bytes), size};
  }
  const Expected<std::uint32_t> size = known ? sizeToDescribe(*known) : fileSize(path);
  if (!size) return size.error();
  return Handed{{}, *size};
}

}  // namespace

FileResult describeFile(const Plugin& plugin, const std::string& path, Delivery delivery,
                        std::optional<std::uint64_t> size) {
  FileResult result;
  result.path = path;
  // The plug-in takes a non-null data pointer as "the bytes are here", even for an empty file.
  static const unsigned char kNoBytes = 0;
  const Expected<Handed> file = handedOf(path, delivery, size);
  if (!file) {
    result.failure = file.error();
    return result;
  }

  PIState state{};
  state.flags = PI_FLAG_SIZE | PI_FLAG_PATH;
  state.path = path.c_str();
  state.size = file->size;
  if (delivery == Delivery::Memory) {
    state.data = file->bytes.empty() ? &kNoBytes
                                     : reinterpret_cast<const unsigned char*>(file->bytes.data());
  }
  const Record record(plugin.getAC(&state, nullptr), Release{&plugin});
  if (record) {
    copyRecord(plugin, record.get(), result);
  } else if (delivery == Delivery::Path) {
    // The plug-in opened the file itself: one it could not open is told from one without a
    // record only now, so that a file read costs no question before.
    if (const Expected<void> readable = mayRead(path); !readable) result.failure = readable.error();
  }
  return result;
}

}  // namespace host
