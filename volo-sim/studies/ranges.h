// The values a study steps through: `NAME=FROM:TO:STEP`, the decimals
// FROM + k*STEP computed exactly on their digits, or `NAME=V1,V2,...`, a list
// of entries. Each value keeps the text it was made from and the binary32 the
// dialogue stores for that text, so a value typed as an entry and the same
// value reached by a range fly the same flight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/arithmetic.h"
#include "volo-sim/input/quantities.h"

namespace volo::vsim {

// The quantity of a study's NAME=...: one of the six or the rocket's mass;
// a usage error (naming them) for any other name.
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

using i128 = __int128;

// The decimals first + k * step (k from 0 to count - 1), times 10^exponent.
struct DecimalRange {
  i128 first = 0;
  i128 step = 0;
  int exponent = 0;
  std::uint64_t count = 0;
};

// A varied quantity as read, before its values are made: how many values it
// gives is known without making them (a study checks its size first).
struct VariedPlan {
  const QuantityInfo* quantity = nullptr;
  std::uint64_t count = 0;
  std::optional<DecimalRange> range;  // NAME=FROM:TO:STEP
  std::vector<std::string> list;      // NAME=V1,V2,...: the entries
};

// Reads `NAME=FROM:TO:STEP` or `NAME=V1,V2,...`. STEP is not zero and goes
// from FROM towards TO; TO is included when it is reached exactly. Anything
// else is a usage error.
VariedPlan plan_varied_quantity(std::string_view argument);
// The values of a plan, each read as an entry (one the dialogue would ask
// again for is a usage error).
VariedQuantity make_varied_quantity(const VariedPlan& plan);
// Both.
VariedQuantity parse_varied_quantity(std::string_view argument);

// The decimals FROM, FROM + STEP, ... up to TO, as texts. A text that is not
// a plain decimal number is a usage error.
std::vector<std::string> decimal_range(std::string_view from, std::string_view to,
                                       std::string_view step);

}  // namespace volo::vsim
