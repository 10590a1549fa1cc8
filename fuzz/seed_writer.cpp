// Writes the fixtures that the tests build, as files, into the folder named by the one argument:
// the shapes that make a reader work hard and a few small whole records in both byte orders.
// They seed the standing fuzz corpus with files of the project's own making.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/costly_files.h"
#include "tests/support/exif_fixture.h"
#include "tests/support/files.h"
#include "tests/support/tags.h"

namespace {

using exifac::test::Bytes;

// Every field the plug-in reads, in IFD0 and the Exif IFD, in the byte order asked for.
Bytes wholeRecord(bool bigEndian) {
  namespace t = exifac::test;
  t::ExifFixture f;
  f.bigEndian = bigEndian;
  f.ifd0Chain = {
      {t::text(t::kModel, "Seed Camera"), t::text(t::kArtist, "Seed"), t::exifPointer()}};
  f.exifChain = {{t::rational(t::kExposureTime, 1, 250), t::rational(t::kFNumber, 28, 10),
                  t::shorts(t::kIsoSpeed, {400}),
                  t::text(t::kDateTimeOriginal, "2024:01:02 03:04:05"),
                  t::srational(t::kShutterSpeed, 797, 100), t::rational(t::kAperture, 297, 100),
                  t::rational(t::kFocalLength, 50, 1),
                  t::bytesAt(t::kUserComment, t::kUndefined, 12,
                             Bytes{'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'h', 'i', '!', '!'})}};
  return f.jpeg();
}

const std::vector<std::pair<const char*, Bytes>>& seeds() {
  namespace t = exifac::test;
  static const std::vector<std::pair<const char*, Bytes>> all = {
      {"model.jpg", t::modelJpeg()},
      {"whole-le.jpg", wholeRecord(false)},
      {"whole-be.jpg", wholeRecord(true)},
      {"wide-directory.jpg", t::wideDirectory(64)},
      {"wide-exif-ifd.jpg", t::wideExifIfd(64)},
      {"looping-chain.jpg", t::loopingChain(8)},
      {"unterminated-text.jpg", t::unterminatedText(16, 256)},
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const auto& [name, bytes] : seeds()) {
    if (!exifac::test::writeFile(std::string(argv[1]) + "/" + name, bytes)) {
      std::fprintf(stderr, "cannot write %s\n", name);
      return 1;
    }
  }
  return 0;
}
