// The fast path of a flight: a rocket's aerodynamics tabulated once, so that
// each step of the flight asks a few dozen operations for its drag, normal
// force and damping. What depends on Mach alone (the fins' lift and its
// centre, the pressure drags, the base drag, the friction's compressibility)
// is kept on a grid of Mach numbers, 1/320 apart below Mach 1 and 1/160 from
// 1 to 3, in pieces that end where the methods' fits change form (Mach 0.9
// and 1); the turbulent friction on a grid of Reynolds numbers 64 to the
// octave; the body's cross-flow damping on a grid of 64 positions of the CG
// along the body. Between points every value is a cubic of Hermite, its
// slopes at the points the direct function's (the friction's, the damping's)
// or the centred difference of the neighbours (the Mach columns'), so that
// what a flight's step control meets has no kink where a cell ends. Beyond
// the grids (Mach 3, a Reynolds number of 2^30, a CG off the body) the direct
// functions answer.
#pragma once

#include <array>
#include <vector>

#include "design/aerodynamics.h"
#include "design/cubic.h"

namespace volo::design {

class AerodynamicTable {
 public:
  explicit AerodynamicTable(const Aerodynamics& aerodynamics);

  const Aerodynamics& direct() const { return aerodynamics_; }

  DragParts drag(const Flow& flow) const;
  double drag_coefficient(const Flow& flow) const;
  double axial_force_coefficient(const Flow& flow, const Incidence& angle) const;
  NormalForce normal_force(double mach, const Incidence& angle) const;
  // The CNα and CP at a vanishing angle of attack (Aerodynamics::lift).
  Lift lift(double mach) const;
  double pitch_damping_moment_n_m(double pitch_rate_rad_s, double airspeed_m_s,
                                  double density_kg_m3, double cg_m, double mach) const;

  static constexpr double highest_mach = 3;

 private:
  // What the drag needs at a Mach number, and what the lift needs: the
  // columns of the two tables.
  enum DragColumn {
    pressure,               // fixed_pressure_drag
    base_cd,                // base_drag_coefficient
    compressibility,        // turbulent_compressibility
    rough_compressibility,  // roughness_compressibility
    drag_columns
  };
  enum LiftColumn {
    fin_cn,       // the fins' CNα
    fin_moment,   // their CNα x
    fin_moment2,  // their CNα x^2
    lift_columns
  };
  using DragRow = std::array<double, drag_columns>;
  using LiftRow = std::array<double, lift_columns>;
  // The row below the Mach number and the fraction of the way to the next;
  // false beyond the grid.
  static bool locate(double mach, int& row, double& fraction);
  // The cells between the rows, each column's cubic in each.
  template <std::size_t N>
  using Cells = std::vector<std::array<Cubic, N>>;
  template <std::size_t N>
  static Cells<N> cells_of(const std::vector<std::array<double, N>>& rows);
  // The row at a Mach number; false beyond the grid.
  template <std::size_t N>
  static bool interpolate(const Cells<N>& cells, double mach, std::array<double, N>& row);
  double friction(double re, const DragRow& row, double mach) const;
  double turbulent(double re) const;
  double crossflow_integral(double cg_m) const;

  Aerodynamics aerodynamics_;
  Cells<drag_columns> drag_cells_;
  Cells<lift_columns> lift_cells_;
  std::vector<Cubic> turbulent_;  // between 2^e (1 + j/64) and the next, e from 13
  struct Surface {
    double critical_re;
    double rough_cf;
    double weighted_area_m2;
  };
  std::vector<Surface> surfaces_;
  double total_weighted_area_m2_ = 0;
  // From this Reynolds number on, every surface's friction is limited by
  // its roughness alone; their sum of the limited coefficient times area.
  double fully_rough_re_ = 0;
  double rough_sum_m2_ = 0;
  double inverse_area_ = 0;            // 1 / A_ref
  double boattail_per_open_base_ = 0;  // the last boattail's share / A_ref
  double body_lift_per_sin2_ = 0;      // K A_plan / A_ref
  std::vector<double> crossflow_;      // the cross-flow integral at the CG positions
  std::vector<double> crossflow_slope_;
  double crossflow_step_m_ = 0;
};

}  // namespace volo::design
