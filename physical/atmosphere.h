// The air the rocket flies through: the 1976 standard atmosphere's layers
// (linear temperature in geopotential height, hydrostatic pressure, ideal
// gas), with its lowest layer begun at the launch site's height, temperature
// and pressure instead of the standard ones.
#pragma once

#include <array>
#include <optional>

namespace volo::physical {

struct Air {
  double temperature_k;
  double pressure_pa;
  double density_kg_m3;
  double speed_of_sound_m_s;
};

struct LaunchSite {
  double altitude_m = 0;                // above sea level
  std::optional<double> temperature_c;  // at the ground; standard when absent
  std::optional<double> pressure_hpa;   // at the ground; standard when absent
};

// The highest site the atmosphere is given for (the top of the lower
// stratosphere); flights may climb above it, to 84.852 km of geopotential
// height in the standard's layers and isothermal above.
inline constexpr double highest_site_m = 20000;

// The dynamic viscosity of air by Sutherland's law with the constants of the
// U.S. Standard Atmosphere, 1976: mu = beta T^1.5 / (T + S).
inline constexpr double sutherland_beta = 1.458e-6;  // kg / (m s K^1/2)
inline constexpr double sutherland_constant_k = 110.4;
double air_viscosity_pa_s(double temperature_k);

// The Reynolds number per metre of length, rho v / mu, from the density, the
// Mach number and the speed of sound a, whose square is k T (k = gamma R /
// M): v / sqrt(T) = M sqrt(k), so rho v / mu = rho M (sqrt(k) / beta) (1 +
// S k / a^2), one division and no root.
namespace detail {
extern const double reynolds_root_k_over_beta;  // sqrt(k) / beta
extern const double reynolds_s_k;               // S k
}  // namespace detail
inline double unit_reynolds_number(double density_kg_m3, double mach, double speed_of_sound_m_s) {
  const double a = speed_of_sound_m_s;
  return density_kg_m3 * mach * detail::reynolds_root_k_over_beta *
         (1 + detail::reynolds_s_k / (a * a));
}

class Atmosphere {
 public:
  explicit Atmosphere(const LaunchSite& site = {});

  // The air at `height_m` above the site.
  Air at(double height_m) const;
  // Its density alone, and the speed of sound too where asked for (what the
  // flight needs, the same values as at() gives).
  double density(double height_m, double* speed_of_sound_m_s = nullptr) const;
  // The density's rate of change with the height in kg/m^3 per metre, from
  // the density there (the stiff descent's Jacobian).
  double density_slope(double height_m, double density_kg_m3) const;
  // The speed of sound alone, from the temperature: the density is not
  // computed for it.
  double speed_of_sound(double height_m) const;

  // The standard atmosphere at a geometric altitude above sea level.
  static Air standard(double altitude_m);

 private:
  // Within a layer T = Tb (1 + (L / Tb) dh) and the density is
  // rho_b (T / Tb)^(-1 - g0 M / (R L)), or rho_b e^(-g0 M dh / (R Tb)) where
  // the temperature is level; the pressure follows from the ideal gas law.
  struct Layer {
    double base_height_m;  // geopotential
    double base_temperature_k;
    double base_density_kg_m3;
    double base_sound_m_s;
    double lapse_k_m;
    double relative_lapse_1_m;  // L / Tb
    double exponent;            // of T / Tb, or of e per metre where level
  };
  static constexpr int layer_count = 8;
  static Layer layer(double base_height_m, double lapse_k_m, double base_temperature_k,
                     double base_density_kg_m3);
  Air air(double geopotential_m) const;
  const Layer& layer_at(double geopotential_m) const;
  static double density_ratio(const Layer& layer, double dh, double& temperature_ratio);
  static double temperature_ratio_of(const Layer& layer, double dh) {
    return layer.lapse_k_m == 0 ? 1 : 1 + layer.relative_lapse_1_m * dh;
  }
  void build_from(int first);

  std::array<Layer, layer_count> layers_{};
  int first_layer_ = 0;
  double site_altitude_m_ = 0;
};

}  // namespace volo::physical
