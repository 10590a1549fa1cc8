#include "row_spool.h"

#include <algorithm>

namespace host {

void RowSpool::write(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= kPiece && spilling_) store();
}

// The file is made with the first piece, so that a few bytes need none. A piece that does not go
// whole is read back from memory, as is all that comes after it; the file's part of it is passed
// over.
void RowSpool::store() {
  if (!file_) file_.reset(std::tmpfile());
  if (file_ && std::fwrite(pending_.data(), 1, pending_.size(), file_.get()) == pending_.size() &&
      std::fflush(file_.get()) == 0) {
    stored_ += pending_.size();
    pending_.clear();
    return;
  }
  spilling_ = false;
}

void RowSpool::readBack(const std::function<void(std::string_view)>& read) {
  std::string piece(kPiece, '\0');
  for (std::size_t size; (size = this->read(piece.data(), piece.size())) > 0;) {
    read(std::string_view(piece.data(), size));
  }
}

// A file that reads back short ends its part there; the bytes kept in memory follow.
std::size_t RowSpool::read(char* into, std::size_t size) {
  if (!reading_) {
    reading_ = true;
    if (file_) std::rewind(file_.get());
  }
  if (file_ && readFromFile_ < stored_) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(stored_ - readFromFile_, size));
    const std::size_t got = std::fread(into, 1, wanted, file_.get());
    readFromFile_ = got == 0 ? stored_ : readFromFile_ + got;
    if (got > 0) return got;
  }
  const std::size_t got = std::min(size, pending_.size() - readFromPending_);
  std::copy_n(pending_.data() + readFromPending_, got, into);
  readFromPending_ += got;
  return got;
}

}  // namespace host
