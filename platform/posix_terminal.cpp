#include "platform/posix_terminal.h"

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>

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
volatile sig_atomic_t g_given_back = 1;

bool same_device(int a, int b) {
  struct stat sa {}, sb {};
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

void give_back_terminal() {
  // The exchange makes the first caller the only one, also when a signal
  // arrives while the terminal is being given back.
  if (__atomic_exchange_n(&g_given_back, 1, __ATOMIC_SEQ_CST)) return;
  for (int i = 0; i < g_saved_count; ++i) tcsetattr(g_saved[i].fd, TCSANOW, &g_saved[i].settings);
}

int display_descriptor() { return g_display_fd; }
bool keyboard_is_terminal() { return g_keyboard; }

}  // namespace volo::posix
