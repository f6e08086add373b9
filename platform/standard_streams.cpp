/*
 * Asks the operating system afresh at each call whether a standard stream is a terminal and how
 * wide it is, so a resized window shows in the next answer.
 */
#include "platform/standard_streams.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace volo {

bool standard_input_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

namespace {

int terminal_columns(int fd) {
  winsize size{};
  // Fails on a file or pipe.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace

int standard_error_columns() { return terminal_columns(STDERR_FILENO); }

int standard_output_columns() { return terminal_columns(STDOUT_FILENO); }

}  // namespace volo
