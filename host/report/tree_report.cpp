/*
 * Gathers each added file into one category tree and writes nothing until finish, which renders
 * the whole tree in a single write.
 */
#include "core/category_tree.h"
#include "report.h"

namespace host {

namespace {

class TreeReport : public Report {
 public:
  TreeReport(Output& out, bool raw) : out_(out), raw_(raw) {}

  void prepare(FileResult&) const override {}
  void add(const FileResult& file) override { tree_.addFile(file); }
  void finish() override { out_.write(tree_.render(raw_)); }

 private:
  // Held by reference, so the output must outlive the report.
  Output& out_;
  const bool raw_;
  CategoryTree tree_;
};

}  // namespace

std::unique_ptr<Report> makeTreeReport(Output& out, bool raw) {
  return std::make_unique<TreeReport>(out, raw);
}

}  // namespace host
