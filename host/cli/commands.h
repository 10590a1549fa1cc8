// The commands a first argument selects, as in `exifac index`; any other first argument is the
// tool's own form, `exifac [OPTIONS] FILE...`, in which a file named like a command is reached as
// ./index or after --.
#pragma once

#include <string>
#include <string_view>

namespace host {

// A command's main: argv[0] is the command's name, the rest its arguments; returns the exit code.
using CommandMain = int (*)(int argc, char** argv);

// The command named `name`, or null when no command has that name.
CommandMain commandNamed(const char* name);

// The command's name that `word` is within two edits of (a character inserted, removed or
// replaced, or two neighbours swapped), the fewest edits first, then the earlier command; null
// when none is, or when `word` is an option.
const char* commandNear(std::string_view word);

// The commands' names, as "index, find, ...".
std::string commandList();

// The commands of the catalogue (host/catalogue/; a build without it says so and exits 2).
int indexMain(int argc, char** argv);
int findMain(int argc, char** argv);
int treeMain(int argc, char** argv);

// The gallery, exifac html (host/gallery/; a build without it says so and exits 2).
int htmlMain(int argc, char** argv);

// exifac help [TOPIC]: the help of the tool, of a command, or of the conditions.
int helpMain(int argc, char** argv);

// The help of the conditions that find, tree and html --where take, whatever the arguments (a
// build without the catalogue says it lacks them and exits 2).
int conditionsHelpMain(int argc, char** argv);

}  // namespace host
