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

std::int64_t number(std::string_view& bytes) {
  std::int64_t n = 0;
  std::memcpy(&n, bytes.data(), sizeof n);
  bytes.remove_prefix(sizeof n);
  return n;
}

std::string text(std::string_view& bytes) {
  const auto size = static_cast<std::size_t>(number(bytes));
  std::string taken(bytes.substr(0, size));
  bytes.remove_prefix(size);
  return taken;
}

FileStat stat(std::string_view& bytes) {
  FileStat s;
  for (std::int64_t* n : {&s.size, &s.mtimeNs, &s.ctimeNs, &s.device, &s.inode}) {
    *n = number(bytes);
  }
  s.regular = number(bytes) != 0;
  return s;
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
  std::string_view head(buffer_.data() + at_, sizeof(std::int64_t));
  const auto size = static_cast<std::size_t>(number(head));
  if (!ready(sizeof(std::int64_t) + size)) return std::nullopt;
  const std::string_view bytes(buffer_.data() + at_ + sizeof(std::int64_t), size);
  at_ += sizeof(std::int64_t) + size;
  return bytes;
}

std::optional<Reading> PlannedReads::next() {
  while (given_ < count_) {
    std::optional<std::string_view> bytes = record();
    if (!bytes) {
      failed_ = true;
      return std::nullopt;
    }
    const auto owner = static_cast<std::size_t>(number(*bytes));
    if (owner >= kept_.size() || !kept_[owner]) continue;
    ++given_;
    return decode(*bytes);
  }
  return std::nullopt;
}

Reading PlannedReads::decode(std::string_view bytes) {
  Reading reading;
  reading.folder = text(bytes);
  reading.name = text(bytes);
  reading.path = joinPath(reading.folder, reading.name);
  reading.stat = stat(bytes);
  if (number(bytes) == 0) return reading;
  StoredRow& row = reading.previous.emplace();
  for (std::int64_t* n : {&row.id, &row.state, &row.plugin}) *n = number(bytes);
  row.stat = stat(bytes);
  row.attributes.resize(static_cast<std::size_t>(number(bytes)));
  for (std::int64_t& id : row.attributes) id = number(bytes);
  return reading;
}

}  // namespace host::catalogue
