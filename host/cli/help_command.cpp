// exifac help [TOPIC]: the help of the tool, of a command or of the conditions, the same text as
// their --help, so that a reader of one help can ask for the next by its name.
#include <CLI/CLI.hpp>

#include "commands.h"
#include "core/text_encoding.h"
#include "error_exit.h"
#include "options.h"
#include "parse_line.h"

namespace host {

namespace {

const char* const kConditionsTopic = "conditions";

// The tool's own form, run for its help.
int toolHelpMain(int argc, char** argv) {
  const Expected<CommandLine> line = parseOptions(argc, argv);
  return line ? showText(line->shown.value_or("")) : exitWith(line.error());
}

// Runs `main` as `exifac NAME --help` would.
int runWithHelpFlag(CommandMain main, std::string name) {
  std::string flag = "--help";
  char* args[] = {name.data(), flag.data()};
  return main(2, args);
}

int showTopic(const std::string& topic) {
  if (topic.empty()) return runWithHelpFlag(toolHelpMain, "exifac");
  if (topic == kConditionsTopic) return runWithHelpFlag(conditionsHelpMain, "help conditions");
  if (const CommandMain command = commandNamed(topic.c_str())) {
    return runWithHelpFlag(command, topic);
  }
  return exitWith({ErrorKind::Usage, "help: no topic named " + displayPath(topic, false) +
                                         "; the topics: " + commandList() + ", " +
                                         kConditionsTopic});
}

}  // namespace

int helpMain(int argc, char** argv) {
  CLI::App app(
      "Shows the help of the tool, of one of its commands, or of the conditions that find, "
      "tree and html --where take.",
      "exifac help");
  app.footer("Example:\n  exifac help find   the same as exifac find --help");
  std::string topic;
  app.add_option(
         "TOPIC", topic,
         "a command (" + commandList() + ") or " + kConditionsTopic + "; none: the tool's own help")
      ->type_name("");
  const Expected<std::optional<std::string>> shown = parseLine(app, argc, argv);
  if (!shown) return exitWith(shown.error());
  return *shown ? showText(**shown) : showTopic(topic);
}

}  // namespace host
