// Writes the files that reach the request's budgets into a folder, for the stage that runs every
// build on the same files. Usage: exifac_write_budget_files FOLDER
#include <cstdio>
#include <filesystem>

#include "tests/support/costly_files.h"
#include "tests/support/files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const exifac::test::BudgetFile& file : exifac::test::filesAtTheBudgets()) {
    if (!exifac::test::writeFile(folder / file.name, file.bytes)) {
      std::fprintf(stderr, "cannot write %s\n", (folder / file.name).string().c_str());
      return 1;
    }
  }
  return 0;
}
