#include "platform/posix_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

extern char** environ;

namespace volo::posix {
namespace {

// Read by close_printer, which may run in a signal handler.
volatile sig_atomic_t g_fd = -1;
volatile sig_atomic_t g_spooler = -1;  // process id of `lp`, -1 when none
bool g_is_device = false;

// The DOS critical-error code for the errno of a failed printer write.
int critical_code_for_errno(int error) {
  switch (error) {
    case ENOSPC:
      return 0x09;  // out of paper
    case EAGAIN:
    case EBUSY:
    case ETIMEDOUT:
      return 0x02;  // not ready
    case EIO:
      return 0x0A;  // write fault
    case ENXIO:
    case ENODEV:
      return 0x01;  // unknown unit
    case EROFS:
    case EACCES:
    case EPERM:
      return 0x00;  // write-protected
    default:
      return 0x0C;
  }
}

// Moves a descriptor above the standard handles, so that a run started with
// one of them closed never writes its screen output to the printer.
int above_standard_handles(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

bool open_path(const char* path) {
  // Opened without waiting: a named pipe that nobody reads is no printer.
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  fd = above_standard_handles(fd);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  // Writes wait for the device, as a printer driver does.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  g_fd = fd;
  g_is_device = S_ISCHR(info.st_mode);
  return true;
}

// The executable file `name` in the first directory of PATH that has one;
// empty when there is none.
std::string find_command(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = directories.find(':');
    const std::string_view directory = directories.substr(0, colon);
    std::string candidate = std::string(directory.empty() ? "." : directory);
    candidate += '/';
    candidate += name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return {};
    directories.remove_prefix(colon + 1);
  }
}

// Starts `lp` without a shell, reading the job from a pipe, its own output
// silenced. It runs in a session of its own, away from the terminal, so that
// a hang-up or a key meant for the program never ends it before the job is
// handed over; and nothing it might ask at a terminal can stop it.
bool start_spooler() {
  const std::string lp = find_command("lp");
  if (lp.empty()) return false;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  ends[0] = above_standard_handles(ends[0]);
  ends[1] = above_standard_handles(ends[1]);
  if (ends[0] < 0 || ends[1] < 0) {
    for (int fd : ends) {
      if (fd >= 0) ::close(fd);
    }
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);

  // The program ignores SIGPIPE; `lp` gets the default back and no signal
  // blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
  flags |= POSIX_SPAWN_SETSID;
#else
  flags |= POSIX_SPAWN_SETPGROUP;
  posix_spawnattr_setpgroup(&attributes, 0);
#endif
  posix_spawnattr_setflags(&attributes, flags);

  char name[] = "lp";
  char* arguments[] = {name, nullptr};
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, lp.c_str(), &actions, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (failed != 0) {
    ::close(ends[1]);
    return false;
  }
  g_fd = ends[1];
  g_spooler = pid;
  g_is_device = false;
  return true;
}

}  // namespace

bool open_printer() {
  const char* path = std::getenv("LPT1");
  return path != nullptr ? open_path(path) : start_spooler();
}

bool write_printer(std::uint8_t byte, PrinterWrite& result, int wake_fd) {
  result = {};
  // Waits until the printer takes the byte or a signal wakes the program.
  pollfd fds[2] = {{g_fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
  const int ready = ::poll(fds, wake_fd >= 0 ? 2 : 1, -1);
  if (ready < 0 && errno == EINTR) return false;
  if (wake_fd >= 0 && (fds[1].revents & POLLIN)) return false;

  const char c = static_cast<char>(byte);
  const ssize_t written = ::write(g_fd, &c, 1);
  if (written == 1) return true;
  if (written < 0 && errno == EINTR) return false;
  result = written < 0 ? printer_write_failure(errno, g_is_device)
                       : PrinterWrite{PrinterWrite::Status::failed};
  return true;
}

bool printer_ready() {
  pollfd fd{g_fd, POLLOUT, 0};
  return ::poll(&fd, 1, 0) > 0;
}

void close_printer() {
  const int fd = g_fd;
  g_fd = -1;
  if (fd >= 0) ::close(fd);
  // The pipe's end is the end of the job: `lp` submits it and exits.
  const pid_t spooler = g_spooler;
  g_spooler = -1;
  if (spooler > 0) {
    while (::waitpid(spooler, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

PrinterWrite printer_write_failure(int error, bool character_device) {
  // The spooler went away: a failed write, without a critical error.
  if (error == EPIPE) return {PrinterWrite::Status::failed};
  return {PrinterWrite::Status::critical_error, critical_code_for_errno(error), !character_device};
}

}  // namespace volo::posix
