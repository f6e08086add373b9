// The physical constants of the flight, each with where it comes from.
#pragma once

namespace volo::physical {

// Standard gravity (3rd CGPM, 1901), also the 1976 standard atmosphere's g0.
inline constexpr double standard_gravity_m_s2 = 9.80665;

// U.S. Standard Atmosphere, 1976: the gas constant R* it takes (the value of
// 1962, kept for continuity), the mean molar mass of sea-level air M0, the
// sea-level temperature and pressure, the Earth's radius r0 for geopotential
// height, and the ratio of specific heats of air for the speed of sound.
inline constexpr double gas_constant_j_mol_k = 8.31432;
inline constexpr double air_molar_mass_kg_mol = 0.0289644;
inline constexpr double sea_level_temperature_k = 288.15;
inline constexpr double sea_level_pressure_pa = 101325;
inline constexpr double earth_radius_m = 6356766;
inline constexpr double air_heat_capacity_ratio = 1.4;

// 0 degrees Celsius in kelvin; one hectopascal in pascals.
inline constexpr double celsius_zero_k = 273.15;
inline constexpr double pascals_per_hectopascal = 100;

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double degrees_per_radian = 180 / pi;

}  // namespace volo::physical
