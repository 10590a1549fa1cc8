#include "request/build_ac.h"

#include "exif/exif_locator.h"
#include "exif/ifd_walk.h"
#include "exif/walk_budget.h"
#include "platform/file_view.h"
#include "record/ac_record.h"
#include "record/request_limits.h"

namespace exifac {
namespace {

constexpr std::uint32_t kSmallestFile = 12;

bool hasFlag(const PIState& request, std::uint32_t flag) {
  return (request.flags & flag) != 0;
}

void buildInto(ByteView bytes, void* built) {
  *static_cast<AC**>(built) = buildACFromBytes(bytes);
}

// Path mode: one walk over the file's bytes, read as the walk asks for them. A walk that found no
// memory for a window saw less than the file holds: its record is not the file's.
AC* buildACFromFile(const char* path, std::uint32_t size) {
  AC* ac = nullptr;
  if (!useFileView(path, size, buildInto, &ac) && ac != nullptr) {
    acFree(ac);
    ac = nullptr;
  }
  return ac;
}

}  // namespace

AC* buildACFromBytes(ByteView bytes) {
  ExifLocation exif;
  if (!findExifTiff(bytes, exif)) return nullptr;
  AC* ac = acNew();
  if (ac == nullptr) return nullptr;
  WalkLog walked;
  std::size_t textBytesLeft = kMaxTextBytes;
  walkIfd0(*ac, Tiff{exif.tiff, &walked, &textBytesLeft}, exif.ifd0Offset, exif.bigEndian);
  if (ac->attNum != 0 || ac->comment != nullptr) return ac;
  acFree(ac);
  return nullptr;
}

AC* buildAC(const PIState* request) {
  if (!hasFlag(*request, PI_FLAG_SIZE) || request->size < kSmallestFile) return nullptr;
  if (request->data != nullptr) {
    return buildACFromBytes(
        ByteView{static_cast<const std::uint8_t*>(request->data), request->size});
  }
  if (!hasFlag(*request, PI_FLAG_PATH)) return nullptr;
  return buildACFromFile(request->path, request->size);
}

}  // namespace exifac
