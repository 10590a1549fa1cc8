#include "progress_bar.h"

#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace host {

namespace {

constexpr std::size_t kBarWidth = 30;
constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

ProgressBar::ProgressBar(std::size_t total, bool enabled)
    : total_(total), enabled_(enabled), start_(Clock::now()), lastDrawn_(start_) {}

void ProgressBar::update(std::size_t done) {
  const Clock::time_point now = Clock::now();
  if (!enabled_ || now - start_ < kQuietStart) return;
  if (drawnWidth_ > 0 && now - lastDrawn_ < kRedrawEvery) return;
  const std::size_t filled = total_ == 0 ? kBarWidth : done * kBarWidth / total_;
  const std::string line = "\r[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') +
                           "] " + std::to_string(done) + "/" + std::to_string(total_) + " files";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  drawnWidth_ = line.size() - 1;
  lastDrawn_ = now;
}

void ProgressBar::hide() {
  if (drawnWidth_ == 0) return;
  std::fprintf(stderr, "\r%s\r", std::string(drawnWidth_, ' ').c_str());
  std::fflush(stderr);
  drawnWidth_ = 0;
}

}  // namespace host
