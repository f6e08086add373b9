// The atmosphere against the 1976 standard's published table, and shifted to
// a launch site.
#include <gtest/gtest.h>

#include <cmath>

#include "physical/atmosphere.h"

namespace volo::physical {
namespace {

// Within `digits` significant digits of the published value.
::testing::AssertionResult agrees(double got, double published, int digits) {
  const double tolerance = 0.5 * std::pow(10.0, std::floor(std::log10(published)) - digits + 1);
  if (std::fabs(got - published) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " against " << published;
}

TEST(PhysicalAtmosphere, MatchesTheStandardTableToFourDigits) {
  struct Entry {
    double altitude_m;  // geometric
    double temperature_k;
    double pressure_pa;
    double density_kg_m3;
  };
  const Entry table[] = {
      {0, 288.15, 101325, 1.2250},       {1000, 281.65, 89876, 1.1117},
      {5000, 255.68, 54048, 0.73643},    {11000, 216.77, 22700, 0.36480},
      {20000, 216.65, 5529.3, 0.088910},
  };
  for (const Entry& e : table) {
    const Air air = Atmosphere::standard(e.altitude_m);
    SCOPED_TRACE(e.altitude_m);
    EXPECT_TRUE(agrees(air.temperature_k, e.temperature_k, 4));
    EXPECT_TRUE(agrees(air.pressure_pa, e.pressure_pa, 4));
    EXPECT_TRUE(agrees(air.density_kg_m3, e.density_kg_m3, 4));
  }
  EXPECT_TRUE(agrees(Atmosphere::standard(0).speed_of_sound_m_s, 340.29, 5));
  EXPECT_TRUE(agrees(Atmosphere::standard(30000).density_kg_m3, 0.018410, 4));
}

TEST(PhysicalAtmosphere, ShiftedToTheSite) {
  // The standard site: the same air as the table at its altitude.
  const Atmosphere high(LaunchSite{1500, {}, {}});
  for (double h : {0.0, 800.0, 12000.0}) {
    const Air a = high.at(h), b = Atmosphere::standard(1500 + h);
    EXPECT_NEAR(a.density_kg_m3, b.density_kg_m3, 1e-12 * b.density_kg_m3) << h;
    EXPECT_NEAR(a.temperature_k, b.temperature_k, 1e-9) << h;
  }
  // A hot day at a low-pressure site: the ground values given, the same lapse
  // above them, the density by the gas law.
  const Atmosphere hot(LaunchSite{0, 35.0, 990.0});
  const Air ground = hot.at(0);
  EXPECT_DOUBLE_EQ(ground.temperature_k, 308.15);
  EXPECT_DOUBLE_EQ(ground.pressure_pa, 99000);
  EXPECT_NEAR(ground.density_kg_m3, 99000 * 0.0289644 / (8.31432 * 308.15), 1e-12);
  EXPECT_NEAR(hot.at(1000).temperature_k, 308.15 - 6.5 * 0.99984, 1e-3);
  EXPECT_LT(hot.at(1000).density_kg_m3, Atmosphere::standard(1000).density_kg_m3);
  // The density falls steadily through every layer boundary.
  double previous = hot.at(0).density_kg_m3;
  for (double h = 250; h <= 40000; h += 250) {
    const double rho = hot.at(h).density_kg_m3;
    EXPECT_LT(rho, previous) << h;
    previous = rho;
  }
}

}  // namespace
}  // namespace volo::physical
