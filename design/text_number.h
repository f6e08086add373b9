// Decimal numbers in design files, read and written the same way whatever
// the locale: the shortest text that reads back to the same binary64.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace volo::design {

// A finite decimal number ("0.0125", "-3", "5.000000000000004E-4"), or
// nothing for any other text.
std::optional<double> parse_decimal(std::string_view text);

// The shortest text that parse_decimal reads back to `value`.
std::string format_decimal(double value);

// A length in metres as messages give it: in millimetres, to the
// micrometre ("9.5 mm").
std::string format_millimetres(double metres);

}  // namespace volo::design
