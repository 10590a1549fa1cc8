// The cost of one request for the files built to be expensive, beside a typical camera file:
// the time of acGetAC with the release of its record, the file's size and the heap that the
// record holds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>

#include "exifac.h"
#include "tests/support/costly_files.h"
#include "tests/support/exif_fixture.h"

namespace exifac::test {
namespace {

// Ten fields as a camera writes them.
Bytes typicalFile() {
  ExifFixture f;
  f.ifd0Chain = {{text(272, "Camera-1"), text(315, "Someone"), exifPointer()}};
  f.exifChain = {
      {rational(33434, 10, 1250), rational(33437, 28, 10), shorts(34855, {200}),
       text(36867, "2014:12:30 01:02:18"), srational(37377, 697, 100), rational(37378, 3, 1),
       rational(37386, 500, 10),
       bytesAt(37510, 7, 16,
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

void run(benchmark::State& state, const std::function<Bytes()>& make) {
  const Bytes file = make();
  for (auto _ : state) {
    AC* ac = request(file);
    benchmark::DoNotOptimize(ac);
    if (ac != nullptr) acReleaseAC(ac);
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["record_bytes"] = recordBytes(file);
}

BENCHMARK_CAPTURE(run, typical_camera_file, typicalFile)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, directory_of_65535_models, [] {
  return wideDirectory(65535);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, exif_ifd_of_65535_capture_times, [] {
  return wideExifIfd(65535);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, chain_of_100000_directories_that_loops, [] {
  return loopingChain(100000);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, 255_directories_sharing_one_exif_ifd, [] {
  return sharedExifIfd(255);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, 65535_models_on_one_unterminated_256kib_text, [] {
  return unterminatedText(65535, 1 << 18);
})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace exifac::test

BENCHMARK_MAIN();
