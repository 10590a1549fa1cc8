#include "picture.h"

#include <optional>

#include "thumbnail/jpeg_frame.h"
#include "thumbnail/thumbnail.h"

namespace gallery {

namespace {

// Bytes of a cause kept by an earlier run read back at most, and of a thumbnail kept by one.
constexpr std::size_t kMostCause = 4096;
constexpr std::size_t kMostThumbnailBytes = std::size_t{1} << 20;

// The cause an earlier run kept, its line's end left out.
std::string causeOf(std::string held) {
  while (!held.empty() && held.back() == '\n') held.pop_back();
  return held.empty() ? "failed on an earlier run" : held;
}

}  // namespace

std::string thumbnailFile(const std::string& key) {
  return std::string(kThumbnails) + "/" + key + ".jpg";
}

std::string failureFile(const std::string& key) {
  return std::string(kThumbnails) + "/" + key + ".none";
}

host::Expected<Picture> pictureOf(const GalleryFolder& folder, const std::string& key,
                                  const std::string& path) {
  const std::string file = thumbnailFile(key);
  const std::string failure = failureFile(key);
  // A kept thumbnail gives its size from its frame header; one that gives none is made again.
  const host::Expected<std::optional<std::string>> kept = folder.read(file, kMostThumbnailBytes);
  if (!kept) return kept.error();
  if (*kept) {
    if (const auto frame = thumbnail::readJpegFrame(**kept)) {
      return Picture{Outcome::Kept, "", frame->width, frame->height};
    }
  }
  const host::Expected<std::optional<std::string>> failedBefore = folder.read(failure, kMostCause);
  if (!failedBefore) return failedBefore.error();
  if (*failedBefore) return Picture{Outcome::FailedBefore, causeOf(**failedBefore)};
  const host::Expected<thumbnail::Thumbnail> made = thumbnail::thumbnailOfFile(path);
  const host::Expected<void> placed =
      made ? folder.place(file, made->jpeg) : folder.place(failure, made.error().message + "\n");
  if (!placed) return placed.error();
  if (!made) return Picture{Outcome::Failed, made.error().message};
  const bool partly = made->decoded == thumbnail::Decoded::Partly;
  return Picture{partly ? Outcome::Partly : Outcome::Made, partly ? made->warning : "",
                 made->image.width, made->image.height};
}

}  // namespace gallery
