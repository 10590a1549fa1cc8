// Thumbnails against whole decodes: for each set of JPEG files, the CPU time per file of making
// its thumbnail in memory (decode at the DCT scale, area scaling, orientation, encoding) and of
// decoding it whole with TurboJPEG, on one thread, the median of some rounds over the set. With
// --each, the CPU time of each file's thumbnail once, and what came of it: for files made to cost
// the decoder most.
//   exifac_gallery_bench [--rounds R] NAME=FOLDER...
//   exifac_gallery_bench --each FILE...
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/file_bytes.h"
#include "thumbnail/jpeg_frame.h"
#include "thumbnail/thumbnail.h"

namespace {

double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The median over `rounds` of the CPU time of `job` on every file, per file.
double medianPerFile(int rounds, const std::vector<std::string>& files,
                     const std::function<void(const std::string&)>& job) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const double start = cpuSeconds();
    for (const std::string& file : files) job(file);
    times.push_back((cpuSeconds() - start) / static_cast<double>(files.size()));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Decodes the whole image to RGB, as a thumbnailer without DCT scaling must; false if it fails.
bool decodeWhole(const std::string& jpeg) {
  const host::Expected<thumbnail::JpegFrame> frame = thumbnail::readJpegFrame(jpeg);
  if (!frame) return false;
  const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
  std::vector<unsigned char> rgb(std::size_t{frame->width} * frame->height * 3);
  const int result =
      tjDecompress2(decoder.get(), reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(),
                    rgb.data(), static_cast<int>(frame->width), 0, static_cast<int>(frame->height),
                    TJPF_RGB, TJFLAG_LIMITSCANS);
  return result == 0 || tjGetErrorCode(decoder.get()) == TJERR_WARNING;
}

// The files of the set that decode, read into memory, with their megapixels in all.
std::vector<std::string> load(const std::filesystem::path& folder, double& megapixels) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string bytes;
    if (!entry.is_regular_file() ||
        !host::readWholeFile(entry.path().string(), thumbnail::kMostFileBytes, bytes) ||
        !decodeWhole(bytes)) {
      continue;
    }
    const thumbnail::JpegFrame frame = *thumbnail::readJpegFrame(bytes);
    megapixels += static_cast<double>(frame.width) * frame.height / 1e6;
    files.push_back(std::move(bytes));
  }
  return files;
}

// Each file: its size, the CPU time of its thumbnail, and the outcome.
int timeEach(int count, char** files) {
  std::printf("%-28s %10s %8s  %s\n", "file", "KB", "CPU s", "thumbnail");
  for (int i = 0; i < count; ++i) {
    const std::string name = std::filesystem::path(files[i]).filename().string();
    std::string bytes;
    if (const host::Expected<void> read =
            host::readWholeFile(files[i], thumbnail::kMostFileBytes, bytes);
        !read) {
      std::printf("%-28s %10s %8s  %s\n", name.c_str(), "", "", read.error().message.c_str());
      continue;
    }
    const double start = cpuSeconds();
    const host::Expected<thumbnail::Thumbnail> thumbnail = thumbnail::thumbnailOf(bytes);
    if (thumbnail) thumbnail::encodeJpeg(thumbnail->image);
    const double seconds = cpuSeconds() - start;
    const bool partly = thumbnail && thumbnail->decoded == thumbnail::Decoded::Partly;
    const char* outcome = !thumbnail ? "refused: " : partly ? "made, in part: " : "made";
    const std::string& words = thumbnail ? thumbnail->warning : thumbnail.error().message;
    std::printf("%-28s %10zu %8.2f  %s%s\n", name.c_str(), bytes.size() / 1000, seconds, outcome,
                words.c_str());
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--each") == 0) return timeEach(argc - 2, argv + 2);
  int rounds = 5;
  std::printf("%-10s %6s %9s %14s %16s %10s\n", "set", "files", "MP/file", "thumbnails/s",
              "whole decodes/s", "speed-up");
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    const std::string set = argv[i];
    const std::size_t equals = set.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "usage: exifac_gallery_bench [--rounds R] NAME=FOLDER...\n");
      return 2;
    }
    double megapixels = 0;
    const std::vector<std::string> files = load(set.substr(equals + 1), megapixels);
    if (files.empty()) continue;
    const double thumbnail = medianPerFile(rounds, files, [](const std::string& jpeg) {
      if (const host::Expected<thumbnail::Thumbnail> made = thumbnail::thumbnailOf(jpeg)) {
        thumbnail::encodeJpeg(made->image);
      }
    });
    const double whole =
        medianPerFile(rounds, files, [](const std::string& jpeg) { decodeWhole(jpeg); });
    std::printf("%-10s %6zu %9.1f %14.1f %16.1f %9.1fx\n", set.substr(0, equals).c_str(),
                files.size(), megapixels / static_cast<double>(files.size()), 1 / thumbnail,
                1 / whole, whole / thumbnail);
  }
  return 0;
}
