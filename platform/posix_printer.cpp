#include "platform/posix_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace volo::posix {
namespace {

int g_fd = -1;
bool g_is_device = false;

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

}  // namespace

bool open_printer() {
  const char* path = std::getenv("LPT1");
  if (path == nullptr || *path == '\0') return false;
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  g_fd = fd;
  g_is_device = S_ISCHR(info.st_mode);
  return true;
}

void write_printer(std::uint8_t byte, PrinterWrite& result) {
  result = {};
  const char c = static_cast<char>(byte);
  for (;;) {
    if (::write(g_fd, &c, 1) == 1) return;
    if (errno != EINTR) break;
  }
  if (errno == EPIPE) {
    result.status = PrinterWrite::Status::failed;
    return;
  }
  result.status = PrinterWrite::Status::critical_error;
  result.critical_code = critical_code_for_errno(errno);
  result.disk_error = !g_is_device;
}

void close_printer() {
  const int fd = g_fd;
  g_fd = -1;
  if (fd >= 0) ::close(fd);
}

}  // namespace volo::posix
