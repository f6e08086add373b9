#include "platform/posix_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/posix_display.h"
#include "platform/posix_keyboard.h"
#include "platform/posix_printer.h"
#include "platform/posix_terminal.h"

namespace volo {
namespace {

// ------------------------------------------------------------------ signals
//
// A signal only records itself and wakes a waiting service through a pipe;
// the services act on it when they next run, on the program's own stack.

// How long the key status waits for a key when none is queued.
constexpr int kKeyStatusWaitMs = 5;

int g_wake_pipe[2] = {-1, -1};
volatile sig_atomic_t g_termination_signal = 0;  // SIGTERM, SIGHUP or SIGQUIT
volatile sig_atomic_t g_break_keys = 0;          // SIGINTs not yet read as keys
volatile sig_atomic_t g_continued = 0;           // SIGCONT
volatile sig_atomic_t g_resized = 0;             // SIGWINCH
volatile sig_atomic_t g_stop_asked = 0;          // SIGTSTP

void wake() {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] ssize_t n = ::write(g_wake_pipe[1], &byte, 1);
  errno = saved;
}

void on_termination_signal(int signal) {
  if (g_termination_signal == 0) g_termination_signal = signal;
  wake();
}

void on_interrupt(int) {
  g_break_keys = g_break_keys + 1;
  wake();
}

void on_continue(int) {
  g_continued = 1;
  wake();
}

void on_resize(int) {
  g_resized = 1;
  wake();
}

void on_stop(int) {
  g_stop_asked = 1;
  wake();
}

// A crash: the terminal is given back, then the signal does what it would
// have done.
void on_crash(int signal) {
  posix::close_printer();
  posix::give_back_terminal();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, nullptr);
}

void drain_wake_pipe() {
  char buffer[64];
  while (::read(g_wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

class PosixPlatform final : public Platform {
 public:
  PosixPlatform() {
    posix::open_closed_standard_handles();
    // A reader that went away, or a file-size limit, must not kill the run:
    // the write fails and is handled like any failed write.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    if (::pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
    posix::take_over_terminal();
    display_.emplace(posix::display_descriptor());
    echoing_terminal_ = posix::line_mode() && posix::same_terminal(0, 1);
    install(SIGTERM, on_termination_signal, 0);
    install(SIGHUP, on_termination_signal, 0);
    install(SIGQUIT, on_termination_signal, 0);
    install(SIGINT, on_interrupt, 0);
    install(SIGCONT, on_continue, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
    install(SIGTSTP, on_stop, SA_RESTART);
    for (int crash : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
      install(crash, on_crash, SA_RESETHAND | SA_NODEFER);
    }
  }

  DosVersion dos_version() override { return {5, 0}; }
  bool resize_memory(std::size_t) override { return true; }
  bool ctrl_break_checking() override { return ctrl_break_; }
  void set_ctrl_break_checking(bool on) override { ctrl_break_ = on; }
  // A terminal that cannot draw counts as no console: the run reads and
  // writes it as redirected handles.
  bool handle_is_console(int handle) override {
    return ::isatty(handle) == 1 && !posix::line_mode();
  }

  void write_standard_output(std::string_view bytes) override {
    service_signals();
    if (display_on_standard_output()) {
      display_->write_raw(bytes);
      return;
    }
    // The terminal's own echo has shown the line just typed, and its line
    // end: the run's copy of them is not written again.
    while (!echoed_.empty() && !bytes.empty() && bytes.front() == echoed_.front()) {
      bytes.remove_prefix(1);
      echoed_.erase(0, 1);
    }
    if (!bytes.empty()) echoed_.clear();
    output_.append(bytes);
  }

  // Read in blocks; the output gathered so far goes out before a wait.
  std::optional<std::uint8_t> read_standard_input() override {
    if (input_at_ < input_size_) return input_[input_at_++];
    flush_output();
    for (;;) {
      // With no keyboard to read, Ctrl+Break (a SIGINT) is the user's way
      // out: it comes as the Ctrl+C byte, which ends an entry as a break.
      if (g_break_keys > 0) {
        g_break_keys = 0;
        return 0x03;
      }
      wait_readable(0, -1);
      if (g_break_keys > 0) continue;
      const ssize_t n = ::read(0, input_, sizeof input_);
      if (n > 0) {
        input_size_ = static_cast<std::size_t>(n);
        input_at_ = 1;
        if (echoing_terminal_ && input_[input_size_ - 1] == '\n') {
          // A line typed at the terminal, echoed by it as it was typed.
          echoed_.assign(reinterpret_cast<const char*>(input_), input_size_ - 1);
          echoed_ += "\r\n";
        }
        return input_[0];
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return std::nullopt;
    }
  }

  // On the terminal the byte is drawn at the cursor; see posix_display.h.
  void direct_console_output(std::uint8_t byte) override {
    echoed_.clear();
    if (display_on_standard_output()) {
      display_->console_output(byte);
    } else {
      output_.push_back(static_cast<char>(byte));
    }
  }

  void flush_keyboard() override {
    flush_output();
    if (posix::keyboard_is_terminal()) ::tcflush(0, TCIFLUSH);
    terminal_bytes_size_ = 0;
    pending_key_.reset();
    g_break_keys = 0;
  }

  void flush_keyboard_and_wait_key() override {
    flush_keyboard();
    read_key();
  }

  std::optional<std::string> environment(std::string_view name) override {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  [[noreturn]] void terminate(int exit_status) override {
    display_->flush();
    write_gathered_output();
    // The output that the status would describe is lost.
    if (output_failure_ != 0) exit_status = output_failure_status();
    posix::close_printer();
    posix::give_back_terminal();
    std::_Exit(exit_status);
  }

  // There are no disks to reset and no network to ask about here.
  void disk_reset() override {}
  bool extended_error_is_sharing_violation() override { return false; }
  void set_termination_handler(TerminationHandler handler) override { handler_ = handler; }

  bool open_printer() override { return posix::open_printer(); }
  // A file or the spooler's pipe stands in for the printer as well as a
  // device does.
  bool printer_is_character_device() override { return true; }
  void set_printer_raw() override {}
  bool printer_is_remote() override { return false; }
  void write_printer(std::uint8_t byte, PrinterWrite& result) override {
    service_signals();
    // A printer that keeps the byte waiting is a wait: what was gathered for
    // standard output goes out first.
    if (!posix::printer_ready()) flush_output();
    // A printer that keeps the byte waiting does not keep a request to end
    // the process waiting: the signal is acted on, then the byte is retried.
    while (!posix::write_printer(byte, result, g_wake_pipe[0])) {
      drain_wake_pipe();
      service_signals();
    }
  }
  void close_printer() override { posix::close_printer(); }

  bool has_coprocessor() override {
    return std::numeric_limits<long double>::digits == 64 &&
           std::numeric_limits<long double>::max_exponent == 16384;
  }
  bool enhanced_keyboard() override { return true; }

  bool key_available() override {
    service_signals();
    if (g_break_keys > 0 || pending_key_) return true;
    if (!posix::keyboard_is_terminal()) {
      flush_output();
      return false;
    }
    if (take_terminal_key(0)) return true;
    // Waits a few milliseconds when nothing is queued, so that a loop of
    // key polls does not keep a processor busy. Output is written only
    // when there is a wait: keys typed ahead cost no write each.
    if (!display_->flush_before_short_wait()) flush_output();
    write_gathered_output();
    take_terminal_key(kKeyStatusWaitMs);
    return g_break_keys > 0 || pending_key_;
  }

  KeyCode read_key() override {
    flush_output();
    for (;;) {
      service_signals();
      if (g_break_keys > 0) {
        g_break_keys = g_break_keys - 1;
        return {0x00, 0x00};  // Ctrl+Break
      }
      if (pending_key_) {
        KeyCode key = *pending_key_;
        pending_key_.reset();
        return key;
      }
      if (!posix::keyboard_is_terminal()) {
        // Nothing can ever be typed: wait for a signal to end the run.
        wait_readable(-1, -1);
        continue;
      }
      take_terminal_key(-1);
    }
  }

  std::uint16_t parallel_port_address() override { return 0x378; }

  // The terminal, or the headless display when there is none.
  VideoState video_state() override { return display_->video_state(); }
  bool video_mode_12_available() override { return display_->mode_12_fits(); }
  void explain_missing_video_mode() override {
    if (display_->descriptor() >= 0) display_->explain_size_needed();
  }
  void set_video_mode(const VideoState& mode) override { display_->set_video_mode(mode); }
  void leave_results(std::string_view lines) override { display_->leave_results(lines); }
  // The terminal's colours stand for the standard palette.
  void load_standard_palette() override {}
  void set_cursor_position(int row, int column) override {
    display_->set_cursor_position(row, column);
  }
  void scroll_up(int top, int left, int bottom, int right, int count,
                 std::uint8_t fill_colour) override {
    display_->scroll_up(top, left, bottom, right, count, fill_colour);
  }
  void write_glyph(std::uint8_t glyph, std::uint8_t colour, bool exclusive_or) override {
    display_->write_glyph(glyph, colour, exclusive_or);
  }

  void flush_output() override {
    // A terminal too small for the grid shows one line asking for a larger
    // window; the run waits until it is resized (or asked to end).
    while (!display_->flush()) {
      pollfd wake_fd{g_wake_pipe[0], POLLIN, 0};
      ::poll(&wake_fd, 1, -1);
      drain_wake_pipe();
      service_signals();
    }
    write_gathered_output();
    if (output_failure_ != 0 || display_->write_failed()) service_signals();
  }

  void pause() override {
    flush_output();
    timespec delay{0, 100 * 1000 * 1000};
    ::nanosleep(&delay, nullptr);
  }

 private:
  // Standard output, when the display is not on it. A failed write ends the
  // run at the next service call; nothing more is written after it.
  void write_gathered_output() {
    if (output_.empty()) return;
    if (output_failure_ == 0 && !posix::write_all(1, output_.data(), output_.size())) {
      output_failure_ = errno != 0 ? errno : EIO;
      output_failure_pending_ = true;
      if (output_failure_ != EPIPE) {
        // One line that names the cause; a reader that went away is no
        // fault of the run's and ends it quietly.
        const std::string line = std::string("volo: cannot write to standard output: ") +
                                 std::strerror(output_failure_) + "\n";
        posix::write_all(2, line.data(), line.size());
      }
    }
    output_.clear();
  }

  // A device I/O error, or what SIGPIPE would have made of it.
  int output_failure_status() const { return output_failure_ == EPIPE ? 128 + SIGPIPE : 57; }

  // Acts on the signals that arrived since the last call.
  void service_signals() {
    if (g_stop_asked) {
      g_stop_asked = 0;
      suspend(false);
    }
    if (g_continued) {
      // Continued without having been suspended here (SIGSTOP): the shell
      // may have changed the settings and drawn on the screen meanwhile.
      g_continued = 0;
      posix::set_terminal_raw_again();
      display_->resized();
    }
    if (g_resized) {
      g_resized = 0;
      display_->resized();
    }
    if (display_->write_failed() && g_termination_signal == 0) {
      // The terminal is gone: the run ends as after a hang-up.
      g_termination_signal = SIGHUP;
    }
    int status = 0;
    if (output_failure_pending_) {
      output_failure_pending_ = false;
      status = output_failure_status();
    } else if (g_termination_signal != 0) {
      status = 128 + g_termination_signal;
      g_termination_signal = 0;
    }
    if (status == 0) return;
    TerminationHandler handler = handler_;
    handler_ = nullptr;  // a second request ends the process at once
    if (handler == nullptr) terminate(status);
    handler(status);
  }

  // Job control: the terminal's settings and its own screen are given back,
  // then the process stops as SIGTSTP would stop it; the keyboard's Ctrl+Z
  // stops the whole process group, as the terminal's own would. Continued,
  // it takes the terminal over again and draws the screen as it was.
  void suspend(bool from_keyboard) {
    display_->suspend();
    posix::lend_terminal();
    struct sigaction own {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGTSTP, &standard, &own);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    if (from_keyboard) {
      ::kill(0, SIGTSTP);
    } else {
      ::raise(SIGTSTP);
    }
    ::sigaction(SIGTSTP, &own, nullptr);
    g_continued = 0;
    posix::set_terminal_raw_again();
    display_->resume();
    flush_output();
  }

  // Waits until `fd` is readable (-1: only for a signal) or the timeout in
  // milliseconds passes (-1: none). A signal ends the wait early.
  bool wait_readable(int fd, int timeout_ms) {
    pollfd fds[2] = {{g_wake_pipe[0], POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    int ready = ::poll(fds, count, timeout_ms);
    if (fds[0].revents & POLLIN) drain_wake_pipe();
    service_signals();
    if (display_->needs_redraw()) flush_output();
    return ready > 0 && count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
  }

  // Decodes the next key from the terminal's bytes into pending_key_. When
  // no byte is buffered, waits up to `wait_ms` for one (-1: until a key or
  // a signal); a begun sequence waits for its rest at most the sequence
  // pause, then is decided as it stands.
  bool take_terminal_key(int wait_ms) {
    while (!pending_key_) {
      const std::string_view bytes(terminal_bytes_, terminal_bytes_size_);
      // A buffer full of a sequence that never ends is decided at once.
      const bool room = terminal_bytes_size_ < sizeof terminal_bytes_;
      posix::DecodedKey decoded = posix::decode_key(bytes, room);
      if (decoded.match == posix::KeyMatch::need_more && !bytes.empty()) {
        if (read_terminal_bytes(posix::kSequencePauseMs)) continue;
        decoded = posix::decode_key(bytes, false);
      }
      if (decoded.match == posix::KeyMatch::complete) pending_key_ = decoded.key;
      if (decoded.match != posix::KeyMatch::need_more) {
        drop_terminal_bytes(decoded.length);
        continue;
      }
      if (!read_terminal_bytes(wait_ms)) return false;
    }
    return true;
  }

  // Reads what the terminal has sent, after waiting up to `wait_ms` for it.
  // False when nothing came (or a signal ended the wait).
  bool read_terminal_bytes(int wait_ms) {
    if (!wait_readable(0, wait_ms)) return false;
    const std::size_t room = sizeof terminal_bytes_ - terminal_bytes_size_;
    const ssize_t n = ::read(0, terminal_bytes_ + terminal_bytes_size_, room);
    if (n > 0) {
      take_suspend_keys(terminal_bytes_size_, static_cast<std::size_t>(n));
      return true;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal is gone: the run ends as after a hang-up.
      if (g_termination_signal == 0) g_termination_signal = SIGHUP;
      service_signals();
    }
    return false;
  }

  // The terminal's suspend character (Ctrl+Z) among the bytes just read is
  // no key: each one suspends the run.
  void take_suspend_keys(std::size_t from, std::size_t count) {
    const int suspend_byte = posix::suspend_character();
    std::size_t kept = from;
    int suspends = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (suspend_byte >= 0 && static_cast<unsigned char>(terminal_bytes_[i]) == suspend_byte) {
        ++suspends;
      } else {
        terminal_bytes_[kept++] = terminal_bytes_[i];
      }
    }
    terminal_bytes_size_ = kept;
    for (int i = 0; i < suspends; ++i) suspend(true);
  }

  void drop_terminal_bytes(std::size_t count) {
    std::memmove(terminal_bytes_, terminal_bytes_ + count, terminal_bytes_size_ - count);
    terminal_bytes_size_ -= count;
  }

  bool display_on_standard_output() const { return display_->descriptor() == 1; }

  std::string output_;                   // standard output, when the display is not on it
  int output_failure_ = 0;               // errno of the write to standard output that failed
  bool output_failure_pending_ = false;  // not yet acted on
  // A terminal that cannot draw is both standard handles: it echoes what is
  // typed, and this much of the echo has not yet been written by the run.
  bool echoing_terminal_ = false;
  std::string echoed_;
  // Standard input read ahead, when it is not the keyboard.
  std::uint8_t input_[64 * 1024];
  std::size_t input_size_ = 0;
  std::size_t input_at_ = 0;
  std::optional<posix::Display> display_;
  bool ctrl_break_ = true;
  // Bytes from the terminal not yet decoded, and the key decoded from them
  // that is next in the queue.
  char terminal_bytes_[64];
  std::size_t terminal_bytes_size_ = 0;
  std::optional<KeyCode> pending_key_;
  TerminationHandler handler_ = nullptr;
};

}  // namespace

Platform& posix_platform() {
  static PosixPlatform platform;
  return platform;
}

}  // namespace volo
