// libFuzzer entry: arbitrary bytes as a file in memory, the whole record read through the
// accessors as a host would, checked against the record's guarantees, then released.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "exifac.h"

namespace {

// Every text of a record is null or non-empty; strlen reads each byte, so that a read past a
// missing zero byte or into freed memory shows under the sanitizers.
void checkText(const char* text, bool nullable) {
  if (text == nullptr ? !nullable : std::strlen(text) == 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) return 0;
  PIState state{};
  state.flags = PI_FLAG_SIZE;
  state.size = static_cast<std::uint32_t>(size);
  state.data = data;
  AC* ac = acGetAC(&state, nullptr);
  if (ac == nullptr) return 0;
  const std::uint32_t count = acGetAttNum(ac);
  for (std::uint32_t i = 0; i < count; ++i) {
    checkText(acGetAttName(ac, i), false);
    checkText(acGetCatPath(ac, i), true);
  }
  checkText(acGetComment(ac), count != 0);
  acReleaseAC(ac);
  return 0;
}
