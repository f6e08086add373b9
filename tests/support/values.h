// Numbers for tests, written as floats.
#pragma once

#include <cstring>

#include "console/arithmetic.h"

namespace volo::testing {

// The binary32 value of a float literal.
inline Single single(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return Single::from_bits(bits);
}

}  // namespace volo::testing
