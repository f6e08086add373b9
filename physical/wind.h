// The wind the rocket flies through: horizontal, along the plane of the
// flight, its speed given at the height where anemometers stand and growing
// with the height by a power law up to the top of the layer the ground slows,
// the same above it.
#pragma once

#include "physical/elementary.h"
#include "physical/powers.h"

namespace volo::physical {

// The height a wind speed is given for (the usual anemometer mast).
inline constexpr double wind_reference_height_m = 10;
// About where the air stops feeling the ground's friction: above it the wind
// no longer grows with the height.
inline constexpr double wind_profile_top_m = 1000;
// The usual exponent of the profile over open, level ground; 0 gives the
// same wind at every height.
inline constexpr double open_ground_wind_exponent = 1.0 / 7;

class WindProfile {
 public:
  // `speed_m_s` at the reference height, positive blowing downrange.
  WindProfile(double speed_m_s, double exponent);

  // The wind's rate of change with the height, from the wind `wind_m_s`
  // there (none at the ground and above the profile's top).
  double slope(double height_m, double wind_m_s) const {
    if (height_m > 0 && height_m < wind_profile_top_m) return wind_m_s * exponent_ / height_m;
    return 0;
  }
  // The wind at `height_m` above the ground; none at or below the ground.
  double at(double height_m) const {
    if (speed_m_s_ == 0 || height_m <= 0) return 0;
    if (height_m >= wind_profile_top_m) return top_m_s_;
    if (exponent_ == 0) return speed_m_s_;
    const double relative = height_m / wind_reference_height_m;
    if (exponent_ == open_ground_wind_exponent) return speed_m_s_ * seventh_root(relative);
    return speed_m_s_ * pow_fixed(relative, exponent_);
  }

 private:
  double speed_m_s_;
  double exponent_;
  double top_m_s_;  // the speed at the profile's top and above
};

}  // namespace volo::physical
