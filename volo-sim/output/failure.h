// How volo-sim stops: one exception type, caught once in main, which writes
// its one-line message and ends with its exit status.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace volo::vsim {

enum class ExitStatus {
  ok = 0,
  input_output = 1,  // a row, a file or an output could not be read or written
  usage = 2,         // an unknown option, a missing or unreadable quantity
};

// Text from a file or the command line as a message shows it: control bytes
// (a NUL, a line end) as \xHH, so that they neither cut nor break the line.
std::string printable(std::string_view text);

// The message is kept printable whatever text it quotes: what() is a C
// string, which a NUL would cut.
class Failure : public std::runtime_error {
 public:
  Failure(ExitStatus status, const std::string& message)
      : std::runtime_error(printable(message)), status_(status) {}
  ExitStatus status() const { return status_; }

 private:
  ExitStatus status_;
};

[[noreturn]] void fail_usage(const std::string& message);
[[noreturn]] void fail_input_output(const std::string& message);

}  // namespace volo::vsim
