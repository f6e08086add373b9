// The values a study steps through: `NAME=FROM:TO:STEP`, the decimals
// FROM + k*STEP computed exactly on their digits, or `NAME=V1,V2,...`, a list
// of entries. Each value keeps the text it was made from and the binary32 the
// dialogue stores for that text, so a value typed as an entry and the same
// value reached by a range fly the same flight.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/arithmetic.h"
#include "volo-sim/quantities.h"

namespace volo::vsim {

// The quantity of a study's NAME=...; a usage error (naming the six) for
// any other name.
const QuantityInfo& study_quantity(std::string_view name);

struct StudyValue {
  std::string text;  // the entry that gives the value
  Single value;
};

struct VariedQuantity {
  const QuantityInfo* quantity = nullptr;
  std::vector<StudyValue> values;
};

// Most values one range may give.
inline constexpr std::size_t range_value_limit = 10'000'000;

// Reads `NAME=FROM:TO:STEP` or `NAME=V1,V2,...`. STEP is not zero and goes
// from FROM towards TO; TO is included when it is reached exactly. Anything
// else is a usage error.
VariedQuantity parse_varied_quantity(std::string_view argument);

// The decimals FROM, FROM + STEP, ... up to TO, as texts. A text that is not
// a plain decimal number is a usage error.
std::vector<std::string> decimal_range(std::string_view from, std::string_view to,
                                       std::string_view step);

}  // namespace volo::vsim
