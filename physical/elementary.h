// exp, log, pow, sin, cos and atan2 written with fixed polynomials and binary64
// operations only, so that every compiler, optimisation level and processor
// gives the same bits (the C library's versions differ from one library to
// the next). sqrt, which IEEE 754 rounds exactly, is taken from the library.
#pragma once

#include <bit>
#include <cstdint>

namespace volo::physical {

// 2^k for k in [-1022, 1023], from its bits.
constexpr double power_of_two(int k) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// e^x. Below -708.39 (where the result leaves the normal range) the result is
// 0; above 709.78 it is +infinity. Within 1 ulp of the exact value.
double exp_fixed(double x);

// The natural logarithm: -infinity at 0, NaN below 0. Within 2 ulp.
double log_fixed(double x);

// x^y for x >= 0 as e^(y log x): 0^y is 0 for y > 0 and 1 for y = 0. The error
// grows with |y log x|: within 2 + 4 |y log x| ulp.
double pow_fixed(double x, double y);

// The sine and cosine of an angle in degrees between -90 and 90 (a rail's
// lean), within 2 ulp.
double sin_degrees(double degrees);
double cos_degrees(double degrees);

// The sine and cosine of an angle in radians (a turning rocket's pitch, of
// any size), both at once, within 2 ulp for |radians| below 1.6e6 (the range
// its reduction by pi/2 is exact for: a rocket tumbling at 100 turns a
// second for an hour stays below it). NaN for an argument not finite.
struct SineCosine {
  double sin;
  double cos;
};
SineCosine sin_cos(double radians);

// The angle in radians, in [-pi, pi], of the point (x, y) seen from the
// origin, within 2 ulp: 0 for (x >= 0, y = 0) and +-pi for x < 0 (the sign of
// y's zero kept); NaN when either is NaN.
double atan2_fixed(double y, double x);

}  // namespace volo::physical
