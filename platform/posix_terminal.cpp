#include "platform/posix_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "platform/posix_terminfo.h"

namespace volo::posix {
namespace {

struct SavedTerminal {
  int fd = -1;
  termios settings{};
};

// At most standard input and standard output, when they are different
// terminals.
SavedTerminal g_saved[2];
int g_saved_count = 0;
int g_display_fd = -1;
bool g_keyboard = false;
bool g_line_mode = false;
volatile sig_atomic_t g_given_back = 1;

// The display's give-back: fixed storage, so that a signal handler can write
// it without allocating.
char g_display_bytes[255];
unsigned g_display_size = 0;
int g_display_give_back_fd = -1;
volatile sig_atomic_t g_display_armed = 0;

bool same_device(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

void set_raw(int fd, const termios& saved) {
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
}

}  // namespace

void take_over_terminal() {
  g_keyboard = isatty(0) == 1;
  g_display_fd = isatty(1) == 1 ? 1 : (g_keyboard ? 0 : -1);
  g_saved_count = 0;
  g_line_mode = g_display_fd >= 0 && !terminal_can_draw(g_display_fd);
  if (g_line_mode) {
    // The terminal is left as it is: its own line editing reads the entries
    // and nothing is drawn.
    g_keyboard = false;
    g_display_fd = -1;
    return;
  }
  for (int fd : {0, 1}) {
    if (isatty(fd) != 1) continue;
    if (g_saved_count == 1 && same_device(g_saved[0].fd, fd)) continue;
    SavedTerminal& s = g_saved[g_saved_count];
    if (tcgetattr(fd, &s.settings) != 0) continue;
    s.fd = fd;
    ++g_saved_count;
  }
  g_given_back = 0;
  set_terminal_raw_again();
}

void set_terminal_raw_again() {
  if (g_given_back) return;
  for (int i = 0; i < g_saved_count; ++i) set_raw(g_saved[i].fd, g_saved[i].settings);
}

void lend_terminal() {
  if (g_given_back) return;
  for (int i = 0; i < g_saved_count; ++i) tcsetattr(g_saved[i].fd, TCSANOW, &g_saved[i].settings);
}

int suspend_character() {
  for (int i = 0; i < g_saved_count; ++i) {
    if (g_saved[i].fd != 0) continue;
    const cc_t c = g_saved[i].settings.c_cc[VSUSP];
    return c == _POSIX_VDISABLE ? -1 : c;
  }
  return -1;
}

void arm_display_give_back(int fd, const char* bytes, unsigned size) {
  // Disarmed while the bytes change, so that a signal never writes half of
  // an old and half of a new sequence.
  __atomic_store_n(&g_display_armed, 0, __ATOMIC_SEQ_CST);
  if (size > sizeof g_display_bytes) size = sizeof g_display_bytes;
  for (unsigned i = 0; i < size; ++i) g_display_bytes[i] = bytes[i];
  g_display_size = size;
  g_display_give_back_fd = fd;
  __atomic_store_n(&g_display_armed, 1, __ATOMIC_SEQ_CST);
}

void give_back_display() {
  if (!__atomic_exchange_n(&g_display_armed, 0, __ATOMIC_SEQ_CST)) return;
  const int saved_errno = errno;
  const char* bytes = g_display_bytes;
  unsigned size = g_display_size;
  while (size > 0) {
    const ssize_t n = write(g_display_give_back_fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes += n;
    size -= static_cast<unsigned>(n);
  }
  errno = saved_errno;
}

void give_back_terminal() {
  // The exchange makes the first caller the only one, also when a signal
  // arrives while the terminal is being given back.
  if (__atomic_exchange_n(&g_given_back, 1, __ATOMIC_SEQ_CST)) return;
  give_back_display();
  for (int i = 0; i < g_saved_count; ++i) tcsetattr(g_saved[i].fd, TCSANOW, &g_saved[i].settings);
}

bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void open_closed_standard_handles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the closed handle itself.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

int display_descriptor() { return g_display_fd; }
bool same_terminal(int a, int b) { return isatty(a) == 1 && isatty(b) == 1 && same_device(a, b); }
bool line_mode() { return g_line_mode; }
bool keyboard_is_terminal() { return g_keyboard; }

}  // namespace volo::posix
