#include "tests/support/costly_files.h"

#include <string>

#include "record/request_limits.h"
#include "tests/support/tags.h"

namespace exifac::test {
namespace {

Bytes inlineModel() {
  return {'a', 'b', 0, 0};
}

// An author before and after Model entries that all point at one text longer than the record may
// hold: each read of it spends its bytes of the text budget, until the author after finds the
// budget spent.
Bytes spentTextBudget() {
  const std::size_t readsToSpendIt = kMaxTextBytes / kMaxRecordBytes;
  ExifFixture f;
  f.ifd0Chain = {{text(kArtist, "before the budget")}};
  f.ifd0Chain[0].insert(f.ifd0Chain[0].end(), readsToSpendIt,
                        rawField(kModel, kAscii, kMaxRecordBytes + 1, 0));
  f.ifd0Chain[0].push_back(text(kArtist, "after the budget"));
  const auto textAt = static_cast<std::uint32_t>(f.tiff().size());
  for (FixtureEntry& e : f.ifd0Chain[0]) {
    if (e.hasRawField) e.rawField = textAt;
  }
  Bytes tiff = f.tiff();
  tiff.resize(tiff.size() + kMaxRecordBytes, 'x');
  tiff.push_back(0);
  return jpegWithApp1(exifPayload(tiff));
}

// Camera names before and after an Exif IFD of unknown entries that leaves exactly one entry of
// the budget for the name after it, and none for the next.
Bytes spentEntryBudget() {
  ExifFixture f;
  f.ifd0Chain = {{text(kModel, "first"), exifPointer(), text(kModel, "last read"),
                  text(kModel, "past the budget")}};
  f.exifChain = {FixtureIfd(kMaxEntries - 3, shorts(kUnknown, {1}))};
  return f.jpeg();
}

// A chain of distinct directories, each with its own camera name, longer than the walk may enter.
Bytes spentDirectoryBudget() {
  ExifFixture f;
  f.ifd0Chain.clear();
  for (std::size_t k = 1; k <= kMaxDirectories + 10; ++k) {
    f.ifd0Chain.push_back({text(kModel, "directory " + std::to_string(k))});
  }
  return f.jpeg();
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

std::vector<BudgetFile> filesAtTheBudgets() {
  std::vector<BudgetFile> files;
  // 600 names of 1000 bytes and their lines overrun the record's 1 MiB about half way.
  files.push_back({"budget-record.jpg", unterminatedText(600, 1000)});
  files.push_back({"budget-text-bytes.jpg", spentTextBudget()});
  files.push_back({"budget-entries.jpg", spentEntryBudget()});
  files.push_back({"budget-directories.jpg", spentDirectoryBudget()});
  return files;
}

}  // namespace exifac::test
