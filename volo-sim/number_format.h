// Numbers as scripts read them: the shortest decimal text that reads back
// as the same binary32 value.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/arithmetic.h"

namespace volo::vsim {

inline float to_float(Single value) { return std::bit_cast<float>(value.bits()); }
inline Single from_float(float value) {
  return Single::from_bits(std::bit_cast<std::uint32_t>(value));
}

// Appends the shortest round-trip text of the value ("0.75", "-9.8", "1e+20").
void append_number(std::string& out, Single value);
std::string number_string(Single value);

}  // namespace volo::vsim
