// The printed text of a number: sign position, at most seven significant
// digits in fixed or exponent form, one trailing blank. 3 to 14 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/arithmetic.h"

namespace volo {

struct NumberText {
  std::array<char, 14> bytes{};
  std::uint8_t length = 0;

  std::string_view view() const { return {bytes.data(), length}; }
};

NumberText number_text(Single value);

}  // namespace volo
