/*
 * Computes the top speed once, so at() needs no power up there.
 */
#include "physical/wind.h"

namespace volo::physical {

// With exponent 1/7, 10 m/s gives 10 * 100^(1/7), about 19.3.
WindProfile::WindProfile(double speed_m_s, double exponent)
    : speed_m_s_(speed_m_s),
      exponent_(exponent),
      top_m_s_(speed_m_s * pow_fixed(wind_profile_top_m / wind_reference_height_m, exponent)) {}

}  // namespace volo::physical
