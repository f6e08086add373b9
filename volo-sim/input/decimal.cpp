#include "volo-sim/input/decimal.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>

#include "volo-sim/output/text.h"

namespace volo::vsim {
namespace {

// An exponent's digits beyond this change nothing (every value is then zero
// or out of range), so that its value stays a small int.
constexpr long exponent_clamp = 1000000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

DecimalReading read_decimal(std::string_view text, DecimalForm form) {
  text = trimmed(text);
  const auto not_a_number = DecimalReading{0, DecimalProblem::not_a_number};
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t integer_start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  const std::string_view integer = text.substr(integer_start, i - integer_start);
  std::string_view fraction;
  if (i < text.size() && (text[i] == '.' || (form.decimal_comma && text[i] == ','))) {
    const std::size_t fraction_start = ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    fraction = text.substr(fraction_start, i - fraction_start);
  }
  if (integer.empty() && fraction.empty()) return not_a_number;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool exponent_negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      if (exponent < exponent_clamp) exponent = exponent * 10 + (text[i] - '0');
    }
    if (i == exponent_start) return not_a_number;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return not_a_number;

  // The digits as one whole number, and the power of ten it is scaled by,
  // composed in place for a number of usual length.
  const long power = exponent + form.scale - static_cast<long>(fraction.size());
  const std::size_t digit_count = integer.size() + fraction.size();
  constexpr std::size_t exponent_room = 24;  // 'e' and a long's digits, with room to spare
  char local[128];
  std::string heap;
  char* digits = local;
  if (1 + digit_count + exponent_room > sizeof local) {
    heap.resize(1 + digit_count + exponent_room);
    digits = heap.data();
  }
  char* end = digits;
  if (negative) *end++ = '-';
  end = std::copy(integer.begin(), integer.end(), end);
  end = std::copy(fraction.begin(), fraction.end(), end);
  *end++ = 'e';
  end = std::to_chars(end, end + exponent_room - 1, power).ptr;
  double value = 0;
  const auto [stop, error] = std::from_chars(digits, end, value);
  if (stop != end) return not_a_number;
  if (error == std::errc::result_out_of_range) {
    // Below 1 in magnitude: an underflow, a zero of its sign; else beyond
    // the largest binary64.
    const std::string_view all(digits + (negative ? 1 : 0), digit_count);
    const std::size_t leading_zeros = std::min(all.find_first_not_of('0'), all.size());
    const long order = power + static_cast<long>(all.size() - leading_zeros);
    if (order <= 0) return {negative ? -0.0 : 0.0, DecimalProblem::none};
    return {0, DecimalProblem::out_of_range};
  }
  if (error != std::errc()) return not_a_number;
  return {value, DecimalProblem::none};
}

std::string_view decimal_problem_text(DecimalProblem problem) {
  switch (problem) {
    case DecimalProblem::none:
      break;
    case DecimalProblem::not_a_number:
      return "is not a number";
    case DecimalProblem::out_of_range:
      return "is beyond the binary64 range (about 1.8e308)";
  }
  return "";
}

}  // namespace volo::vsim
