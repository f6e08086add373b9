/*
 * Counts finished work and keeps one status line up to date on standard error. Each advance adds
 * to the count and, when drawing is enabled and due, has the static line function build the text
 * and pads it over the previous one. What is on screen is remembered between draws, so that
 * finish, which the destructor also runs, can blank it.
 */
#include "volo-sim/studies/progress.h"

#include <cstdio>

#include "platform/standard_streams.h"

namespace volo::vsim {
namespace {

constexpr auto first_draw_after = std::chrono::seconds(1);
constexpr auto redraw_every = std::chrono::milliseconds(100);

// Rounds to the nearest second first, so 59.6 gives 1:00; 3725 gives 1:02:05.
std::string duration_text(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

Progress::Progress(std::optional<std::size_t> total, std::string label,
                   std::function<double()> share_done, bool show)
    : enabled_(show && standard_error_is_terminal()),
      total_(total),
      label_(std::move(label)),
      share_done_(std::move(share_done)),
      start_(Clock::now()),
      last_draw_(start_) {}

Progress::~Progress() { finish(); }

std::string Progress::line(std::size_t done, std::optional<std::size_t> total, double seconds,
                           const std::string& label, std::optional<double> share) {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  char text[160];
  if (total) {
    const double left = rate > 0 ? static_cast<double>(*total - done) / rate : 0;
    std::snprintf(text, sizeof text, "%zu of %zu %s, %.0f/s, %s left", done, *total, label.c_str(),
                  rate, duration_text(left).c_str());
  } else if (share && *share > 0) {
    // Scales the time spent by the share remaining: 30 s at 0.25 leaves 30 * 0.75 / 0.25 = 90 s,
    // shown as 1:30.
    const double left = seconds * (1 - *share) / *share;
    std::snprintf(text, sizeof text, "%zu %s (%.0f%%), %.0f/s, %s left", done, label.c_str(),
                  100 * *share, rate, duration_text(left).c_str());
  } else {
    std::snprintf(text, sizeof text, "%zu %s, %.0f/s", done, label.c_str(), rate);
  }
  return text;
}

void Progress::advance(std::size_t count) {
  done_ += count;
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < first_draw_after || now - last_draw_ < redraw_every) return;
  last_draw_ = now;
  std::optional<double> share;
  if (share_done_) share = share_done_();
  std::string text =
      line(done_, total_, std::chrono::duration<double>(now - start_).count(), label_, share);
  // Measured before padding; otherwise the blanks would count as text and be carried into later
  // draws.
  const std::size_t width = text.size();
  // Blanks over what is left of a longer line before.
  if (width < shown_width_) text.append(shown_width_ - width, ' ');
  std::fprintf(stderr, "\r%s", text.c_str());
  std::fflush(stderr);
  shown_ = true;
  shown_width_ = width;
}

void Progress::finish() {
  if (!shown_) return;
  // Writes as many blanks as the last text had characters, then returns to column 0 for whatever
  // prints next.
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(shown_width_), "");
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace volo::vsim
