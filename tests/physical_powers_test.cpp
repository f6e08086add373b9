// The flight's powers with fixed exponents against the C library's long
// double versions (64-bit significands, far below a double's ulp), over the
// ranges they are given for and at their edges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "physical/elementary.h"
#include "physical/powers.h"
#include "tests/support/ulps.h"

namespace volo::physical {
namespace {

using testing::ulps;

long double density_ratio_l(double x) {
  return powl(1.0L + x, static_cast<long double>(troposphere_density_exponent));
}

TEST(PhysicalPowers, TroposphereDensityRatioWithinAnUlpOverItsRange) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> range(troposphere_ratio_low, troposphere_ratio_high);
  std::uniform_real_distribution<double> near_zero(-1e-6, 1e-6);
  double worst = 0;
  for (int i = 0; i < 400000; ++i) {
    for (double x : {range(random), near_zero(random)}) {
      worst = std::max(worst, ulps(troposphere_density_ratio(x), density_ratio_l(x)));
    }
  }
  // The range's ends, its nodes and the points halfway between them.
  for (int j = -256; j <= 32; ++j) {
    const double x = j / 512.0;
    worst = std::max(worst, ulps(troposphere_density_ratio(x), density_ratio_l(x)));
  }
  EXPECT_LE(worst, 1.0);
  EXPECT_EQ(troposphere_density_ratio(0), 1);
}

TEST(PhysicalPowers, TroposphereDensityRatioBeyondItsRangeIsPow) {
  for (double x : {-0.9, -0.5000001, 0.0625001, 0.5, 3.0}) {
    EXPECT_EQ(troposphere_density_ratio(x), pow_fixed(1 + x, troposphere_density_exponent)) << x;
  }
  EXPECT_TRUE(std::isnan(troposphere_density_ratio(std::numeric_limits<double>::quiet_NaN())));
}

TEST(PhysicalPowers, SeventhRootWithinAnUlp) {
  std::mt19937_64 random(7);
  // The wind's heights over the reference, 1 mm to the profile's top, and
  // every binade beyond, subnormals too.
  std::uniform_real_distribution<double> heights(1e-4, 100), binades(-1074, 1023);
  double worst = 0;
  for (int i = 0; i < 400000; ++i) {
    for (double x : {heights(random), std::exp2(binades(random))}) {
      worst = std::max(worst, ulps(seventh_root(x), powl(x, 1.0L / 7)));
    }
  }
  EXPECT_LE(worst, 1.0);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    double root;
  };
  const Case exact[] = {{0, 0},    {1, 1}, {128, 2}, {0x1p-70, 0x1p-10}, {0x1p-1071, 0x1p-153},
                        {inf, inf}};
  for (const Case& c : exact) EXPECT_EQ(seventh_root(c.x), c.root) << c.x;
  EXPECT_TRUE(std::isnan(seventh_root(-1)));
}

TEST(PhysicalPowers, InverseFifthRootOfTheStepControlWithinItsBound) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> decades(-320, 300);
  double worst = 0;
  for (int i = 0; i < 200000; ++i) {
    const double x = std::pow(10.0, decades(random));
    const long double root = powl(static_cast<long double>(x), -0.2L);
    worst = std::max(worst, static_cast<double>(std::fabs(inverse_fifth_root(x) / root - 1)));
  }
  EXPECT_LE(worst, 5e-5);
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(inverse_fifth_root(0), inf);
  EXPECT_EQ(inverse_fifth_root(inf), 0);
  EXPECT_TRUE(std::isnan(inverse_fifth_root(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace volo::physical
