/*
 * Writes a Single through std::to_chars on the float of the same bits.
 */
#include "volo-sim/number_format.h"

#include <bit>
#include <charconv>

namespace volo::vsim {

void append_number(std::string& out, Single value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, to_float(value));
  // to_chars adds no NUL; result.ptr marks the end.
  out.append(text, result.ptr);
}

std::string number_string(Single value) {
  std::string out;
  append_number(out, value);
  return out;
}

}  // namespace volo::vsim
