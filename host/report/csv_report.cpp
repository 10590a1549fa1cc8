#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "core/text_encoding.h"
#include "report.h"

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

// The columns are known only once every file is in, so the rows wait for the end.
class CsvReport : public Report {
 public:
  explicit CsvReport(Output& out) : out_(out) {}

  void prepare(FileResult&) const override {}

  void add(const FileResult& file) override {
    Row& row = rows_.emplace_back();
    row.path = escapeBytes(file.path);
    // A path shown with escapes also has its exact bytes, to find the file again.
    if (row.path != file.path) row.pathHex = hexOf(file.path);
    anyPathHex_ = anyPathHex_ || !row.pathHex.empty();
    for (const Attribute& attribute : file.attributes) {
      const std::size_t column = columnOf(attribute.catPath);
      if (row.cells.size() <= column) row.cells.resize(column + 1);
      std::vector<std::string>& values = row.cells[column];
      std::string value = valueToUtf8(attributeValue(attribute.name));
      if (std::find(values.begin(), values.end(), value) == values.end()) {
        values.push_back(std::move(value));
      }
    }
  }

  void finish() override {
    std::string text = anyPathHex_ ? "SourceFile,SourceFileHex" : "SourceFile";
    for (const std::string& name : columnNames_) text += ',' + field(name);
    out_.write(text + kRowEnd);
    for (const Row& row : rows_) {
      text = field(row.path);
      if (anyPathHex_) text += ',' + row.pathHex;
      for (std::size_t column = 0; column < columnNames_.size(); ++column) {
        text += ',';
        if (column < row.cells.size()) text += field(cell(row.cells[column]));
      }
      out_.write(text + kRowEnd);
    }
  }

 private:
  struct Row {
    std::string path;
    std::string pathHex;                          // empty unless the path needed an escape
    std::vector<std::vector<std::string>> cells;  // by column; missing at the end when empty
  };

  std::size_t columnOf(const std::optional<std::string>& catPath) {
    const auto [at, added] = columns_.emplace(catPath, columnNames_.size());
    if (added) columnNames_.push_back(catPath ? cp932ToUtf8(*catPath) : "(no category)");
    return at->second;
  }

  Output& out_;
  std::map<std::optional<std::string>, std::size_t> columns_;
  std::vector<std::string> columnNames_;  // in the order first met
  std::vector<Row> rows_;
  bool anyPathHex_ = false;  // a column for the exact bytes of paths that needed an escape
};

}  // namespace

std::unique_ptr<Report> makeCsvReport(Output& out) {
  return std::make_unique<CsvReport>(out);
}

}  // namespace host
