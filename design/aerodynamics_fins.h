// The aerodynamics of fins: a fin's planform and what follows from it, the
// normal force of a set of fins on a body (Barrowman's method with
// Diederich's planform correction), where it acts, and the fins' pressure
// drag. Tube fins, short tubes along the body, are here too. Lengths in
// metres, areas in square metres.
#pragma once

#include <optional>
#include <span>

#include "design/aerodynamics_body.h"
#include "design/model.h"

namespace volo::design {

// One fin's outline seen from the side, root along the body. x runs from the
// root's leading edge backwards, y from the root outwards.
struct Planform {
  double area_m2 = 0;
  double span_m = 0;
  double root_chord_m = 0;
  double mac_m = 0;                // the mean aerodynamic chord, the integral of c^2 over the area
  double mac_leading_edge_m = 0;   // its leading edge behind the root's
  double mac_span_m = 0;           // its distance from the root
  double mid_chord_sweep_cos = 1;  // of the line through the mid-chords of root and MAC
  double leading_edge_cos2 = 1;    // the mean over the span of cos^2 of the leading edge's sweep
};

// A trapezoid: root and tip chords, span, and the tip's leading edge
// `sweep_m` behind the root's. Closed forms.
Planform trapezoid_planform(double root_chord_m, double tip_chord_m, double span_m, double sweep_m);
// A half ellipse on the root chord, `span_m` high: area pi c s / 4, MAC
// 8 c / (3 pi), and the span's mean of cos^2 of its leading edge's sweep in
// closed form.
Planform elliptical_planform(double root_chord_m, double span_m);

// A free-form fin: its outline (x back from the root's leading edge, y out
// from the root) from the root's leading edge round to the root's trailing
// edge, the root itself closing it. It is cut into bands at its corners'
// heights, within each of which chord and leading edge are linear and the
// integrals exact. Throws std::invalid_argument for an outline of fewer than
// three points or without area above the root.
Planform free_form_planform(std::span<const FinPoint> outline);

// One fin's normal-force slope alone (per radian, referred to the reference
// area), Diederich's form: 2 pi (s^2 / A_ref) / (1 + sqrt(1 + (beta s^2 /
// (A cos Gc))^2)), beta = sqrt|1 - M^2|. It is continuous through Mach 1,
// where it is the slender-wing value, and within some 15% of supersonic
// linear theory for fins of aspect ratio (with their image) up to 3 to
// Mach 2, higher ones taken too high.
double fin_normal_force_slope(const Planform& planform, double mach, double reference_area_m2);

// The set's slope over one fin's: N/2 for up to four fins (one and two
// fins as their mean over the roll angle), and Barrowman's reductions of
// N/2 for more, the fins shadowing one another: 0.948 for 5, 0.913 for 6,
// 0.854 for 7, 0.81 for 8 and 0.75 beyond.
double fin_count_factor(int count);

// The body's interference: 1 + r / (s + r), r the body's radius at the fins.
double fin_body_interference(double body_radius_m, double span_m);

// Where a fin's normal force acts, behind the root's leading edge: at a
// quarter of the MAC below Mach 0.5; from Mach 2 where supersonic linear
// theory puts it on a wing of aspect ratio AR (2 s^2 / A, the fin and its
// image in the body), (AR beta - 0.67) / (2 AR beta - 1) of the MAC; a cubic
// flat at Mach 0.5 joins the two.
double fin_center_of_pressure(const Planform& planform, double mach);

// The leading edge's drag on the edges' frontal area, before the sweep:
// square, the stagnation drag; rounded or airfoil, Hoerner's fit: (1 -
// M^2)^-0.417 - 1 below Mach 0.9, 1 - 1.785 (M - 0.9) to Mach 1, then 1.214 -
// 0.502 / M^2 + 0.1095 / M^4. The first two pieces differ by 0.13% at Mach
// 0.9: the line is drawn from the first piece's value there to its own at
// Mach 1, so that the drag has no jump.
double fin_leading_edge_drag(CrossSection section, double mach);
// The trailing edge's: square, the base drag; rounded, half of it; an
// airfoil's, none.
double fin_trailing_edge_drag(CrossSection section, double mach);

// A set of `count` fins at `position_m` (the root's leading edge, from the
// nose tip) on a body of radius `body_radius_m` there.
struct FinSet {
  int count = 3;
  double position_m = 0;
  double body_radius_m = 0;
  Planform planform;
  double thickness_m = 0;
  CrossSection section = CrossSection::square;
  double roughness_m = 0;
  std::optional<double> cd_override;  // see BodyComponent
};

// The set's slope with the interference, acting at its centre of pressure
// (x from the nose tip).
Lift fin_set_lift(const FinSet& fins, double mach, double reference_area_m2);
// The edges' frontal area, N t s, and their pressure drag referred to it,
// the leading edge's times the mean cos^2 of its sweep.
double fin_set_frontal_area_m2(const FinSet& fins);
double fin_set_pressure_drag(const FinSet& fins, double mach);
// Both sides of every fin, and the thickness's correction 1 + 2 t / MAC of
// the friction on them.
double fin_set_wetted_area_m2(const FinSet& fins);
double fin_set_friction_factor(const FinSet& fins);

// Tube fins: `count` open tubes of `length_m` beside the body. A tube across
// the flow turns it as a flat fin as wide as its diameter would: each is
// taken as a pair of fins of its radius in span and its length in chord,
// unswept, both lifting whatever the roll angle (a circle has none), with no
// interference factor, acting at a quarter of its length. Their walls' faces
// take the square edge's drags; inside and outside take friction.
struct TubeFinSet {
  int count = 6;
  double position_m = 0;  // the tubes' front, from the nose tip
  double length_m = 0;
  double outer_radius_m = 0;
  double thickness_m = 0;
  double roughness_m = 0;
  std::optional<double> cd_override;  // see BodyComponent
};
Lift tube_fin_lift(const TubeFinSet& tubes, double mach, double reference_area_m2);
double tube_fin_frontal_area_m2(const TubeFinSet& tubes);
double tube_fin_pressure_drag(double mach);  // referred to that area
double tube_fin_wetted_area_m2(const TubeFinSet& tubes);

}  // namespace volo::design
