// Ranges are computed on exact decimals (a whole coefficient and a power of
// ten), never in binary: 0.3:1.0:0.05 gives 0.3, 0.35, ..., 1 exactly, each
// then read as the varied value reads its text.
#include "volo-sim/studies/ranges.h"

#include <algorithm>
#include <array>
#include <string>

#include "volo-sim/output/failure.h"
#include "volo-sim/output/text.h"

namespace volo::vsim {
namespace {

// Coefficients stay below 10^36, so sums and the aligned values fit in 128 bits.
constexpr int coefficient_digit_limit = 36;
constexpr int exponent_limit = 60;

// The result fits in 128 bits up to n = 38. The range planner asks for at most 35, because its
// digit check counts at least one digit of the coefficient.
i128 power_of_ten(int n) {
  i128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// coefficient * 10^exponent.
struct Decimal {
  // Not reduced to lowest terms: 0.50 is held as 50 with exponent -2.
  i128 coefficient = 0;
  int exponent = 0;
};

constexpr const char* not_decimal = "is not a decimal number; expected digits like 0.25";

[[noreturn]] void bad_number(std::string_view what, std::string_view text, const std::string& why) {
  fail_usage(std::string(what) + " '" + std::string(text) + "' " + why);
}

// A plain decimal: optional sign, digits with at most one point, optional
// exponent (E or e, optional sign, digits).
Decimal parse_decimal(std::string_view what, std::string_view text) {
  std::size_t i = 0;
  // Reads past the end give a NUL, which matches no sign, digit or point, so the scans below stop
  // there without bounds checks.
  const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') negative = at(i++) == '-';
  Decimal d;
  int digits = 0;
  int significant = 0;
  bool point = false;
  for (;; ++i) {
    const char c = at(i);
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    ++digits;
    // Leading zeros do not count towards the limit but later zeros do: 0.001 has one significant
    // digit and 1.00 has three.
    if (significant > 0 || c != '0') ++significant;
    if (significant > coefficient_digit_limit) {
      bad_number(what, text,
                 "has too many digits; expected at most " +
                     std::to_string(coefficient_digit_limit) + " significant digits");
    }
    // The point is never stored; each digit after it lowers the exponent by one. So 0.250E1
    // becomes 250 with -3, and the E1 then makes it -2.
    d.coefficient = d.coefficient * 10 + (c - '0');
    if (point) --d.exponent;
  }
  if (digits == 0) bad_number(what, text, not_decimal);
  if (at(i) == 'E' || at(i) == 'e') {
    ++i;
    bool exponent_negative = false;
    if (at(i) == '+' || at(i) == '-') exponent_negative = at(i++) == '-';
    int exponent = 0;
    int exponent_digits = 0;
    for (; at(i) >= '0' && at(i) <= '9'; ++i, ++exponent_digits) {
      // Stops growing at 600, far beyond the accepted limit, so a long run of exponent digits
      // cannot overflow the int.
      exponent = std::min(exponent * 10 + (at(i) - '0'), 10 * exponent_limit);
    }
    if (exponent_digits == 0) {
      bad_number(what, text, "has an exponent without digits; expected digits after the E");
    }
    d.exponent += exponent_negative ? -exponent : exponent;
  }
  // Catches whatever ended the scan early, such as the second point in 1.2.3 or a trailing letter.
  if (i != text.size()) bad_number(what, text, not_decimal);
  // The limit applies to the exponent left after the fraction digits are counted: 1E-60 passes,
  // but 1.5E-60 is 15 with -61 and is refused.
  if (d.exponent < -exponent_limit || d.exponent > exponent_limit) {
    bad_number(what, text,
               "is out of range; expected a power of ten from E-" + std::to_string(exponent_limit) +
                   " to E" + std::to_string(exponent_limit));
  }
  if (negative) d.coefficient = -d.coefficient;
  return d;
}

int digit_count(i128 magnitude) {
  int n = 0;
  for (; magnitude != 0; magnitude /= 10) ++n;
  return n;
}

std::string decimal_text(i128 coefficient, int exponent) {
  const bool negative = coefficient < 0;
  i128 magnitude = negative ? -coefficient : coefficient;
  // Zero must leave here, as the digit loop below would produce no digits for it.
  if (magnitude == 0) return "0";
  // Drops zeros only from the fraction: 100 with exponent -2 becomes 1, while 100 with exponent 0
  // stays 100.
  while (exponent < 0 && magnitude % 10 == 0) {
    magnitude /= 10;
    ++exponent;
  }
  std::string digits;
  for (i128 m = magnitude; m != 0; m /= 10) digits.insert(digits.begin(), char('0' + int(m % 10)));
  if (exponent >= 0) {
    digits.append(static_cast<std::size_t>(exponent), '0');
  } else {
    const std::size_t fraction = static_cast<std::size_t>(-exponent);
    // Pads so that at least one digit stands before the point: 35 with -2 becomes 035 and then
    // 0.35, and 5 with -2 becomes 005 and then 0.05.
    if (digits.size() <= fraction) digits.insert(0, fraction - digits.size() + 1, '0');
    digits.insert(digits.size() - fraction, 1, '.');
  }
  return negative ? "-" + digits : digits;
}

}  // namespace

namespace {

// Brings the three numbers to their smallest exponent and then works on whole numbers only.
// 0.3:1.0:0.05 becomes 30, 100 and 5 at exponent -2, so the span is 70 and the count 70 / 5 + 1 =
// 15.
DecimalRange plan_decimal_range(std::string_view from, std::string_view to, std::string_view step) {
  Decimal d[3] = {parse_decimal("FROM", from), parse_decimal("TO", to),
                  parse_decimal("STEP", step)};
  const int exponent = std::min({d[0].exponent, d[1].exponent, d[2].exponent});
  const std::string range =
      "range '" + std::string(from) + ":" + std::string(to) + ":" + std::string(step) + "'";
  i128 c[3];
  for (int i = 0; i < 3; ++i) {
    const i128 magnitude = d[i].coefficient < 0 ? -d[i].coefficient : d[i].coefficient;
    const int shift = d[i].exponent - exponent;
    // A zero is zero at any exponent: 10^shift may not fit in 128 bits.
    if (magnitude == 0) {
      c[i] = 0;
      continue;
    }
    // Checked before the multiplication, so each aligned value stays below 10^36 and the span
    // below 2 * 10^36, well within 128 bits.
    if (digit_count(magnitude) + shift > coefficient_digit_limit) {
      fail_usage(range + " spans too many digits; expected FROM, TO and STEP within " +
                 std::to_string(coefficient_digit_limit) + " digits of one another");
    }
    c[i] = d[i].coefficient * power_of_ten(shift);
  }
  if (c[2] == 0) {
    fail_usage("STEP '" + std::string(step) +
               "' of a range is zero; expected a step from FROM "
               "towards TO");
  }
  const i128 span = c[1] - c[0];
  // When FROM equals TO, a step of either sign is accepted and the range has one value.
  if (span != 0 && (span < 0) != (c[2] < 0)) {
    fail_usage("STEP '" + std::string(step) + "' goes away from TO '" + std::string(to) +
               "'; expected a step from FROM towards TO");
  }
  // The step is not zero and its sign agrees with the span, so the quotient is not negative. It is
  // rounded down, so TO is included only if a step lands on it: 0:1:0.3 gives 10 / 3 + 1 = 4
  // values, ending at 0.9.
  const i128 count = span / c[2] + 1;
  if (count > static_cast<i128>(range_value_limit)) {
    fail_usage(range + " gives more than " + std::to_string(range_value_limit) +
               " values; expected a larger STEP");
  }
  return {c[0], c[2], exponent, static_cast<std::uint64_t>(count)};
}

}  // namespace

std::vector<std::string> decimal_range(std::string_view from, std::string_view to,
                                       std::string_view step) {
  const DecimalRange range = plan_decimal_range(from, to, step);
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(range.count));
  for (std::uint64_t k = 0; k < range.count; ++k) {
    texts.push_back(decimal_text(range.first + static_cast<i128>(k) * range.step, range.exponent));
  }
  return texts;
}

// A colon anywhere after the equals sign selects a range; otherwise the text is a list. A range is
// only planned here, and value_text makes its values one by one; list items are trimmed but not
// checked as numbers.
ValuesPlan plan_values(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) {
    fail_usage("'" + std::string(argument) + "' is not NAME=FROM:TO:STEP or NAME=V1,V2,...");
  }
  ValuesPlan plan;
  plan.name = std::string(trimmed(argument.substr(0, equals)));
  const std::string_view values = argument.substr(equals + 1);

  if (values.find(':') != std::string_view::npos) {
    std::string_view parts[3];
    std::string_view rest = values;
    for (int i = 0; i < 3; ++i) {
      const std::size_t colon = rest.find(':');
      parts[i] = trimmed(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
      // Requires exactly two colons: 1:2 fails at the second part, 1:2:3:4 at the third.
      if ((colon == std::string_view::npos && i < 2) ||
          (i == 2 && colon != std::string_view::npos)) {
        fail_usage("range '" + std::string(values) + "' of " + plan.name + " is not FROM:TO:STEP");
      }
    }
    plan.range = plan_decimal_range(parts[0], parts[1], parts[2]);
    plan.count = plan.range->count;
    return plan;
  }

  std::string_view rest = values;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = trimmed(rest.substr(0, comma));
    // Also refuses NAME= with nothing after it and a trailing comma, which leaves an empty last
    // item.
    if (item.empty()) {
      fail_usage("list '" + std::string(values) + "' of " + plan.name +
                 " has an empty value; expected values separated by commas");
    }
    plan.list.emplace_back(item);
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  plan.count = plan.list.size();
  return plan;
}

// k counts from 0 and must be below plan.count, which is not checked here. A range value is
// computed directly from k, so no earlier value is needed.
std::string value_text(const ValuesPlan& plan, std::uint64_t k) {
  if (!plan.range) return plan.list[static_cast<std::size_t>(k)];
  return decimal_text(plan.range->first + static_cast<i128>(k) * plan.range->step,
                      plan.range->exponent);
}

}  // namespace volo::vsim
