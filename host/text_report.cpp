#include "report.h"
#include "text_encoding.h"

namespace host {

namespace {

class TextReport : public Report {
 public:
  TextReport(Output& out, bool raw) : out_(out), raw_(raw) {}

  std::string render(const FileResult& file) const override {
    std::string text = displayPath(file.path, raw_) + '\n';
    if (!file.hasRecord) return text + "  (no record)\n";
    for (const Attribute& attribute : file.attributes) {
      text += "  attribute: " + displayText(attribute.name, raw_) + '\n';
      if (attribute.catPath) text += "   category: " + displayText(*attribute.catPath, raw_) + '\n';
    }
    if (!file.comment) return text;
    const char* label = "    comment: ";
    for (const std::string& line : splitLines(*file.comment)) {
      text += label + displayText(line, raw_) + '\n';
      label = "             ";
    }
    return text;
  }

  void add(const FileResult&, const std::string& rendered) override {
    if (!first_) out_.write("\n");
    first_ = false;
    out_.write(rendered);
  }

  void finish() override {}

 private:
  Output& out_;
  const bool raw_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<Report> makeTextReport(Output& out, bool raw) {
  return std::make_unique<TextReport>(out, raw);
}

}  // namespace host
