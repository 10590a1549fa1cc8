// libFuzzer entry: the bytes written to a file, then read once from its path and once from
// memory. Path mode reads a head of the file first and more only when the walk asks for it, so
// the two modes must agree on every input.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "exifac.h"
#include "tests/support/files.h"

namespace {

// Every text of the record in order, null ones marked, then released.
std::vector<std::string> take(AC* ac) {
  std::vector<std::string> texts;
  if (ac == nullptr) return texts;
  const auto text = [](const char* t) { return t != nullptr ? "+" + std::string(t) : "-"; };
  for (std::uint32_t i = 0; i < acGetAttNum(ac); ++i) {
    texts.push_back(text(acGetAttName(ac, i)));
    texts.push_back(text(acGetCatPath(ac, i)));
  }
  texts.push_back(text(acGetComment(ac)));
  acReleaseAC(ac);
  return texts;
}

// One file, rewritten for each input, in a folder removed at exit.
const std::string& filePath() {
  static const exifac::test::TempFolder folder;
  static const std::string path = (folder.path() / "input.jpg").string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) return 0;
  if (!exifac::test::writeFile(filePath(), exifac::test::Bytes(data, data + size))) return 0;

  PIState state{};
  state.flags = PI_FLAG_SIZE;
  state.size = static_cast<std::uint32_t>(size);
  state.data = data;
  const std::vector<std::string> fromMemory = take(acGetAC(&state, nullptr));
  state.flags = PI_FLAG_SIZE | PI_FLAG_PATH;
  state.data = nullptr;
  state.path = filePath().c_str();
  const std::vector<std::string> fromPath = take(acGetAC(&state, nullptr));
  if (fromPath != fromMemory) __builtin_trap();
  return 0;
}
