#include "row_spool.h"

#include <algorithm>

namespace host {

RowSpool::RowSpool() : file_(std::tmpfile()) {}

void RowSpool::write(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= kPiece && file_ && spilling_) store();
}

// A piece that does not go whole leaves the file as it was before it, and the spool in memory.
void RowSpool::store() {
  if (std::fwrite(pending_.data(), 1, pending_.size(), file_.get()) == pending_.size() &&
      std::fflush(file_.get()) == 0) {
    stored_ += static_cast<long>(pending_.size());
    pending_.clear();
    return;
  }
  spilling_ = false;
}

void RowSpool::readBack(const std::function<void(std::string_view)>& read) {
  if (file_) {
    std::rewind(file_.get());
    std::string piece(kPiece, '\0');
    for (std::size_t left = static_cast<std::size_t>(stored_); left > 0;) {
      const std::size_t size =
          std::fread(piece.data(), 1, std::min(left, piece.size()), file_.get());
      if (size == 0) break;
      read(std::string_view(piece.data(), size));
      left -= size;
    }
  }
  read(pending_);
}

}  // namespace host
