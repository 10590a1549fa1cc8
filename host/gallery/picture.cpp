#include "picture.h"

#include <optional>

#include "core/file_bytes.h"
#include "thumbnail/jpeg_frame.h"
#include "thumbnail/thumbnail.h"

namespace gallery {

namespace {

// Bytes of a cause kept by an earlier run read back at most, and of a thumbnail and a display
// copy kept by one.
constexpr std::size_t kMostCause = 4096;
constexpr std::size_t kMostThumbnailBytes = std::size_t{1} << 20;
constexpr std::size_t kMostDisplayBytes = std::size_t{32} << 20;

// The cause an earlier run kept, its line's end left out; `unsaid` when it kept none.
std::string causeOf(std::string held, std::string_view unsaid) {
  while (!held.empty() && held.back() == '\n') held.pop_back();
  return held.empty() ? std::string(unsaid) : held;
}

std::string fileIn(std::string_view folder, const std::string& key,
                   std::string_view ending = ".jpg") {
  return std::string(folder) + "/" + key + std::string(ending);
}

// The frame of a picture kept in `file`, read from its first kFrameBytes or else from the whole
// of it: none when it is missing or gives no frame header, and is made again.
host::Expected<std::optional<thumbnail::JpegFrame>> keptFrame(const GalleryFolder& folder,
                                                              const std::string& file,
                                                              std::size_t most) {
  constexpr std::size_t kFrameBytes = std::size_t{64} << 10;  // past any usual ICC profile
  for (const bool start : {true, false}) {
    const host::Expected<std::optional<std::string>> kept =
        folder.read(file, start ? kFrameBytes : most, start);
    if (!kept) return kept.error();
    if (!*kept) return std::optional<thumbnail::JpegFrame>();
    if (const auto frame = thumbnail::readJpegFrame(**kept)) return std::optional(*frame);
  }
  return std::optional<thumbnail::JpegFrame>();
}

// Copies the original at `path` into the gallery, unless an earlier run did: whole or not at
// all, and never whole in memory.
host::Expected<void> copyOriginal(const GalleryFolder& folder, const std::string& key,
                                  const std::string& path) {
  const std::string file = originalFile(key);
  const host::Expected<bool> held = folder.holds(file);
  if (!held) return held.error();
  if (*held) return {};
  return folder.placeCopy(file, path);
}

}  // namespace

std::string thumbnailFile(const std::string& key) {
  return fileIn(kThumbnails, key);
}

std::string failureFile(const std::string& key) {
  return fileIn(kThumbnails, key, ".none");
}

std::string partlyFile(const std::string& key) {
  return fileIn(kThumbnails, key, ".part");
}

std::string displayFile(const std::string& key) {
  return fileIn(kDisplayCopies, key);
}

std::string originalFile(const std::string& key) {
  return fileIn(kOriginals, key);
}

namespace {

using Frame = std::optional<thumbnail::JpegFrame>;

// The pictures not kept (`thumbnail` or `display` empty) made from the photo at `path` and
// placed, or its cause.
host::Expected<Picture> made(const GalleryFolder& folder, const PictureKeys& keys,
                             const std::string& path, const Frame& thumbnail, const Frame& display,
                             std::uint32_t displaySide) {
  const std::string failure = failureFile(keys.thumbnail);
  const host::Expected<std::optional<std::string>> failedBefore = folder.read(failure, kMostCause);
  if (!failedBefore) return failedBefore.error();
  if (*failedBefore) {
    return Picture{Outcome::FailedBefore, causeOf(**failedBefore, "failed on an earlier run")};
  }
  const std::uint32_t side = display ? 0 : displaySide;
  const host::Expected<thumbnail::Thumbnail> made = thumbnail::thumbnailOfFile(path, side);
  if (!made) {
    const host::Expected<void> kept = folder.place(failure, made.error().message + "\n");
    if (!kept) return kept.error();
    return Picture{Outcome::Failed, made.error().message};
  }
  const bool partly = made->decoded == thumbnail::Decoded::Partly;
  Picture picture{partly ? Outcome::Partly : Outcome::Made,
                  partly ? made->warning : "",
                  made->image.width,
                  made->image.height,
                  made->display.width,
                  made->display.height};
  // Kept for the reruns that keep the pictures and still name the photo shown in part.
  if (partly) {
    if (const auto kept = folder.place(partlyFile(keys.thumbnail), made->warning + "\n"); !kept) {
      return kept.error();
    }
  }
  if (thumbnail) {
    picture.width = thumbnail->width;
    picture.height = thumbnail->height;
  } else if (const auto kept = folder.place(thumbnailFile(keys.thumbnail), made->jpeg); !kept) {
    return kept.error();
  }
  if (display) {
    picture.displayWidth = display->width;
    picture.displayHeight = display->height;
  } else if (side != 0) {
    if (const auto kept = folder.place(displayFile(keys.display), made->displayJpeg); !kept) {
      return kept.error();
    }
  }
  return picture;
}

// The pictures kept under `keys`, or else made now.
host::Expected<Picture> pictures(const GalleryFolder& folder, const PictureKeys& keys,
                                 const std::string& path, std::uint32_t displaySide) {
  // A photo whose file is gone since it was catalogued (a drive not mounted, say) is not shown,
  // kept pictures or not, and no cause is kept: the run after it is back shows it again.
  if (const host::Expected<void> readable = host::mayRead(path); !readable) {
    return Picture{Outcome::Unreadable, readable.error().message};
  }
  const host::Expected<Frame> thumbnail =
      keptFrame(folder, thumbnailFile(keys.thumbnail), kMostThumbnailBytes);
  if (!thumbnail) return thumbnail.error();
  host::Expected<Frame> display = Frame();
  if (displaySide != 0) display = keptFrame(folder, displayFile(keys.display), kMostDisplayBytes);
  if (!display) return display.error();
  if (!*thumbnail || (displaySide != 0 && !*display)) {
    return made(folder, keys, path, *thumbnail, *display, displaySide);
  }
  const host::Expected<std::optional<std::string>> partly =
      folder.read(partlyFile(keys.thumbnail), kMostCause);
  if (!partly) return partly.error();
  Picture picture{Outcome::Kept,
                  *partly ? causeOf(**partly, "decoded in part on an earlier run") : "",
                  (*thumbnail)->width, (*thumbnail)->height};
  if (*display) {
    picture.displayWidth = (*display)->width;
    picture.displayHeight = (*display)->height;
  }
  return picture;
}

}  // namespace

host::Expected<Picture> pictureOf(const GalleryFolder& folder, const PictureKeys& keys,
                                  const std::string& path, const Showing& showing) {
  host::Expected<Picture> picture = pictures(folder, keys, path, showing.displaySide);
  if (picture && picture->shows() && showing.originals == Originals::Copy) {
    if (host::Expected<void> copied = copyOriginal(folder, keys.original, path); !copied) {
      return copied.error();
    }
  }
  return picture;
}

}  // namespace gallery
