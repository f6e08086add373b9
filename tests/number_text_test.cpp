// The printed text of a number, byte for byte: sign position, body, trailing
// blank. Inputs are binary32 bit patterns so that the value under test is
// exactly the one named, whatever a decimal literal would round to.

#include "console/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace volo {
namespace {

std::string text_of(std::uint32_t bits) {
  return std::string(number_text(Single::from_bits(bits)).view());
}

struct Case {
  std::uint32_t bits;
  const char* text;
};

std::string hex(std::uint32_t bits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(bits));
  return buffer;
}

void expect_texts(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(c.bits), c.text) << "bits " << hex(c.bits);
  }
}

TEST(NumberText, ExampleTable) {
  expect_texts({
      {0x00000000, " 0 "},             // 0
      {0x80000000, " 0 "},             // -0
      {0x3F800000, " 1 "},             // 1
      {0xC1200000, "-10 "},            // -10
      {0x42C80000, " 100 "},           // 100
      {0x4996B438, " 1234567 "},       // 1234567
      {0x4B3C614E, " 1.234568E+07 "},  // 12345678
      {0x4B189680, " 1E+07 "},         // 10000000
      {0x4B189681, " 1E+07 "},         // 10000001
      {0x4B800000, " 1.677722E+07 "},  // 16777216
      {0xC996B43C, "-1234568 "},       // -1234567.5
      {0x3F59999A, " .85 "},           // 0.85
      {0x3F000000, " .5 "},            // 0.5
      {0xC0200000, "-2.5 "},           // -2.5
      {0x42F6E979, " 123.456 "},       // 123.456
      {0x3A83126F, " .001 "},          // 0.001
      {0x3AA1CEF2, " .0012345 "},      // 0.0012345
      {0x3901725B, " 1.2345E-04 "},    // 0.00012345
      {0x33D6BF95, " .0000001 "},      // 0.0000001
      {0x322BCC77, " 1E-08 "},         // 0.00000001
      {0x3DFCD6DE, " .1234567 "},      // 0.1234567
      {0x3DFCD6E9, " .1234568 "},      // 0.12345678
      {0x3C4A457E, " 1.234567E-02 "},  // 0.01234567
      {0x3EAAAAAB, " .3333333 "},      // 1/3
      {0x3F2AAAAB, " .6666667 "},      // 2/3
      {0xC11CCCCD, "-9.8 "},           // -9.8
      {0x501502F9, " 1E+10 "},         // 1E+10
      {0x7F7FFFFF, " 3.402823E+38 "},  // largest finite
      {0x00000001, " 1.401298E-45 "},  // smallest positive
      {0x4CBEBC1F, " 9.999999E+07 "},  // 99999995, held as 99999992
  });
}

TEST(NumberText, FixedForm) {
  expect_texts({
      {0x3FC00000, " 1.5 "},       // 1.5
      {0x42F00000, " 120 "},       // trailing zeros of an integer stay
      {0x49742400, " 1000000 "},   // 1000000
      {0x4B18967F, " 9999999 "},   // largest integer written out
      {0x4580A400, " 4116.5 "},    // 4116.5
      {0x3E800000, " .25 "},       // no zero in front of the point
      {0xBD800000, "-.0625 "},     // negative fraction
      {0x38D1B717, " .0001 "},     // 0.0001, held as 9.99999974e-5
      {0x3F7FFFFF, " .9999999 "},  // 1 - 2^-24 = 0.99999994...
      {0x42C7FFFF, " 99.99999 "},  // 99.99999237...
  });
}

TEST(NumberText, ExponentForm) {
  expect_texts({
      {0x35800000, " 9.536743E-07 "},  // 2^-20
      {0x34210FB0, " 1.5E-07 "},       // last digit at the 8th place
      {0x3C23D70A, " .01 "},           // 0.01 stays fixed
      {0x3C4A457E, " 1.234567E-02 "},  // two-digit exponent with a leading 0
      {0x4CBEBC20, " 1E+08 "},         // 100000000
      {0xCCBEBC20, "-1E+08 "},
      {0x7E967699, " 1E+38 "},         // 9.9999997e37: carry to 10^38
      {0x006CE3EE, " 9.999999E-39 "},  // subnormal 9.99999935e-39
      {0x00800000, " 1.175494E-38 "},  // smallest normal
      {0x4B7FFFFF, " 1.677722E+07 "},  // 16777215: the tie rounds up
  });
}

// The 8th significant digit alone decides: 5 or more rounds up (away from
// zero), whatever follows; 4 or less keeps the seven digits.
TEST(NumberText, SevenDigitRounding) {
  expect_texts({
      {0x4996B43C, " 1234568 "},   // 1234567.5, an exact tie
      {0xC996B43C, "-1234568 "},   // -1234567.5
      {0x4AFFFFFF, " 8388608 "},   // 8388607.5, carry into the 6th digit
      {0x4996B43B, " 1234567 "},   // 1234567.375
      {0x3E040000, " .1289063 "},  // 0.12890625, an exact tie
      {0x3F9E064E, " 1.234567 "},  // 1.23456740...
      {0x3F9E064F, " 1.234568 "},  // 1.23456752...
      {0x42F6E9DB, " 123.4567 "},  // 123.456748962...: 8th digit 4, then 8, 9
      {0x42F6E9DC, " 123.4568 "},  // 123.456756...
      {0x40B1C71C, " 5.555555 "},  // 5.55555534...
      {0x40B1C71D, " 5.555556 "},  // 5.55555582...
      {0x322BCC77, " 1E-08 "},     // 9.99999994e-9: carry through seven 9s
  });
}

// The boundaries between the fixed and the exponent form.
TEST(NumberText, FormBoundaries) {
  expect_texts({
      {0x33D6BF95, " .0000001 "},      // last digit at the 7th decimal place
      {0x322BCC77, " 1E-08 "},         // 0.00000001
      {0x33E6DAC0, " 1.075E-07 "},     // last digit at the 10th place
      {0x3DFCD6DE, " .1234567 "},      // seven decimals
      {0x3C4A457E, " 1.234567E-02 "},  // eight decimals
      {0x38D1B717, " .0001 "},         // 0.0001
      {0x3901725B, " 1.2345E-04 "},    // 0.00012345
      {0x4B18967F, " 9999999 "},       // seven integer digits
      {0x4B189680, " 1E+07 "},         // eight integer digits
      {0x4B189681, " 1E+07 "},         // 10000001
      {0x4B18967E, " 9999998 "},
  });
}

// Sixteen digits half up come first: when digits 9 to 16 are all 9 and the
// rest is half a unit or more, the carry reaches the 8th digit before the
// seven-digit rounding looks at it. These two magnitudes are the only binary32
// values where that happens; the carry takes their 8th digit from 0 to 1, so
// the seven digits stand. (Hence, for binary32 values, the first rounding
// never changes a text; the carry through sixteen digits must still land.)
TEST(NumberText, SixteenDigitStep) {
  expect_texts({
      {0x034007F9, " 5.643288E-37 "},  // 5.643288 0 99999999 86...E-37
      {0x372FC14F, " 1.047582E-05 "},  // 1.047582 0 99999999 627...E-5
      {0x834007F9, "-5.643288E-37 "},
  });
}

TEST(NumberText, Extremes) {
  expect_texts({
      {0x7F7FFFFF, " 3.402823E+38 "},  // largest finite
      {0xFF7FFFFF, "-3.402823E+38 "},
      {0x00000001, " 1.401298E-45 "},  // smallest subnormal
      {0x80000001, "-1.401298E-45 "},
      {0x007FFFFF, " 1.175494E-38 "},  // largest subnormal
      {0x00000000, " 0 "},             // +0
      {0x80000000, " 0 "},             // -0: no minus sign
  });
}

// Never reached by the program; the text is still well formed.
TEST(NumberText, NotFiniteValues) {
  expect_texts({
      {0x7F800000, " INF "},
      {0xFF800000, "-INF "},
      {0x7FC00000, " NAN "},
      {0xFFC00000, " NAN "},
      {0x7F800001, " NAN "},
  });
}

// --- Randomised comparison with a slow method built on glibc's digits. ---

// Adds one to the last digit of a digit string, with carry. When every digit
// was 9 the string becomes 1 followed by zeros and the result is true: the
// number moved one decade up.
bool add_one(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits[0] = '1';
  return true;
}

// The text worked out from the exact decimal expansion: a binary32 value
// widened to double is exact, and "%.120e" prints all of its at most 112
// significant digits followed by zeros.
std::string reference_text(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  const double magnitude = std::fabs(static_cast<double>(f));
  const std::string sign = std::signbit(f) && magnitude != 0 ? "-" : " ";
  if (magnitude == 0) return sign + "0 ";

  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.120e", magnitude);
  // buffer is "d.<120 digits>e<sign><exponent>"; the value is
  // 0.<digits> * 10^point.
  const std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 120);
  int point = std::atoi(buffer + 123) + 1;
  if (digits.find_first_not_of('0', 112) != std::string::npos) return "inexact";

  // Sixteen digits, half up: the 17th digit is 5 or more.
  std::string sixteen = digits.substr(0, 16);
  if (digits[16] >= '5' && add_one(sixteen)) ++point;

  // Seven digits by the 8th digit.
  std::string kept = sixteen.substr(0, 7);
  if (sixteen[7] >= '5' && add_one(kept)) ++point;

  // Without trailing zeros: n digits, the last of power q.
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  const int n = static_cast<int>(kept.size());
  const int q = point - n;
  const int p = q + n;

  std::string body;
  if (q > 7 || q < -7 || q + n > 7) {
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", p - 1 < 0 ? '-' : '+', std::abs(p - 1));
    body.append(kept, 0, 1);
    if (n > 1) body.append(".").append(kept, 1);
    body.append(exponent);
  } else if (p >= n) {
    body.append(kept).append(p - n, '0');
  } else if (p > 0) {
    body.append(kept, 0, p).append(".").append(kept, p);
  } else {
    body.append(".").append(-p, '0').append(kept);
  }
  return sign + body.append(" ");
}

float float_of(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::uint32_t bits_of(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

bool finite_bits(std::uint32_t bits) { return ((bits >> 23) & 0xFF) != 0xFF; }

// Bit patterns around a positive value's pattern, both signs.
void add_neighbours(std::vector<std::uint32_t>& out, std::uint32_t centre, int reach) {
  for (int d = -reach; d <= reach; ++d) {
    const std::uint32_t bits = centre + static_cast<std::uint32_t>(d);
    if (bits > 0x7F7FFFFF) continue;  // negative offsets past zero wrap
    out.push_back(bits);
    out.push_back(bits | 0x80000000);
  }
}

std::vector<std::uint32_t> random_patterns() {
  std::mt19937_64 random(20240611);
  std::vector<std::uint32_t> patterns;

  // Uniform over the finite bit patterns.
  while (patterns.size() < 1'000'000) {
    const auto bits = static_cast<std::uint32_t>(random());
    if (finite_bits(bits)) patterns.push_back(bits);
  }

  // Around every power of ten in range.
  for (int e = -45; e <= 38; ++e) {
    char decimal[16];
    std::snprintf(decimal, sizeof decimal, "1e%d", e);
    add_neighbours(patterns, bits_of(std::strtof(decimal, nullptr)), 64);
  }

  // Around ties at the 8th digit: seven random digits followed by 5.
  std::uniform_int_distribution<int> digits7(1'000'000, 9'999'999);
  std::uniform_int_distribution<int> exponent(-44, 38);
  for (int i = 0; i < 60'000; ++i) {
    char decimal[32];
    std::snprintf(decimal, sizeof decimal, "%d5e%d", digits7(random), exponent(random) - 7);
    const float f = std::strtof(decimal, nullptr);
    if (!std::isfinite(f) || f == 0) continue;
    add_neighbours(patterns, bits_of(f), 2);
  }
  return patterns;
}

TEST(NumberText, MatchesExactDigitsOnRandomPatterns) {
  int failures = 0;
  for (const std::uint32_t bits : random_patterns()) {
    const NumberText text = number_text(Single::from_bits(bits));
    const std::string expected = reference_text(bits);
    if (text.view() != expected) {
      ADD_FAILURE() << "bits " << hex(bits) << " (" << float_of(bits) << "): got \"" << text.view()
                    << "\", expected \"" << expected << "\"";
      if (++failures == 20) break;
    }
    ASSERT_GE(text.length, 3);
    ASSERT_LE(text.length, 14);
  }
}

}  // namespace
}  // namespace volo
