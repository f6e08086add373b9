// A polynomial's value in Estrin's order: the terms paired first, then the
// pairs with x^2, and so on, whose products are independent of one another
// (shorter to wait for than Horner's chain of dependent steps). The order of
// the operations is fixed, so every build gives the same bits.
#pragma once

#include <array>
#include <cstddef>

namespace volo::physical {

// c[0] + c[1] x + ... + c[N-1] x^(N-1).
template <std::size_t N>
[[gnu::always_inline]] inline double estrin(const std::array<double, N>& c, double x) {
  std::array<double, N> p = c;
  std::size_t n = N;
  double power = x;
  while (n > 1) {
    const std::size_t half = (n + 1) / 2;
    for (std::size_t i = 0; i < half; ++i) {
      p[i] = 2 * i + 1 < n ? p[2 * i] + p[2 * i + 1] * power : p[2 * i];
    }
    n = half;
    power = power * power;
  }
  return p[0];
}

}  // namespace volo::physical
