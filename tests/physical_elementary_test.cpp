// The flight's own exp, log, pow, sin, cos (of degrees and of radians) and atan2 against the C
// library's long double versions (64-bit significands, far below a double's ulp), over the ranges
// the flight uses and beyond.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "physical/elementary.h"
#include "tests/support/ulps.h"

namespace volo::physical {
namespace {

using testing::ulps;

constexpr long double pi_l = 3.141592653589793238462643383279502884L;

TEST(PhysicalElementary, WithinTheirUlpBoundsOnRandomArguments) {
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> exp_range(-708, 709.7), decades(-300, 300),
      near_one(-1e-3, 1e-3), base(0.05, 20), exponent(-7, 7), angle(-90, 90);
  double exp_error = 0, log_error = 0, pow_error = 0, sin_error = 0, cos_error = 0;
  for (int i = 0; i < 200000; ++i) {
    const double x = exp_range(random);
    exp_error = std::max(exp_error, ulps(exp_fixed(x), expl(x)));
    for (double l : {std::pow(10.0, decades(random)), 1 + near_one(random)}) {
      log_error = std::max(log_error, ulps(log_fixed(l), logl(l)));
    }
    const double a = base(random), b = exponent(random);
    pow_error = std::max(pow_error,
                         ulps(pow_fixed(a, b), powl(a, b)) / (2 + 4 * std::fabs(b * std::log(a))));
    // Beyond 45 degrees the reference is taken from the complement too, the
    // long double product d * pi / 180 being too coarse where cos is near 0.
    const double d = angle(random);
    const long double complement = (90 - std::fabs(d)) * pi_l / 180;
    const long double radians = d * pi_l / 180;
    const bool steep = std::fabs(d) > 45;
    sin_error = std::max(sin_error, ulps(sin_degrees(d), steep ? std::copysign(cosl(complement), d)
                                                               : sinl(radians)));
    cos_error = std::max(cos_error, ulps(cos_degrees(d), steep ? sinl(complement) : cosl(radians)));
  }
  EXPECT_LE(exp_error, 1.0);
  EXPECT_LE(log_error, 2.0);
  EXPECT_LE(pow_error, 1.0) << "pow within 2 + 4 |y ln x| ulp";
  EXPECT_LE(sin_error, 2.0);
  EXPECT_LE(cos_error, 2.0);
}

TEST(PhysicalElementary, ExactValuesAndEdges) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double got;
    double want;
  };
  const Case cases[] = {
      {exp_fixed(0), 1},    {exp_fixed(-800), 0},  {exp_fixed(710), inf}, {log_fixed(1), 0},
      {log_fixed(0), -inf}, {log_fixed(inf), inf}, {pow_fixed(0, 2), 0},  {pow_fixed(0, 0), 1},
      {pow_fixed(2, 0), 1}, {sin_degrees(0), 0},   {cos_degrees(0), 1},   {sin_degrees(90), 1},
      {cos_degrees(90), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_TRUE(std::isnan(log_fixed(-1)));
  EXPECT_TRUE(std::isnan(exp_fixed(std::numeric_limits<double>::quiet_NaN())));
  // Subnormal arguments and the largest results.
  EXPECT_LE(ulps(log_fixed(0x1p-1070), logl(0x1p-1070L)), 2.0);
  for (double x : {709.78, -708.39}) EXPECT_LE(ulps(exp_fixed(x), expl(x)), 1.0) << x;
}

TEST(PhysicalElementary, Atan2WithinTwoUlpInEveryQuadrant) {
  std::mt19937_64 random(20270101);
  std::uniform_real_distribution<double> unit(-1, 1), decades(-30, 30);
  double error = 0;
  for (int i = 0; i < 200000; ++i) {
    // Points at every direction and scale, and close to the axes and the
    // diagonals, where the reduction changes its branch.
    const double scale = std::pow(10.0, decades(random));
    double x = unit(random) * scale, y = unit(random) * scale;
    if (i % 4 == 1) y = x * (1 + unit(random) * 1e-9);
    if (i % 4 == 2) y = x * unit(random) * 1e-6;
    error = std::max(error, ulps(atan2_fixed(y, x), atan2l(y, x)));
  }
  EXPECT_LE(error, 2.0);
}

TEST(PhysicalElementary, SineAndCosineOfRadiansWithinTwoUlp) {
  std::mt19937_64 random(20270102);
  std::uniform_real_distribution<double> unit(-1, 1), decades(-8, 6);
  double sin_error = 0, cos_error = 0;
  for (int i = 0; i < 200000; ++i) {
    // Angles of every size up to the reduction's range, and next to the
    // multiples of pi/2, where the reduced argument nearly cancels.
    double x = unit(random) * std::pow(10.0, decades(random));
    if (i % 3 == 1)
      x = std::nearbyint(unit(random) * 1e5) * (pi_l / 2) * (1 + unit(random) * 1e-12);
    if (std::fabs(x) >= 1.6e6) continue;
    const SineCosine sc = sin_cos(x);
    sin_error = std::max(sin_error, ulps(sc.sin, sinl(x)));
    cos_error = std::max(cos_error, ulps(sc.cos, cosl(x)));
  }
  EXPECT_LE(sin_error, 2.0);
  EXPECT_LE(cos_error, 2.0);
  EXPECT_EQ(sin_cos(0).sin, 0);
  EXPECT_EQ(sin_cos(0).cos, 1);
  EXPECT_TRUE(std::isnan(sin_cos(std::numeric_limits<double>::infinity()).sin));
  EXPECT_TRUE(std::isnan(sin_cos(std::numeric_limits<double>::quiet_NaN()).cos));
}

TEST(PhysicalElementary, Atan2OfTheAxesZerosAndInfinities) {
  const double inf = std::numeric_limits<double>::infinity();
  const double pi = 3.14159265358979323846;
  struct Case {
    double y, x, want;
  };
  const Case cases[] = {
      {0.0, 1, 0.0},    {-0.0, 1, -0.0}, {0.0, -1, pi},    {-0.0, -1, -pi},     {1, 0, pi / 2},
      {-1, 0, -pi / 2}, {0.0, 0.0, 0.0}, {0.0, -0.0, pi},  {1, 1, pi / 4},      {inf, inf, pi / 4},
      {1, inf, 0.0},    {1, -inf, pi},   {inf, 1, pi / 2}, {-inf, -1, -pi / 2},
  };
  for (const Case& c : cases) {
    const double got = atan2_fixed(c.y, c.x);
    EXPECT_EQ(got, c.want) << c.y << ", " << c.x;
    EXPECT_EQ(std::signbit(got), std::signbit(c.want)) << c.y << ", " << c.x;
  }
  EXPECT_TRUE(std::isnan(atan2_fixed(std::numeric_limits<double>::quiet_NaN(), 1)));
}

}  // namespace
}  // namespace volo::physical
