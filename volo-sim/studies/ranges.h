// The values a study steps through: `NAME=FROM:TO:STEP`, the decimals
// FROM + k*STEP computed exactly on their digits, or `NAME=V1,V2,...`, a list
// of texts. Ranges and lists are read here once for every model and
// variable; each value's text is then read as its variable reads one (a
// quantity as the dialogue reads an entry), so a value typed and the same
// value reached by a range fly the same flight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace volo::vsim {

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

// NAME=... as read, before its values' texts are made: how many values it
// gives is known without making them (a study checks its size first).
struct ValuesPlan {
  std::string name;  // NAME, blanks around it dropped
  std::uint64_t count = 0;
  std::optional<DecimalRange> range;  // NAME=FROM:TO:STEP
  std::vector<std::string> list;      // NAME=V1,V2,...: the texts
};

// Reads `NAME=FROM:TO:STEP` or `NAME=V1,V2,...`. STEP is not zero and goes
// from FROM towards TO; TO is included when it is reached exactly. Anything
// else is a usage error.
ValuesPlan plan_values(std::string_view argument);
// The text of value k (0 to count - 1).
std::string value_text(const ValuesPlan& plan, std::uint64_t k);

// The decimals FROM, FROM + STEP, ... up to TO, as texts. A text that is not
// a plain decimal number is a usage error.
std::vector<std::string> decimal_range(std::string_view from, std::string_view to,
                                       std::string_view step);

}  // namespace volo::vsim
