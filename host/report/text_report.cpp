/*
 * Writes the plain text listing. prepare renders a whole file into one string, touching only that
 * file and the constant raw_, so calls for different files can run at once. add then writes the
 * strings in order and alone uses first_, which puts a blank line between files but none at the
 * end.
 */
#include "core/text_encoding.h"
#include "report.h"

namespace host {

namespace {

class TextReport : public Report {
 public:
  TextReport(Output& out, bool raw) : out_(out), raw_(raw) {}

  void prepare(FileResult& file) const override {
    // Must come before the two resets, which drop the data it reads.
    file.rendered = render(file);
    file.attributes = {};
    file.comment.reset();
  }

  void add(const FileResult& file) override {
    if (!first_) out_.write("\n");
    first_ = false;
    out_.write(file.rendered);
  }

  void finish() override {}

 private:
  std::string render(const FileResult& file) const {
    std::string text = displayPath(file.path, raw_) + '\n';
    if (!file.hasRecord) return text + "  (no record)\n";
    for (const Attribute& attribute : file.attributes) {
      line(text, "  attribute: ", attribute.name, appendDisplayLabelled);
      if (attribute.catPath) line(text, "   category: ", *attribute.catPath, appendDisplayText);
    }
    if (!file.comment) return text;
    const char* label = "    comment: ";
    for (const std::string& comment : splitLines(*file.comment)) {
      line(text, label, comment, appendDisplayLabelled);
      // Blanks as wide as the label, so that further comment lines align under the first.
      label = "             ";
    }
    return text;
  }

  // `append` shows the plug-in's own texts, or those with a part copied from the file.
  template <typename Append>
  void line(std::string& text, const char* label, const std::string& bytes,
            const Append& append) const {
    text += label;
    append(text, bytes, raw_);
    text += '\n';
  }

  Output& out_;
  const bool raw_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<Report> makeTextReport(Output& out, bool raw) {
  return std::make_unique<TextReport>(out, raw);
}

}  // namespace host
