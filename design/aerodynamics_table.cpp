#include "design/aerodynamics_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "design/cubic.h"
#include "physical/elementary.h"

namespace volo::design {
namespace {

// The Mach grid in pieces, each with rows of its own from its start to its
// end, where the methods' fits change form: below Mach 0.9 and on to Mach 1,
// 1/320 apart (the rounded edge's drag rises most steeply to its peak at
// 0.9), and from Mach 1 to 3, 1/160 apart. A piece's last row is the limit
// from below of its end, so a jump there (as at Mach 1) is kept.
struct Piece {
  double start;
  double end;
  int steps_per_mach;
  int cells;
  int first_row;
};
constexpr Piece pieces[] = {
    {0, 0.9, 320, 288, 0},
    {0.9, 1, 320, 32, 289},
    {1, AerodynamicTable::highest_mach, 160, 320, 322},
};

// The Reynolds grid: from 2^13 (below the laminar floor's 1e4) to 2^30
// (beyond any model rocket's 1e8), 2^6 points to the octave.
constexpr int lowest_octave = 13;
constexpr int highest_octave = 30;
constexpr int points_per_octave_bits = 6;
constexpr int points_per_octave = 1 << points_per_octave_bits;
constexpr int mantissa_bits = 52;

// CG positions along the body for the cross-flow damping, and the step of
// the central difference for its slope, as a fraction of the length.
constexpr int crossflow_intervals = 64;
constexpr double crossflow_difference = 1e-6;

}  // namespace

AerodynamicTable::AerodynamicTable(const Aerodynamics& aerodynamics) : aerodynamics_(aerodynamics) {
  const Aerodynamics& a = aerodynamics_;
  std::vector<DragRow> drag_rows;
  std::vector<LiftRow> lift_rows;
  for (const Piece& piece : pieces) {
    for (int j = 0; j <= piece.cells; ++j) {
      const bool last = j == piece.cells && piece.end < highest_mach;
      const double mach = last ? std::nextafter(piece.end, 0.0)
                               : piece.start + static_cast<double>(j) / piece.steps_per_mach;
      drag_rows.push_back(DragRow{a.fixed_pressure_drag(mach), base_drag_coefficient(mach),
                                  turbulent_compressibility(mach),
                                  roughness_compressibility(mach)});
      double fins[3];
      a.fin_lift_sums(mach, fins);
      lift_rows.push_back(LiftRow{fins[0], fins[1], fins[2]});
    }
  }
  drag_cells_ = cells_of(drag_rows);
  lift_cells_ = cells_of(lift_rows);

  // The turbulent friction's cells, its derivative in Re, d/dRe of 1 / (1.5
  // ln Re - 5.6)^2, times the cell's width for the slopes.
  const int points = (highest_octave - lowest_octave) * points_per_octave + 1;
  double previous = 0, previous_slope = 0;
  for (int k = 0; k < points; ++k) {
    const int octave = lowest_octave + k / points_per_octave;
    const double re =
        std::ldexp(1 + static_cast<double>(k % points_per_octave) / points_per_octave, octave);
    const double cf = turbulent_friction_coefficient(re);
    const double d = 1.50 * physical::log_fixed(re) - 5.6;
    const double slope = -3 / (re * d * d * d);
    if (k > 0) {
      const double width =
          std::ldexp(1.0, lowest_octave + (k - 1) / points_per_octave - points_per_octave_bits);
      turbulent_.push_back(Cubic::hermite(previous, previous_slope * width, cf, slope * width));
    }
    previous = cf;
    previous_slope = slope;
  }

  for (const Aerodynamics::FrictionSurface& s : a.friction_surfaces()) {
    const Surface surface{roughness_reynolds_limit(s.relative_roughness),
                          roughness_friction_coefficient(s.relative_roughness), s.weighted_area_m2};
    surfaces_.push_back(surface);
    total_weighted_area_m2_ += s.weighted_area_m2;
    fully_rough_re_ = std::max(fully_rough_re_, surface.critical_re * (1 + roughness_blend_width));
    rough_sum_m2_ += surface.rough_cf * surface.weighted_area_m2;
  }
  inverse_area_ = 1 / a.reference_area_m2();
  boattail_per_open_base_ = a.last_boattail_share() / a.reference_area_m2();
  body_lift_per_sin2_ = body_lift_normal_force(a.planform_area_m2(), a.reference_area_m2(), 1);

  crossflow_step_m_ = a.length_m() / crossflow_intervals;
  const double h = crossflow_difference * a.length_m();
  for (int i = 0; i <= crossflow_intervals; ++i) {
    const double c = a.front_m() + i * crossflow_step_m_;
    crossflow_.push_back(a.crossflow_damping_integral_m4(c));
    crossflow_slope_.push_back(
        (a.crossflow_damping_integral_m4(c + h) - a.crossflow_damping_integral_m4(c - h)) /
        (2 * h));
  }
}

// Inlined into the drag's evaluation, as are interpolate() and friction(): a
// flight waits on each evaluation's result, and the calls would lengthen the
// wait.
[[gnu::always_inline]] inline bool AerodynamicTable::locate(double mach, int& row,
                                                            double& fraction) {
  if (!(mach >= 0 && mach < highest_mach)) return false;
  const Piece& piece =
      mach < pieces[1].start ? pieces[0] : (mach < pieces[2].start ? pieces[1] : pieces[2]);
  const double x = (mach - piece.start) * piece.steps_per_mach;
  const int i = std::min(static_cast<int>(x), piece.cells - 1);
  fraction = x - i;
  row = piece.first_row + i;
  return true;
}

template <std::size_t N>
AerodynamicTable::Cells<N> AerodynamicTable::cells_of(
    const std::vector<std::array<double, N>>& rows) {
  // Each column's slope per step of the grid at each row: the centred
  // difference of its neighbours, the one secant at the ends of each piece.
  std::vector<std::array<double, N>> slopes(rows.size());
  for (const Piece& piece : pieces) {
    const int first = piece.first_row, last = piece.first_row + piece.cells;
    for (int i = first; i <= last; ++i) {
      const int before = i == first ? i : i - 1;
      const int after = i == last ? i : i + 1;
      for (std::size_t k = 0; k < N; ++k) {
        slopes[i][k] = (rows[after][k] - rows[before][k]) / (after - before);
      }
    }
  }
  // A cell from each row to the next (those that cross from one piece to
  // the next are never read).
  Cells<N> cells(rows.size() - 1);
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    for (std::size_t k = 0; k < N; ++k) {
      cells[i][k] = Cubic::hermite(rows[i][k], slopes[i][k], rows[i + 1][k], slopes[i + 1][k]);
    }
  }
  return cells;
}

template <std::size_t N>
[[gnu::always_inline]] inline bool AerodynamicTable::interpolate(const Cells<N>& cells, double mach,
                                                                 std::array<double, N>& row) {
  int i = 0;
  double t = 0;
  if (!locate(mach, i, t)) return false;
  for (std::size_t k = 0; k < N; ++k) row[k] = cells[i][k].at(t);
  return true;
}

// The point below re on the grid is read from its bits: the exponent gives
// the octave, the top 6 bits of the significand the point within it, and the
// rest the fraction of the way to the next.
double AerodynamicTable::turbulent(double re) const {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(re);
  const int octave = static_cast<int>(bits >> mantissa_bits) - 1023;
  if (octave < lowest_octave || octave >= highest_octave) return turbulent_friction_coefficient(re);
  constexpr int rest_bits = mantissa_bits - points_per_octave_bits;
  const std::uint64_t significand = bits & ((std::uint64_t{1} << mantissa_bits) - 1);
  const int k =
      (octave - lowest_octave) * points_per_octave + static_cast<int>(significand >> rest_bits);
  const double t = static_cast<double>(significand & ((std::uint64_t{1} << rest_bits) - 1)) *
                   std::ldexp(1.0, -rest_bits);
  return turbulent_[k].at(t);
}

[[gnu::always_inline]] inline double AerodynamicTable::friction(double re, const DragRow& row,
                                                                double mach) const {
  if (re < laminar_reynolds_limit) {
    return laminar_friction_coefficient * row[compressibility] * total_weighted_area_m2_;
  }
  // Below Mach 1 the roughness-limited value holds alone once every surface
  // is past its blend: most of a model rocket's flight, whose turbulent
  // value is then not needed.
  if (mach < 1 && re >= fully_rough_re_) return rough_sum_m2_ * row[rough_compressibility];
  const double smooth = turbulent(re) * row[compressibility];
  double sum = 0;
  for (const Surface& s : surfaces_) {
    const double share = roughness_share(re, s.critical_re);
    const double cf =
        share == 0 ? smooth
                   : blended_friction(smooth, s.rough_cf * row[rough_compressibility], share, mach);
    sum += cf * s.weighted_area_m2;
  }
  return sum;
}

DragParts AerodynamicTable::drag(const Flow& flow) const {
  DragRow row;
  if (!interpolate(drag_cells_, flow.mach, row)) return aerodynamics_.drag(flow);
  const Aerodynamics& a = aerodynamics_;
  const double open_base = std::max(a.base_area_m2() - flow.motor_area_m2, 0.0);
  DragParts d;
  d.friction = friction(flow.reynolds_per_m * a.length_m(), row, flow.mach) * inverse_area_;
  d.pressure = row[pressure] + row[base_cd] * open_base * boattail_per_open_base_;
  d.base = row[base_cd] * (open_base + a.step_down_area_m2()) * inverse_area_;
  return d;
}

// The same sum as drag(), its parts not kept: what a flight asks at every
// evaluation.
double AerodynamicTable::drag_coefficient(const Flow& flow) const {
  DragRow row;
  if (!interpolate(drag_cells_, flow.mach, row)) return aerodynamics_.drag(flow).total();
  const double open_base = std::max(aerodynamics_.base_area_m2() - flow.motor_area_m2, 0.0);
  const double bases = open_base * boattail_per_open_base_ +
                       (open_base + aerodynamics_.step_down_area_m2()) * inverse_area_;
  return friction(flow.reynolds_per_m * aerodynamics_.length_m(), row, flow.mach) * inverse_area_ +
         row[pressure] + row[base_cd] * bases;
}

double AerodynamicTable::axial_force_coefficient(const Flow& flow, const Incidence& angle) const {
  return drag_coefficient(flow) * axial_drag_factor(angle.alpha_rad);
}

NormalForce AerodynamicTable::normal_force(double mach, const Incidence& angle) const {
  LiftRow row;
  if (!interpolate(lift_cells_, mach, row)) return aerodynamics_.normal_force(mach, angle);
  const Aerodynamics& a = aerodynamics_;
  const double slope = a.body_lift_sum(0) + row[fin_cn];
  const double moment = a.body_lift_sum(1) + row[fin_moment];
  const double s = angle.sin_alpha;
  const double body = body_lift_per_sin2_ * s * (s < 0 ? -s : s);
  const double cn = slope * s + body;
  if (cn == 0) return {0, moment / slope};
  return {cn, (moment * s + body * a.planform_center_m()) / cn};
}

Lift AerodynamicTable::lift(double mach) const {
  LiftRow row;
  if (!interpolate(lift_cells_, mach, row)) return aerodynamics_.lift(mach);
  const Aerodynamics& a = aerodynamics_;
  const double slope = a.body_lift_sum(0) + row[fin_cn];
  return {slope, (a.body_lift_sum(1) + row[fin_moment]) / slope};
}

double AerodynamicTable::crossflow_integral(double cg_m) const {
  const double x = (cg_m - aerodynamics_.front_m()) / crossflow_step_m_;
  if (!(x >= 0 && x < crossflow_intervals))
    return aerodynamics_.crossflow_damping_integral_m4(cg_m);
  const int i = static_cast<int>(x);
  const double h = crossflow_step_m_;
  return cubic_hermite(x - i, crossflow_[i], crossflow_slope_[i] * h, crossflow_[i + 1],
                       crossflow_slope_[i + 1] * h);
}

double AerodynamicTable::pitch_damping_moment_n_m(double pitch_rate_rad_s, double airspeed_m_s,
                                                  double density_kg_m3, double cg_m,
                                                  double mach) const {
  LiftRow row;
  const Aerodynamics& a = aerodynamics_;
  if (!interpolate(lift_cells_, mach, row)) {
    return a.pitch_damping_moment_n_m(pitch_rate_rad_s, airspeed_m_s, density_kg_m3, cg_m, mach);
  }
  const double c = cg_m;
  const double second_moment = (a.body_lift_sum(2) + row[fin_moment2]) -
                               2 * c * (a.body_lift_sum(1) + row[fin_moment]) +
                               c * c * (a.body_lift_sum(0) + row[fin_cn]);
  const double w = pitch_rate_rad_s;
  const double lifting = second_moment * a.reference_area_m2() * airspeed_m_s * w;
  const double crossflow = crossflow_drag_coefficient * crossflow_integral(c) * w * std::fabs(w);
  return -density_kg_m3 / 2 * (lifting + crossflow);
}

}  // namespace volo::design
