// The drag terms that belong to no one shape, against their closed forms:
// the air's viscosity, skin friction in each of its regimes, the stagnation
// pressure, the base drag below and above Mach 1, launch lugs and rail
// buttons, and the axial drag's growth with the angle of attack.
#include <gtest/gtest.h>

#include <cmath>

#include "design/aerodynamics_drag.h"

namespace volo::design {
namespace {

constexpr double pi = 3.14159265358979323846;

TEST(DesignDragTerms, ViscosityAndReynoldsNumberOfTheStandardAtmosphere) {
  // The 1976 standard's sea-level viscosity, 1.7894e-5 Pa s; a rocket at
  // 100 m/s there meets 6.85e6 per metre.
  EXPECT_NEAR(air_viscosity_pa_s(288.15), 1.78938e-5, 1e-10);
  const physical::Air air = physical::Atmosphere::standard(0);
  EXPECT_NEAR(unit_reynolds_number(100, air), 1.225 * 100 / 1.78938e-5, 2e2);
  // The flight's form, from the speed of sound in place of the temperature.
  for (double altitude : {0.0, 3000.0, 15000.0}) {
    const physical::Air at = physical::Atmosphere::standard(altitude);
    EXPECT_NEAR(physical::unit_reynolds_number(at.density_kg_m3, 120 / at.speed_of_sound_m_s,
                                               at.speed_of_sound_m_s) /
                    unit_reynolds_number(120, at),
                1, 1e-12)
        << altitude;
  }
}

TEST(DesignDragTerms, SkinFrictionInEachRegime) {
  // Hand values: turbulent 1 / (1.5 ln Re - 5.6)^2 is 4.372289e-3 at 1e6 and
  // 6.191128e-3 at 2e5; a roughness of 1.5e-4 of the length limits it above
  // Re_crit 4.79304e5 to 0.032 (1.5e-4)^0.2 = 5.500070e-3, and at Re_crit
  // itself the smooth step between them stands half way, 5.293733e-3.
  struct Case {
    double re, roughness, mach, cf;
  };
  const Case cases[] = {
      {5e3, 0, 0, 1.48e-2},                 // the laminar floor
      {1e6, 0, 0, 4.372289e-3},             // turbulent, smooth
      {2e5, 1.5e-4, 0, 6.191128e-3},        // rough, but well below its limit
      {4.79304e5, 1.5e-4, 0, 5.293733e-3},  // half way at the limit
      {1e6, 1.5e-4, 0, 5.500070e-3},        // roughness-limited
      {1e6, 0, 0.5, 4.372289e-3 * 0.975},   // subsonic compressibility
      {1e6, 0, 2, 4.372289e-3 / std::pow(1.6, 0.58)},
      {1e6, 1.5e-4, 2, 4.372289e-3 / std::pow(1.6, 0.58)},  // rough / 1.72 is below turbulent
      {1e6, 1e-3, 2, 0.032 * std::pow(1e-3, 0.2) / 1.72},   // a rougher one is not
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(skin_friction_coefficient(c.re, c.roughness, c.mach) / c.cf, 1, 1e-6)
        << c.re << " " << c.roughness << " " << c.mach;
  }
  EXPECT_NEAR(roughness_reynolds_limit(1.5e-4), 4.793043e5, 1);
  EXPECT_TRUE(std::isinf(roughness_reynolds_limit(0)));
  // No jump anywhere from the laminar floor to the roughness limit: the
  // steps of a rising Reynolds number change it by little.
  double previous = skin_friction_coefficient(9e3, 1.5e-4, 0.3);
  for (double re = 9e3; re < 3e6; re *= 1.01) {
    const double cf = skin_friction_coefficient(re, 1.5e-4, 0.3);
    EXPECT_NEAR(cf / previous, 1, 5e-3) << re;
    previous = cf;
  }
}

TEST(DesignDragTerms, StagnationPressureBelowAndAboveMachOne) {
  // The series below Mach 1; Rayleigh's pitot formula above (1.657300 at
  // Mach 2); the two meet at Mach 1 to the series' truncation.
  EXPECT_NEAR(stagnation_pressure_coefficient(0.5), 1 + 0.0625 + 0.0015625, 1e-15);
  EXPECT_NEAR(stagnation_pressure_coefficient(2), 1.657300, 1e-6);
  EXPECT_NEAR(stagnation_pressure_coefficient(1 - 1e-12), stagnation_pressure_coefficient(1), 1e-3);
  EXPECT_NEAR(stagnation_drag(2), 0.85 * 1.657300, 1e-6);
}

TEST(DesignDragTerms, BaseDragBelowAndAboveMachOne) {
  struct Case {
    double mach, cd;
  };
  const Case cases[] = {{0, 0.12}, {0.5, 0.1525}, {0.9, 0.2253},
                        {1, 0.25}, {1.25, 0.2},   {2, 0.125}};
  for (const Case& c : cases) EXPECT_NEAR(base_drag_coefficient(c.mach), c.cd, 1e-12) << c.mach;
  EXPECT_NEAR(base_drag_coefficient(1 - 1e-12), base_drag_coefficient(1), 1e-11);
}

TEST(DesignDragTerms, LaunchLugsAndRailButtons) {
  const double stagnation = stagnation_drag(0.3);
  // A long lug (l/d 6): its ring alone, at the stagnation drag.
  const LaunchGuide long_lug = launch_lug(0.2, 0.03, 0.0025, 0.002, 1);
  EXPECT_NEAR(launch_guide_area_m2(long_lug), pi * (0.0025 * 0.0025 - 0.002 * 0.002), 1e-15);
  EXPECT_NEAR(launch_guide_drag(long_lug, 0.3), stagnation, 1e-15);
  // A short one (l/d 0.4): 1.18 times it, and 0.6 of its bore too.
  const LaunchGuide short_lug = launch_lug(0.2, 0.002, 0.0025, 0.002, 1);
  EXPECT_NEAR(launch_guide_area_m2(short_lug),
              pi * (0.0025 * 0.0025 - 0.002 * 0.002) + 0.6 * pi * 0.002 * 0.002, 1e-15);
  EXPECT_NEAR(launch_guide_drag(short_lug, 0.3), 1.18 * stagnation, 1e-12);
  // A button 10 mm across, 6 mm high: its face 6e-5 m^2, as long as wide.
  const LaunchGuide button = rail_button(0.3, 0.01, 0.006, 2);
  EXPECT_NEAR(launch_guide_area_m2(button), 6e-5, 1e-18);
  EXPECT_NEAR(launch_guide_drag(button, 0.3), stagnation, 1e-15);
}

TEST(DesignDragTerms, AxialDragWithTheAngleOfAttack) {
  const double degree = pi / 180;
  struct Case {
    double degrees, factor;
  };
  const Case cases[] = {{0, 1},  {8.5, 1.15},    {17, 1.3}, {53.5, 0.65},
                        {90, 0}, {126.5, -0.65}, {180, -1}, {-17, 1.3}};
  for (const Case& c : cases) {
    EXPECT_NEAR(axial_drag_factor(c.degrees * degree), c.factor, 1e-12) << c.degrees;
  }
  // Flat at its ends and at its peak: no kink for a flight to stumble on.
  for (double d : {0.0, 17.0, 90.0}) {
    const double h = 1e-6;
    const double left = axial_drag_factor((d - h) * degree),
                 right = axial_drag_factor((d + h) * degree);
    EXPECT_NEAR(left, right, 1e-9) << d;
  }
}

}  // namespace
}  // namespace volo::design
