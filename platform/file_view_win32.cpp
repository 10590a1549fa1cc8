// Win32: the bytes a request may read mapped read-only, opened so that other readers may share the
// file and no writer may: while the call runs, nobody can shorten the file under the mapping.
#include <windows.h>

#include <algorithm>

#include "platform/file_view.h"

namespace exifac {
namespace {

// The file's resources, released by unmap in the reverse order of acquisition.
struct MappedFile {
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;
  const void* view = nullptr;
};

// Maps the file at `path` and gives its bytes up to `size`; false when anything fails.
bool map(const char* path, std::uint32_t size, MappedFile& mapped, ByteView& bytes) {
  // Other readers may share the file during the call, writers may not: a file that a writer
  // already holds is refused.
  mapped.file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (mapped.file == INVALID_HANDLE_VALUE) return false;
  // An empty file has nothing to map, and the host's size may claim more than the file holds.
  LARGE_INTEGER fileLength;
  if (!::GetFileSizeEx(mapped.file, &fileLength) || fileLength.QuadPart <= 0) return false;
  mapped.mapping = ::CreateFileMappingA(mapped.file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapped.mapping == nullptr) return false;
  // The view holds only what the request may read: a file larger than a 32-bit host's largest
  // free range of addresses still maps, as far as its `size`.
  const auto length = static_cast<SIZE_T>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(fileLength.QuadPart), size));
  mapped.view = ::MapViewOfFile(mapped.mapping, FILE_MAP_READ, 0, 0, length);
  if (mapped.view == nullptr) return false;
  bytes = ByteView{static_cast<const std::uint8_t*>(mapped.view), length};
  return true;
}

void unmap(const MappedFile& mapped) {
  if (mapped.view != nullptr) ::UnmapViewOfFile(mapped.view);
  if (mapped.mapping != nullptr) ::CloseHandle(mapped.mapping);
  if (mapped.file != INVALID_HANDLE_VALUE) ::CloseHandle(mapped.file);
}

}  // namespace

bool useFileView(const char* path, std::uint32_t size, FileBytesUse use, void* context) {
  MappedFile mapped;
  ByteView bytes;
  const bool opened = map(path, size, mapped, bytes);
  if (opened) use(bytes, context);
  unmap(mapped);
  return opened;
}

}  // namespace exifac
