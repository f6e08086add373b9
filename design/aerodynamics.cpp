/*
 * Adds the separately computed terms of body, fins, tube fins and launch guides into coefficients
 * for a whole rocket. The constructor checks the shape first, then works out once what does not
 * depend on the flight state: reference sizes, body lift sums, friction surfaces, base and step
 * areas. The later queries only read those figures and add what varies with Mach number, angle,
 * motors or centre of gravity. Lift is carried as three sums about the nose tip, from which the
 * centre of pressure and the damping about any point follow without another pass over the
 * components.
 */
#include "design/aerodynamics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "physical/constants.h"
#include "physical/elementary.h"

namespace volo::design {
namespace {

using physical::pi;

// Six significant digits without trailing zeros; the longest such text, sign and exponent
// included, fits well within 32 characters.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// "fin set 1: span 0 m; expected above 0 m".
void require(bool holds, const std::string& part, const std::string& what, double value,
             const char* unit, const char* expected) {
  // The callers pass what must hold rather than what is wrong, so a NaN, for which every
  // comparison is false, is refused too. The unit brings its own leading space, and is empty for
  // counts.
  if (!holds) {
    throw std::invalid_argument(part + ": " + what + " " + number(value) + unit + "; expected " +
                                expected);
  }
}

double disc(double radius_m) { return pi * radius_m * radius_m; }

}  // namespace

// check() has to come first: front() and back() need a body that is not empty, and the fineness
// divides by the largest radius.
Aerodynamics::Aerodynamics(RocketShape shape) : shape_(std::move(shape)) {
  check();
  double largest = 0;
  for (const BodyComponent& c : shape_.body) {
    largest = std::max({largest, c.outline.fore_radius_m, c.outline.aft_radius_m});
  }
  // The given radius changes only what the coefficients are referred to; the body's fineness below
  // still uses the largest actual radius.
  const double reference_radius =
      shape_.reference_radius_m > 0 ? shape_.reference_radius_m : largest;
  reference_diameter_m_ = 2 * reference_radius;
  reference_area_m2_ = disc(reference_radius);
  const BodyComponent& first = shape_.body.front();
  const BodyComponent& last = shape_.body.back();
  front_m_ = first.position_m;
  length_m_ = last.position_m + last.outline.length_m - front_m_;

  // Each component's integrals and lift; the side view's area and centroid;
  // the surfaces' friction, the body's weighted by 1 + 1 / (2 f_B) for its
  // fineness f_B, the fins' by their thickness.
  const double body_form = 1 + 1 / (2 * (length_m_ / (2 * largest)));
  double planform_moment = 0;
  // Surfaces of equal roughness are merged, so that friction_drag evaluates the skin friction once
  // for each distinct finish. The exact comparison suffices, because equal heights divided by the
  // same length give equal quotients. length_m_ must be set before the first call.
  const auto add_surface = [this](double roughness_m, double area_m2) {
    const double relative = roughness_m / length_m_;
    for (FrictionSurface& s : friction_surfaces_) {
      if (s.relative_roughness == relative) {
        s.weighted_area_m2 += area_m2;
        return;
      }
    }
    friction_surfaces_.push_back({relative, area_m2});
  };
  for (std::size_t i = 0; i < shape_.body.size(); ++i) {
    const BodyComponent& c = shape_.body[i];
    BodyPart part{solid_of(c.outline).volume_m3,
                  surface_of(c.outline),
                  Frustums(c.outline),
                  NoseDrag(c.outline),
                  {},
                  false};
    part.lift = body_potential_lift(c.outline, part.volume_m3, reference_area_m2_);
    // Moves the point of action from the component's own front to the common origin; the sums
    // below would mix origins if this came after them.
    part.lift.x_m += c.position_m;
    part.last = i + 1 == shape_.body.size();
    planform_area_m2_ += part.surface.planform_area_m2;
    planform_moment +=
        part.surface.planform_area_m2 * (c.position_m + part.surface.planform_centroid_m);
    body_lift_sums_[0] += part.lift.cn_alpha;
    body_lift_sums_[1] += part.lift.cn_alpha * part.lift.x_m;
    body_lift_sums_[2] += part.lift.cn_alpha * part.lift.x_m * part.lift.x_m;
    // For a body 1 m long and 0.1 m across, the fineness is 10 and the wetted area counts 1.05
    // times. A part with a given coefficient is left out, since that figure already holds its
    // friction.
    if (!c.cd_override) add_surface(c.roughness_m, body_form * part.surface.wetted_area_m2);
    if (!part.last) {
      const double next = shape_.body[i + 1].outline.fore_radius_m;
      // Compares the areas on the two sides of a joint: an aft radius of 0.05 m before a fore
      // radius of 0.04 m leaves pi (0.0025 - 0.0016), about 0.00283 m^2, as a step down. Equal
      // radii add 0.
      const double step = disc(c.outline.aft_radius_m) - disc(next);
      (step > 0 ? step_down_area_m2_ : step_up_area_m2_) += std::fabs(step);
    }
    // parts_ keeps the order of shape_.body, and later loops use one index for both.
    parts_.push_back(part);
  }
  planform_center_m_ = planform_moment / planform_area_m2_;
  for (const FinSet& f : shape_.fins) {
    if (!f.cd_override) {
      add_surface(f.roughness_m, fin_set_friction_factor(f) * fin_set_wetted_area_m2(f));
    }
  }
  for (const TubeFinSet& t : shape_.tube_fins) {
    if (!t.cd_override) add_surface(t.roughness_m, tube_fin_wetted_area_m2(t));
  }
  // A base within the designer's figure for its stage adds nothing more; a
  // boattail whose drag the designer gave takes none of it.
  if (!shape_.designer_cd_covers_base) base_area_m2_ = disc(last.outline.aft_radius_m);
  // With a given coefficient the share stays 0, which removes the boattail's term from drag().
  if (!last.cd_override) last_boattail_share_ = boattail_base_share(last.outline);
}

// Stops at the first value that fails; parts are numbered from 1 within their own kind.
void Aerodynamics::check() const {
  if (shape_.body.empty())
    throw std::invalid_argument("the rocket has no body; expected a nose cone or a body tube");
  for (std::size_t i = 0; i < shape_.body.size(); ++i) {
    const Outline& p = shape_.body[i].outline;
    const std::string part = "body component " + std::to_string(i + 1);
    require(p.length_m > 0, part, "length", p.length_m, " m", "above 0 m");
    require(p.fore_radius_m >= 0, part, "fore radius", p.fore_radius_m, " m", "0 m or more");
    require(p.aft_radius_m >= 0, part, "aft radius", p.aft_radius_m, " m", "0 m or more");
  }
  double largest = 0;
  for (const BodyComponent& c : shape_.body) {
    largest = std::max({largest, c.outline.fore_radius_m, c.outline.aft_radius_m});
  }
  // A single radius may be 0, as at a pointed tip, but not all of them: the largest is a divisor
  // in the constructor.
  require(largest > 0, "the body", "largest radius", largest, " m", "above 0 m");
  for (std::size_t i = 0; i < shape_.fins.size(); ++i) {
    const FinSet& f = shape_.fins[i];
    const std::string part = "fin set " + std::to_string(i + 1);
    require(f.count >= 1, part, "count", f.count, "", "1 or more");
    require(f.planform.span_m > 0, part, "span", f.planform.span_m, " m", "above 0 m");
    require(f.planform.area_m2 > 0, part, "area", f.planform.area_m2, " m^2", "above 0 m^2");
    require(f.thickness_m >= 0, part, "thickness", f.thickness_m, " m", "0 m or more");
  }
  for (std::size_t i = 0; i < shape_.tube_fins.size(); ++i) {
    const TubeFinSet& t = shape_.tube_fins[i];
    const std::string part = "tube fin set " + std::to_string(i + 1);
    require(t.count >= 1, part, "count", t.count, "", "1 or more");
    require(t.length_m > 0, part, "length", t.length_m, " m", "above 0 m");
    require(t.outer_radius_m > 0, part, "outer radius", t.outer_radius_m, " m", "above 0 m");
  }
  for (std::size_t i = 0; i < shape_.guides.size(); ++i) {
    const LaunchGuide& g = shape_.guides[i];
    const std::string part = "launch guide " + std::to_string(i + 1);
    require(g.outer_radius_m > 0, part, "outer radius", g.outer_radius_m, " m", "above 0 m");
  }
}

// Only the fins are evaluated anew here; the body's slopes do not vary with Mach number in this
// model.
std::vector<Lift> Aerodynamics::component_lifts(double mach) const {
  std::vector<Lift> lifts;
  for (const BodyPart& p : parts_) lifts.push_back(p.lift);
  for (const FinSet& f : shape_.fins) lifts.push_back(fin_set_lift(f, mach, reference_area_m2_));
  for (const TubeFinSet& t : shape_.tube_fins) {
    lifts.push_back(tube_fin_lift(t, mach, reference_area_m2_));
  }
  return lifts;
}

// Overwrites all three elements of the caller's array. Slopes of 2 at 0.1 m and 8 at 0.9 m give
// the sums 10, 7.4 and 6.5.
void Aerodynamics::fin_lift_sums(double mach, double sums[3]) const {
  sums[0] = sums[1] = sums[2] = 0;
  const auto add = [sums](const Lift& l) {
    sums[0] += l.cn_alpha;
    sums[1] += l.cn_alpha * l.x_m;
    sums[2] += l.cn_alpha * l.x_m * l.x_m;
  };
  for (const FinSet& f : shape_.fins) add(fin_set_lift(f, mach, reference_area_m2_));
  for (const TubeFinSet& t : shape_.tube_fins) add(tube_fin_lift(t, mach, reference_area_m2_));
}

Lift Aerodynamics::lift(double mach) const {
  double fins[3];
  fin_lift_sums(mach, fins);
  const double slope = body_lift_sums_[0] + fins[0];
  // The slope-weighted mean position: sums of 10 and 7.4 put the centre of pressure at 0.74 m.
  return {slope, (body_lift_sums_[1] + fins[1]) / slope};
}

Incidence incidence(double alpha_rad) {
  // sin_degrees takes -90 to 90 degrees; beyond, sin(180 - d) = sin d.
  double degrees = alpha_rad * (180 / pi);
  if (degrees > 90) degrees = 180 - degrees;
  // For example, -120 degrees becomes -60, which has the same sine. The angle returned is the
  // unfolded one.
  if (degrees < -90) degrees = -180 - degrees;
  return {alpha_rad, physical::sin_degrees(degrees)};
}

Incidence incidence_of_velocity(double axial_m_s, double normal_m_s) {
  const double speed = std::sqrt(axial_m_s * axial_m_s + normal_m_s * normal_m_s);
  // Without motion there is no direction, and the ratio below would be 0 / 0.
  if (speed == 0) return {0, 0};
  return {physical::atan2_fixed(normal_m_s, axial_m_s), normal_m_s / speed};
}

NormalForce Aerodynamics::normal_force(double mach, const Incidence& angle) const {
  double fins[3];
  fin_lift_sums(mach, fins);
  return combine_normal_force(body_lift_sums_[0] + fins[0], body_lift_sums_[1] + fins[1],
                              angle.sin_alpha);
}

NormalForce Aerodynamics::combine_normal_force(double slope, double moment,
                                               double sin_alpha) const {
  const double body = body_lift_normal_force(planform_area_m2_, reference_area_m2_, sin_alpha);
  const double cn = slope * sin_alpha + body;
  // At zero incidence the quotient below would be 0 / 0. This is its limit, since the body lift
  // falls with the square of the sine and drops out.
  if (cn == 0) return {0, moment / slope};
  // With slope 10, moment 7.4, sine 0.1, and a body lift of 0.05 centred at 0.5 m, cn is 1.05 and
  // the centre of pressure moves from 0.74 to about 0.729 m.
  return {cn, (moment * sin_alpha + body * planform_center_m_) / cn};
}

double Aerodynamics::stability_margin_cal(double mach, double cg_m, double alpha_rad) const {
  // Positive when the centre of pressure lies behind the centre of gravity: 0.74 m against 0.64 m
  // at a diameter of 0.05 m is 2 calibers.
  return (normal_force(mach, incidence(alpha_rad)).cp_m - cg_m) / reference_diameter_m_;
}

double Aerodynamics::friction_drag(const Flow& flow) const {
  // One Reynolds number, on the whole rocket's length, serves the fins as well as the body.
  const double re = flow.reynolds_per_m * length_m_;
  double sum = 0;
  for (const FrictionSurface& s : friction_surfaces_) {
    sum += skin_friction_coefficient(re, s.relative_roughness, flow.mach) * s.weighted_area_m2;
  }
  return sum / reference_area_m2_;
}

double Aerodynamics::fixed_pressure_drag(double mach) const {
  const double base_cd = base_drag_coefficient(mach);
  // Two totals are kept because the terms differ in reference: computed ones are multiplied by
  // their own areas and divided by the reference area at the end, while given ones already refer
  // to it.
  double area_drag = 0;               // the drag coefficients times their areas
  double given = shape_.designer_cd;  // the designer's coefficients, on the reference area
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const BodyComponent& c = shape_.body[i];
    if (c.cd_override) {
      given += *c.cd_override;
      // Skips only the part's own drag; the steps at its ends are still counted through the step
      // areas.
      continue;
    }
    const double fore = disc(c.outline.fore_radius_m), aft = disc(c.outline.aft_radius_m);
    if (aft > fore) area_drag += parts_[i].nose_drag.at(mach) * (aft - fore);
    // The last boattail is left to drag(), because its share depends on the base area the motors
    // leave open at that moment.
    if (aft < fore && !parts_[i].last) {
      area_drag += boattail_pressure_drag(c.outline, aft, base_cd) * (fore - aft);
    }
  }
  for (const FinSet& f : shape_.fins) {
    if (f.cd_override) {
      given += *f.cd_override;
    } else {
      area_drag += fin_set_pressure_drag(f, mach) * fin_set_frontal_area_m2(f);
    }
  }
  for (const TubeFinSet& t : shape_.tube_fins) {
    if (t.cd_override) {
      given += *t.cd_override;
    } else {
      area_drag += tube_fin_pressure_drag(mach) * tube_fin_frontal_area_m2(t);
    }
  }
  for (const LaunchGuide& g : shape_.guides) {
    if (g.cd_override) {
      // A given coefficient is added once, whatever the count; the computed one below is
      // multiplied by it.
      given += *g.cd_override;
    } else {
      area_drag += g.count * launch_guide_drag(g, mach) * launch_guide_area_m2(g);
    }
  }
  area_drag += stagnation_drag(mach) * step_up_area_m2_;
  return area_drag / reference_area_m2_ + given;
}

DragParts Aerodynamics::drag(const Flow& flow) const {
  const double base_cd = base_drag_coefficient(flow.mach);
  // Held at 0 so that motors wider than the base cannot turn its drag into thrust. It is also 0
  // when the designer's figure covers the base.
  const double open_base = std::max(base_area_m2_ - flow.motor_area_m2, 0.0);
  DragParts d;
  d.friction = friction_drag(flow);
  // The boattail's frontal area cancels between its coefficient and the area it acts on, so the
  // open base area times the share is enough here.
  d.pressure = fixed_pressure_drag(flow.mach) +
               base_cd * open_base * last_boattail_share_ / reference_area_m2_;
  d.base = base_cd * (open_base + step_down_area_m2_) / reference_area_m2_;
  return d;
}

double Aerodynamics::axial_force_coefficient(const Flow& flow, double alpha_rad) const {
  return drag(flow).total() * axial_drag_factor(alpha_rad);
}

double Aerodynamics::crossflow_damping_integral_m4(double cg_m) const {
  double sum = 0;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    // The integral measures from the component's front, so the centre of gravity is shifted into
    // that frame; it may fall outside the component.
    sum += crossflow_damping_integral(parts_[i].frustums, cg_m - shape_.body[i].position_m);
  }
  return sum;
}

namespace {
// The sum of CNα (x - c)^2 from the sums of CNα x^k.
double second_moment_about(const double sums[3], double c) {
  // Expands the square, so one set of sums serves every centre: 10, 7.4 and 6.5 about 0.5 m give
  // 6.5 - 7.4 + 2.5 = 1.6, the same as 2 x 0.16 + 8 x 0.16.
  return sums[2] - 2 * c * sums[1] + c * c * sums[0];
}
}  // namespace

PitchDamping Aerodynamics::pitch_damping(double pitch_rate_rad_s, double airspeed_m_s, double cg_m,
                                         double mach) const {
  double fins[3];
  fin_lift_sums(mach, fins);
  const double w = pitch_rate_rad_s, v = airspeed_m_s, d = reference_diameter_m_;
  const double lifting = w / (v * d);
  // w |w| keeps the sign of the rotation, which a plain square would lose; the minus signs below
  // then make both parts oppose it.
  const double crossflow = crossflow_drag_coefficient * crossflow_damping_integral_m4(cg_m) * w *
                           std::fabs(w) / (reference_area_m2_ * d * v * v);
  return {-second_moment_about(body_lift_sums_, cg_m) * lifting - crossflow,
          -second_moment_about(fins, cg_m) * lifting};
}

double Aerodynamics::pitch_damping_moment_n_m(double pitch_rate_rad_s, double airspeed_m_s,
                                              double density_kg_m3, double cg_m,
                                              double mach) const {
  double fins[3];
  fin_lift_sums(mach, fins);
  const double w = pitch_rate_rad_s, half_rho = density_kg_m3 / 2;
  // Multiplying by q A_ref d beforehand cancels the airspeed from the denominators: this part
  // becomes proportional to it, and the cross flow part no longer contains it and remains at rest.
  const double lifting =
      (second_moment_about(body_lift_sums_, cg_m) + second_moment_about(fins, cg_m)) *
      reference_area_m2_ * airspeed_m_s * w;
  const double crossflow =
      crossflow_drag_coefficient * crossflow_damping_integral_m4(cg_m) * w * std::fabs(w);
  return -half_rho * (lifting + crossflow);
}

}  // namespace volo::design
