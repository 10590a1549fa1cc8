#include "row_spool.h"

#include <algorithm>

namespace host {

RowSpool::RowSpool() : file_(std::tmpfile()) {}

void RowSpool::write(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= kPiece && file_ && spilling_) store();
}

// A piece that does not go whole is read back from memory, as is all that comes after it; the
// file's part of it is passed over.
void RowSpool::store() {
  if (std::fwrite(pending_.data(), 1, pending_.size(), file_.get()) == pending_.size() &&
      std::fflush(file_.get()) == 0) {
    stored_ += pending_.size();
    pending_.clear();
    return;
  }
  spilling_ = false;
}

void RowSpool::readBack(const std::function<void(std::string_view)>& read) {
  if (file_) {
    std::rewind(file_.get());
    std::string piece(kPiece, '\0');
    for (std::uint64_t left = stored_; left > 0;) {
      const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
      const std::size_t size = std::fread(piece.data(), 1, wanted, file_.get());
      if (size == 0) break;
      read(std::string_view(piece.data(), size));
      left -= size;
    }
  }
  read(pending_);
}

}  // namespace host
