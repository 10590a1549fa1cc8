#include "output.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <vector>
#else
#include <unistd.h>
#endif

namespace host {

namespace {

// Fewer, larger writes when the output goes to a file or a pipe.
constexpr std::size_t kBufferSize = 64 * 1024;

#ifdef _WIN32

HANDLE handleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool isConsole(std::FILE* stream) {
  DWORD mode = 0;
  return GetConsoleMode(handleOf(stream), &mode) != 0;
}

// A console shows UTF-16 characters whatever its code page; false when they were not all taken.
bool writeToConsole(std::FILE* stream, std::string_view utf8) {
  if (utf8.empty()) return true;
  const int length = static_cast<int>(utf8.size());
  const int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::vector<wchar_t> wide(static_cast<std::size_t>(wideLength));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), wideLength);
  DWORD written = 0;
  return wideLength > 0 &&
         WriteConsoleW(handleOf(stream), wide.data(), static_cast<DWORD>(wideLength), &written,
                       nullptr) != 0 &&
         written == static_cast<DWORD>(wideLength);
}

#endif

}  // namespace

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

Output::Output(std::FILE* stream, [[maybe_unused]] bool utf8) : stream_(stream) {
#ifdef _WIN32
  console_ = utf8 && isConsole(stream);
#endif
  if (!isTerminal(stream)) std::setvbuf(stream, nullptr, _IOFBF, kBufferSize);
}

void Output::write(std::string_view bytes) {
  if (failed()) return;
  errno = 0;
#ifdef _WIN32
  if (console_) {
    if (!writeToConsole(stream_, bytes)) fail(EIO);
    return;
  }
#endif
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) fail(errno);
}

void Output::flush() {
  if (failed()) return;
  errno = 0;
  if (std::fflush(stream_) != 0) fail(errno);
}

Expected<void> Output::finish() {
  flush();
  // The reader went away, as `| head` does when it has what it wants.
  if (!failed() || error_ == EPIPE) return {};
  return Error{ErrorKind::NotWritten,
               std::string("cannot write the output: ") + std::strerror(error_)};
}

void Output::fail(int error) {
  error_ = error != 0 ? error : EIO;
}

}  // namespace host
