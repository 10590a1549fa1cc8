// The plug-in through its public entry points, as a host calls it: request, record, release.
#include "bench/contenders.h"
#include "exifac.h"

namespace exifac::bench {
namespace {

std::size_t firstByte(const char* text) {
  return text != nullptr ? static_cast<unsigned char>(text[0]) : 0;
}

// Reads every text through the accessors, as a host does before it hands the record back.
std::size_t take(const PIState& state) {
  AC* ac = acGetAC(&state, nullptr);
  if (ac == nullptr) return 0;
  const std::uint32_t attributes = acGetAttNum(ac);
  std::size_t read = attributes + firstByte(acGetComment(ac));
  for (std::uint32_t i = 0; i < attributes; ++i) {
    read += firstByte(acGetAttName(ac, i)) + firstByte(acGetCatPath(ac, i));
  }
  acReleaseAC(ac);
  return read + 1;
}

std::size_t fromMemory(const Sample& sample) {
  PIState state{};
  state.flags = PI_FLAG_SIZE;
  state.size = sample.size();
  state.data = sample.bytes.data();
  return take(state);
}

std::size_t fromPath(const Sample& sample) {
  PIState state{};
  state.flags = PI_FLAG_SIZE | PI_FLAG_PATH;
  state.size = sample.size();
  state.path = sample.path.c_str();
  return take(state);
}

}  // namespace

void addPluginContenders(std::vector<Contender>& out) {
  out.push_back({"plugin", Mode::Memory, fromMemory});
  out.push_back({"plugin", Mode::Path, fromPath});
}

}  // namespace exifac::bench
