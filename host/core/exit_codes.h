// The tool's exit codes, the same for every command.
#pragma once

namespace host {

constexpr int kAllRead = 0;
constexpr int kSomeNotRead = 1;
constexpr int kOutputNotWritten = 1;
constexpr int kUsageError = 2;

}  // namespace host
