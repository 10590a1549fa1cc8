#include "tests/support/costly_files.h"

#include "tests/support/tags.h"

namespace exifac::test {
namespace {

Bytes inlineModel() {
  return {'a', 'b', 0, 0};
}

}  // namespace

Bytes wideDirectory(std::uint16_t entries) {
  ExifFixture f;
  f.ifd0Chain = {FixtureIfd(entries, text(kModel, "model name"))};
  return f.jpeg();
}

Bytes wideExifIfd(std::uint16_t entries) {
  ExifFixture f;
  f.ifd0Chain = {{exifPointer()}};
  f.exifChain = {FixtureIfd(entries, rawField(kDateTimeOriginal, kAscii, 20, 0))};
  const auto timeAt = static_cast<std::uint32_t>(f.tiff().size());
  for (FixtureEntry& e : f.exifChain[0]) e.rawField = timeAt;
  Bytes tiff = f.tiff();
  const std::string time = "2014:12:30 01:02:18";
  tiff.insert(tiff.end(), time.begin(), time.end() + 1);
  return jpegWithApp1(exifPayload(tiff));
}

Bytes loopingChain(std::size_t directories) {
  ExifFixture f;
  f.ifd0Chain.assign(directories, {bytesAt(kModel, kAscii, 3, inlineModel())});
  Bytes tiff = f.tiff();
  const std::size_t last = f.directoryOffset(directories - 1);
  patchU32(tiff, last + 2 + 12, f.directoryOffset(0), f.bigEndian);
  return jpegWithApp1(exifPayload(tiff));
}

Bytes sharedExifIfd(std::size_t directories) {
  ExifFixture f;
  f.ifd0Chain.assign(directories, {bytesAt(kModel, kAscii, 3, inlineModel()), exifPointer()});
  f.exifChain = {FixtureIfd(60000, shorts(kUnknown, {1}))};
  return f.jpeg();
}

Bytes unterminatedText(std::uint16_t entries, std::size_t textLength) {
  ExifFixture f;
  // The directory's size does not depend on the value fields, so the text's offset is known.
  f.ifd0Chain = {FixtureIfd(entries, rawField(kModel, kAscii, 100, 0))};
  const auto textAt = static_cast<std::uint32_t>(f.tiff().size());
  for (FixtureEntry& e : f.ifd0Chain[0]) e.rawField = textAt;
  Bytes tiff = f.tiff();
  tiff.resize(tiff.size() + textLength, 'x');
  Bytes jpeg = jpegWithApp1(exifPayload(tiff));
  jpeg.resize(jpeg.size() - 2);  // no EOI, so that the text runs to the very end
  return jpeg;
}

}  // namespace exifac::test
