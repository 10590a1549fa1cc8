// The cost of one request for the files built to be expensive, beside a typical camera file, in
// memory and in path mode: the time of acGetAC with the release of its record, the file's size
// and the heap that the record holds. Then the segment scan through a sparse file of 4 GiB - 1
// in path mode: its time per GiB and the memory that the request adds at its peak.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "exifac.h"
#include "tests/support/costly_files.h"
#include "tests/support/exif_fixture.h"
#include "tests/support/tags.h"

namespace exifac::test {
namespace {

// Ten fields as a camera writes them.
Bytes typicalFile() {
  ExifFixture f;
  f.ifd0Chain = {{text(kModel, "Camera-1"), text(kArtist, "Someone"), exifPointer()}};
  f.exifChain = {
      {rational(kExposureTime, 10, 1250), rational(kFNumber, 28, 10), shorts(kIsoSpeed, {200}),
       text(kDateTimeOriginal, "2014:12:30 01:02:18"), srational(kShutterSpeed, 697, 100),
       rational(kAperture, 3, 1), rational(kFocalLength, 500, 10),
       bytesAt(kUserComment, kUndefined, 16,
               {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'G', 'o', 'o', 'd', ' ', 'd', 'a', 'y'})}};
  return f.jpeg();
}

AC* request(const Bytes& file) {
  PIState state{};
  state.flags = PI_FLAG_SIZE;
  state.size = static_cast<std::uint32_t>(file.size());
  state.data = file.data();
  return acGetAC(&state, nullptr);
}

AC* requestPath(const std::string& path, std::uint32_t size) {
  PIState state{};
  state.flags = PI_FLAG_SIZE | PI_FLAG_PATH;
  state.size = size;
  state.path = path.c_str();
  return acGetAC(&state, nullptr);
}

// A file of this process's own, removed when it goes.
struct ScratchFile {
  std::string path = "/tmp/exifac-worst-" + std::to_string(::getpid()) + ".jpg";
  ~ScratchFile() { std::remove(path.c_str()); }
};

// The bytes of the record's texts and its array of entries (two pointers each).
double recordBytes(const Bytes& file) {
  AC* ac = request(file);
  if (ac == nullptr) return 0;
  const char* comment = acGetComment(ac);
  std::size_t bytes = comment != nullptr ? std::strlen(comment) + 1 : 0;
  for (std::uint32_t i = 0; i < acGetAttNum(ac); ++i) {
    const char* path = acGetCatPath(ac, i);
    bytes += std::strlen(acGetAttName(ac, i)) + 1 + 2 * sizeof(void*) +
             (path != nullptr ? std::strlen(path) + 1 : 0);
  }
  acReleaseAC(ac);
  return static_cast<double>(bytes);
}

// A value of /proc/self/status, in KiB.
long statusKiB(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  }
  return -1;
}

// FF D8 and then zeros up to 4 GiB - 1, a few KiB on disk: the scan steps through all of it.
// Registered first, so that the peak of memory that it reports is its own.
void sparseScan(benchmark::State& state) {
  const ScratchFile scratch;
  constexpr std::uint32_t kSize = 0xFFFFFFFFu;
  const int fd = ::open(scratch.path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  const std::uint8_t soi[] = {0xFF, 0xD8};
  if (fd < 0 || ::write(fd, soi, 2) != 2 || ::ftruncate(fd, kSize) != 0) {
    state.SkipWithError("cannot write the sparse file");
  }
  if (fd >= 0) ::close(fd);
  // Writing 5 to clear_refs starts the peak of the resident set (VmHWM) again from now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = statusKiB("VmRSS:");
  for (auto _ : state) benchmark::DoNotOptimize(requestPath(scratch.path, kSize));
  state.counters["peak_growth_KiB"] = static_cast<double>(statusKiB("VmHWM:") - before);
  state.counters["GiB"] =
      benchmark::Counter(4.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(sparseScan)->Name("sparse_4gib_scan_path")->Unit(benchmark::kSecond)->Iterations(1);

// One request per iteration, from memory or from a file of the same bytes.
void run(benchmark::State& state, const std::function<Bytes()>& make, bool fromPath) {
  const Bytes file = make();
  const ScratchFile scratch;
  std::ofstream(scratch.path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const auto size = static_cast<std::uint32_t>(file.size());
  for (auto _ : state) {
    AC* ac = fromPath ? requestPath(scratch.path, size) : request(file);
    benchmark::DoNotOptimize(ac);
    if (ac != nullptr) acReleaseAC(ac);
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["record_bytes"] = recordBytes(file);
}

#define WORST_CASE(name, unit, ...)                          \
  BENCHMARK_CAPTURE(                                         \
      run, name##_memory, [] { return __VA_ARGS__; }, false) \
      ->Unit(unit);                                          \
  BENCHMARK_CAPTURE(                                         \
      run, name##_path, [] { return __VA_ARGS__; }, true)    \
      ->Unit(unit)

WORST_CASE(typical_camera_file, benchmark::kMicrosecond, typicalFile());
WORST_CASE(directory_of_65535_models, benchmark::kMillisecond, wideDirectory(65535));
WORST_CASE(exif_ifd_of_65535_capture_times, benchmark::kMillisecond, wideExifIfd(65535));
WORST_CASE(chain_of_100000_directories_that_loops, benchmark::kMillisecond, loopingChain(100000));
WORST_CASE(255_directories_sharing_one_exif_ifd, benchmark::kMillisecond, sharedExifIfd(255));
WORST_CASE(65535_models_on_one_unterminated_256kib_text, benchmark::kMillisecond,
           unterminatedText(65535, 1 << 18));

}  // namespace
}  // namespace exifac::test

BENCHMARK_MAIN();
