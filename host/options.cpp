#include "options.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <thread>

namespace host {

namespace {

const char* const kFooter = R"(Exit codes:
  0  every file was read (a file that yields no record counts as read)
  1  some file could not be read
  2  usage error, or the plug-in could not be loaded

Example:
  exifac -r --tree photos/   the category tree of every JPEG under photos/)";

}  // namespace

std::optional<int> parseOptions(int argc, char** argv, Options& options) {
  CLI::App app(
      "Shows in UTF-8 what an Exif attribute-generator plug-in gives JPEG files:\n"
      "attributes with their category paths, and a comment.",
      "exifac");
  app.footer(kFooter);
  app.set_version_flag("--version", "exifac " EXIFAC_HOST_VERSION);
  options.threads = std::max(std::thread::hardware_concurrency(), 1u);

  app.add_option("FILE", options.operands, "JPEG files, or folders whose files are read")
      ->type_name("");
  app.add_flag("-r,--recursive", options.recursive,
               "read the files of sub-folders too, hidden folders left out");
  auto* json = app.add_flag("--json", "one JSON array with an object per file");
  auto* tree = app.add_flag("--tree", "the category tree over all the files, with counts");
  auto* raw =
      app.add_flag("--raw", options.raw, "write the plug-in's code page 932 bytes unchanged");
  app.add_flag("--memory", options.memory, "hand the plug-in the file's bytes instead of its path");
  auto* info = app.add_flag("--info", options.info,
                            "show the plug-in's version, summary and requirement mask");
  app.add_option("--plugin", options.plugin,
                 "the plug-in library to load (default: the one beside this program, then the "
                 "installed one)")
      ->type_name("PATH");
  app.add_option("-j,--jobs", options.threads,
                 "files read at the same time (default: the number of cores)")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  json->excludes(tree);
  raw->excludes(json);
  info->excludes(json)->excludes(tree);

  try {
    app.parse(argc, argv);
    if (options.info && !options.operands.empty()) {
      throw CLI::ValidationError("--info", "takes no FILE");
    }
    if (!options.info && options.operands.empty()) throw CLI::RequiredError("FILE");
  } catch (const CLI::Success& success) {
    return app.exit(success);
  } catch (const CLI::ParseError& error) {
    std::cerr << "exifac: " << error.what() << "\nRun with --help for more information.\n";
    return kUsageError;
  }
  options.format = json->count() ? Format::Json : tree->count() ? Format::Tree : Format::Text;
  return std::nullopt;
}

}  // namespace host
