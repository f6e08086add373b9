#include "physical/atmosphere.h"

#include <cmath>

#include "physical/constants.h"
#include "physical/elementary.h"
#include "physical/powers.h"

namespace volo::physical {
namespace {

// The 1976 standard atmosphere's layers: base geopotential height and the
// temperature's lapse rate above it, up to 84.852 km; isothermal above.
struct StandardLayer {
  double base_height_m;
  double lapse_k_m;
};
constexpr StandardLayer standard_layers[] = {
    {0, troposphere_lapse_k_m}, {11000, 0},      {20000, 0.001}, {32000, 0.0028}, {47000, 0},
    {51000, -0.0028},           {71000, -0.002}, {84852, 0},
};

constexpr double gravity_term =
    standard_gravity_m_s2 * air_molar_mass_kg_mol / gas_constant_j_mol_k;
constexpr double sound_term =
    air_heat_capacity_ratio * gas_constant_j_mol_k / air_molar_mass_kg_mol;
constexpr double gas_term = air_molar_mass_kg_mol / gas_constant_j_mol_k;  // rho = P M / (R T)
constexpr double inverse_gas_term = gas_constant_j_mol_k / air_molar_mass_kg_mol;

// Lower than the geometric altitude, and more so higher up: 20000 m gives about 19937 m.
double geopotential(double altitude_m) {
  return earth_radius_m * altitude_m / (earth_radius_m + altitude_m);
}

}  // namespace

double air_viscosity_pa_s(double temperature_k) {
  return sutherland_beta * temperature_k * std::sqrt(temperature_k) /
         (temperature_k + sutherland_constant_k);
}

namespace detail {
const double reynolds_root_k_over_beta = std::sqrt(sound_term) / sutherland_beta;
const double reynolds_s_k = sutherland_constant_k * sound_term;
}  // namespace detail

Atmosphere::Layer Atmosphere::layer(double base_height_m, double lapse_k_m,
                                    double base_temperature_k, double base_density_kg_m3) {
  const double exponent =
      lapse_k_m == 0 ? -gravity_term / base_temperature_k : -1 - gravity_term / lapse_k_m;
  return {base_height_m,
          base_temperature_k,
          base_density_kg_m3,
          std::sqrt(sound_term * base_temperature_k),
          lapse_k_m,
          lapse_k_m / base_temperature_k,
          exponent};
}

double Atmosphere::density_ratio(const Layer& layer, double dh, double& temperature_ratio) {
  temperature_ratio = temperature_ratio_of(layer, dh);
  if (layer.lapse_k_m == 0) return exp_fixed(layer.exponent * dh);
  if (layer.lapse_k_m == troposphere_lapse_k_m) {
    return troposphere_density_ratio(layer.relative_lapse_1_m * dh);
  }
  return pow_fixed(temperature_ratio, layer.exponent);
}

// Layers above `first` from the one below each: the density and temperature
// at its top (the pressure and temperature being continuous, so is the
// density) are the next one's base values.
void Atmosphere::build_from(int first) {
  for (int i = first + 1; i < layer_count; ++i) {
    const Layer& below = layers_[i - 1];
    double ratio;
    const double base_height = standard_layers[i].base_height_m;
    const double rho =
        below.base_density_kg_m3 * density_ratio(below, base_height - below.base_height_m, ratio);
    layers_[i] =
        layer(base_height, standard_layers[i].lapse_k_m, below.base_temperature_k * ratio, rho);
  }
}

Atmosphere::Atmosphere(const LaunchSite& site) : site_altitude_m_(site.altitude_m) {
  layers_[0] = layer(0, standard_layers[0].lapse_k_m, sea_level_temperature_k,
                     sea_level_pressure_pa * gas_term / sea_level_temperature_k);
  build_from(0);
  // The site's layer starts at its height with its own ground values; the
  // layers above follow from it, their temperatures shifted alike.
  const double h0 = geopotential(site.altitude_m);
  const Air standard_ground = air(h0);
  int first = 0;
  while (first + 1 < layer_count && layers_[first + 1].base_height_m <= h0) ++first;
  const double t0 =
      site.temperature_c ? *site.temperature_c + celsius_zero_k : standard_ground.temperature_k;
  const double p0 = site.pressure_hpa ? *site.pressure_hpa * pascals_per_hectopascal
                                      : standard_ground.pressure_pa;
  layers_[first] = layer(h0, layers_[first].lapse_k_m, t0, p0 * gas_term / t0);
  first_layer_ = first;
  build_from(first);
}

// A height equal to a base belongs to the layer above it. Heights below the site fall in the
// site's layer, continued downwards.
const Atmosphere::Layer& Atmosphere::layer_at(double h) const {
  int i = first_layer_;
  while (i + 1 < layer_count && layers_[i + 1].base_height_m <= h) ++i;
  return layers_[i];
}

Air Atmosphere::air(double h) const {
  const Layer& layer = layer_at(h);
  double ratio;
  const double rho =
      layer.base_density_kg_m3 * density_ratio(layer, h - layer.base_height_m, ratio);
  const double t = layer.base_temperature_k * ratio;
  return {t, rho * t * inverse_gas_term, rho, layer.base_sound_m_s * std::sqrt(ratio)};
}

Air Atmosphere::at(double height_m) const { return air(geopotential(site_altitude_m_ + height_m)); }

double Atmosphere::density(double height_m, double* speed_of_sound_m_s) const {
  const double h = geopotential(site_altitude_m_ + height_m);
  const Layer& layer = layer_at(h);
  double ratio;
  const double rho =
      layer.base_density_kg_m3 * density_ratio(layer, h - layer.base_height_m, ratio);
  if (speed_of_sound_m_s) *speed_of_sound_m_s = layer.base_sound_m_s * std::sqrt(ratio);
  return rho;
}

// d rho / dz = (d rho / dh) (dh / dz): within a layer rho' / rho is the
// exponent per metre where the temperature is level, else the exponent
// times L / T; the geopotential height grows as (r0 / (r0 + z))^2.
double Atmosphere::density_slope(double height_m, double density_kg_m3) const {
  const double z = site_altitude_m_ + height_m;
  const double h = geopotential(z);
  const Layer& layer = layer_at(h);
  const double ratio = temperature_ratio_of(layer, h - layer.base_height_m);
  const double per_geopotential_metre =
      layer.lapse_k_m == 0 ? layer.exponent : layer.exponent * layer.relative_lapse_1_m / ratio;
  const double stretch = earth_radius_m / (earth_radius_m + z);
  return density_kg_m3 * per_geopotential_metre * (stretch * stretch);
}

double Atmosphere::speed_of_sound(double height_m) const {
  const double h = geopotential(site_altitude_m_ + height_m);
  const Layer& layer = layer_at(h);
  return layer.base_sound_m_s * std::sqrt(temperature_ratio_of(layer, h - layer.base_height_m));
}

Air Atmosphere::standard(double altitude_m) {
  // Built at the first call and shared by later ones.
  static const Atmosphere sea_level;
  return sea_level.air(geopotential(altitude_m));
}

}  // namespace volo::physical
