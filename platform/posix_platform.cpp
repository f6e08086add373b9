#include "platform/posix_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

namespace volo {
namespace {

// Writes all of `bytes` to a descriptor, retrying after interruptions.
// Returns false with errno set on failure.
bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The DOS critical-error code for the errno of a failed printer write.
int critical_code_for_errno(int error) {
  switch (error) {
    case ENOSPC: return 0x09;  // out of paper
    case EAGAIN:
    case EBUSY:
    case ETIMEDOUT: return 0x02;  // not ready
    case EIO: return 0x0A;  // write fault
    case ENXIO:
    case ENODEV: return 0x01;  // unknown unit
    case EROFS:
    case EACCES:
    case EPERM: return 0x00;  // write-protected
    default: return 0x0C;
  }
}

class PosixPlatform final : public Platform {
 public:
  PosixPlatform() {
    // A reader that went away must not kill the run: writes to it fail and
    // are handled like any failed write.
    ::signal(SIGPIPE, SIG_IGN);
    stdin_is_terminal_ = ::isatty(0) == 1;
    if (stdin_is_terminal_ && ::tcgetattr(0, &saved_terminal_) == 0) {
      terminal_saved_ = true;
      termios raw = saved_terminal_;
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
      raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      ::tcsetattr(0, TCSANOW, &raw);
    }
  }

  DosVersion dos_version() override { return {5, 0}; }
  bool resize_memory(std::size_t) override { return true; }
  bool ctrl_break_checking() override { return ctrl_break_; }
  void set_ctrl_break_checking(bool on) override { ctrl_break_ = on; }
  bool handle_is_console(int handle) override { return ::isatty(handle) == 1; }

  void write_standard_output(std::string_view bytes) override { output_.append(bytes); }

  std::optional<std::uint8_t> read_standard_input() override {
    flush_output();
    unsigned char byte = 0;
    for (;;) {
      ssize_t n = ::read(0, &byte, 1);
      if (n == 1) return byte;
      if (n < 0 && errno == EINTR) continue;
      return std::nullopt;
    }
  }

  void direct_console_output(std::uint8_t byte) override {
    output_.push_back(static_cast<char>(byte));
  }

  void flush_keyboard() override {
    flush_output();
    if (stdin_is_terminal_) ::tcflush(0, TCIFLUSH);
    pending_key_.reset();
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
    flush_output();
    close_printer();
    if (terminal_saved_) {
      ::tcsetattr(0, TCSANOW, &saved_terminal_);
      terminal_saved_ = false;
    }
    std::_Exit(exit_status);
  }

  bool open_printer() override {
    const char* path = std::getenv("LPT1");
    if (path == nullptr || *path == '\0') return false;
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      ::close(fd);
      return false;
    }
    printer_fd_ = fd;
    printer_is_device_ = S_ISCHR(info.st_mode);
    return true;
  }
  // A file stands in for the printer as well as a device does.
  bool printer_is_character_device() override { return printer_fd_ >= 0; }
  void set_printer_raw() override {}
  bool printer_is_remote() override { return false; }

  void write_printer(std::uint8_t byte, PrinterWrite& result) override {
    result = {};
    char c = static_cast<char>(byte);
    if (write_all(printer_fd_, &c, 1)) return;
    if (errno == EPIPE) {
      result.status = PrinterWrite::Status::failed;
      return;
    }
    result.status = PrinterWrite::Status::critical_error;
    result.critical_code = critical_code_for_errno(errno);
    result.disk_error = !printer_is_device_;
  }

  void close_printer() override {
    if (printer_fd_ >= 0) {
      ::close(printer_fd_);
      printer_fd_ = -1;
    }
  }

  bool has_coprocessor() override {
    return std::numeric_limits<long double>::digits == 64 &&
           std::numeric_limits<long double>::max_exponent == 16384;
  }
  bool enhanced_keyboard() override { return true; }

  bool key_available() override {
    flush_output();
    if (pending_key_) return true;
    if (!stdin_is_terminal_) return false;
    // Waits a few milliseconds when nothing is queued, so that a loop of
    // key polls does not keep a processor busy.
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 5) == 1 && (p.revents & POLLIN)) {
      unsigned char byte = 0;
      if (::read(0, &byte, 1) == 1) {
        pending_key_ = key_for_byte(byte);
        return true;
      }
    }
    return false;
  }

  KeyCode read_key() override {
    flush_output();
    while (!pending_key_) {
      unsigned char byte = 0;
      ssize_t n = ::read(0, &byte, 1);
      if (n == 1) {
        pending_key_ = key_for_byte(byte);
      } else if (n == 0 || errno != EINTR) {
        // The terminal is gone: nothing more can be typed.
        terminate(128 + SIGHUP);
      }
    }
    KeyCode key = *pending_key_;
    pending_key_.reset();
    return key;
  }

  std::uint16_t parallel_port_address() override { return 0x378; }

  // The display is headless: it accepts every call and shows nothing.
  VideoState video_state() override { return video_; }
  bool video_mode_12_available() override { return true; }
  void set_video_mode(const VideoState& mode) override { video_ = mode; }
  void load_standard_palette() override {}
  void set_cursor_position(int row, int column) override {
    video_.cursor_row = row;
    video_.cursor_column = column;
  }
  void scroll_up(int, int, int, int, int, std::uint8_t) override {}
  void write_glyph(std::uint8_t, std::uint8_t, bool) override {}

  void flush_output() override {
    if (output_.empty()) return;
    // A failed write to standard output is ignored.
    write_all(1, output_.data(), output_.size());
    output_.clear();
  }

  void pause() override { ::usleep(100 * 1000); }

 private:
  static KeyCode key_for_byte(unsigned char byte) {
    if (byte == 0x7F) return {0x08, 0x0E};
    return {byte, 0};
  }

  std::string output_;
  bool ctrl_break_ = true;
  bool stdin_is_terminal_ = false;
  bool terminal_saved_ = false;
  termios saved_terminal_{};
  int printer_fd_ = -1;
  bool printer_is_device_ = false;
  std::optional<KeyCode> pending_key_;
  VideoState video_;
};

}  // namespace

Platform& posix_platform() {
  static PosixPlatform platform;
  return platform;
}

}  // namespace volo
