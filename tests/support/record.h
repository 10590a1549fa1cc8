// Runs the plug-in through its public entry points, as a host would, and keeps what it returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "exifac.h"
#include "tests/support/exif_fixture.h"

namespace exifac::test {

struct Attribute {
  std::string name;
  std::optional<std::string> catPath;
  bool operator==(const Attribute& o) const { return name == o.name && catPath == o.catPath; }
};

struct Record {
  bool present = false;
  std::vector<Attribute> atts;
  std::optional<std::string> comment;
  bool operator==(const Record& o) const {
    return present == o.present && atts == o.atts && comment == o.comment;
  }
};

std::ostream& operator<<(std::ostream& out, const Record& r);

// Reads everything through the accessors and releases the record; null gives an absent record.
Record takeRecord(AC* ac);

// Memory mode: the bytes handed over in `data`.
Record runBytes(const Bytes& bytes);
// The same for the first `size` bytes at `data`.
Record runBytes(const std::uint8_t* data, std::size_t size);
// Path mode: the file named by `path`, with the host's `size`.
Record runPath(const std::string& path, std::uint32_t size);

// A digest (FNV-1a) of every text of the record, with what tells them apart: for records too long
// to keep whole as expected texts.
std::uint64_t digestOf(const Record& r);

// The comment that the lines give when joined the way the record joins them.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace exifac::test
