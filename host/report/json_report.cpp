#include <nlohmann/json.hpp>

#include "core/text_encoding.h"
#include "report.h"

namespace host {

namespace {

using json = nlohmann::ordered_json;

json textOrNull(const std::optional<std::string>& text) {
  return text ? json(cp932ToUtf8(*text)) : json(nullptr);
}

json describe(const FileResult& file) {
  json attributes = json::array();
  for (const Attribute& attribute : file.attributes) {
    attributes.push_back({{"Name", textToUtf8(attribute.name)},
                          {"Value", valueToUtf8(attributeValue(attribute.name))},
                          {"Category", textOrNull(attribute.catPath)}});
  }
  json lines = json::array();
  if (file.comment) {
    for (const std::string& line : splitLines(*file.comment)) lines.push_back(textToUtf8(line));
  }
  json object = {{"SourceFile", escapeBytes(file.path)}};
  // A path shown with escapes also has its exact bytes, to find the file again.
  if (object["SourceFile"] != file.path) object["SourceFileHex"] = hexOf(file.path);
  object["Record"] = file.hasRecord;
  object["Attributes"] = std::move(attributes);
  object["Comment"] = file.comment ? json(commentToUtf8(*file.comment)) : json(nullptr);
  object["CommentLines"] = std::move(lines);
  return object;
}

// Writes each object as it comes, so that a long run shows its files before it ends.
class JsonReport : public Report {
 public:
  explicit JsonReport(Output& out) : out_(out) {}

  // The object, indented as an element of the array.
  void prepare(FileResult& file) const override {
    std::string text = describe(file).dump(2);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 3)) {
      text.insert(at + 1, "  ");
    }
    file.rendered = std::move(text);
    file.attributes = {};
    file.comment.reset();
  }

  void add(const FileResult& file) override {
    out_.write(first_ ? "[\n  " : ",\n  ");
    out_.write(file.rendered);
    first_ = false;
  }

  void finish() override { out_.write(first_ ? "[]\n" : "\n]\n"); }

 private:
  Output& out_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<Report> makeJsonReport(Output& out) {
  return std::make_unique<JsonReport>(out);
}

}  // namespace host
