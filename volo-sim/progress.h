// The progress line of a long job: done, total, rate and time left, on
// standard error when it is a terminal, and only once the job has run for
// about a second. Nothing at all otherwise.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace volo::vsim {

class Progress {
 public:
  Progress(std::optional<std::size_t> total, std::string label);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `count` more done. Called by one thread at a time.
  void advance(std::size_t count);
  // Clears the line, if one was shown.
  void finish();

  // The line for these figures, without its CR (exposed for tests).
  static std::string line(std::size_t done, std::optional<std::size_t> total, double seconds,
                          const std::string& label);

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_ = false;
  bool shown_ = false;
  std::size_t shown_width_ = 0;
  std::optional<std::size_t> total_;
  std::string label_;
  std::size_t done_ = 0;
  Clock::time_point start_;
  Clock::time_point last_draw_;
};

}  // namespace volo::vsim
