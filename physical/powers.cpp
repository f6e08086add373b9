#include "physical/powers.h"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "physical/elementary.h"
#include "physical/polynomial.h"
#include "physical/power_tables.h"

namespace volo::physical {
namespace {

static_assert(power_tables::troposphere_exponent == troposphere_density_exponent,
              "physical/power_tables.h is to be made again by tools/make-power-tables");

// The binomial series' coefficients of (1 + r)^e, C(e, n) for n = 1..N, from
// C(e, n) = C(e, n - 1) (e - n + 1) / n, computed by the compiler in the
// same binary64 operations everywhere.
template <std::size_t N>
constexpr std::array<double, N> binomial_coefficients(double e) {
  std::array<double, N> c{};
  double term = 1;
  for (std::size_t n = 1; n <= N; ++n) {
    term = term * (e - static_cast<double>(n - 1)) / static_cast<double>(n);
    c[n - 1] = term;
  }
  return c;
}

// (1 + r)^e - 1 = r (C(e,1) + C(e,2) r + ...). For the troposphere's
// exponent (about 4.26) and |r| <= 1/256 the terms past the sixth are below
// 1e-19 of the result.
constexpr auto troposphere_series = binomial_coefficients<6>(troposphere_density_exponent);
// For 1/7 and |r| <= 1/130, those past the seventh.
constexpr auto seventh_root_series = binomial_coefficients<7>(1.0 / 7);

// 1.5 2^52: added to a double below 2^51 in magnitude, the sum's last place
// is 1, so the sum is rounded to an integer.
constexpr double round_to_integer = 0x1.8p52;

constexpr int troposphere_nodes = std::size(power_tables::troposphere);
// 1 / (1 + j/256), each a correctly rounded quotient.
constexpr auto troposphere_inverses = [] {
  std::array<double, troposphere_nodes> inverse{};
  for (int n = 0; n < troposphere_nodes; ++n) {
    inverse[static_cast<std::size_t>(n)] =
        1 / (1 + static_cast<double>(n + power_tables::troposphere_first) / 256);
  }
  return inverse;
}();

// The middles of the 64 parts of [1, 2), 1 + (i + 1/2)/64, and their inverses.
constexpr auto seventh_root_middles = [] {
  std::array<double, 64> m{};
  for (std::size_t i = 0; i < 64; ++i) m[i] = 1 + (static_cast<double>(i) + 0.5) / 64;
  return m;
}();
constexpr auto seventh_root_inverses = [] {
  std::array<double, 64> inverse{};
  for (std::size_t i = 0; i < 64; ++i) inverse[i] = 1 / seventh_root_middles[i];
  return inverse;
}();

// x = 2^exponent m with m in [1, 2), for a finite x > 0 (subnormals too).
// `scale`, a multiple of the root taken, keeps the exponent's split exact.
struct Binary {
  int exponent;
  std::uint64_t fraction;  // m's 52 bits after the point
  double mantissa;
};
Binary split(double x, int scale) {
  int exponent = 0;
  if (x < 0x1p-1022) {
    x *= power_of_two(scale);
    exponent = -scale;
  }
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFFull;
  return {exponent + static_cast<int>(bits >> 52) - 1023, fraction,
          std::bit_cast<double>(fraction | 0x3FF0000000000000ull)};
}

// exponent = n q + k with 0 <= k < n.
struct Division {
  int q;
  int k;
};
Division divide(int exponent, int n) {
  int q = exponent / n;
  int k = exponent - q * n;
  if (k < 0) {
    k += n;
    --q;
  }
  return {q, k};
}

// x^(-1/n) = 2^(-q) 2^(-k/n) m^(-1/n), x = 2^(nq + k) m, m^(-1/n) from its
// polynomial in m - 3/2 on [1, 2].
template <int N>
double inverse_root(double x, const double (&steps)[N], const double (&polynomial)[5]) {
  if (x != x) return x;
  if (x == 0) return std::numeric_limits<double>::infinity();
  if (x == std::numeric_limits<double>::infinity()) return 0;
  const Binary b = split(x, 60);
  const Division d = divide(b.exponent, N);
  const std::array<double, 5> c{polynomial[0], polynomial[1], polynomial[2], polynomial[3],
                                polynomial[4]};
  return estrin(c, b.mantissa - 1.5) * steps[d.k] * power_of_two(-d.q);
}

}  // namespace

// (1 + x)^e = (1 + x_j)^e (1 + r)^e with x_j = j/256 the nearest node and
// r = (x - x_j) / (1 + x_j), |r| <= 1/256: the table's value, in two parts,
// times the binomial series. x - x_j is exact (both are multiples of x's
// last place, and it is below 2^-9).
double troposphere_density_ratio(double x) {
  if (!(x >= troposphere_ratio_low && x <= troposphere_ratio_high)) {
    return pow_fixed(1 + x, troposphere_density_exponent);
  }
  // The nearest node by adding and taking away 1.5 2^52, which rounds x 256
  // to an integer in binary64 itself: x - x_j needs no conversion from an
  // integer on its way (the table's index is taken from it beside).
  const double node = (x * 256 + round_to_integer) - round_to_integer;
  const auto n = static_cast<std::size_t>(static_cast<int>(node) - power_tables::troposphere_first);
  const double r = (x - node * (1.0 / 256)) * troposphere_inverses[n];
  const double q = r * estrin(troposphere_series, r);
  const double(&t)[2] = power_tables::troposphere[n];
  return t[0] + (t[0] * q + t[1]);
}

// x^(1/7) = 2^q (2^(k/7) m_i^(1/7)) (1 + r)^(1/7) with x = 2^(7q + k) m,
// m_i the middle of the 64th of [1, 2) that holds m and r = (m - m_i) / m_i,
// |r| <= 1/129; m - m_i is exact (both in [1, 2), less than 2^-7 apart).
double seventh_root(double x) {
  if (!(x > 0)) return x == 0 ? 0 : std::numeric_limits<double>::quiet_NaN();
  if (x == std::numeric_limits<double>::infinity()) return x;
  const Binary b = split(x, 56);
  const Division d = divide(b.exponent, 7);
  const auto i = static_cast<std::size_t>(b.fraction >> 46);
  const double r = (b.mantissa - seventh_root_middles[i]) * seventh_root_inverses[i];
  const double s = r * estrin(seventh_root_series, r);
  const double(&t)[2] = power_tables::seventh_roots[d.k][i];
  return (t[0] + (t[0] * s + t[1])) * power_of_two(d.q);
}

double inverse_fifth_root(double x) {
  return inverse_root(x, power_tables::inverse_fifth_root_steps,
                      power_tables::inverse_fifth_root_polynomial);
}

}  // namespace volo::physical
