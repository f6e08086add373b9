// The aerodynamics of a whole rocket from its outside's geometry: the normal
// force and centre of pressure (CP) at a Mach number and angle of attack,
// the static margin, the drag at zero angle of attack in its friction,
// pressure and base parts, the axial drag at an angle of attack, and the
// damping of a pitching rocket. Each part's term is a function of its own
// (aerodynamics_body.h, aerodynamics_fins.h, aerodynamics_drag.h); this sums
// them. Positions are measured from the nose tip backwards, in metres;
// coefficients are referred to the reference area, pi d^2 / 4 with d the
// largest body diameter.
#pragma once

#include <optional>
#include <vector>

#include "design/aerodynamics_body.h"
#include "design/aerodynamics_drag.h"
#include "design/aerodynamics_fins.h"

namespace volo::design {

// A nose cone, body tube or transition, placed; `roughness_m` is its
// finish's roughness height. A part whose drag coefficient the designer gave
// (`cd_override`, referred to the reference area) adds that in place of its
// own friction and pressure drag; so do fin sets, tube fins and guides.
struct BodyComponent {
  double position_m = 0;  // its front
  Outline outline;
  double roughness_m = 0;
  std::optional<double> cd_override;
};

// What the air sees of a rocket. The body components follow one another
// from the nose back; where one ends wider than the next begins, the step
// between them is a base, and where narrower, a face the air meets.
struct RocketShape {
  std::vector<BodyComponent> body;
  std::vector<FinSet> fins;
  std::vector<TubeFinSet> tube_fins;
  std::vector<LaunchGuide> guides;
  double reference_radius_m = 0;  // 0: the largest radius of the body
  // The designer's drag coefficients for whole stages (their parts then
  // given 0 each), added as they are; `designer_cd_covers_base` when the
  // lowest stage is among them, whose base drag it then holds too.
  double designer_cd = 0;
  bool designer_cd_covers_base = false;
};

// The air around the rocket at an instant: its Mach number, the Reynolds
// number per metre (unit_reynolds_number), and the cross-section of the
// motors thrusting now, whose exhaust fills that much of the base.
struct Flow {
  double mach = 0;
  double reynolds_per_m = 0;
  double motor_area_m2 = 0;
};

struct DragParts {
  double friction = 0;
  double pressure = 0;  // the nose and shoulders, boattails, fins' edges, launch guides, steps up
  double base = 0;      // the base and the steps down
  double total() const { return friction + pressure + base; }
};

// The normal force's coefficient at an angle of attack, signed as the
// angle, and where it acts.
struct NormalForce {
  double cn = 0;
  double cp_m = 0;
};

// The moment coefficients (on q A_ref d) against a pitch rate: the body's
// (its nose and transitions' lift at the angle each meets, and the cross
// flow along it) and the fins'. Each opposes the rotation.
struct PitchDamping {
  double body = 0;
  double fins = 0;
  double total() const { return body + fins; }
};

// An angle of attack with its sine, found once for every term that uses it.
struct Incidence {
  double alpha_rad = 0;
  double sin_alpha = 0;
};
// From the angle, -pi to pi (as atan2 gives it).
Incidence incidence(double alpha_rad);
// From the air's velocity along the body's axis (forwards positive) and
// across it: the angle by atan2 and its sine as the exact ratio.
Incidence incidence_of_velocity(double axial_m_s, double normal_m_s);

class Aerodynamics {
 public:
  // Throws std::invalid_argument, naming the part, for a shape without body,
  // a non-positive length or radius where one is needed, or fins without
  // span or area.
  explicit Aerodynamics(RocketShape shape);

  const RocketShape& shape() const { return shape_; }
  double reference_area_m2() const { return reference_area_m2_; }
  double reference_diameter_m() const { return reference_diameter_m_; }
  double length_m() const { return length_m_; }
  double front_m() const { return front_m_; }
  // The body's side view: its area and centroid, where the body lift acts.
  double planform_area_m2() const { return planform_area_m2_; }
  double planform_center_m() const { return planform_center_m_; }

  // The small-angle normal-force slope of each component and where it acts:
  // the body components in order, then the fin sets, then the tube fins.
  std::vector<Lift> component_lifts(double mach) const;
  // Their sum, the rocket's CNα and its CP at a vanishing angle of attack
  // (Barrowman's, without the body lift, which vanishes with the angle).
  Lift lift(double mach) const;

  // At an angle of attack: every component's slope times sin alpha, and the
  // body lift, K A_plan / A_ref sin alpha |sin alpha| at the side view's
  // centroid, which moves the CP forwards as the angle grows.
  NormalForce normal_force(double mach, const Incidence& angle) const;
  // The static margin in calibers, (X_cp - X_cg) / d.
  double stability_margin_cal(double mach, double cg_m, double alpha_rad = 0) const;

  // The drag coefficient at zero angle of attack.
  DragParts drag(const Flow& flow) const;
  // The axial force's coefficient at an angle of attack: the drag at zero
  // times axial_drag_factor.
  double axial_force_coefficient(const Flow& flow, double alpha_rad) const;

  // The damping at a pitch rate (rad/s, positive nose up) and airspeed about
  // the CG: each lifting component at the angle its motion adds, omega (x -
  // x_cg) / v, giving -CNα (x - x_cg)^2 omega / (v d), and the body's cross
  // flow, -K (the integral of 2 r |x - x_cg|^3) omega |omega| / (A_ref d v^2).
  // Needs an airspeed above 0.
  PitchDamping pitch_damping(double pitch_rate_rad_s, double airspeed_m_s, double cg_m,
                             double mach) const;
  // The same as a moment in N m (their coefficient times q A_ref d), which
  // stays finite as the airspeed goes to 0.
  double pitch_damping_moment_n_m(double pitch_rate_rad_s, double airspeed_m_s,
                                  double density_kg_m3, double cg_m, double mach) const;

  // For the tables of the fast path: the parts of the drag that depend on
  // Mach alone, the body's potential lift, and the friction's surfaces.
  struct FrictionSurface {
    double relative_roughness;  // roughness over the rocket's length
    double weighted_area_m2;    // wetted area times its form factor
  };
  const std::vector<FrictionSurface>& friction_surfaces() const { return friction_surfaces_; }
  // The pressure drag but the part of the last boattail, which scales with
  // the base the motors leave open.
  double fixed_pressure_drag(double mach) const;
  // The open base area, the last boattail's share of the base drag, and the
  // steps down, all in square metres.
  double base_area_m2() const { return base_area_m2_; }
  double last_boattail_share() const { return last_boattail_share_; }
  double step_down_area_m2() const { return step_down_area_m2_; }
  // The body components' potential lift: sum of CNα, of CNα x, of CNα x^2.
  double body_lift_sum(int power) const { return body_lift_sums_[power]; }
  // The fins' (and tube fins') lift alone: sum of CNα, of CNα x, of CNα x^2.
  void fin_lift_sums(double mach, double sums[3]) const;
  double crossflow_damping_integral_m4(double cg_m) const;
  // The normal force from the lifting slope's sums (CNα and CNα x) and the
  // body lift at sin alpha.
  NormalForce combine_normal_force(double slope, double moment, double sin_alpha) const;

 private:
  void check() const;
  double friction_drag(const Flow& flow) const;

  struct BodyPart {
    double volume_m3 = 0;
    SurfaceFigures surface;
    Frustums frustums;
    NoseDrag nose_drag;
    Lift lift;  // x from the nose tip
    bool last = false;
  };

  RocketShape shape_;
  std::vector<BodyPart> parts_;
  double reference_area_m2_ = 0;
  double reference_diameter_m_ = 0;
  double front_m_ = 0;
  double length_m_ = 0;
  double planform_area_m2_ = 0;
  double planform_center_m_ = 0;
  double body_lift_sums_[3] = {0, 0, 0};
  std::vector<FrictionSurface> friction_surfaces_;
  double base_area_m2_ = 0;
  double last_boattail_share_ = 0;
  double step_down_area_m2_ = 0;
  double step_up_area_m2_ = 0;
};

}  // namespace volo::design
