#include "volo-sim/studies/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace volo::vsim {
namespace {

volatile std::sig_atomic_t received_signal = 0;
int wake_write = -1;

extern "C" void on_stop_signal(int signal) {
  received_signal = signal;
  if (wake_write >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(wake_write, &byte, 1);
  }
}

}  // namespace

StopSignals::StopSignals() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_ = ends[0];
    wake_write = ends[1];
  }
  received_signal = 0;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // The first signal is caught; the next one ends the process.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  // A signal the process was started ignoring (a job in the background of
  // a shell without job control) stays ignored.
  auto catch_signal = [&action](int signal, struct sigaction& old) {
    ::sigaction(signal, nullptr, &old);
    if (old.sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
  };
  catch_signal(SIGINT, old_interrupt_);
  catch_signal(SIGTERM, old_terminate_);
}

StopSignals::~StopSignals() {
  ::sigaction(SIGINT, &old_interrupt_, nullptr);
  ::sigaction(SIGTERM, &old_terminate_, nullptr);
  if (wake_read_ >= 0) {
    ::close(wake_read_);
    ::close(wake_write);
    wake_write = -1;
  }
}

int StopSignals::received() const { return received_signal; }

void StopSignals::end_process() const {
  const int signal = received_signal;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);  // if the signal is blocked
}

}  // namespace volo::vsim
