#include "design/aerodynamics_fins.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "design/aerodynamics_drag.h"
#include "design/cubic.h"
#include "physical/constants.h"
#include "physical/elementary.h"

namespace volo::design {
namespace {

using physical::pi;

double cos_of_tangent(double tangent) { return 1 / std::sqrt(1 + tangent * tangent); }

// A band of a free-form fin between two corner heights: chord and leading
// edge linear in y, given at both ends and the middle.
struct Band {
  double y0, y1;
  double chord[3];
  double leading[3];
  double leading_slope;  // dx/dy of the leading edge
};

// The outline's edges crossing the band [y0, y1] (none of them ends inside
// it), ordered along x: between the first and second crossing the fin is
// solid, between the second and third open, and so on.
Band band_of(std::span<const FinPoint> outline, double y0, double y1) {
  struct Crossing {
    double x0, xm, x1, slope;
  };
  std::vector<Crossing> crossings;
  const std::size_t n = outline.size();
  const double ym = (y0 + y1) / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const FinPoint& a = outline[i];
    const FinPoint& b = outline[(i + 1) % n];
    const double low = std::min(a.y_m, b.y_m), high = std::max(a.y_m, b.y_m);
    if (low > y0 || high < y1 || low == high) continue;
    const double slope = (b.x_m - a.x_m) / (b.y_m - a.y_m);
    const auto x = [&](double y) { return a.x_m + (y - a.y_m) * slope; };
    crossings.push_back({x(y0), x(ym), x(y1), slope});
  }
  std::sort(crossings.begin(), crossings.end(),
            [](const Crossing& p, const Crossing& q) { return p.xm < q.xm; });
  Band band{y0, y1, {0, 0, 0}, {0, 0, 0}, 0};
  if (crossings.size() < 2) return band;
  band.leading[0] = crossings[0].x0;
  band.leading[1] = crossings[0].xm;
  band.leading[2] = crossings[0].x1;
  band.leading_slope = crossings[0].slope;
  for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
    band.chord[0] += crossings[k + 1].x0 - crossings[k].x0;
    band.chord[1] += crossings[k + 1].xm - crossings[k].xm;
    band.chord[2] += crossings[k + 1].x1 - crossings[k].x1;
  }
  return band;
}

// Simpson's rule, exact for the quadratics the bands' integrands are.
double simpson(double width, double f0, double fm, double f1) {
  return width / 6 * (f0 + 4 * fm + f1);
}

// The chord and leading edge at height y of the bands that cover it.
struct Section {
  double chord;
  double leading;
};
Section section_at(const std::vector<Band>& bands, double y) {
  for (const Band& b : bands) {
    if (y <= b.y1 || &b == &bands.back()) {
      const double t = (y - b.y0) / (b.y1 - b.y0);
      return {b.chord[0] + t * (b.chord[2] - b.chord[0]),
              b.leading[0] + t * (b.leading[2] - b.leading[0])};
    }
  }
  return {0, 0};
}

// A free-form point this close to the root, relative to the span, is on it.
constexpr double root_snap = 1e-9;

// The elliptical fin's sweep by its series within 0.01 of a = 1, where seven
// terms leave less than 1e-16 and the closed form would lose 1e-14 to
// cancellation.
constexpr double series_limit = 0.01;
constexpr int series_terms = 7;

// Beyond eight fins the shadowing is taken as at its strongest.
constexpr double many_fins_factor = 0.75;

// Hoerner's fit for a rounded leading edge changes form at these Mach numbers.
constexpr double rounded_edge_subsonic_limit = 0.9;

// The fin's centre of pressure moves between these Mach numbers.
constexpr double subsonic_cp_limit = 0.5;
constexpr double supersonic_cp_start = 2;

// Supersonic linear theory's centre of pressure, as a fraction of the
// chord, and its slope in Mach; beta AR is held at 1 or more, where the
// theory holds.
struct Fraction {
  double value;
  double slope;
};
Fraction supersonic_cp_fraction(double aspect_ratio, double mach) {
  const double beta = std::sqrt(mach * mach - 1);
  const double z = std::max(aspect_ratio * beta, 1.0);
  const double denominator = 2 * z - 1;
  const double slope = aspect_ratio * beta >= 1 ? aspect_ratio * mach / (3 * beta) : 0;
  return {(z - 0.67) / denominator, slope / (denominator * denominator)};
}

// The leading edge x = (c - c sqrt(1 - e^2)) / 2 at e = y / s: cos^2 of its
// sweep is (1 - e^2) / (1 - e^2 + a^2 e^2) with a = c / (2 s), whose mean over
// e from 0 to 1 is (1 - a^2 F) / z with z = 1 - a^2, F = atanh(sqrt z) /
// sqrt z (atan(sqrt -z) / sqrt -z where z < 0). Near z = 0, where that
// cancels, the series sum of 2 z^(k-1) / ((2k - 1)(2k + 1)).
double elliptical_leading_edge_cos2(double a2) {
  const double z = 1 - a2;
  if (std::fabs(z) < series_limit) {
    double sum = 0, power = 1;
    for (int k = 1; k <= series_terms; ++k) {
      sum += 2 * power / ((2 * k - 1) * (2 * k + 1));
      power *= z;
    }
    return sum;
  }
  const double root = std::sqrt(std::fabs(z));
  const double f = z > 0 ? physical::log_fixed((1 + root) / (1 - root)) / (2 * root)
                         : physical::atan2_fixed(root, 1) / root;
  return (1 - a2 * f) / z;
}

}  // namespace

Planform trapezoid_planform(double root_chord_m, double tip_chord_m, double span_m,
                            double sweep_m) {
  const double cr = root_chord_m, ct = tip_chord_m, s = span_m;
  const double sum = cr + ct;
  Planform p;
  p.area_m2 = sum * s / 2;
  p.span_m = s;
  p.root_chord_m = cr;
  p.mac_m = 2.0 / 3 * (sum - cr * ct / sum);
  p.mac_span_m = s / 3 * (cr + 2 * ct) / sum;
  p.mac_leading_edge_m = sweep_m * p.mac_span_m / s;
  p.mid_chord_sweep_cos = cos_of_tangent((sweep_m + ct / 2 - cr / 2) / s);
  const double leading = sweep_m / s;
  p.leading_edge_cos2 = 1 / (1 + leading * leading);
  return p;
}

Planform elliptical_planform(double root_chord_m, double span_m) {
  const double c = root_chord_m, s = span_m;
  Planform p;
  p.area_m2 = pi * c * s / 4;
  p.span_m = s;
  p.root_chord_m = c;
  p.mac_m = 8 * c / (3 * pi);
  p.mac_span_m = 4 * s / (3 * pi);
  p.mac_leading_edge_m = (c - p.mac_m) / 2;
  p.mid_chord_sweep_cos = 1;
  p.leading_edge_cos2 = elliptical_leading_edge_cos2(c * c / (4 * s * s));
  return p;
}

Planform free_form_planform(std::span<const FinPoint> outline) {
  if (outline.size() < 3) {
    throw std::invalid_argument("a free-form fin needs three points or more; it has " +
                                std::to_string(outline.size()));
  }
  // Points within a rounding error of the root are on it (an outline drawn
  // by sines ends a little above it).
  double highest = 0;
  for (const FinPoint& q : outline) highest = std::max(highest, q.y_m);
  std::vector<FinPoint> points(outline.begin(), outline.end());
  for (FinPoint& q : points) {
    if (std::fabs(q.y_m) <= root_snap * highest) q.y_m = 0;
  }
  std::vector<double> heights{0};
  for (const FinPoint& q : points) {
    if (q.y_m > 0) heights.push_back(q.y_m);
  }
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  std::vector<Band> bands;
  double area = 0, chord_squared = 0, leading_moment = 0, span_moment = 0, cos2 = 0;
  for (std::size_t i = 0; i + 1 < heights.size(); ++i) {
    const Band b = band_of(points, heights[i], heights[i + 1]);
    const double w = b.y1 - b.y0;
    const double ym = (b.y0 + b.y1) / 2;
    const double* c = b.chord;
    const double* x = b.leading;
    area += simpson(w, c[0], c[1], c[2]);
    chord_squared += simpson(w, c[0] * c[0], c[1] * c[1], c[2] * c[2]);
    leading_moment += simpson(w, x[0] * c[0], x[1] * c[1], x[2] * c[2]);
    span_moment += simpson(w, b.y0 * c[0], ym * c[1], b.y1 * c[2]);
    cos2 += w / (1 + b.leading_slope * b.leading_slope);
    bands.push_back(b);
  }
  if (!(area > 0))
    throw std::invalid_argument("a free-form fin's outline has no area above its root");
  Planform p;
  p.area_m2 = area;
  p.span_m = heights.back();
  p.root_chord_m = bands.front().chord[0];
  p.mac_m = chord_squared / area;
  p.mac_leading_edge_m = leading_moment / area;
  p.mac_span_m = span_moment / area;
  const double root_middle = bands.front().leading[0] + p.root_chord_m / 2;
  const Section mac = section_at(bands, p.mac_span_m);
  p.mid_chord_sweep_cos =
      cos_of_tangent((mac.leading + mac.chord / 2 - root_middle) / p.mac_span_m);
  p.leading_edge_cos2 = cos2 / p.span_m;
  return p;
}

double fin_normal_force_slope(const Planform& p, double mach, double reference_area_m2) {
  const double beta = std::sqrt(std::fabs(1 - mach * mach));
  const double s2 = p.span_m * p.span_m;
  const double spread = beta * s2 / (p.area_m2 * p.mid_chord_sweep_cos);
  return 2 * pi * (s2 / reference_area_m2) / (1 + std::sqrt(1 + spread * spread));
}

double fin_count_factor(int count) {
  constexpr double shadowing[4] = {0.948, 0.913, 0.854, 0.81};  // 5 to 8 fins
  const double half = count / 2.0;
  if (count <= 4) return half;
  if (count <= 8) return shadowing[count - 5] * half;
  return many_fins_factor * half;
}

double fin_body_interference(double body_radius_m, double span_m) {
  return 1 + body_radius_m / (span_m + body_radius_m);
}

double fin_center_of_pressure(const Planform& p, double mach) {
  double fraction = 0.25;
  if (mach > subsonic_cp_limit) {
    const double aspect_ratio = 2 * p.span_m * p.span_m / p.area_m2;
    if (mach >= supersonic_cp_start) {
      fraction = supersonic_cp_fraction(aspect_ratio, mach).value;
    } else {
      const Fraction end = supersonic_cp_fraction(aspect_ratio, supersonic_cp_start);
      const double width = supersonic_cp_start - subsonic_cp_limit;
      const double t = (mach - subsonic_cp_limit) / width;
      fraction = cubic_hermite(t, 0.25, 0, end.value, end.slope * width);
    }
  }
  return p.mac_leading_edge_m + fraction * p.mac_m;
}

double fin_leading_edge_drag(CrossSection section, double mach) {
  if (section == CrossSection::square) return stagnation_drag(mach);
  const auto rising = [](double m) { return physical::pow_fixed(1 - m * m, -0.417) - 1; };
  if (mach < rounded_edge_subsonic_limit) return rising(mach);
  if (mach < 1) {
    // From the first piece's value at Mach 0.9 to the line's at Mach 1.
    const double start = rising(rounded_edge_subsonic_limit);
    const double end = 1 - 1.785 * (1 - rounded_edge_subsonic_limit);
    return start +
           (mach - rounded_edge_subsonic_limit) / (1 - rounded_edge_subsonic_limit) * (end - start);
  }
  const double m2 = mach * mach;
  return 1.214 - 0.502 / m2 + 0.1095 / (m2 * m2);
}

double fin_trailing_edge_drag(CrossSection section, double mach) {
  switch (section) {
    case CrossSection::square:
      return base_drag_coefficient(mach);
    case CrossSection::rounded:
      return base_drag_coefficient(mach) / 2;
    case CrossSection::airfoil:
      break;
  }
  return 0;
}

Lift fin_set_lift(const FinSet& fins, double mach, double reference_area_m2) {
  const Planform& p = fins.planform;
  const double slope = fin_count_factor(fins.count) *
                       fin_normal_force_slope(p, mach, reference_area_m2) *
                       fin_body_interference(fins.body_radius_m, p.span_m);
  return {slope, fins.position_m + fin_center_of_pressure(p, mach)};
}

double fin_set_frontal_area_m2(const FinSet& fins) {
  return fins.count * fins.thickness_m * fins.planform.span_m;
}

double fin_set_pressure_drag(const FinSet& fins, double mach) {
  return fin_leading_edge_drag(fins.section, mach) * fins.planform.leading_edge_cos2 +
         fin_trailing_edge_drag(fins.section, mach);
}

double fin_set_wetted_area_m2(const FinSet& fins) { return 2 * fins.count * fins.planform.area_m2; }

double fin_set_friction_factor(const FinSet& fins) {
  return 1 + 2 * fins.thickness_m / fins.planform.mac_m;
}

Lift tube_fin_lift(const TubeFinSet& tubes, double mach, double reference_area_m2) {
  const double r = tubes.outer_radius_m;
  const Planform half = trapezoid_planform(tubes.length_m, tubes.length_m, r, 0);
  const double slope = tubes.count * 2 * fin_normal_force_slope(half, mach, reference_area_m2);
  return {slope, tubes.position_m + tubes.length_m / 4};
}

double tube_fin_frontal_area_m2(const TubeFinSet& tubes) {
  const double outer = tubes.outer_radius_m;
  const double inner = std::max(outer - tubes.thickness_m, 0.0);
  return tubes.count * pi * (outer * outer - inner * inner);
}

double tube_fin_pressure_drag(double mach) {
  return fin_leading_edge_drag(CrossSection::square, mach) +
         fin_trailing_edge_drag(CrossSection::square, mach);
}

double tube_fin_wetted_area_m2(const TubeFinSet& tubes) {
  const double inner = std::max(tubes.outer_radius_m - tubes.thickness_m, 0.0);
  return tubes.count * 2 * pi * (tubes.outer_radius_m + inner) * tubes.length_m;
}

}  // namespace volo::design
