// Standard output with every write checked. The first failure is kept and later writes are
// dropped, so that the run can stop and say why, instead of reporting success for lost output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace host {

bool isTerminal(std::FILE* stream);

class Output {
 public:
  // `utf8` says the bytes written are UTF-8 text; a Windows console is then given them as
  // characters, whatever its code page. Other bytes go to it as they are.
  Output(std::FILE* stream, bool utf8);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string_view bytes);
  // Hands the buffered bytes to the system; the last call of a run tells whether all arrived.
  void flush();
  // The last call of a run: every byte out, or the reader gone (nothing to complain of), or why
  // the output was not written.
  Expected<void> finish();

  bool failed() const { return error_ != 0; }

 private:
  void fail(int error);

  std::FILE* const stream_;
#ifdef _WIN32
  bool console_ = false;
#endif
  int error_ = 0;
};

}  // namespace host
