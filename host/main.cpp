// exifac: loads an attribute-generator plug-in like a host application and shows what it gives
// for each file.
#include <iostream>

#include "file_list.h"
#include "file_request.h"
#include "options.h"
#include "ordered_runner.h"
#include "plugin_loader.h"
#include "progress_bar.h"
#include "report.h"
#include "text_encoding.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

using namespace host;

void printInfo(const Plugin& plugin, const std::string& path, bool raw) {
  const auto text = [raw](const char* bytes) { return bytes ? displayText(bytes, raw) : "(null)"; };
  const std::uint32_t mask = plugin.getRequireOfPIState();
  std::cout << "plug-in:      " << displayPath(path, raw) << '\n'
            << "version:      " << text(plugin.getVersion()) << '\n'
            << "summary:      " << text(plugin.getSummary()) << '\n'
            << "requirements: " << mask << " (0x" << std::hex << mask << std::dec << ")\n";
}

std::unique_ptr<Report> makeReport(const Options& options) {
  switch (options.format) {
    case Format::Json:
      return makeJsonReport(std::cout);
    case Format::Tree:
      return makeTreeReport(std::cout, options.raw);
    case Format::Text:
      break;
  }
  return makeTextReport(std::cout, options.raw);
}

// Reads every input and reports it; true when all were read.
bool describeAll(const Plugin& plugin, const std::vector<Input>& inputs, const Options& options) {
  const Delivery delivery = options.memory ? Delivery::Memory : Delivery::Path;
  const auto work = [&](std::size_t i) {
    if (!inputs[i].error.empty()) return FileResult{inputs[i].path, inputs[i].error, false, {}, {}};
    try {
      return describeFile(plugin, inputs[i].path, delivery);
    } catch (const std::exception& e) {
      return FileResult{inputs[i].path, e.what(), false, {}, {}};
    }
  };
  const std::unique_ptr<Report> report = makeReport(options);
  ProgressBar bar(inputs.size(), isTerminal(stderr));
  const bool outputOnTerminal = isTerminal(stdout);
  bool allRead = true;
  const auto deliver = [&](FileResult& file) {
    if (!file.error.empty()) {
      bar.hide();
      std::cout.flush();
      std::cerr << "exifac: " << displayPath(file.path, false) << ": " << file.error << '\n';
      allRead = false;
      return;
    }
    if (outputOnTerminal) bar.hide();
    report->add(file);
    if (outputOnTerminal) std::cout.flush();
  };
  runInOrder(inputs.size(), options.threads, work, deliver,
             [&](std::size_t done) { bar.update(done); });
  bar.hide();
  report->finish();
  return allRead;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the bytes as written, with no CR added before LF
#endif
  Options options;
  if (const std::optional<int> code = parseOptions(argc, argv, options)) return *code;
  try {
    const Plugin plugin(pluginPlaces(options.plugin));
    if (options.info) {
      printInfo(plugin, plugin.path(), options.raw);
      return kAllRead;
    }
    const std::vector<Input> inputs = listInputs(options.operands, options.recursive);
    return describeAll(plugin, inputs, options) ? kAllRead : kSomeNotRead;
  } catch (const std::exception& e) {
    // The plug-in cannot be loaded, or the system lacks what the tool needs to run at all.
    std::cerr << "exifac: " << e.what() << '\n';
    return kUsageError;
  }
}
