#include "design/fin_plate.h"

#include <cstddef>

#include "physical/constants.h"

namespace volo::design {

PlateIntegrals& PlateIntegrals::operator+=(const PlateIntegrals& other) {
  area_m2 += other.area_m2;
  x_m3 += other.x_m3;
  y_m3 += other.y_m3;
  xx_m4 += other.xx_m4;
  yy_m4 += other.yy_m4;
  return *this;
}

// Green's theorem over the edges: with c = x_i y_j - x_j y_i for each edge
// from i to j,
//   A = sum c / 2, integral x = sum (x_i + x_j) c / 6,
//   integral x^2 = sum (x_i^2 + x_i x_j + x_j^2) c / 12, and likewise in y.
PlateIntegrals polygon_plate(const std::vector<FinPoint>& points) {
  PlateIntegrals plate;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const FinPoint& a = points[i];
    const FinPoint& b = points[(i + 1) % n];
    const double c = a.x_m * b.y_m - b.x_m * a.y_m;
    plate.area_m2 += c / 2;
    plate.x_m3 += (a.x_m + b.x_m) * c / 6;
    plate.y_m3 += (a.y_m + b.y_m) * c / 6;
    plate.xx_m4 += (a.x_m * a.x_m + a.x_m * b.x_m + b.x_m * b.x_m) * c / 12;
    plate.yy_m4 += (a.y_m * a.y_m + a.y_m * b.y_m + b.y_m * b.y_m) * c / 12;
  }
  if (plate.area_m2 < 0) {
    plate.area_m2 = -plate.area_m2;
    plate.x_m3 = -plate.x_m3;
    plate.y_m3 = -plate.y_m3;
    plate.xx_m4 = -plate.xx_m4;
    plate.yy_m4 = -plate.yy_m4;
  }
  return plate;
}

std::vector<FinPoint> trapezoid_outline(double root_chord_m, double tip_chord_m, double span_m,
                                        double sweep_m) {
  return {{0, 0}, {sweep_m, span_m}, {sweep_m + tip_chord_m, span_m}, {root_chord_m, 0}};
}

// A half ellipse of semi-axes a = c / 2 along the root and b = s outwards:
// A = pi a b / 2, its centroid at x = a and y = 4 b / (3 pi), and about its
// own axes integral (x - a)^2 = A a^2 / 4 and integral y^2 = A b^2 / 4.
static PlateIntegrals half_ellipse(double chord_m, double span_m) {
  const double a = chord_m / 2;
  const double b = span_m;
  PlateIntegrals plate;
  plate.area_m2 = physical::pi * a * b / 2;
  plate.x_m3 = plate.area_m2 * a;
  plate.y_m3 = plate.area_m2 * 4 * b / (3 * physical::pi);
  plate.xx_m4 = plate.area_m2 * (a * a / 4 + a * a);
  plate.yy_m4 = plate.area_m2 * b * b / 4;
  return plate;
}

PlateIntegrals fin_plate(const Fins& fins, PartKind kind) {
  switch (kind) {
    case PartKind::trapezoid_fin_set:
      return polygon_plate(
          trapezoid_outline(fins.root_chord_m, fins.tip_chord_m, fins.span_m, fins.sweep_m));
    case PartKind::elliptical_fin_set:
      return half_ellipse(fins.root_chord_m, fins.span_m);
    default:
      return polygon_plate(fins.points);
  }
}

PlateIntegrals tab_plate(const Fins& fins, double root_chord_m) {
  const FinTab& tab = fins.tab;
  if (tab.height_m <= 0 || tab.length_m <= 0) return {};
  double start = tab.offset_m;
  if (tab.reference == TabReference::center)
    start = root_chord_m / 2 + tab.offset_m - tab.length_m / 2;
  if (tab.reference == TabReference::end) start = root_chord_m + tab.offset_m - tab.length_m;
  return polygon_plate({{start, 0},
                        {start + tab.length_m, 0},
                        {start + tab.length_m, -tab.height_m},
                        {start, -tab.height_m}});
}

}  // namespace volo::design
