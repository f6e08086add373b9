// Powers with fixed exponents that the flight takes at every evaluation or
// step: each from a table and a short polynomial, where pow_fixed would take
// a logarithm and an exponential. Binary64 operations in a fixed order, as
// everywhere in the flight, so every build gives the same bits.
#pragma once

#include "physical/constants.h"

namespace volo::physical {

// The temperature's lapse rate in the lowest layer of the 1976 standard
// atmosphere, and the power of the temperature ratio that gives the density
// ratio there: rho / rho_b = (T / T_b)^e with e = -1 - g0 M0 / (R* L).
inline constexpr double troposphere_lapse_k_m = -0.0065;
inline constexpr double troposphere_density_exponent =
    -1 -
    standard_gravity_m_s2 * air_molar_mass_kg_mol / gas_constant_j_mol_k / troposphere_lapse_k_m;

// The relative temperatures that troposphere_density_ratio takes from its
// table: from half the layer's base temperature (colder than any tropopause
// above a site on the Earth) to 1/16 above it (about 2.7 km below the site).
inline constexpr double troposphere_ratio_low = -0.5;
inline constexpr double troposphere_ratio_high = 0.0625;

// (1 + x)^e for the troposphere's density exponent e: the density's ratio
// to the layer's base where the temperature is 1 + x times the base's.
// Within 1 ulp for x in [troposphere_ratio_low, troposphere_ratio_high];
// pow_fixed(1 + x, e) beyond.
double troposphere_density_ratio(double x);

// x^(1/7) for x >= 0 (NaN below 0): the wind profile's growth with the
// height. Within 1 ulp.
double seventh_root(double x);

// x^(-1/5) for x > 0 (+infinity at 0, 0 at +infinity), within 5e-5 of the
// value: the explicit pair's step factor from its error estimate, which
// needs no more.
double inverse_fifth_root(double x);

}  // namespace volo::physical
