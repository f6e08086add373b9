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
// the first step and 1.234568 at the second. (Among binary32 values only two
// carry into the 8th digit at the first step, from 0 to 1, so no text changes
// through it; the step stays so that the digits are the ones of the rule.)

#include "console/number_text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// 10^60 lifts the smallest subnormal to sixteen digits; 10^23 brings the
// largest finite value down to them.
constexpr int max_scale_up = 60;
constexpr int max_scale_down = 23;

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
  const int shift = e2 + k;
  if (k <= 27) {
    // 5^27 < 2^63: the product fits in 128 bits, the common case.
    const u128 product = static_cast<u128>(m) * five.word[0];
    if (shift >= 0) return {static_cast<std::uint64_t>(product) << shift, false};
    const int drop = -shift;
    return {static_cast<std::uint64_t>(product >> drop), ((product >> (drop - 1)) & 1) != 0};
  }
  Wide product{};
  u128 t = static_cast<u128>(m) * five.word[0];
  product.word[0] = static_cast<std::uint64_t>(t);
  t = static_cast<u128>(m) * five.word[1] + static_cast<std::uint64_t>(t >> 64);
  product.word[1] = static_cast<std::uint64_t>(t);
  t = static_cast<u128>(m) * five.word[2] + static_cast<std::uint64_t>(t >> 64);
  product.word[2] = static_cast<std::uint64_t>(t);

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
  const bool half = ((product.word[half_bit >> 6] >> (half_bit & 63)) & 1) != 0;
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

constexpr std::array<char, 200> make_digit_pairs() {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}

constexpr auto digit_pairs = make_digit_pairs();

void put_pair(char* out, std::uint32_t value) { std::memcpy(out, &digit_pairs[2 * value], 2); }

// The seven digits of a number in 10^6..10^7-1.
void put_seven_digits(char* out, std::uint32_t value) {
  const std::uint32_t high = value / 10000;
  const std::uint32_t low = value % 10000;
  out[0] = static_cast<char>('0' + high / 100);
  put_pair(out + 1, high % 100);
  put_pair(out + 3, low / 100);
  put_pair(out + 5, low % 100);
}

NumberText short_text(std::string_view bytes) {
  NumberText text;
  text.length = static_cast<std::uint8_t>(bytes.size());
  std::memcpy(text.bytes.data(), bytes.data(), bytes.size());
  return text;
}

}  // namespace

NumberText number_text(Single value) {
  const std::uint32_t bits = value.bits();
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased_exponent = (bits >> 23) & 0xFF;
  const std::uint32_t fraction = bits & 0x7F'FFFF;

  // Infinities and not-a-number never reach a print statement; they get a
  // short word in place of digits.
  if (biased_exponent == 0xFF) {
    if (fraction != 0) return short_text(" NAN ");
    return short_text(negative ? "-INF " : " INF ");
  }

  // Zero of either sign: a blank sign position and the single digit 0.
  if (biased_exponent == 0 && fraction == 0) return short_text(" 0 ");

  // Sixteen-digit expansion. The magnitude is m * 2^e2; with b its bit
  // length, 2^(b-1) <= v < 2^b, so the decimal point position `point` (v is
  // 0.d1d2... * 10^point) is the estimate below or one more. Scaling by
  // 10^(16 - estimate) gives 16 or 17 whole digits; with 17 the last one is
  // the rounding digit, since a rest below one unit cannot lift it past 5.
  const std::uint32_t m = biased_exponent == 0 ? fraction : (fraction | 0x80'0000);
  const int e2 = biased_exponent == 0 ? -149 : static_cast<int>(biased_exponent) - 150;
  const int b = static_cast<int>(std::bit_width(m)) + e2;
  int point = (((b - 1) * 78913) >> 18) + 1;  // floor((b-1) log10 2) + 1

  const int s = point - 16;
  const ScaledDigits scaled = s < 0 ? scale_up(m, e2, -s) : scale_down(m, e2, s);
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

  // Seven digits, decided by the 8th digit alone, half away from zero.
  const std::uint64_t digits8 = digits16 / ten_to_8;
  std::uint32_t kept = static_cast<std::uint32_t>(digits8 / 10);
  if (digits8 % 10 >= 5) {
    ++kept;
    if (kept == ten_to_7) {  // carried through all seven: one decade higher
      kept /= 10;
      ++point;
    }
  }

  // Trailing zeros: the digits D are the first n of the seven, the last of
  // them of power q. The zeros after them stay in `digit`, and so do eight
  // more, so that the forms below can copy whole eight-byte runs and let the
  // length cut them.
  char digit[16];
  std::memset(digit, '0', sizeof digit);
  put_seven_digits(digit, kept);
  int n = 7;
  while (digit[n - 1] == '0') --n;  // digit[0] is never 0
  const int q = point - n;
  const int p = q + n;  // digits in front of the decimal point

  // The text goes together in `line`: sign position, body, trailing blank.
  char line[32] = {};
  // Sign position: "-" for a negative value (zero is done), else a blank.
  line[0] = negative ? '-' : ' ';
  char* const body = line + 1;
  int body_length;

  // Choice of form: the exponent form when the number would need more than
  // seven integer digits or its last digit lies past the seventh decimal place.
  if (q > 7 || q < -7 || p > 7) {
    // Exponent form: d[.ddd]E±xx, the exponent e in two digits
    // (binary32 exponents run from -45 to +38).
    const int e = p - 1;
    body[0] = digit[0];
    body[1] = '.';
    std::memcpy(body + 2, digit + 1, 8);
    const int at = n > 1 ? n + 1 : 1;  // the point only with further digits
    body[at] = 'E';
    body[at + 1] = e < 0 ? '-' : '+';
    put_pair(body + at + 2, static_cast<std::uint32_t>(e < 0 ? -e : e));
    body_length = at + 4;
  } else if (p >= n) {
    // Fixed form, an integer: D and p - n zeros, the first p of the seven.
    std::memcpy(body, digit, 8);
    body_length = p;
  } else if (p > 0) {
    // Fixed form with p digits in front of the point.
    std::memcpy(body, digit, 8);
    body[p] = '.';
    std::memcpy(body + p + 1, digit + p, 8);
    body_length = n + 1;
  } else {
    // Fixed form below one: the point, -p zeros, D; no zero in front.
    body[0] = '.';
    std::memset(body + 1, '0', 8);
    std::memcpy(body + 1 - p, digit, 8);
    body_length = 1 - p + n;
  }

  // The trailing blank. The eight-byte copies may have left digits behind
  // it; they are cleared so that the bytes past the length stay zero.
  body[body_length] = ' ';
  std::memset(body + body_length + 1, 0, 16);

  NumberText text;
  std::memcpy(text.bytes.data(), line, text.bytes.size());
  text.length = static_cast<std::uint8_t>(body_length + 2);
  return text;
}

}  // namespace volo
