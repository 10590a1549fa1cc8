#include "planned_reads.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/path_order.h"

namespace host::catalogue {

namespace {

// A file set aside: the length of what follows, its owner, its folder and name, what `stat`
// told, and the row it replaces if any. Numbers in the machine's own order: the file is read
// back by the process that wrote it.
void put(std::string& bytes, std::int64_t number) {
  bytes.append(reinterpret_cast<const char*>(&number), sizeof number);
}

void put(std::string& bytes, std::string_view text) {
  put(bytes, static_cast<std::int64_t>(text.size()));
  bytes.append(text);
}

void put(std::string& bytes, const FileStat& stat) {
  for (const std::int64_t n : {stat.size, stat.mtimeNs, stat.ctimeNs, stat.device, stat.inode}) {
    put(bytes, n);
  }
  put(bytes, std::int64_t{stat.regular});
}

// A record read back through one bounded view: a read past its end gives zeros and empty
// texts and leaves the view cut short, which `next` reports as a failure.
class RecordView {
 public:
  explicit RecordView(std::string_view bytes) : bytes_(bytes) {}

  std::int64_t number() {
    std::int64_t n = 0;
    if (bytes_.size() < sizeof n) return cut(), 0;
    std::memcpy(&n, bytes_.data(), sizeof n);
    bytes_.remove_prefix(sizeof n);
    return n;
  }
  // A count of what follows, `each` bytes apiece: none where the record cannot hold them.
  std::size_t count(std::size_t each) {
    const auto n = static_cast<std::uint64_t>(number());
    if (n > bytes_.size() / each) return cut(), 0;
    return static_cast<std::size_t>(n);
  }
  std::string text() {
    const std::size_t size = count(1);
    std::string taken(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
    return taken;
  }
  FileStat stat() {
    FileStat s;
    for (std::int64_t* n : {&s.size, &s.mtimeNs, &s.ctimeNs, &s.device, &s.inode}) *n = number();
    s.regular = number() != 0;
    return s;
  }
  bool cutShort() const { return cutShort_; }

 private:
  void cut() {
    cutShort_ = true;
    bytes_ = {};
  }
  std::string_view bytes_;
  bool cutShort_ = false;
};

// A file's reading from its record, past its owner; none when the record is cut short.
std::optional<Reading> decode(RecordView& view) {
  Reading reading;
  reading.folder = view.text();
  reading.name = view.text();
  reading.path = joinPath(reading.folder, reading.name);
  reading.stat = view.stat();
  if (view.number() != 0) {
    StoredRow& row = reading.previous.emplace();
    for (std::int64_t* n : {&row.id, &row.state, &row.plugin}) *n = view.number();
    row.stat = view.stat();
    row.attributes.resize(view.count(sizeof(std::int64_t)));
    for (std::int64_t& id : row.attributes) id = view.number();
  }
  if (view.cutShort()) return std::nullopt;
  return reading;
}

}  // namespace

void PlannedReads::add(std::size_t owner, const Reading& reading) {
  std::string bytes;
  put(bytes, static_cast<std::int64_t>(owner));
  put(bytes, reading.folder);
  put(bytes, reading.name);
  put(bytes, reading.stat);
  put(bytes, std::int64_t{reading.previous.has_value()});
  if (const std::optional<StoredRow>& row = reading.previous) {
    for (const std::int64_t n : {row->id, row->state, row->plugin}) put(bytes, n);
    put(bytes, row->stat);
    put(bytes, static_cast<std::int64_t>(row->attributes.size()));
    for (const std::int64_t id : row->attributes) put(bytes, id);
  }
  std::string sized;
  put(sized, bytes);
  spool_.write(sized);
}

void PlannedReads::keep(std::vector<bool> kept, std::size_t count) {
  kept_ = std::move(kept);
  count_ = count;
}

bool PlannedReads::ready(std::size_t size) {
  if (buffer_.size() - at_ >= size) return true;
  buffer_.erase(0, at_);
  at_ = 0;
  constexpr std::size_t kPiece = 64 * 1024;
  while (buffer_.size() < size) {
    const std::size_t held = buffer_.size();
    buffer_.resize(held + kPiece);
    const std::size_t got = spool_.read(buffer_.data() + held, kPiece);
    buffer_.resize(held + got);
    if (got == 0) return false;
  }
  return true;
}

// The record of the next file set aside, whoever owns it; none at the end of the bytes.
std::optional<std::string_view> PlannedReads::record() {
  if (!ready(sizeof(std::int64_t))) return std::nullopt;
  const auto size =
      static_cast<std::uint64_t>(RecordView({buffer_.data() + at_, sizeof(std::int64_t)}).number());
  if (size > buffer_.max_size() || !ready(sizeof(std::int64_t) + size)) return std::nullopt;
  const std::string_view bytes(buffer_.data() + at_ + sizeof(std::int64_t), size);
  at_ += sizeof(std::int64_t) + size;
  return bytes;
}

std::optional<Reading> PlannedReads::next() {
  while (given_ < count_) {
    std::optional<std::string_view> bytes = record();
    std::optional<Reading> reading;
    if (bytes) {
      RecordView view(*bytes);
      const auto owner = static_cast<std::uint64_t>(view.number());
      if (!view.cutShort() && (owner >= kept_.size() || !kept_[owner])) continue;
      reading = decode(view);
    }
    if (!reading) {
      failed_ = true;
      return std::nullopt;
    }
    ++given_;
    return reading;
  }
  return std::nullopt;
}

}  // namespace host::catalogue
