// SIGINT and SIGTERM caught while a long job writes its rows, so that it can
// stop after a whole row and say how far it got. A second such signal ends
// the process at once, as if none were caught.
#pragma once

#include <csignal>

namespace volo::vsim {

class StopSignals {
 public:
  // Catches the signals until the object goes away (one at a time).
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that came, 0 while none did; may be asked from any thread.
  int received() const;
  // Can be read once a signal came (for a read that waits for input).
  int wake_fd() const { return wake_read_; }
  // Ends the process as the signal that came does when not caught.
  [[noreturn]] void end_process() const;

 private:
  int wake_read_ = -1;
  struct sigaction old_interrupt_ {};
  struct sigaction old_terminate_ {};
};

}  // namespace volo::vsim
