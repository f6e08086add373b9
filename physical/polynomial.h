// A polynomial's value in Estrin's order: the terms paired first, then the
// pairs with x^2, and so on, whose products are independent of one another
// (shorter to wait for than Horner's chain of dependent steps). The order of
// the operations is fixed, so every build gives the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

namespace volo::physical {

namespace estrin_detail {

// c[2i] + c[2i+1] x for each pair (the last term alone when N is odd).
template <std::size_t N, std::size_t... I>
[[gnu::always_inline]] inline std::array<double, sizeof...(I)> pairs(const std::array<double, N>& c,
                                                                     double x,
                                                                     std::index_sequence<I...>) {
  return {(2 * I + 1 < N ? c[2 * I] + c[2 * I + 1 < N ? 2 * I + 1 : 0] * x : c[2 * I])...};
}

}  // namespace estrin_detail

// c[0] + c[1] x + ... + c[N-1] x^(N-1).
template <std::size_t N>
[[gnu::always_inline]] inline double estrin(const std::array<double, N>& c, double x) {
  if constexpr (N == 1) {
    return c[0];
  } else {
    return estrin(estrin_detail::pairs(c, x, std::make_index_sequence<(N + 1) / 2>{}), x * x);
  }
}

}  // namespace volo::physical
