// Win32: the whole file mapped read-only, opened so that other readers may share it and no
// writer may: while the call runs, nobody can shorten the file under the mapping.
#include <windows.h>

#include <algorithm>

#include "platform/file_view.h"

namespace exifac {
namespace {

constexpr std::intptr_t kNoHandle = -1;

std::intptr_t keep(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}
HANDLE handleOf(std::intptr_t kept) {
  return reinterpret_cast<HANDLE>(kept);
}

}  // namespace

bool openFileView(const char* path, std::uint32_t size, FileView& view) {
  // Other readers may share the file during the call, writers may not: a file that a writer
  // already holds is refused.
  const HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  view.file = keep(file);
  // An empty file has nothing to map, and the host's size may claim more than the file holds.
  LARGE_INTEGER fileLength;
  if (!::GetFileSizeEx(file, &fileLength) || fileLength.QuadPart <= 0) {
    closeFileView(view);
    return false;
  }
  const HANDLE mapping = ::CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) {
    closeFileView(view);
    return false;
  }
  view.mapping = keep(mapping);
  void* mapped = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (mapped == nullptr) {
    closeFileView(view);
    return false;
  }
  const std::uint64_t length =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(fileLength.QuadPart), size);
  view.mapped = mapped;
  view.bytes = ByteView{static_cast<const std::uint8_t*>(mapped), length};
  return true;
}

void closeFileView(FileView& view) {
  if (view.mapped != nullptr) ::UnmapViewOfFile(view.mapped);
  if (view.mapping != kNoHandle) ::CloseHandle(handleOf(view.mapping));
  if (view.file != kNoHandle) ::CloseHandle(handleOf(view.file));
  view = FileView{};
}

}  // namespace exifac
