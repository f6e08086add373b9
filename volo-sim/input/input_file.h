// The files volo-sim reads (motor files, drag curves), opened with the same
// guards: only a regular file is opened, so that a folder, a named pipe that
// no program writes to, or a device such as /dev/zero or a tape is refused
// before anything waits on it or is changed by its opening; and no more than
// a limit is read, so that a file that is no such file costs little time
// and memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace volo::vsim {

// What a path names, as far as reading it goes.
enum class PathKind { missing, regular, folder, fifo, device, socket, other };

// The kind of `path` (links followed), asked without opening it.
PathKind path_kind(const std::string& path);

// Why a path of that kind cannot be read as `expected`, as a message's end:
// "is a folder; expected a motor file". Empty for a regular file.
std::string path_kind_problem(PathKind kind, std::string_view expected);

// A regular file open for reading, closed with the object.
class InputFile {
 public:
  // Opens `path` if it is a regular file of at most `limit` bytes (as its
  // size says); else none, with `problem` the message, naming the path, what
  // it is and `expected` ("a motor file").
  static std::optional<InputFile> open(const std::string& path, std::size_t limit,
                                       std::string_view expected, std::string& problem);
  // The same, a refusal being a Failure (input_output).
  static InputFile open(const std::string& path, std::size_t limit, std::string_view expected);

  InputFile(InputFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InputFile& operator=(InputFile&&) = delete;
  InputFile(const InputFile&) = delete;
  ~InputFile();

  int fd() const { return fd_; }

 private:
  explicit InputFile(int fd) : fd_(fd) {}
  int fd_;
};

// The whole of the regular file at `path`, of at most `limit` bytes; a path
// that is no regular file, cannot be read or holds more than `limit` bytes
// gives none, with `problem` the message.
std::optional<std::string> try_read_input_file(const std::string& path, std::size_t limit,
                                               std::string_view expected, std::string& problem);
// The same, a refusal being a Failure (input_output).
std::string read_input_file(const std::string& path, std::size_t limit, std::string_view expected);

// The message of a file longer than its limit: "PATH: is longer than ...".
std::string longer_than_limit(const std::string& path, std::size_t limit,
                              std::string_view expected);

}  // namespace volo::vsim
