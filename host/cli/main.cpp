// exifac: loads an attribute-generator plug-in like a host application and shows what it gives
// for each file.
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>

#include "commands.h"
#include "core/file_list.h"
#include "core/plugin_loader.h"
#include "core/text_encoding.h"
#include "error_exit.h"
#include "options.h"
#include "report/file_reading.h"
#include "report/output.h"
#include "report/report.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#endif

namespace {

using namespace host;

std::string infoText(const Plugin& plugin, const std::string& path, bool raw) {
  const auto text = [raw](const char* bytes) { return bytes ? displayText(bytes, raw) : "(null)"; };
  const std::uint32_t mask = plugin.getRequireOfPIState();
  std::ostringstream out;
  out << "plug-in:      " << displayPath(path, raw) << '\n'
      << "version:      " << text(plugin.getVersion()) << '\n'
      << "summary:      " << text(plugin.getSummary()) << '\n'
      << "requirements: " << mask << " (0x" << std::hex << mask << std::dec << ")\n";
  return out.str();
}

std::unique_ptr<Report> makeReport(const Options& options, Output& out) {
  switch (options.format) {
    case Format::Json:
      return makeJsonReport(out);
    case Format::Tree:
      return makeTreeReport(out, options.raw);
    case Format::Csv:
      return makeCsvReport(out);
    case Format::Text:
      break;
  }
  return makeTextReport(out, options.raw);
}

// Reads every input and reports it; true when all were read. Stops early when the output fails.
// The folders are walked as the reading goes, but for a progress bar, which needs the number of
// files from the start.
bool describeAll(const Plugin& plugin, InputWalk& walk, const Options& options, Output& out) {
  const std::unique_ptr<Report> report = makeReport(options, out);
  FileReading reading;
  reading.delivery = options.memory ? Delivery::Memory : Delivery::Path;
  reading.threads = options.threads;
  reading.prepare = [&](std::size_t, FileResult& file) { report->prepare(file); };
  reading.beforeNaming = [&] { out.flush(); };
  const bool barShown = isTerminal(stderr);
  std::vector<Input> listed = barShown ? allInputs(walk) : std::vector<Input>{};
  ProgressBar bar(listed.size(), barShown);
  const bool outputOnTerminal = isTerminal(stdout);
  const auto take = [&](FileResult& file) {
    if (!file.failure && (file.hasRecord || !options.recordsOnly)) {
      if (outputOnTerminal) bar.hide();
      report->add(file);
      if (outputOnTerminal) out.flush();
    }
    return !out.failed();
  };
  const FileCounts counts = barShown
                                ? readFiles(
                                      plugin, reading, bar, listed.size(),
                                      [&](std::size_t i) { return std::move(listed[i]); }, take)
                                : readFiles(plugin, reading, bar, walk, take);
  bar.hide();
  report->finish();
  return counts.failed == 0;
}

// The tool's own form: the plug-in's details, or every file described.
int describe(const Options& options) {
  const Expected<std::unique_ptr<Plugin>> plugin = Plugin::load(pluginPlaces(options.plugin));
  if (!plugin) return exitWith(plugin.error());
  Output out(stdout, !options.raw);
  if (options.info) {
    out.write(infoText(**plugin, (*plugin)->path(), options.raw));
    return finishOutput(out, kAllRead);
  }
  Expected<InputWalk> walk = inputWalkOf(options);
  if (!walk) return exitWith(walk.error());
  return finishOutput(out, describeAll(**plugin, *walk, options, out) ? kAllRead : kSomeNotRead);
}

// A first argument within two edits of a command, naming no file, is taken for that command
// mistyped: nothing is read.
std::optional<Error> mistypedCommand(const char* first) {
  const char* meant = commandNear(first);
  std::error_code unknown;
  if (!meant || std::filesystem::symlink_status(first, unknown).type() !=
                    std::filesystem::file_type::not_found) {
    return std::nullopt;
  }
  const std::string shown = displayPath(first, false);
  return Error{ErrorKind::Usage, shown + " is neither a command nor a file; did you mean exifac " +
                                     meant + "? (a file of that name is read as ./" + shown + ")"};
}

int run(int argc, char** argv) {
  if (const Expected<void> text = textConversionAvailable(); !text) return exitWith(text.error());
  if (const CommandMain command = argc > 1 ? commandNamed(argv[1]) : nullptr) {
    return command(argc - 1, argv + 1);
  }
  if (const std::optional<Error> mistyped = argc > 1 ? mistypedCommand(argv[1]) : std::nullopt) {
    return exitWith(*mistyped);
  }
  const Expected<CommandLine> line = parseOptions(argc, argv);
  if (!line) return exitWith(line.error());
  return line->shown ? showText(*line->shown) : describe(line->options);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the bytes as written, with no CR added before LF
#else
  // A reader that leaves, as `| head` does, turns the next write into EPIPE, which ends the run
  // quietly with exit code 0, instead of a signal that a script takes for a failure.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return exitWith({ErrorKind::NotRead, "out of memory"});
  }
}
