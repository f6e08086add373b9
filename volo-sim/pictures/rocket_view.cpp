#include "volo-sim/pictures/rocket_view.h"

#include <algorithm>
#include <cmath>

#include "design/profile.h"

namespace volo::vsim {
namespace {

using design::Part;
using design::PartKind;

constexpr double mm_per_m = 1000;
// Points along a curved outline (a nose cone, a transition, an elliptical
// fin): enough that no facet shows at any picture's size.
constexpr int curve_points = 64;

// A body's outline from the nose tip: where it starts and its radius along it.
struct BodyOutline {
  double top_m = 0;
  design::Outline outline;
};

// The radius of the outside at `x_m` from the nose tip (0 beyond the
// bodies).
double radius_at(const std::vector<BodyOutline>& bodies, double x_m) {
  for (const BodyOutline& b : bodies) {
    if (x_m >= b.top_m && x_m <= b.top_m + b.outline.length_m) {
      return design::radius_at(b.outline, x_m - b.top_m);
    }
  }
  return 0;
}

// A closed outline and, for parts that stand out of the body on both sides
// in a side view (fins), its mirror image below the axis.
void add(RocketView& view, OutlineKind kind, std::vector<double> x_m, std::vector<double> y_m,
         bool mirrored) {
  PartOutline outline{kind, {}, {}};
  for (std::size_t i = 0; i < x_m.size(); ++i) {
    outline.x_mm.push_back(x_m[i] * mm_per_m);
    outline.y_mm.push_back(y_m[i] * mm_per_m);
    view.height_mm = std::max(view.height_mm, std::fabs(y_m[i]) * mm_per_m);
  }
  if (mirrored) {
    PartOutline below = outline;
    for (double& y : below.y_mm) y = -y;
    view.outlines.push_back(std::move(below));
  }
  view.outlines.push_back(std::move(outline));
}

// A body of revolution: its upper edge fore to aft, then the lower aft to
// fore.
void add_body(RocketView& view, const BodyOutline& body) {
  const design::Outline& o = body.outline;
  const bool straight = o.fore_radius_m == o.aft_radius_m || o.shape == design::Shape::conical;
  const int points = straight ? 2 : curve_points;
  std::vector<double> x, y;
  for (int i = 0; i < points; ++i) {
    const double along = o.length_m * i / (points - 1);
    x.push_back(body.top_m + along);
    y.push_back(design::radius_at(o, along));
  }
  for (int i = points - 1; i >= 0; --i) {
    x.push_back(x[static_cast<std::size_t>(i)]);
    y.push_back(-y[static_cast<std::size_t>(i)]);
  }
  add(view, OutlineKind::body, std::move(x), std::move(y), false);
}

// A fin's outline from its root's leading edge at `x0_m`, standing on the
// body at radius `r_m`.
void add_fin(RocketView& view, const Part& part, double r_m) {
  const double x0 = part.top_m;
  std::vector<double> x, y;
  const auto point = [&](double along, double out) {
    x.push_back(x0 + along);
    y.push_back(r_m + out);
  };
  if (part.kind == PartKind::trapezoid_fin_set) {
    const design::Fins& f = part.as<design::Fins>();
    point(0, 0);
    point(f.sweep_m, f.span_m);
    point(f.sweep_m + f.tip_chord_m, f.span_m);
    point(f.root_chord_m, 0);
  } else if (part.kind == PartKind::elliptical_fin_set) {
    // Half an ellipse on the root: y = span sqrt(1 - u^2), u from -1 at the
    // leading edge to 1 at the trailing edge.
    const design::Fins& f = part.as<design::Fins>();
    for (int i = 0; i < curve_points; ++i) {
      const double u = -1 + 2.0 * i / (curve_points - 1);
      point(f.root_chord_m / 2 * (1 + u), f.span_m * std::sqrt(std::max(0.0, 1 - u * u)));
    }
  } else if (part.kind == PartKind::freeform_fin_set) {
    for (const design::FinPoint& p : part.as<design::Fins>().points) point(p.x_m, p.y_m);
  } else {  // tube fins: one tube on either side
    const design::TubeFins& t = part.as<design::TubeFins>();
    const double d = 2 * t.outer_radius.value_m;
    point(0, 0);
    point(0, d);
    point(t.length_m, d);
    point(t.length_m, 0);
  }
  add(view, OutlineKind::fin, std::move(x), std::move(y), true);
}

// A launch lug or rail button on top of the body: a rectangle of its length
// and height.
void add_guide(RocketView& view, const Part& part, double r_m) {
  double length = 0, height = 0, separation = 0;
  int instances = 1;
  if (part.kind == PartKind::launch_lug) {
    const design::LaunchLug& lug = part.as<design::LaunchLug>();
    length = lug.length_m;
    height = 2 * lug.outer_radius_m;
    instances = lug.instances;
    separation = lug.separation_m;
  } else {
    const design::RailButton& button = part.as<design::RailButton>();
    length = button.outer_diameter_m;
    height = button.height_m;
    instances = button.instances;
    separation = button.separation_m;
  }
  for (int i = 0; i < std::max(instances, 1); ++i) {
    const double x0 = part.top_m + i * separation;
    add(view, OutlineKind::guide, {x0, x0, x0 + length, x0 + length},
        {r_m, r_m + height, r_m + height, r_m}, false);
  }
}

}  // namespace

RocketView rocket_view(const design::Design& design, const std::vector<design::MotorPlace>& places,
                       const std::vector<design::Motor>& motors, double cg_m, double cp_m) {
  RocketView view;
  std::vector<BodyOutline> bodies;
  std::vector<const Part*> attached;
  design::for_each_part(design, [&](const Part& part, int) {
    if (!part.modelled) return;
    if (design::is_body(part.kind)) {
      bodies.push_back({part.top_m, design::outline_of(part.as<design::Body>())});
    } else if (design::is_fin_set(part.kind) || part.kind == PartKind::launch_lug ||
               part.kind == PartKind::rail_button) {
      attached.push_back(&part);
    }
  });
  for (const BodyOutline& body : bodies) add_body(view, body);
  for (const Part* part : attached) {
    const double r = radius_at(bodies, part->top_m);
    if (design::is_fin_set(part->kind)) {
      add_fin(view, *part, r);
    } else {
      add_guide(view, *part, r);
    }
  }
  for (std::size_t i = 0; i < places.size() && i < motors.size(); ++i) {
    const double aft = places[i].aft_m;
    const double fore = aft - motors[i].length_m;
    const double r = motors[i].diameter_m / 2;
    add(view, OutlineKind::motor, {fore, fore, aft, aft}, {-r, r, r, -r}, false);
  }
  view.length_mm = design.length_m * mm_per_m;
  for (const PartOutline& outline : view.outlines) {
    for (double x : outline.x_mm) view.length_mm = std::max(view.length_mm, x);
  }
  view.marks.push_back({MarkKind::cg, cg_m * mm_per_m, "CG"});
  view.marks.push_back({MarkKind::cp, cp_m * mm_per_m, "CP"});
  return view;
}

}  // namespace volo::vsim
