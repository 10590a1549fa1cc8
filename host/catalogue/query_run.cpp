/*
 * Runs the find and tree queries and writes their answers to standard output. Both open a reader
 * for the conditions, print any notes about commas on standard error, then query and write. Find
 * either streams files through a report or, for the other forms, collects the paths first and
 * prints them.
 */
#include "query_run.h"

#include <cstdio>
#include <memory>

#include "catalogue_reader.h"
#include "core/text_encoding.h"
#include "report/output.h"
#include "report/report.h"

namespace host::catalogue {

namespace {

// Null means the form has no report, and runFind then lists paths.
std::unique_ptr<Report> reportFor(FindForm form, Output& out) {
  if (form == FindForm::Json) return makeJsonReport(out);
  if (form == FindForm::Csv) return makeCsvReport(out);
  return nullptr;
}

// Paths one a line as the tool shows them, or unchanged with a NUL byte after each.
void writePaths(const std::vector<std::string>& paths, FindForm form, Output& out) {
  for (const std::string& path : paths) {
    if (form == FindForm::Nul) {
      out.write(path);
      // The explicit length 1 takes in the literal's terminating NUL; without it the view would be
      // empty and nothing would separate the paths.
      out.write(std::string_view("", 1));
    } else {
      out.write(displayPath(path, false) + '\n');
    }
    // Stops at the first failed write, so a long list is not run through for nothing; the caller's
    // out.finish() gives the result.
    if (out.failed()) return;
  }
}

// The files of `reader` that meet the conditions, handed to `report`.
Expected<void> writeFiles(const CatalogueReader& reader, const std::vector<Condition>& conditions,
                          const FindOrder& order, Report& report) {
  const Expected<void> each = reader.forEachFile(
      conditions,
      [&](const StoredFile& stored) {
        FileResult file = stored.result();
        report.prepare(file);
        report.add(file);
      },
      order);
  // A reading that fails partway leaves the report unfinished, and its error goes back to runFind,
  // which returns it before reaching out.finish().
  if (each) report.finish();
  return each;
}

// Notes on standard error for the lists that were meant as one value holding commas.
void noteJoinedValues(const CatalogueReader& reader, const std::vector<Condition>& conditions,
                      const char* command) {
  for (const std::string& escaped : reader.joinedValues(conditions)) {
    std::fprintf(stderr,
                 "exifac %s: note: a comma separates values; for a value that holds commas write "
                 "'%s'\n",
                 command, escaped.c_str());
  }
}

}  // namespace

Expected<void> runFind(const std::string& path, const std::vector<Condition>& conditions,
                       FindForm form, const FindOrder& order) {
  const Expected<std::unique_ptr<CatalogueReader>> reader = openForConditions(path, conditions);
  if (!reader) return reader.error();
  noteJoinedValues(**reader, conditions, "find");
  Output out(stdout, form != FindForm::Nul);
  if (const std::unique_ptr<Report> report = reportFor(form, out)) {
    if (const Expected<void> written = writeFiles(**reader, conditions, order, *report); !written) {
      return written;
    }
    return out.finish();
  }
  // The paths are all fetched before any is written, so a failed query prints none, unlike the
  // reports, which are fed file by file.
  const Expected<std::vector<std::string>> paths = (*reader)->paths(conditions, order);
  if (!paths) return paths.error();
  writePaths(*paths, form, out);
  return out.finish();
}

Expected<void> runTree(const std::string& path, const std::vector<Condition>& conditions,
                       bool raw) {
  const Expected<std::unique_ptr<CatalogueReader>> reader = openForConditions(path, conditions);
  if (!reader) return reader.error();
  noteJoinedValues(**reader, conditions, "tree");
  const Expected<CategoryTree> tree = (*reader)->tree(conditions);
  if (!tree) return tree.error();
  Output out(stdout, !raw);
  out.write(tree->render(raw));
  return out.finish();
}

}  // namespace host::catalogue
