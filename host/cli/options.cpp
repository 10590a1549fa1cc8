/*
 * Turns a command line into an Options value, and the paths it names into inputs to read.
 * parseOptions binds its options to the CommandLine it will return, has parseLine run the parse,
 * and only then works out the format from the flags. The add functions write through references to
 * the caller's variables, which must live until the parse is over. inputWalkOf joins the operands
 * with the --files-from list into a walk, and inputsOf runs the same walk to its end.
 */
#include "options.h"
#include "parse_line.h"

#include <CLI/CLI.hpp>
#include <thread>
#include <utility>

namespace host {

namespace {

// Caps both the default and -j. threadCountError accepts at most three digits, so a cap of 1000 or
// more would need that test changed too.
constexpr unsigned kMostThreads = 256;

// The commands come first, so that the help's first screen leads to them.
const char* const kToolDescription =
    R"(Shows in UTF-8 what an Exif attribute-generator plug-in gives JPEG files:
attributes with their category paths, and a comment.

Commands (exifac help COMMAND tells more):
  exifac index PATH...     keeps a catalogue of the JPEGs under folders, up to date
  exifac find CONDITION... lists the catalogue's files that meet the conditions
  exifac tree              prints the catalogue's category tree, with counts
  exifac html -o DIR       writes a gallery of photos, a static site
  exifac help [TOPIC]      this help, a command's, or the conditions' (help conditions)
A file named like a command is read as ./help (or after --: exifac -- help).
)";

// The raw string needs its own delimiter, footer: the text holds a closing parenthesis followed by
// a quote, after "no category", which would end a plain raw string there.
const char* const kToolFooter = R"footer(Lists of files:
  --files-from takes one path a line, or with -0 paths that each end with a NUL byte,
  as find writes them for its print0 action; - reads the list from standard input.
  The paths are read after the FILEs, in the list's order, folders as FILEs are.

Escapes: each \xNN stands for one byte not shown as it is: one that is not valid
  code page 932 (texts) or UTF-8 (paths), a control character (C0, DEL, C1) in text
  and tree output, or a backslash followed by x and two hex digits, shown as \x5C.
  --raw writes every byte as it is.

JSON: a SourceFile shown with an escape is followed by SourceFileHex, the path's
  exact bytes in hexadecimal.

CSV (--csv, UTF-8, RFC 4180 quoting, rows ended by CR LF):
  a row per file: SourceFile, SourceFileHex when some path shows an escape, then a
  column per category path in the order first met, "(no category)" for attributes
  without one. A cell holds the value part of
  the attribute's text, what follows the label's "]:" (the whole text without a
  label); several values in one cell are one a line.

Progress: on a terminal, standard error shows a bar for runs longer than half a
  second, with the files a second and the time left.

Exit codes:
  0  every file was read and all the output written, or the output's reader closed
     the pipe, which ends the run quietly (a file that yields no record counts as
     read)
  1  some file could not be read (named on standard error; the others are still
     read), or the output could not be written
  2  usage error, a list of files that cannot be read, or a plug-in that cannot be
     loaded

Example:
  exifac -r --tree photos/   the category tree of every JPEG under photos/)footer";

// Empty when `text` is a number of threads in range (-j), else a message that says what is.
std::string threadCountError(std::string& text) {
  // Only digits pass, so "-1", "+4", " 8" and an empty text are refused here, although std::stoul
  // by itself would take a sign or leading blanks.
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  // The length is tested before std::stoul runs, so a long row of digits is refused instead of
  // throwing out of main's reach. "256" and "008" pass; "0", "257" and "0008" do not.
  if (digits && text.size() <= 3 && std::stoul(text) >= 1 && std::stoul(text) <= kMostThreads) {
    return {};
  }
  return "N must be a whole number from 1 to " + std::to_string(kMostThreads);
}

}  // namespace

// The declaration in options.h gives this constant external linkage; without that include a const
// at namespace scope would be private to this file. The text ends with a blank line because
// parseOptions appends kToolFooter directly after it.
const char* const kFoldersHelp =
    R"(Folders: a folder gives the files in it named .jpg, .jpeg, .jpe or .jfif in any
  case (or links to such files), and with -r those of its sub-folders; names that
  begin with a dot are left out, files and folders alike, and so is a folder that
  holds a gallery (.exifac-gallery). A file named, or in a --files-from list, is
  read whatever its name.

)";

unsigned defaultThreadCount() {
  // hardware_concurrency may return 0 when the number of cores is unknown, which becomes 1 here;
  // 512 cores would give 256.
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

void addPathListOptions(CLI::App& app, std::string& pathList, bool& nulSeparated) {
  app.add_option("--files-from", pathList,
                 "read the paths listed in this file too, one a line; - for standard input")
      ->type_name("PATH");
  // The app owns the option, so this pointer is good for as long as the app, and so is the
  // callback that captures it.
  const CLI::Option* nul =
      app.add_flag("-0,--null", nulSeparated,
                   "the paths in the --files-from list end with NUL bytes, not lines");
  // Once the whole command line is read: -0 may come before --files-from.
  app.parse_complete_callback([nul, &pathList] {
    // An empty pathList stands for no list, the same test that inputWalkOf makes.
    if (nul->count() && pathList.empty()) throw CLI::ValidationError("-0", "needs --files-from");
  });
}

void addPluginOption(CLI::App& app, std::string& plugin) {
  app.add_option("--plugin", plugin,
                 "the plug-in library to load (default: the one beside this program, then the "
                 "installed one)")
      ->type_name("PATH");
}

void addJobsOption(CLI::App& app, unsigned& threads, const std::string& help) {
  // The validator sees the text before it is converted, so a refused number never reaches
  // `threads`. Its description is left empty so that the help shows just N.
  app.add_option("-j,--jobs", threads, help)
      ->check(CLI::Validator(threadCountError, "", "thread count"))
      ->type_name("N");
}

Expected<InputWalk> inputWalkOf(const Options& options) {
  // A copy, since the options are const and stay whole for the caller while the list's paths are
  // added behind the operands.
  std::vector<std::string> operands = options.operands;
  if (!options.pathList.empty()) {
    Expected<std::vector<std::string>> listed =
        readPathList(options.pathList, options.nulSeparated);
    // An unreadable list fails the whole call, even when operands were given as well: no walk over
    // a part of the inputs is returned.
    if (!listed) return std::move(listed).error();
    for (std::string& path : *listed) operands.push_back(std::move(path));
  }
  return InputWalk(std::move(operands), options.recursive);
}

Expected<std::vector<Input>> inputsOf(const Options& options) {
  Expected<InputWalk> walk = inputWalkOf(options);
  if (!walk) return std::move(walk).error();
  return allInputs(*walk);
}

Expected<CommandLine> parseOptions(int argc, char** argv) {
  CommandLine line;
  // The app below keeps references into `line`. It is declared after `line` and so destroyed
  // before it, and `line` is returned only once the parse is done.
  Options& options = line.options;
  CLI::App app(kToolDescription, "exifac");
  app.footer(std::string(kFoldersHelp) + kToolFooter);
  app.set_version_flag("--version", "exifac " EXIFAC_HOST_VERSION);
  // Set before the parse: CLI11 leaves a bound variable alone when its option is absent, so this
  // value stands unless -j replaces it.
  options.threads = defaultThreadCount();

  app.add_option("FILE", options.operands, "files to read, or folders whose photos are read")
      ->type_name("");
  app.add_flag("-r,--recursive", options.recursive,
               "read the photos of sub-folders too, hidden folders left out (without -r, "
               "sub-folders are passed over)");
  addPathListOptions(app, options.pathList, options.nulSeparated);
  // These three flags are bound to no variable; their counts are read after the parse to choose
  // the format.
  auto* json = app.add_flag("--json", "one JSON array with an object per file");
  auto* tree = app.add_flag("--tree", "the category tree over all the files, with counts");
  auto* csv = app.add_flag("--csv", "a table: a row per file, a column per category path");
  auto* raw =
      app.add_flag("--raw", options.raw, "write the plug-in's code page 932 bytes unchanged");
  app.add_flag("-q,--records-only", options.recordsOnly,
               "leave out the files that give no record, in every output form");
  app.add_flag("--memory", options.memory, "hand the plug-in the file's bytes instead of its path");
  auto* info = app.add_flag("--info", options.info,
                            "show the plug-in's version, summary and requirement mask");
  addPluginOption(app, options.plugin);
  addJobsOption(app, options.threads,
                "files read at the same time (default: the number of cores); the output is the "
                "same");
  // CLI11 applies an exclusion in both directions, so each pair is named once. --raw stays allowed
  // with --tree and with plain text, the two reports that makeReport hands it to, and with --info.
  json->excludes(tree)->excludes(csv);
  tree->excludes(csv);
  raw->excludes(json)->excludes(csv);
  info->excludes(json)->excludes(tree)->excludes(csv);
  // FILE cannot simply be marked as required, because --files-from or --info may take its place.
  // `exifac -r` alone is refused, `exifac --files-from list` passes, and `exifac --info a.jpg` is
  // refused.
  app.callback([&options] {
    const bool anyFile = !options.operands.empty() || !options.pathList.empty();
    if (options.info && anyFile) throw CLI::ValidationError("--info", "takes no FILE");
    if (!options.info && !anyFile) throw CLI::RequiredError("FILE");
  });

  Expected<std::optional<std::string>> shown = parseLine(app, argc, argv);
  if (!shown) return std::move(shown).error();
  // The first star opens the Expected, the second the optional: here the parse ended with a text
  // to show. The format is left at its default, as run shows the text and does not go on to
  // describe.
  if (*shown) {
    line.shown = std::move(**shown);
    return line;
  }
  // The exclusions above let at most one of these counts be above zero, so the order of the tests
  // does not matter; with none given the format is Text.
  options.format = json->count()   ? Format::Json
                   : tree->count() ? Format::Tree
                   : csv->count()  ? Format::Csv
                                   : Format::Text;
  return line;
}

}  // namespace host
