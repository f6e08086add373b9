// The progress line of a long job: done, total, rate and time left, on
// standard error when it is a terminal, and only once the job has run for
// about a second. Nothing at all otherwise, nor when `show` is false (for a
// job whose results go to the terminal while it runs).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace volo::vsim {

class Progress {
 public:
  // With no total, `share_done` (when given) tells how much of the job is
  // done, from 0 to 1 (for instance the bytes of a file read so far).
  Progress(std::optional<std::size_t> total, std::string label,
           std::function<double()> share_done = {}, bool show = true);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `count` more done. Called by one thread at a time.
  void advance(std::size_t count);
  // Clears the line, if one was shown.
  void finish();

  // The line for these figures, without its CR.
  static std::string line(std::size_t done, std::optional<std::size_t> total, double seconds,
                          const std::string& label, std::optional<double> share = {});

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_ = false;
  bool shown_ = false;
  std::size_t shown_width_ = 0;
  std::optional<std::size_t> total_;
  std::string label_;
  std::function<double()> share_done_;
  std::size_t done_ = 0;
  Clock::time_point start_;
  Clock::time_point last_draw_;
};

}  // namespace volo::vsim
