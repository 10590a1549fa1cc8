// A stand-in plug-in whose records are written in the file itself, one directive per line:
//   A<name>            an attribute without a category path
//   A<name>\t<path>    an attribute with one
//   N                  an attribute whose name is null, as a faulty plug-in might give
//   C<line>            a comment line
//   S                  a comment line telling what the PIState held
//   W<milliseconds>    a pause, so that a run lasts
//   P<path>            a pause until the file at <path> exists, so that a test says when a run
//                      goes on
// A file with no directive yields no record. The fake also holds the host to its side of the
// contract: any use of a record that is not live, or of an index past its end, aborts the
// process with a message, and records never released are counted on standard error at exit.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exifac.h"

struct AC {
  std::vector<std::optional<std::string>> names;
  std::vector<std::optional<std::string>> catPaths;
  std::string comment;
};

namespace {

class Ledger {
 public:
  ~Ledger() {
    if (!live_.empty())
      std::fprintf(stderr, "fake plug-in: %zu records never released\n", live_.size());
  }
  void handOut(const AC* ac) {
    const std::lock_guard<std::mutex> lock(mutex_);
    live_.insert(ac);
  }
  void check(const AC* ac) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!live_.count(ac)) fail("a record used that is not live");
  }
  void release(const AC* ac) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!live_.erase(ac)) fail("a record released that is not live");
  }
  static void fail(const char* what) {
    std::fprintf(stderr, "fake plug-in: %s\n", what);
    std::abort();
  }

 private:
  std::mutex mutex_;
  std::set<const AC*> live_;
};

Ledger ledger;

std::string fileBytes(const PIState& state) {
  if (state.data) return std::string(static_cast<const char*>(state.data), state.size);
  std::ifstream in(state.path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void appendLine(AC& ac, const std::string& line) {
  ac.comment += (ac.comment.empty() ? "" : "\r\n") + line;
}

void apply(AC& ac, const std::string& line, const PIState& state) {
  const std::string rest = line.substr(1);
  switch (line[0]) {
    case 'A': {
      const std::size_t tab = rest.find('\t');
      ac.names.emplace_back(rest.substr(0, tab));
      ac.catPaths.push_back(tab == std::string::npos ? std::nullopt
                                                     : std::optional(rest.substr(tab + 1)));
      break;
    }
    case 'N':
      ac.names.emplace_back();
      ac.catPaths.emplace_back();
      break;
    case 'C':
      appendLine(ac, rest);
      break;
    case 'S':
      appendLine(ac, "flags=" + std::to_string(state.flags) + " size=" +
                         std::to_string(state.size) + " data=" + (state.data ? "memory" : "none"));
      break;
    case 'W':
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.c_str())));
      break;
    case 'P':
      while (!std::ifstream(rest)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      break;
    default:
      break;
  }
}

const AC& live(const AC* ac) {
  ledger.check(ac);
  return *ac;
}

const AC& liveAt(const AC* ac, uint32_t index) {
  if (index >= live(ac).names.size()) Ledger::fail("an index past the last attribute");
  return *ac;
}

}  // namespace

extern "C" {

EXIFAC_EXPORT AC* EXIFAC_CALL acGetAC(const PIState* state, void*) {
  auto* ac = new AC;
  std::istringstream lines(fileBytes(*state));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) apply(*ac, line, *state);
  }
  if (ac->names.empty() && ac->comment.empty()) {
    delete ac;
    return nullptr;
  }
  ledger.handOut(ac);
  return ac;
}

EXIFAC_EXPORT uint32_t EXIFAC_CALL acGetAttNum(const AC* ac) {
  return static_cast<uint32_t>(live(ac).names.size());
}

EXIFAC_EXPORT const char* EXIFAC_CALL acGetAttName(const AC* ac, uint32_t index) {
  const auto& name = liveAt(ac, index).names[index];
  return name ? name->c_str() : nullptr;
}

EXIFAC_EXPORT const char* EXIFAC_CALL acGetCatPath(const AC* ac, uint32_t index) {
  const auto& catPath = liveAt(ac, index).catPaths[index];
  return catPath ? catPath->c_str() : nullptr;
}

EXIFAC_EXPORT const char* EXIFAC_CALL acGetComment(const AC* ac) {
  const std::string& comment = live(ac).comment;
  return comment.empty() ? nullptr : comment.c_str();
}

EXIFAC_EXPORT uint32_t EXIFAC_CALL acGetRequireOfPIState(void) {
  return 35;
}

// "テスト用" in code page 932.
EXIFAC_EXPORT const char* EXIFAC_CALL acGetSummary(void) {
  return "\x83\x65\x83\x58\x83\x67\x97\x70";
}

EXIFAC_EXPORT const char* EXIFAC_CALL acGetVersion(void) {
  return "9.9";
}

#ifndef FAKE_WITHOUT_RELEASE
EXIFAC_EXPORT void EXIFAC_CALL acReleaseAC(AC* ac) {
  ledger.release(ac);
  delete ac;
}
#endif
}
