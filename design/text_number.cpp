#include "design/text_number.h"

#include <charconv>
#include <cmath>

namespace volo::design {

std::optional<double> parse_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const char* end = text.data() + text.size();
  auto [rest, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (text.empty() || error != std::errc() || rest != end || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::string format_decimal(double value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  (void)error;  // 32 characters hold every binary64
  return std::string(text, end);
}

std::string format_millimetres(double metres) {
  // To the micrometre where a binary64 holds one; a larger figure (a slip
  // of units) as it is, rather than overflowing to inf.
  const bool fine = std::fabs(metres) < 1e9;
  return format_decimal(fine ? std::round(metres * 1e6) / 1000 : metres * 1000) + " mm";
}

}  // namespace volo::design
