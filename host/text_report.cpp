#include "report.h"
#include "text_encoding.h"

namespace host {

namespace {

class TextReport : public Report {
 public:
  TextReport(std::ostream& out, bool raw) : out_(out), raw_(raw) {}

  void add(const FileResult& file) override {
    if (!first_) out_ << '\n';
    first_ = false;
    out_ << displayPath(file.path, raw_) << '\n';
    if (!file.hasRecord) {
      out_ << "  (no record)\n";
      return;
    }
    for (const Attribute& attribute : file.attributes) {
      out_ << "  attribute: " << displayText(attribute.name, raw_) << '\n';
      if (attribute.catPath)
        out_ << "   category: " << displayText(*attribute.catPath, raw_) << '\n';
    }
    if (!file.comment) return;
    const char* label = "    comment: ";
    for (const std::string& line : splitLines(*file.comment)) {
      out_ << label << displayText(line, raw_) << '\n';
      label = "             ";
    }
  }

  void finish() override {}

 private:
  std::ostream& out_;
  const bool raw_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<Report> makeTextReport(std::ostream& out, bool raw) {
  return std::make_unique<TextReport>(out, raw);
}

}  // namespace host
