#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "core/text_encoding.h"
#include "report.h"
#include "row_spool.h"

namespace host {

namespace {

constexpr const char* kRowEnd = "\r\n";

// A field as RFC 4180 has it: in double quotes, doubled inside, when it holds a comma, a double
// quote or a line break.
std::string field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// The distinct values a file has in one column, in the record's order, one a line.
std::string cell(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += (text.empty() ? "" : kRowEnd) + value;
  return text;
}

// A row set aside: its length, then its path's field, the path's exact bytes (empty unless the
// path needed an escape), and for each column that has values, in order, its number and field.
void putNumber(std::string& bytes, std::uint32_t number) {
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((number >> shift) & 0xff);
}

void putText(std::string& bytes, std::string_view text) {
  putNumber(bytes, static_cast<std::uint32_t>(text.size()));
  bytes.append(text);
}

std::uint32_t takeNumber(std::string_view& bytes) {
  std::uint32_t number = 0;
  for (std::size_t at = 0; at < 4; ++at) {
    number |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << (8 * at);
  }
  bytes.remove_prefix(4);
  return number;
}

std::string_view takeText(std::string_view& bytes) {
  const std::uint32_t size = takeNumber(bytes);
  const std::string_view text = bytes.substr(0, size);
  bytes.remove_prefix(size);
  return text;
}

// The columns are known only once every file is in, so the rows wait for the end, set aside in
// a temporary file with only their cells that have values: a table of a million files then costs
// its columns' names in memory, not its rows.
class CsvReport : public Report {
 public:
  explicit CsvReport(Output& out) : out_(out) {}

  void prepare(FileResult&) const override {}

  void add(const FileResult& file) override {
    std::vector<std::vector<std::string>> cells;  // by column; missing at the end when empty
    for (const Attribute& attribute : file.attributes) {
      const std::size_t column = columnOf(attribute.catPath);
      if (cells.size() <= column) cells.resize(column + 1);
      std::vector<std::string>& values = cells[column];
      std::string value = valueToUtf8(attributeValue(attribute.name));
      if (std::find(values.begin(), values.end(), value) == values.end()) {
        values.push_back(std::move(value));
      }
    }
    const std::string path = escapeBytes(file.path);
    // A path shown with escapes also has its exact bytes, to find the file again.
    const std::string pathHex = path != file.path ? hexOf(file.path) : std::string();
    anyPathHex_ = anyPathHex_ || !pathHex.empty();
    std::string row;
    putText(row, field(path));
    putText(row, pathHex);
    for (std::size_t column = 0; column < cells.size(); ++column) {
      if (cells[column].empty()) continue;
      putNumber(row, static_cast<std::uint32_t>(column));
      putText(row, field(cell(cells[column])));
    }
    std::string sized;
    putText(sized, row);
    rows_.write(sized);
  }

  void finish() override {
    std::string text = anyPathHex_ ? "SourceFile,SourceFileHex" : "SourceFile";
    for (const std::string& name : columnNames_) text += ',' + field(name);
    out_.write(text + kRowEnd);
    std::string carried;  // the part of a row that the last piece ended in
    rows_.readBack([&](std::string_view piece) {
      carried.append(piece);
      std::string_view rest = carried;
      while (rest.size() >= 4 && rest.size() - 4 >= peekSize(rest)) {
        std::string_view row = takeText(rest);
        out_.write(rowText(row) + kRowEnd);
      }
      carried.erase(0, carried.size() - rest.size());
    });
  }

 private:
  static std::size_t peekSize(std::string_view bytes) { return takeNumber(bytes); }

  std::string rowText(std::string_view row) const {
    std::string text(takeText(row));
    const std::string_view pathHex = takeText(row);
    if (anyPathHex_) text.append(",").append(pathHex);
    std::size_t column = 0;
    while (!row.empty()) {
      const std::uint32_t next = takeNumber(row);
      for (; column <= next; ++column) text += ',';
      text.append(takeText(row));
    }
    return text.append(columnNames_.size() - column, ',');
  }

  std::size_t columnOf(const std::optional<std::string>& catPath) {
    const auto [at, added] = columns_.emplace(catPath, columnNames_.size());
    if (added) columnNames_.push_back(catPath ? cp932ToUtf8(*catPath) : "(no category)");
    return at->second;
  }

  Output& out_;
  std::map<std::optional<std::string>, std::size_t> columns_;
  std::vector<std::string> columnNames_;  // in the order first met
  RowSpool rows_;
  bool anyPathHex_ = false;  // a column for the exact bytes of paths that needed an escape
};

}  // namespace

std::unique_ptr<Report> makeCsvReport(Output& out) {
  return std::make_unique<CsvReport>(out);
}

}  // namespace host
