// The printed text of a number.
//
// The conversion works on the bits of the binary32 value with exact integer
// arithmetic only: no floating-point operation, no locale, no allocation. A
// finite value is m * 2^e2 with m below 2^24 and e2 in -149..104. Its first
// sixteen decimal digits, rounded half up, come from one of two exact
// computations:
//
//  - below 10^16, v * 10^k = m * 5^k * 2^(e2 + k) for k in 1..60: m * 5^k is
//    at most 164 bits and is held in three 64-bit words, so the digits and the
//    half-unit bit below them are plain bits of that product;
//  - from 10^16 up, v is an integer below 2^128, and the digits are its
//    quotient by 10^s (s at most 23) with the remainder compared to half.
//
// The text then takes two roundings on purpose: first to sixteen digits half
// up, then to seven digits decided by the eighth digit of those sixteen alone.
// A value whose digits run 1.23456749999999999... thus becomes 1.2345675 at
// the first step and 1.234568 at the second.

#include "console/number_text.h"

#include <array>
#include <bit>
#include <cstdint>

namespace volo {
namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t ten_to_7 = 10'000'000;
constexpr std::uint64_t ten_to_8 = 100'000'000;
constexpr std::uint64_t ten_to_16 = 10'000'000'000'000'000;

// 5^k in three 64-bit words, the least significant first, with a fourth word
// that stays zero so that a 64-bit window can always read one word further.
struct Wide {
  std::uint64_t word[4];
};

constexpr int max_scale_up = 60;   // 10^60 lifts the smallest subnormal to 16 digits
constexpr int max_scale_down = 23; // 10^23 brings the largest finite down to 16 digits

constexpr std::array<Wide, max_scale_up + 1> make_powers_of_five() {
  std::array<Wide, max_scale_up + 1> table{};
  Wide power{{1, 0, 0, 0}};
  for (int k = 0; k <= max_scale_up; ++k) {
    table[k] = power;
    std::uint64_t carry = 0;
    for (std::uint64_t& w : power.word) {
      const u128 product = static_cast<u128>(w) * 5 + carry;
      w = static_cast<std::uint64_t>(product);
      carry = static_cast<std::uint64_t>(product >> 64);
    }
  }
  return table;
}

constexpr auto powers_of_five = make_powers_of_five();

constexpr std::array<u128, max_scale_down + 1> make_powers_of_ten() {
  std::array<u128, max_scale_down + 1> table{};
  u128 power = 1;
  for (int s = 0; s <= max_scale_down; ++s) {
    table[s] = power;
    power *= 10;
  }
  return table;
}

constexpr auto powers_of_ten = make_powers_of_ten();

// The whole part of v / 10^s and whether the rest is half a unit or more.
struct ScaledDigits {
  std::uint64_t whole;
  bool half_or_more;
};

// v = m * 2^e2 times 10^k, k >= 1.
ScaledDigits scale_up(std::uint32_t m, int e2, int k) {
  const Wide& five = powers_of_five[k];
  Wide product{};
  u128 t = static_cast<u128>(m) * five.word[0];
  product.word[0] = static_cast<std::uint64_t>(t);
  t = static_cast<u128>(m) * five.word[1] + static_cast<std::uint64_t>(t >> 64);
  product.word[1] = static_cast<std::uint64_t>(t);
  t = static_cast<u128>(m) * five.word[2] + static_cast<std::uint64_t>(t >> 64);
  product.word[2] = static_cast<std::uint64_t>(t);

  const int shift = e2 + k;
  if (shift >= 0) {
    // An integer below 10^17: the product is small and the shift exact.
    return {product.word[0] << shift, false};
  }
  // The product shifted right by `drop` bits; drop is at most about 115 since
  // the result keeps at least 50 bits, so the window never passes word 2.
  const int drop = -shift;
  const int index = drop >> 6;
  const int offset = drop & 63;
  std::uint64_t whole = product.word[index] >> offset;
  if (offset != 0) whole |= product.word[index + 1] << (64 - offset);
  const int half_bit = drop - 1;
  const bool half =
      ((product.word[half_bit >> 6] >> (half_bit & 63)) & 1) != 0;
  return {whole, half};
}

// v = m * 2^e2, an integer (e2 >= 0), divided by 10^s.
ScaledDigits scale_down(std::uint32_t m, int e2, int s) {
  const u128 v = static_cast<u128>(m) << e2;
  const u128 five_to_s = powers_of_ten[s] >> s;  // 10^s / 2^s
  // floor(floor(v / 2^s) / 5^s) is floor(v / 10^s).
  const std::uint64_t whole = static_cast<std::uint64_t>((v >> s) / five_to_s);
  const u128 rest = v - static_cast<u128>(whole) * powers_of_ten[s];
  return {whole, rest * 2 >= powers_of_ten[s]};
}

void put(NumberText& text, char c) { text.bytes[text.length++] = c; }

void put_zeros(NumberText& text, int count) {
  for (int i = 0; i < count; ++i) put(text, '0');
}

NumberText not_finite_text(bool negative, bool nan) {
  NumberText text;
  put(text, negative && !nan ? '-' : ' ');
  for (const char* c = nan ? "NAN" : "INF"; *c != '\0'; ++c) put(text, *c);
  put(text, ' ');
  return text;
}

}  // namespace

NumberText number_text(Single value) {
  const std::uint32_t bits = value.bits();
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased_exponent = (bits >> 23) & 0xFF;
  const std::uint32_t fraction = bits & 0x7F'FFFF;

  if (biased_exponent == 0xFF) return not_finite_text(negative, fraction != 0);

  NumberText text;

  // 1. Sign position: "-" for a negative value other than zero, else a blank.
  const bool zero = biased_exponent == 0 && fraction == 0;
  put(text, negative && !zero ? '-' : ' ');

  // 2. Zero of either sign is the single digit 0.
  if (zero) {
    put(text, '0');
    put(text, ' ');
    return text;
  }

  // 3. Sixteen-digit expansion. The magnitude is m * 2^e2; with b its bit
  // length, 2^(b-1) <= v < 2^b, so the decimal point position `point` (v is
  // 0.d1d2... * 10^point) is the estimate below or one more. Scaling by
  // 10^(16 - estimate) gives 16 or 17 whole digits; with 17 the last one is
  // the rounding digit, since a rest below one unit cannot lift it past 5.
  const std::uint32_t m =
      biased_exponent == 0 ? fraction : (fraction | 0x80'0000);
  const int e2 = biased_exponent == 0 ? -149 : static_cast<int>(biased_exponent) - 150;
  const int b = static_cast<int>(std::bit_width(m)) + e2;
  int point = (((b - 1) * 78913) >> 18) + 1;  // floor((b-1) log10 2) + 1

  const int s = point - 16;
  ScaledDigits scaled = s < 0 ? scale_up(m, e2, -s) : scale_down(m, e2, s);
  std::uint64_t digits16 = scaled.whole;
  bool round_up = scaled.half_or_more;
  if (digits16 >= ten_to_16) {
    round_up = digits16 % 10 >= 5;
    digits16 /= 10;
    ++point;
  }
  if (round_up) {
    ++digits16;
    if (digits16 == ten_to_16) {
      digits16 /= 10;
      ++point;
    }
  }
  // Trailing zeros of the sixteen digits are of no account here: a dropped
  // 8th digit reads the same as a 0, which rounds nothing.

  // 4. Seven digits, decided by the 8th digit alone, half away from zero.
  const std::uint64_t digits8 = digits16 / ten_to_8;
  std::uint32_t kept = static_cast<std::uint32_t>(digits8 / 10);
  if (digits8 % 10 >= 5) {
    ++kept;
    if (kept == ten_to_7) {  // carried through all seven: one decade higher
      kept /= 10;
      ++point;
    }
  }

  // 5. Trailing zeros: D = kept with n digits, the last of power q.
  int n = 7;
  while (kept % 10 == 0) {
    kept /= 10;
    --n;
  }
  const int q = point - n;

  char digit[7];
  for (int i = n - 1; i >= 0; --i) {
    digit[i] = static_cast<char>('0' + kept % 10);
    kept /= 10;
  }

  // 6. Choice of form: the exponent form when the number would need more than
  // seven integer digits or its last digit lies past the seventh decimal place.
  const int p = q + n;  // digits in front of the decimal point
  if (q > 7 || q < -7 || p > 7) {
    // 8. Exponent form: d[.ddd]E±xx with the exponent in two digits.
    const int e = p - 1;
    put(text, digit[0]);
    if (n > 1) {
      put(text, '.');
      for (int i = 1; i < n; ++i) put(text, digit[i]);
    }
    put(text, 'E');
    put(text, e < 0 ? '-' : '+');
    const int magnitude = e < 0 ? -e : e;
    put(text, static_cast<char>('0' + magnitude / 10));
    put(text, static_cast<char>('0' + magnitude % 10));
  } else if (p >= n) {
    // 7. Fixed form, an integer: the digits and p - n zeros.
    for (int i = 0; i < n; ++i) put(text, digit[i]);
    put_zeros(text, p - n);
  } else if (p > 0) {
    // 7. Fixed form with p digits before the point.
    for (int i = 0; i < p; ++i) put(text, digit[i]);
    put(text, '.');
    for (int i = p; i < n; ++i) put(text, digit[i]);
  } else {
    // 7. Fixed form below one: no zero in front of the point.
    put(text, '.');
    put_zeros(text, -p);
    for (int i = 0; i < n; ++i) put(text, digit[i]);
  }

  // 9. The trailing blank.
  put(text, ' ');
  return text;
}

}  // namespace volo
