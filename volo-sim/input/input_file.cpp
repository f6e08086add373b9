/*
 * Opens regular files behind checks of kind and size, and reads them whole into memory. The path
 * is asked about before it is opened and the open descriptor is asked again, so that the answer
 * holds for what is actually read. An InputFile then owns the descriptor, and the reading loop
 * draws from it until the end or the limit. Refusals travel as a message in `problem` beside an
 * empty optional; the overloads without that parameter hand the message to fail_input_output
 * instead.
 */
#include "volo-sim/input/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "volo-sim/output/failure.h"

namespace volo::vsim {
namespace {

PathKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return PathKind::regular;
  if (S_ISDIR(mode)) return PathKind::folder;
  if (S_ISFIFO(mode)) return PathKind::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return PathKind::device;
  if (S_ISSOCK(mode)) return PathKind::socket;
  return PathKind::other;
}

// Reads errno, so it must be called straight after the call that failed, before anything else can
// overwrite it.
std::string cannot(const std::string& path, const char* what) {
  return path + ": cannot be " + what + ": " + std::strerror(errno);
}

}  // namespace

PathKind path_kind(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return PathKind::missing;
  return kind_of(status.st_mode);
}

std::string path_kind_problem(PathKind kind, std::string_view expected) {
  const std::string wanted = "; expected " + std::string(expected);
  switch (kind) {
    case PathKind::regular:
      return {};
    case PathKind::missing:
      return "does not exist" + wanted;
    case PathKind::folder:
      return "is a folder" + wanted;
    case PathKind::fifo:
      return "is a named pipe, which is not read (it could wait for ever)" + wanted;
    case PathKind::device:
      return "is a device, which is not read" + wanted;
    case PathKind::socket:
      return "is a socket, which is not read" + wanted;
    case PathKind::other:
      break;
  }
  return "is no regular file" + wanted;
}

std::string longer_than_limit(const std::string& path, std::size_t limit,
                              std::string_view expected) {
  return path + ": is longer than " + std::to_string(limit) + " bytes; expected " +
         std::string(expected);
}

std::optional<InputFile> InputFile::open(const std::string& path, std::size_t limit,
                                         std::string_view expected, std::string& problem) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    problem = cannot(path, "opened for reading");
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    problem = path + ": " + path_kind_problem(kind_of(status.st_mode), expected);
    return std::nullopt;
  }
  // A size equal to the limit passes. The size is only what the file system reports, so
  // try_read_input_file counts the bytes again as it reads.
  if (static_cast<std::uint64_t>(status.st_size) > limit) {
    problem = longer_than_limit(path, limit, expected);
    return std::nullopt;
  }
  // Without waiting, and never becoming the controlling terminal, should the
  // path have been made something else since it was asked about.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    problem = cannot(path, "opened for reading");
    return std::nullopt;
  }
  // Takes ownership before the second check, so that a refusal there closes the descriptor on
  // return.
  InputFile file(fd);
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    problem = path + ": " + path_kind_problem(kind_of(status.st_mode), expected);
    return std::nullopt;
  }
  return file;
}

InputFile InputFile::open(const std::string& path, std::size_t limit, std::string_view expected) {
  std::string problem;
  std::optional<InputFile> file = open(path, limit, expected, problem);
  if (!file) fail_input_output(problem);
  return std::move(*file);
}

InputFile::~InputFile() {
  // A moved-from object holds -1, so the descriptor is closed once, by its last owner.
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> try_read_input_file(const std::string& path, std::size_t limit,
                                               std::string_view expected, std::string& problem) {
  std::optional<InputFile> file = InputFile::open(path, limit, expected, problem);
  if (!file) return std::nullopt;
  // To the end, or one byte past the limit: a file's size may say less than
  // it holds (the system's own files say 0).
  std::string text;
  std::size_t filled = 0;
  for (;;) {
    if (filled == text.size()) {
      if (text.size() > limit) break;
      // The buffer doubles from 4096 bytes up to limit + 1: with a limit of 10000 it goes 4096,
      // 8192, 10001. The one byte extra tells a file of exactly the limit from a longer one.
      text.resize(std::min(limit + 1, std::max<std::size_t>(2 * text.size(), 4096)));
    }
    const ssize_t count = ::read(file->fd(), text.data() + filled, text.size() - filled);
    if (count < 0) {
      // A signal arrived before any byte was read; nothing is lost by asking again.
      if (errno == EINTR) continue;
      problem = cannot(path, "read");
      return std::nullopt;
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  if (filled > limit) {
    problem = longer_than_limit(path, limit, expected);
    return std::nullopt;
  }
  // Drops the zero bytes that resize added beyond what was read; an empty file gives an empty
  // text, not a refusal.
  text.resize(filled);
  return text;
}

std::string read_input_file(const std::string& path, std::size_t limit, std::string_view expected) {
  std::string problem;
  std::optional<std::string> text = try_read_input_file(path, limit, expected, problem);
  if (!text) fail_input_output(problem);
  return std::move(*text);
}

}  // namespace volo::vsim
