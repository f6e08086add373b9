// A fin's outline as a flat plate: its area and the moments of its area, in
// the fin's own frame (x back from the root's leading edge, y out from the
// root). Trapezoids and free-form fins are polygons; an elliptical fin is a
// half ellipse on its root.
#pragma once

#include <vector>

#include "design/model.h"

namespace volo::design {

// area A, and the integrals of x, y, x^2 and y^2 over it.
struct PlateIntegrals {
  double area_m2 = 0;
  double x_m3 = 0;
  double y_m3 = 0;
  double xx_m4 = 0;
  double yy_m4 = 0;

  PlateIntegrals& operator+=(const PlateIntegrals& other);
  double centroid_x_m() const { return area_m2 > 0 ? x_m3 / area_m2 : 0; }
  double centroid_y_m() const { return area_m2 > 0 ? y_m3 / area_m2 : 0; }
};

// A closed polygon, either way round (the last point joins the first).
PlateIntegrals polygon_plate(const std::vector<FinPoint>& points);

// The outline of a trapezoidal fin, root leading edge first.
std::vector<FinPoint> trapezoid_outline(double root_chord_m, double tip_chord_m, double span_m,
                                        double sweep_m);

// One fin of the set, without its tab; and its tab alone (a rectangle under
// the root, inside the body).
PlateIntegrals fin_plate(const Fins& fins, PartKind kind);
PlateIntegrals tab_plate(const Fins& fins, double root_chord_m);

}  // namespace volo::design
