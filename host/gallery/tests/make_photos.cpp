// Writes photos for the gallery's browser stage and benchmark, all drawn and encoded here:
//   exifac_make_photos set DIR        a small library: three cameras, four years, photos
//                                     turned by their orientation, one progressive, one cut
//                                     short, a file that is no JPEG, and two hostile texts
//   exifac_make_photos camera DIR N   N camera-sized photos of 12 to 24 megapixels
//   exifac_make_photos costly DIR     files made to cost the decoder most: beyond its limits of
//                                     work and at them
//   exifac_make_photos heavy DIR N    N progressive files of few bytes and 250 MiB of
//                                     coefficients each
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "photo_maker.h"

namespace {

using thumbnail::test::cp932Of;
using thumbnail::test::ExifFields;

enum class Kind { Baseline, Progressive, CutShort };

struct Shot {
  const char* file;  // UTF-8
  const char* camera;
  const char* artist;
  const char* taken;
  int orientation;
  std::uint32_t width;  // upright
  std::uint32_t height;
  unsigned palette;
  Kind kind;
};

constexpr const char* kAlpha = "exifac Alpha 1";
constexpr const char* kBeta = "exifac Beta 7";
constexpr const char* kThird = "写真機 三号";
constexpr const char* kHanako = "山田 花子";
constexpr const char* kIchiro = "鈴木 一郎";

const Shot kLibrary[] = {
    {"kyoto-001.jpg", kAlpha, kHanako, "2021:04:03 09:12:00", 1, 800, 600, 0, Kind::Baseline},
    {"kyoto-002.jpg", kAlpha, kHanako, "2021:04:03 09:15:30", 6, 600, 800, 0, Kind::Baseline},
    {"kyoto-003.jpg", kAlpha, kHanako, "2022:11:20 16:40:10", 8, 600, 800, 1, Kind::Baseline},
    {"umi-001.jpg", kThird, kIchiro, "2022:08:01 12:00:00", 1, 1024, 683, 0, Kind::Progressive},
    {"umi-002.jpg", kThird, kIchiro, "2022:08:01 18:30:00", 3, 1024, 683, 1, Kind::Baseline},
    {"yuki-001.jpg", kBeta, kIchiro, "2023:01:15 10:00:00", 1, 900, 600, 2, Kind::Baseline},
    {"yuki-002.jpg", kBeta, kIchiro, "2023:01:16 11:20:00", 1, 640, 640, 2, Kind::Baseline},
    {"yoru-001.jpg", kBeta, kHanako, "2024:12:24 22:05:00", 1, 800, 600, 3, Kind::Baseline},
    {"cut-001.jpg", kBeta, kHanako, "2024:12:25 08:00:00", 1, 800, 600, 0, Kind::CutShort},
    {"wide-001.jpg", kAlpha, kHanako, "2024:05:05 14:00:00", 1, 1600, 400, 1, Kind::Baseline},
    {"small-001.jpg", kBeta, "", "2021:07:07 07:07:07", 1, 120, 90, 0, Kind::Baseline},
    // Texts a page must show as text and never run.
    {"\"'><img src=y onerror=alert(2)>.jpg", kAlpha, kHanako, "2024:06:01 10:00:00", 1, 800, 600, 2,
     Kind::Baseline},
    {"hostile-camera.jpg", "<img src=x onerror=alert(1)>", "", "2023:03:03 03:03:03", 1, 800, 600,
     3, Kind::Baseline},
};

bool write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::cerr << "exifac_make_photos: cannot write " << path << '\n';
  return static_cast<bool>(out);
}

bool makeLibrary(const std::filesystem::path& dir) {
  unsigned seed = 1;
  for (const Shot& shot : kLibrary) {
    const ExifFields fields{cp932Of(shot.camera), cp932Of(shot.artist), shot.taken,
                            shot.orientation};
    const thumbnail::Image scene =
        thumbnail::test::landscape(shot.width, shot.height, shot.palette, seed++);
    std::string jpeg =
        thumbnail::test::photoJpeg(scene, fields, 88, shot.kind == Kind::Progressive);
    if (shot.kind == Kind::CutShort) jpeg.resize(jpeg.size() * 55 / 100);
    if (!write(dir / shot.file, jpeg)) return false;
  }
  return write(dir / "not-a-photo.jpg", "Not a photo: the gallery shows a placeholder for it.\n");
}

// Camera-sized photos, 12, 16, 20 and 24 megapixels in turn.
bool makeCameraSized(const std::filesystem::path& dir, unsigned count) {
  constexpr std::uint32_t kSizes[][2] = {{4000, 3000}, {4896, 3264}, {5472, 3648}, {6000, 4000}};
  for (unsigned i = 0; i < count; ++i) {
    const auto& size = kSizes[i % 4];
    const ExifFields fields{cp932Of(i % 2 ? kAlpha : kBeta), cp932Of(kHanako),
                            "2024:10:0" + std::to_string(1 + i % 9) + " 12:00:00",
                            i % 3 == 2 ? 6 : 1};
    const thumbnail::Image scene = thumbnail::test::landscape(size[0], size[1], i % 4, 100 + i);
    char name[32];
    std::snprintf(name, sizeof name, "camera-%03u.jpg", i + 1);
    if (!write(dir / name, thumbnail::test::photoJpeg(scene, fields, 92, false))) return false;
  }
  return true;
}

// The costliest files of each kind: 500 scans of 2 million blocks, which the limits refuse; as
// many scans of that size as they let through; refinement scans with every correction bit in a
// file just under the limit of bytes; arithmetic coding at its limit, as first scans and as
// refinements; and 500 arithmetic-coded scans.
bool makeCostly(const std::filesystem::path& dir) {
  using thumbnail::test::craftedJpeg;
  const struct {
    const char* file;
    thumbnail::test::CraftedJpeg crafted;
  } kFiles[] = {
      {"scans-500.jpg", {16000, 8000, 0, false, true, 500}},
      {"scans-8.jpg", {16000, 8000, 0, false, true, 8}},
      {"refinement-data.jpg", {4000, 4000, 1023, false, true, 64}},
      {"arithmetic-first.jpg", {2824, 2824, 16383, true, false, 1}},
      {"arithmetic-refinement.jpg", {1000, 1000, 0, true, true, 8}},
      {"arithmetic-scans-500.jpg", {16000, 8000, 0, true, true, 500}},
  };
  for (const auto& f : kFiles) {
    if (!write(dir / f.file, craftedJpeg(f.crafted))) return false;
  }
  return true;
}

// Flat grey 16384 x 8000, progressive: 2,048,000 blocks of 128 bytes.
bool makeHeavy(const std::filesystem::path& dir, unsigned count) {
  const std::string jpeg = thumbnail::test::craftedJpeg({16384, 8000, 0, false, true, 6});
  for (unsigned i = 0; i < count; ++i) {
    if (!write(dir / ("heavy-" + std::to_string(i + 1) + ".jpg"), jpeg)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 3 ? argv[1] : "";
  const bool counted = mode == "camera" || mode == "heavy";
  if (argc != (counted ? 4 : 3) ||
      (mode != "set" && mode != "camera" && mode != "costly" && mode != "heavy")) {
    std::cerr << "usage: exifac_make_photos set DIR | camera DIR N | costly DIR | heavy DIR N\n";
    return 2;
  }
  const std::filesystem::path dir = argv[2];
  std::filesystem::create_directories(dir);
  const unsigned count = counted ? static_cast<unsigned>(std::stoul(argv[3])) : 0;
  const bool done = mode == "set"      ? makeLibrary(dir)
                    : mode == "camera" ? makeCameraSized(dir, count)
                    : mode == "costly" ? makeCostly(dir)
                                       : makeHeavy(dir, count);
  return done ? 0 : 1;
}
