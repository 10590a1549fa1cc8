/*
 * Shows progress, speed and time left on one line of standard error. The clock in update decides
 * whether a call draws at all; line then puts together the bar and the note, and bar works out the
 * figures. drawnWidth_ links the calls: it tells line how much old text to cover and hide how much
 * to blank, and is zero when nothing is shown.
 */
#include "progress_bar.h"

#include <cstdio>

namespace host {

namespace {

constexpr std::size_t kBarWidth = 30;
constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Whole seconds as "42 s", "3 min 05 s" or "2 h 07 min".
std::string duration(double seconds) {
  // Rounds before the unit is chosen, so 59.6 becomes 60 and reads "1 min 00 s", not "60 s".
  const auto whole = static_cast<unsigned long long>(seconds + 0.5);
  char text[48];
  if (whole < 60) {
    std::snprintf(text, sizeof text, "%llu s", whole);
  } else if (whole < 3600) {
    std::snprintf(text, sizeof text, "%llu min %02llu s", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%llu h %02llu min", whole / 3600, whole / 60 % 60);
  }
  return text;
}

}  // namespace

ProgressBar::ProgressBar(std::size_t total, bool enabled)
    : total_(total), enabled_(enabled), start_(Clock::now()), lastDrawn_(start_ - kRedrawEvery) {}

void ProgressBar::update(std::size_t done, std::string_view note) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kQuietStart || now - lastDrawn_ < kRedrawEvery) return;
  const std::string text = line(done, now - start_, note);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  // The leading carriage return takes no column. Padding blanks do count, so the width never
  // shrinks until hide resets it.
  drawnWidth_ = text.size() - 1;
  lastDrawn_ = now;
}

void ProgressBar::hide() {
  if (drawnWidth_ == 0) return;
  std::fprintf(stderr, "\r%s\r", std::string(drawnWidth_, ' ').c_str());
  std::fflush(stderr);
  drawnWidth_ = 0;
}

std::string ProgressBar::line(std::size_t done, Clock::duration elapsed,
                              std::string_view note) const {
  std::string text = "\r";
  if (total_ == 0) {
    text.append(note);
  } else {
    text += bar(done, elapsed);
    if (!note.empty()) text.append(", ").append(note);
  }
  // Ends with blanks over whatever a longer line before left on the terminal.
  if (text.size() - 1 < drawnWidth_) text += std::string(drawnWidth_ - (text.size() - 1), ' ');
  return text;
}

std::string ProgressBar::bar(std::size_t done, Clock::duration elapsed) const {
  const std::size_t filled = total_ == 0 ? kBarWidth : done * kBarWidth / total_;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // update lets half a second pass before drawing, so the divisor is above zero.
  const double rate = static_cast<double>(done) / seconds;
  std::string text = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
                     std::to_string(done) + "/" + std::to_string(total_) + " files, " +
                     std::to_string(static_cast<unsigned long long>(rate + 0.5)) + " files/s";
  // With none done the rate is zero and there is nothing to divide by. With 50 of 200 done in 10
  // seconds, the rate is 5 and the 150 left take 30 s.
  if (done > 0) text += ", " + duration(static_cast<double>(total_ - done) / rate) + " left";
  return text;
}

}  // namespace host
