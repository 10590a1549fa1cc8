#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "report.h"
#include "text_encoding.h"

namespace host {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Compares runs of digits by their value, so that F2.8 sorts before F10.0 and ISO 200 before
// ISO 1600; other bytes compare as unsigned bytes.
struct NaturalLess {
  bool operator()(const std::string& a, const std::string& b) const {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
      if (isDigit(a[i]) && isDigit(b[j])) {
        const int order = compareNumbers(a, i, b, j);
        if (order != 0) return order < 0;
      } else if (a[i] != b[j]) {
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      } else {
        ++i;
        ++j;
      }
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;  // equal but for leading zeros
  }

  // Compares the digit runs at `i` and `j` and moves both past them.
  static int compareNumbers(const std::string& a, std::size_t& i, const std::string& b,
                            std::size_t& j) {
    const std::string x = digitRun(a, i);
    const std::string y = digitRun(b, j);
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
  }

  // The run of digits at `i` without its leading zeros; moves `i` past it.
  static std::string digitRun(const std::string& text, std::size_t& i) {
    while (i < text.size() && text[i] == '0') ++i;
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return text.substr(start, i - start);
  }
};

struct Category {
  std::string name;
  std::vector<Category> children;                          // in the order in which they first came
  std::map<std::string, std::size_t, NaturalLess> values;  // attribute text: files carrying it

  Category& child(const std::string& childName) {
    for (Category& existing : children) {
      if (existing.name == childName) return existing;
    }
    return children.emplace_back(Category{childName, {}, {}});
  }
};

class TreeReport : public Report {
 public:
  TreeReport(Output& out, bool raw) : out_(out), raw_(raw) {}

  void prepare(FileResult&) const override {}

  void add(const FileResult& file) override {
    ++files_;
    if (file.hasRecord) ++records_;
    // A file counts once for a value however often its record holds it; the categories are met
    // in the record's order.
    std::set<std::pair<std::optional<std::string>, std::string>> counted;
    for (const Attribute& attribute : file.attributes) {
      if (counted.emplace(attribute.catPath, attribute.name).second) {
        ++categoryOf(attribute.catPath).values[attribute.name];
      }
    }
  }

  void finish() override {
    std::string text = std::to_string(files_) + (files_ == 1 ? " file, " : " files, ") +
                       std::to_string(records_) +
                       (records_ == 1 ? " with a record\n" : " with records\n");
    for (const Category& category : root_.children) print(category, 0, text);
    if (!uncategorised_.values.empty()) print(uncategorised_, 0, text);
    out_.write(text);
  }

 private:
  Category& categoryOf(const std::optional<std::string>& catPath) {
    if (!catPath) return uncategorised_;
    Category* category = &root_;
    for (const std::string& level : splitCategoryPath(*catPath)) category = &category->child(level);
    return *category;
  }

  void print(const Category& category, std::size_t depth, std::string& text) const {
    const std::string indent(2 * depth, ' ');
    text += indent + displayText(category.name, raw_) + '\n';
    for (const auto& [value, count] : category.values) {
      text += indent + "  " + displayText(value, raw_) + "  (" + std::to_string(count) +
              (count == 1 ? " file)\n" : " files)\n");
    }
    for (const Category& child : category.children) print(child, depth + 1, text);
  }

  Output& out_;
  const bool raw_;
  std::size_t files_ = 0;
  std::size_t records_ = 0;
  Category root_;
  Category uncategorised_{"(no category)", {}, {}};
};

}  // namespace

std::unique_ptr<Report> makeTreeReport(Output& out, bool raw) {
  return std::make_unique<TreeReport>(out, raw);
}

}  // namespace host
