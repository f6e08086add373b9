/*
 * Escapes control bytes for messages and throws the failures, either directly or from a stored
 * Problem.
 */
#include "volo-sim/output/failure.h"

namespace volo::vsim {

std::string printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    // Unsigned, so bytes from 0x80 up, as in UTF-8, pass unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    shown += "\\x";
    // High half first: a line feed becomes \x0A.
    shown += digits[byte >> 4];
    shown += digits[byte & 0xF];
  }
  return shown;
}

void fail_usage(const std::string& message) { throw Failure(ExitStatus::usage, message); }

void fail_input_output(const std::string& message) {
  throw Failure(ExitStatus::input_output, message);
}

void Problem::raise() const { throw Failure(status, message); }

}  // namespace volo::vsim
