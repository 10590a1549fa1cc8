/*
 * Counts how many files carry each attribute value, category by category, and renders the counts
 * as an indented tree. addFile takes a whole file and updates totals and values together; addCount
 * adds ready-made counts and leaves the totals alone, so its caller must also call countFiles.
 * Both find their category through categoryOf, which creates the levels that are missing.
 */
#include "category_tree.h"

#include <set>

#include "text_encoding.h"

namespace host {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The run of digits at `i` without its leading zeros; moves `i` past it.
std::string digitRun(const std::string& text, std::size_t& i) {
  while (i < text.size() && text[i] == '0') ++i;
  const std::size_t start = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  return text.substr(start, i - start);
}

// Compares the digit runs at `i` and `j` and moves both past them.
int compareNumbers(const std::string& a, std::size_t& i, const std::string& b, std::size_t& j) {
  // The digits are compared as text and never converted, so a run of any length cannot overflow.
  // "007" against "12" becomes "7" against "12", and the shorter is smaller; at equal length the
  // text order is the numeric order. A run of zeros becomes empty, below every other number.
  const std::string x = digitRun(a, i);
  const std::string y = digitRun(b, j);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return x.compare(y);
}

// Values stand before the child categories and at the same indent: at depth 1 the name has two
// spaces, its values and children four.
void print(const Category& category, std::size_t depth, bool raw, std::string& text) {
  const std::string indent(2 * depth, ' ');
  text += indent + displayText(category.name, raw) + '\n';
  for (const auto& [value, count] : category.values) {
    text += indent + "  " + displayLabelled(value, raw) + "  (" + std::to_string(count) +
            (count == 1 ? " file)\n" : " files)\n");
  }
  for (const Category& child : category.children) print(child, depth + 1, raw, text);
}

}  // namespace

// Puts "f2.8" before "f10", where a plain comparison would not: the letters match, then 2 is
// compared with 10 as a number.
bool NaturalLess::operator()(const std::string& a, const std::string& b) const {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      const int order = compareNumbers(a, i, b, j);
      if (order != 0) return order < 0;
    } else if (a[i] != b[j]) {
      // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
      // signed.
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    } else {
      ++i;
      ++j;
    }
  }
  if (i < a.size() || j < b.size()) return j < b.size();
  return a < b;  // equal but for leading zeros
}

// A new name goes to the end, so children keep the order in which they were first met.
Category& Category::child(const std::string& childName) {
  for (Category& existing : children) {
    if (existing.name == childName) return existing;
  }
  return children.emplace_back(Category{childName, {}, {}});
}

// The pointers lead into file.attributes, so they must not outlive the file or a change to that
// list.
std::vector<const Attribute*> distinctAttributes(const FileResult& file) {
  std::vector<const Attribute*> distinct;
  std::set<std::string> seen;
  for (const Attribute& attribute : file.attributes) {
    if (seen.insert(attributeKey(attribute)).second) distinct.push_back(&attribute);
  }
  return distinct;
}

void CategoryTree::addFile(const FileResult& file) {
  ++files_;
  if (file.hasRecord) ++records_;
  // An attribute repeated within one file adds 1, not 2, which keeps each value's count a number
  // of files.
  for (const Attribute* attribute : distinctAttributes(file)) {
    ++categoryOf(attribute->catPath).values[attribute->name];
  }
}

void CategoryTree::addCount(const std::optional<std::string>& catPath, const std::string& name,
                            std::size_t count) {
  categoryOf(catPath).values[name] += count;
}

void CategoryTree::countFiles(std::size_t files, std::size_t records) {
  files_ += files;
  records_ += records;
}

std::string CategoryTree::render(bool raw) const {
  std::string text = std::to_string(files_) + (files_ == 1 ? " file, " : " files, ") +
                     std::to_string(records_) +
                     (records_ == 1 ? " with a record\n" : " with records\n");
  // The root is only a holder for the top categories and is not printed itself; attributes without
  // a path come last, if there are some.
  for (const Category& category : root_.children) print(category, 0, raw, text);
  if (!uncategorised_.values.empty()) print(uncategorised_, 0, raw, text);
  return text;
}

Category& CategoryTree::categoryOf(const std::optional<std::string>& catPath) {
  if (!catPath) return uncategorised_;
  Category* category = &root_;
  for (const std::string& level : splitCategoryPath(*catPath)) category = &category->child(level);
  return *category;
}

}  // namespace host
