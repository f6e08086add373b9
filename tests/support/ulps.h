// The error of a double in units of the last place, against a long double
// reference (64-bit significands, far below a double's ulp).
#pragma once

#include <cmath>

namespace volo::testing {

// The error of `got` in units of the last place of the double nearest `want`.
inline double ulps(double got, long double want) {
  const double nearest = static_cast<double>(want);
  const double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - want) / ulp);
}

}  // namespace volo::testing
