#include "volo-sim/number_format.h"

#include <bit>
#include <charconv>

namespace volo::vsim {

float to_float(Single value) { return std::bit_cast<float>(value.bits()); }

Single from_float(float value) { return Single::from_bits(std::bit_cast<std::uint32_t>(value)); }

void append_number(std::string& out, Single value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, to_float(value));
  out.append(text, result.ptr);
}

std::string number_string(Single value) {
  std::string out;
  append_number(out, value);
  return out;
}

}  // namespace volo::vsim
