// A progress bar on standard error for runs long enough to need one.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

class ProgressBar {
 public:
  // A disabled bar never writes anything.
  ProgressBar(std::size_t total, bool enabled);
  ~ProgressBar() { hide(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Draws the bar once the run has lasted half a second, at most ten times a second however
  // often it is called or hidden: the files done, the files a second and the time left, then
  // `note`. A bar of no total shows the note alone.
  void update(std::size_t done, std::string_view note = {});
  // Erases the bar, so that other output can take its line; a later update draws it again.
  void hide();

 private:
  using Clock = std::chrono::steady_clock;

  std::string line(std::size_t done, Clock::duration elapsed, std::string_view note) const;
  std::string bar(std::size_t done, Clock::duration elapsed) const;

  const std::size_t total_;
  const bool enabled_;
  const Clock::time_point start_;
  Clock::time_point lastDrawn_;
  std::size_t drawnWidth_ = 0;
};

}  // namespace host
