// The tree of folders a host files photos under: every category path once, split into levels,
// with the attribute texts filed at each level and how many files carry each. The text report's
// --tree and every other view of the categories build and print it the same way.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "file_result.h"

namespace host {

// Compares runs of digits by their value, so that F2.8 sorts before F10.0 and ISO 200 before
// ISO 1600; other bytes compare as unsigned bytes.
struct NaturalLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct Category {
  std::string name;
  std::vector<Category> children;                          // in the order in which they first came
  std::map<std::string, std::size_t, NaturalLess> values;  // attribute text: files carrying it

  Category& child(const std::string& childName);
};

// The attributes a file is counted under: each attribute (category path and text) once, however
// often the record holds it, in the record's order. Every view that files photos by attribute
// uses it.
std::vector<const Attribute*> distinctAttributes(const FileResult& file);

class CategoryTree {
 public:
  // Counts a file: once for each value its record holds, however often it holds it; the levels
  // are met in the record's order.
  void addFile(const FileResult& file);
  // Adds `count` files carrying `name` under `catPath` (absent: no category path).
  void addCount(const std::optional<std::string>& catPath, const std::string& name,
                std::size_t count);
  // Adds `files` files to the counts, `records` of them with a record, whose values are added
  // with addCount.
  void countFiles(std::size_t files, std::size_t records);

  // The top levels, in the order first met, and the values of attributes without a category.
  const std::vector<Category>& levels() const { return root_.children; }
  const Category& uncategorised() const { return uncategorised_; }
  std::size_t files() const { return files_; }
  std::size_t records() const { return records_; }

  // "N files, M with records", then each level indented under its parent with its values and
  // counts; with `raw` the plug-in's bytes unchanged, else shown as a terminal should.
  std::string render(bool raw) const;

 private:
  Category& categoryOf(const std::optional<std::string>& catPath);

  std::size_t files_ = 0;
  std::size_t records_ = 0;
  Category root_;
  Category uncategorised_{"(no category)", {}, {}};
};

}  // namespace host
