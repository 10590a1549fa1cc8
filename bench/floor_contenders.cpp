// The floors (read, map, walk): the least that any reader of these fields must do. From a path, the
// system calls that reach the file's first bytes, by a read or by a mapping; in memory, the steps
// to the first directory of the Exif block.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "bench/contenders.h"

namespace exifac::bench {
namespace {

constexpr std::size_t kHead = 4096;

std::size_t readHead(const Sample& sample) {
  const int fd = ::open(sample.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char head[kHead];
  const ssize_t n = ::pread(fd, head, sizeof head, 0);
  ::close(fd);
  return n > 0 ? head[0] : 0;
}

std::size_t mapAndTouch(const Sample& sample) {
  const int fd = ::open(sample.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  void* mapped = ::mmap(nullptr, sample.size(), PROT_READ, MAP_PRIVATE, fd, 0);
  std::size_t first = 0;
  if (mapped != MAP_FAILED) {
    first = *static_cast<const volatile unsigned char*>(mapped);
    ::munmap(mapped, sample.size());
  }
  ::close(fd);
  return first;
}

unsigned bigEndian16(const unsigned char* p) {
  return (p[0] << 8u) | p[1];
}

// SOI, the segments up to the first APP1, "Exif\0\0", the TIFF header and IFD0's entry count.
std::size_t firstDirectory(const Sample& sample) {
  const unsigned char* data = sample.bytes.data();
  const std::size_t size = sample.bytes.size();
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
  std::size_t p = 2;
  while (p + 4 <= size && !(data[p] == 0xFF && data[p + 1] == 0xE1)) {
    if (data[p] == 0xFF && data[p + 1] == 0xD9) return 0;
    p += 2 + bigEndian16(data + p + 2);
  }
  if (p + 18 > size || std::memcmp(data + p + 4, "Exif\0\0", 6) != 0) return 0;
  const unsigned char* tiff = data + p + 10;
  const bool big = tiff[0] == 'M';
  if (tiff[0] != tiff[1] || (tiff[0] != 'I' && !big)) return 0;
  const auto u16 = [big](const unsigned char* q) {
    return big ? bigEndian16(q) : q[0] | (q[1] << 8u);
  };
  if (u16(tiff + 2) != 42) return 0;
  const std::uint32_t ifd0 = big ? (std::uint32_t{tiff[4]} << 24) | (std::uint32_t{tiff[5]} << 16) |
                                       (std::uint32_t{tiff[6]} << 8) | tiff[7]
                                 : (std::uint32_t{tiff[7]} << 24) | (std::uint32_t{tiff[6]} << 16) |
                                       (std::uint32_t{tiff[5]} << 8) | tiff[4];
  if (ifd0 > size - (p + 10) - 2) return 0;
  return 1 + u16(tiff + ifd0);
}

}  // namespace

void addFloorContenders(std::vector<Contender>& out) {
  out.push_back({"floor-read", Mode::Path, readHead});
  out.push_back({"floor-map", Mode::Path, mapAndTouch});
  out.push_back({"floor-walk", Mode::Memory, firstDirectory});
}

}  // namespace exifac::bench
