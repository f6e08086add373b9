/*
 * Turns a design just read into one with its positions and radii filled in, then refuses it if a
 * size cannot be used. lay_out runs the steps in a fixed order: radii pass between neighbouring
 * bodies, parts are placed from the nose tip down through the tree, and inner parts are then sized
 * from their parents, which needs both the radii and the positions. The results are stored in the
 * Design's own parts, where later steps read them. The checks come last because they judge the
 * filled-in values, and they report by throwing DesignError. reference_diameter_m reads the same
 * radii, so it belongs after lay_out.
 */
#include "design/layout.h"

#include <algorithm>
#include <cmath>

#include "design/error.h"
#include "design/profile.h"
#include "design/text_number.h"
#include "physical/elementary.h"

namespace volo::design {

namespace {

[[noreturn]] void fail(const Design& design, int line, const std::string& what) {
  throw DesignError(design.source + (line > 0 ? ": line " + std::to_string(line) : "") + ": " +
                    what);
}

[[noreturn]] void fail(const Design& design, const Part& part, const std::string& what) {
  fail(design, part.line, part_label(part) + ": " + what);
}

// A radius left to the program that it has not matched yet.
bool unknown(const AutoLength& length) { return length.automatic && length.value_m == 0; }

// ---- The radii of the outside, matched to the neighbours ----

// The body's radius at its fore and aft ends, as the file names them: a
// flipped nose cone's base is fore.
AutoLength& fore_end(Part& part) {
  // Body keeps its radii in unflipped terms, so a flip swaps which field faces forward. The
  // reference lets match_radii write the matched value into the right field.
  Body& body = part.as<Body>();
  return body.flipped ? body.aft_radius : body.fore_radius;
}
AutoLength& aft_end(Part& part) {
  Body& body = part.as<Body>();
  if (part.kind == PartKind::nose_cone && !body.flipped) return body.aft_radius;
  return body.flipped ? body.fore_radius : body.aft_radius;
}

// A nose cone's point has no radius to match.
bool has_fore(const Part& part) {
  return part.kind != PartKind::nose_cone || part.as<Body>().flipped;
}
bool has_aft(const Part& part) {
  return part.kind != PartKind::nose_cone || !part.as<Body>().flipped;
}

// Each unknown end takes its neighbour's known one, round after round until
// nothing changes, so that a match carries across tubes left "auto" too.
void match_radii(std::vector<Part*>& bodies) {
  bool changed = true;
  // The round limit bounds the loop. A match going aft can cross many tubes in one pass, since a
  // body sees what the one before it has just received, but a match going forward moves one body
  // per pass: with two auto tubes ahead of a 0.03 m transition, pass 0 fills the second tube and
  // pass 1 the first.
  for (std::size_t round = 0; changed && round <= bodies.size(); ++round) {
    changed = false;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      Part& part = *bodies[i];
      Part* before = i > 0 ? bodies[i - 1] : nullptr;
      Part* after = i + 1 < bodies.size() ? bodies[i + 1] : nullptr;
      // Null when there is no neighbour, when its facing end is a point, or when that end is still
      // unknown, so an unmatched 0 is not copied on as a real radius.
      const AutoLength* behind =
          before && has_aft(*before) && !unknown(aft_end(*before)) ? &aft_end(*before) : nullptr;
      const AutoLength* ahead =
          after && has_fore(*after) && !unknown(fore_end(*after)) ? &fore_end(*after) : nullptr;
      if (part.kind == PartKind::body_tube) {
        Body& body = part.as<Body>();
        // The body before wins over the one after: an auto tube between ends of 0.02 m and 0.03 m
        // becomes 0.02 m.
        const AutoLength* source = behind ? behind : ahead;
        if (unknown(body.fore_radius) && source) {
          body.fore_radius.value_m = source->value_m;
          changed = true;
        }
        // A tube has one radius, so the fore value replaces the aft one. The automatic flag is
        // copied too, which keeps an unmatched tube unknown at both ends for check_body to find.
        body.aft_radius = body.fore_radius;
        continue;
      }
      // Nose cones and transitions match their ends separately, each from the body on its own
      // side; an end with no body there stays unknown.
      if (has_fore(part) && unknown(fore_end(part)) && behind) {
        fore_end(part).value_m = behind->value_m;
        changed = true;
      }
      if (has_aft(part) && unknown(aft_end(part)) && ahead) {
        aft_end(part).value_m = ahead->value_m;
        changed = true;
      }
    }
  }
}

// ---- Positions ----

// The part's length along the rocket, as its position is measured.
double axial_length(const Part& part) {
  switch (part.kind) {
    case PartKind::nose_cone:
    case PartKind::body_tube:
    case PartKind::transition:
      return part.as<Body>().length_m;
    case PartKind::trapezoid_fin_set:
    case PartKind::elliptical_fin_set:
      return part.as<Fins>().root_chord_m;
    case PartKind::freeform_fin_set: {
      // The root runs from the first outline point to the last: x of 0, 0.02 and 0.06 m gives 0.06
      // m. An empty outline has length 0, which check_fins then refuses.
      const std::vector<FinPoint>& points = part.as<Fins>().points;
      if (points.empty()) return 0;
      return points.back().x_m - points.front().x_m;
    }
    case PartKind::tube_fin_set:
      return part.as<TubeFins>().length_m;
    case PartKind::launch_lug:
      return part.as<LaunchLug>().length_m;
    case PartKind::rail_button:
      return part.as<RailButton>().outer_diameter_m;
    case PartKind::inner_tube:
    case PartKind::tube_coupler:
    case PartKind::centering_ring:
    case PartKind::bulkhead:
    case PartKind::engine_block:
      return part.as<Ring>().length_m;
    case PartKind::mass_component:
      return part.as<MassItem>().packed_length_m;
    case PartKind::parachute:
    case PartKind::streamer:
    case PartKind::shock_cord:
      return part.as<Recovery>().packed_length_m;
    case PartKind::unmodelled:
      return part.as<Unmodelled>().length_m;
  }
  return 0;
}

// The children of a stage, and of an unmodelled container such as a pod,
// follow one another; those of any other part are attached to it.
double stacked_length(const std::vector<Part>& parts) {
  // Parts positioned in other ways sit beside the stack and add nothing. A negative offset
  // shortens it: 0.2 m and 0.5 m, with -0.01 m on the second, give 0.69 m.
  double length = 0;
  for (const Part& part : parts) {
    if (part.placement.type == PositionType::after)
      length += part.placement.offset_m + axial_length(part);
  }
  return length;
}

// Sets top_m, length_m and modelled, parent before child, because a child is measured from its
// parent's finished top and length. `modelled` is passed down, so what sits inside an unmodelled
// part counts as unmodelled too.
void place(std::vector<Part>& parts, double parent_top, double parent_length, bool stacking,
           bool modelled) {
  double cursor = parent_top;
  for (Part& part : parts) {
    part.modelled = modelled && part.kind != PartKind::unmodelled;
    bool container = part.kind == PartKind::unmodelled && !part.children.empty();
    part.length_m = container ? stacked_length(part.children) : axial_length(part);
    const double offset = part.placement.offset_m;
    switch (part.placement.type) {
      case PositionType::absolute:
        part.top_m = offset;
        break;
      case PositionType::top:
        part.top_m = parent_top + offset;
        break;
      case PositionType::middle:
        // Lines up the two middles: in a 0.5 m parent that starts at 0.2 m, a 0.1 m part goes to
        // 0.4 m. The bottom case below lines up the aft ends and puts it at 0.6 m.
        part.top_m = parent_top + (parent_length - part.length_m) / 2 + offset;
        break;
      case PositionType::bottom:
        part.top_m = parent_top + parent_length - part.length_m + offset;
        break;
      case PositionType::after:
        // In a stack this means behind the previous part; for an attached part it means from the
        // parent's aft end. Other position types leave the cursor alone and so do not disturb the
        // stack. After a 0.2 m nose cone, a 0.5 m tube starts at 0.2 m and moves the cursor to 0.7
        // m.
        part.top_m = (stacking ? cursor : parent_top + parent_length) + offset;
        if (stacking) cursor = part.top_m + part.length_m;
        break;
    }
    place(part.children, part.top_m, part.length_m, container, part.modelled);
  }
}

// ---- The radii of inner parts ----

// The radius inside the parent at the part's middle: where an inner part
// left "auto" fits.
double inside_of(const Part& parent, const Part& part) {
  // The middle is clamped to the body because a part may stick out of it. A filled body, or a
  // parent with no inside, gives 0, and check_ring refuses an outer radius left at that 0.
  if (is_body(parent.kind)) {
    const Body& body = parent.as<Body>();
    if (body.filled) return 0;
    double x = part.top_m + part.length_m / 2 - parent.top_m;
    double outer = radius_at(outline_of(body), std::clamp(x, 0.0, body.length_m));
    return std::max(0.0, outer - body.thickness_m);
  }
  if (parent.kind == PartKind::inner_tube || parent.kind == PartKind::tube_coupler)
    return parent.as<Ring>().inner_radius.value_m;
  return 0;
}

// The parent's outside at the part: where fins, lugs and tube fins stand.
double outside_of(const Part& parent, const Part& part) {
  if (!is_body(parent.kind)) return 0;
  const Body& body = parent.as<Body>();
  double x = part.top_m + part.length_m / 2 - parent.top_m;
  return radius_at(outline_of(body), std::clamp(x, 0.0, body.length_m));
}

// The comparisons are strict, so parts that merely touch end to end do not overlap.
bool overlaps(const Part& a, const Part& b) {
  return a.top_m < b.top_m + b.length_m && b.top_m < a.top_m + a.length_m;
}

// A centering ring left "auto" inside has the holes of the inner tubes it
// holds; a cluster's several holes are one of the same area.
double hole_of(const std::vector<Part>& siblings, const Part& ring) {
  // A ring with no overlapping tube keeps 0 and stays a solid disc. Otherwise the largest hole
  // wins: four tubes of radius 0.01 m count as one hole of 0.01 x sqrt(4) = 0.02 m.
  double hole = 0;
  for (const Part& tube : siblings) {
    if (tube.kind != PartKind::inner_tube || !overlaps(tube, ring)) continue;
    const Ring& shape = tube.as<Ring>();
    int count = std::max(1, cluster_count(shape.cluster.configuration));
    hole = std::max(hole, shape.outer_radius.value_m * std::sqrt(static_cast<double>(count)));
  }
  return hole;
}

// The outer radius comes first, because a given wall is measured inwards from it and replaces the
// stored inner radius: 0.02 m with a 0.002 m wall leaves 0.018 m. Clearing the automatic flag
// keeps size_children from filling that hole again. A wall thicker than the radius goes negative,
// which check_ring refuses.
void size_ring(Part& part, const Part& parent) {
  Ring& ring = part.as<Ring>();
  if (unknown(ring.outer_radius)) ring.outer_radius.value_m = inside_of(parent, part);
  if (ring.thickness_m) ring.inner_radius = {ring.outer_radius.value_m - *ring.thickness_m, false};
}

// Tubes left "auto" touch their neighbours around the body: N tubes of radius
// r about a body of radius R touch when (R + r) sin(pi / N) = r.
double touching_tube_radius(double body_radius, int count) {
  if (count < 2) return body_radius;
  const double s = physical::sin_degrees(180.0 / count);
  // The touching rule solved for r. Six tubes give sin 30 = 0.5 and so r = R; eight give about
  // 0.383 and r = 0.62 R.
  return body_radius * s / (1 - s);
}

// Parts at this level get their radii before the last loop goes into them, since inside_of reads
// the inner radius of a parent tube. Positions must already be set, as radii are taken at a part's
// middle.
void size_children(Part& parent) {
  // Tubes first, then the rings that hold them.
  for (Part& part : parent.children) {
    if (part.kind == PartKind::inner_tube || part.kind == PartKind::tube_coupler ||
        part.kind == PartKind::bulkhead || part.kind == PartKind::engine_block)
      size_ring(part, parent);
    if (part.kind == PartKind::tube_fin_set) {
      TubeFins& fins = part.as<TubeFins>();
      if (unknown(fins.outer_radius))
        fins.outer_radius.value_m = touching_tube_radius(outside_of(parent, part), fins.count);
    }
  }
  // A separate pass, because a tube may follow its ring in the list and the hole needs the tube's
  // finished outer radius.
  for (Part& part : parent.children) {
    if (part.kind != PartKind::centering_ring) continue;
    size_ring(part, parent);
    Ring& ring = part.as<Ring>();
    if (unknown(ring.inner_radius)) ring.inner_radius.value_m = hole_of(parent.children, part);
  }
  for (Part& part : parent.children) size_children(part);
}

// ---- The checks ----

// No part of a model rocket, nor a whole one, comes near a kilometre: a
// larger size is a slip of units or a damaged file, refused before it makes
// masses and moments out of range.
constexpr double largest_size_m = 1000;

// Sizes are said in millimetres, as designers give them.
void check_not_huge(const Design& design, const Part& part, const char* what, double value) {
  if (value > largest_size_m)
    fail(design, part,
         std::string(what) + " is " + format_millimetres(value) + "; expected at most 1 km");
}
void check_positive(const Design& design, const Part& part, const char* what, double value) {
  // Written as a negated test so that NaN, which fails such comparisons, is refused along with 0
  // and negative sizes.
  if (!(value > 0))
    fail(design, part,
         std::string(what) + " is " + format_millimetres(value) + "; expected a size above 0");
  check_not_huge(design, part, what, value);
}
void check_not_negative(const Design& design, const Part& part, const char* what, double value) {
  if (value < 0)
    fail(design, part,
         std::string(what) + " is " + format_millimetres(value) + "; expected a size of 0 or more");
  check_not_huge(design, part, what, value);
}

void check_body(const Design& design, const Part& part) {
  const Body& body = part.as<Body>();
  check_positive(design, part, "the length", body.length_m);
  check_not_negative(design, part, "the thickness", body.thickness_m);
  // A nose cone is let off because its fore_radius belongs to the point. Its base is in aft_radius
  // even when flipped, so the next test covers it.
  if (unknown(body.fore_radius) && part.kind != PartKind::nose_cone)
    fail(design, part, "the fore radius is auto with no body before it to match");
  if (unknown(body.aft_radius))
    fail(design, part, "the aft radius is auto with no body next to it to match");
  // A tube's radii are equal after match_radii, so the aft one speaks for both. A transition may
  // taper to 0 at one end but not at both.
  if (part.kind == PartKind::nose_cone || part.kind == PartKind::body_tube) {
    check_positive(design, part, "the radius", body.aft_radius.value_m);
  } else {
    check_not_negative(design, part, "the fore radius", body.fore_radius.value_m);
    check_not_negative(design, part, "the aft radius", body.aft_radius.value_m);
    if (body.fore_radius.value_m == 0 && body.aft_radius.value_m == 0)
      fail(design, part, "both radii are 0; expected a transition between two sizes");
  }
  if (body.shape_parameter < 0 || body.shape_parameter > 1)
    fail(design, part,
         "the shape parameter is " + format_decimal(body.shape_parameter) +
             "; expected a value from 0 to 1");
  for (const Shoulder* shoulder : {&body.fore_shoulder, &body.aft_shoulder}) {
    check_not_negative(design, part, "a shoulder's length", shoulder->length_m);
    check_not_negative(design, part, "a shoulder's radius", shoulder->radius_m);
    check_not_negative(design, part, "a shoulder's thickness", shoulder->thickness_m);
  }
}

void check_fins(const Design& design, const Part& part) {
  const Fins& fins = part.as<Fins>();
  if (fins.count < 1) fail(design, part, "the fin count is 0; expected at least 1 fin");
  check_not_negative(design, part, "the thickness", fins.thickness_m);
  // A freeform outline is given by its points, so the chord and height checks further down do not
  // apply to it.
  if (part.kind == PartKind::freeform_fin_set) {
    for (const FinPoint& point : fins.points) {
      if (point.y_m < 0)
        fail(design, part,
             "a point of the outline lies inside the body (y " + format_millimetres(point.y_m) +
                 "); expected y of 0 or more");
    }
    check_positive(design, part, "the root's length", part.length_m);
    return;
  }
  check_positive(design, part, "the root chord", fins.root_chord_m);
  check_positive(design, part, "the height", fins.span_m);
  check_not_negative(design, part, "the tip chord", fins.tip_chord_m);
}

void check_ring(const Design& design, const Part& part) {
  const Ring& ring = part.as<Ring>();
  check_positive(design, part, "the length", ring.length_m);
  check_positive(design, part, "the outer radius", ring.outer_radius.value_m);
  check_not_negative(design, part, "the inner radius", ring.inner_radius.value_m);
  if (ring.inner_radius.value_m > ring.outer_radius.value_m)
    fail(design, part,
         "the inner radius " + format_millimetres(ring.inner_radius.value_m) +
             " is above the outer radius " + format_millimetres(ring.outer_radius.value_m));
  if (cluster_count(ring.cluster.configuration) > 1)
    check_positive(design, part, "the cluster's scale", ring.cluster.scale);
}

// Stops at the first problem, because fail throws. Rings and tube fins are tested with the radii
// size_children gave them, so one that found nothing to fit shows up here as 0.
void check_part(const Design& design, const Part& part) {
  if (part.material.density < 0)
    fail(design, part, "the material's density is negative; expected 0 or more");
  if (part.overrides.mass_kg && *part.overrides.mass_kg < 0)
    fail(design, part, "the mass override is negative; expected 0 kg or more");
  switch (part.kind) {
    case PartKind::nose_cone:
    case PartKind::body_tube:
    case PartKind::transition:
      check_body(design, part);
      break;
    case PartKind::trapezoid_fin_set:
    case PartKind::elliptical_fin_set:
    case PartKind::freeform_fin_set:
      check_fins(design, part);
      break;
    case PartKind::tube_fin_set: {
      const TubeFins& fins = part.as<TubeFins>();
      check_positive(design, part, "the length", fins.length_m);
      check_positive(design, part, "the outer radius", fins.outer_radius.value_m);
      check_not_negative(design, part, "the thickness", fins.thickness_m);
      break;
    }
    case PartKind::launch_lug: {
      const LaunchLug& lug = part.as<LaunchLug>();
      check_positive(design, part, "the radius", lug.outer_radius_m);
      check_positive(design, part, "the length", lug.length_m);
      check_not_negative(design, part, "the thickness", lug.thickness_m);
      break;
    }
    case PartKind::rail_button: {
      const RailButton& button = part.as<RailButton>();
      check_positive(design, part, "the outer diameter", button.outer_diameter_m);
      check_positive(design, part, "the height", button.height_m);
      break;
    }
    case PartKind::inner_tube:
    case PartKind::tube_coupler:
    case PartKind::centering_ring:
    case PartKind::bulkhead:
    case PartKind::engine_block:
      check_ring(design, part);
      break;
    case PartKind::mass_component: {
      const MassItem& item = part.as<MassItem>();
      if (item.mass_kg < 0) fail(design, part, "the mass is negative; expected 0 kg or more");
      check_not_negative(design, part, "the packed length", item.packed_length_m);
      break;
    }
    case PartKind::parachute:
      check_positive(design, part, "the diameter", part.as<Recovery>().diameter_m);
      break;
    case PartKind::streamer:
      check_positive(design, part, "the strip's length", part.as<Recovery>().strip_length_m);
      check_positive(design, part, "the strip's width", part.as<Recovery>().strip_width_m);
      break;
    case PartKind::shock_cord:
      check_positive(design, part, "the cord's length", part.as<Recovery>().cord_length_m);
      break;
    case PartKind::unmodelled:
      break;
  }
  if (part.mount) {
    for (const auto& motor : part.mount->motors) {
      if (motor.setting.diameter_m < 0 || motor.setting.length_m < 0)
        fail(design, part,
             "motor " + motor.setting.designation +
                 " has a negative size; expected its diameter and length");
    }
  }
  for (const Part& child : part.children) check_part(design, child);
}

// The test for stages must come first, since front() below needs at least one.
void check_design(const Design& design) {
  if (design.stages.empty())
    fail(design, 0, "the design has no stage; expected a rocket with at least one <stage>");
  bool has_body = false;
  bool has_mount = false;
  for_each_part(design, [&](const Part& part, int) {
    // A body inside an unmodelled container does not count, while a mount counts wherever it is.
    has_body = has_body || (is_body(part.kind) && part.modelled);
    has_mount = has_mount || part.mount.has_value();
  });
  if (!has_body)
    fail(design, design.stages.front().line,
         "the design has no body; expected a nose cone, body tube or transition");
  if (!has_mount)
    fail(design, 0,
         "the design has no motor mount; expected an inner tube or body tube that holds a motor");
  for (const Stage& stage : design.stages) {
    for (const Part& part : stage.parts) check_part(design, part);
  }
}

}  // namespace

std::string part_label(const Part& part) {
  std::string_view element = part.kind == PartKind::unmodelled
                                 ? std::string_view(part.as<Unmodelled>().element)
                                 : element_name(part.kind);
  return "part '" + part.name + "' (" + std::string(element) + ")";
}

double reference_diameter_m(const Design& design) {
  if (design.reference == ReferenceKind::custom) return design.custom_reference_m;
  double largest = 0;
  for (const Stage& stage : design.stages) {
    for (const Part& part : stage.parts) {
      if (!is_body(part.kind) || !part.modelled) continue;
      const Body& body = part.as<Body>();
      const double base = 2 * std::max(body.fore_radius.value_m, body.aft_radius.value_m);
      // The first modelled nose cone ends the search; without one, the largest diameter is
      // returned instead. A 0.05 m nose cone ahead of a 0.08 m tube gives 0.05 m here and 0.08 m
      // for the largest-body reference.
      if (design.reference == ReferenceKind::nose_cone && part.kind == PartKind::nose_cone)
        return base;
      largest = std::max(largest, base);
    }
  }
  return largest;
}

void lay_out(Design& design) {
  // One list for all stages, so a radius carries across a stage joint. It points into the stages'
  // part vectors and stays valid because no step here adds or removes parts.
  std::vector<Part*> bodies;
  for (Stage& stage : design.stages) {
    for (Part& part : stage.parts) {
      if (is_body(part.kind)) bodies.push_back(&part);
    }
  }
  match_radii(bodies);
  double top = 0;
  for (Stage& stage : design.stages) {
    stage.top_m = top;
    // The length must be known before place runs, since parts set to the middle or bottom measure
    // from it. The next stage starts where this one ends.
    stage.length_m = stacked_length(stage.parts);
    place(stage.parts, stage.top_m, stage.length_m, true, true);
    top += stage.length_m;
  }
  // The rocket ends at the furthest aft end of a body; fins that reach past it do not lengthen it.
  design.length_m = 0;
  for (const Part* body : bodies)
    design.length_m = std::max(design.length_m, body->top_m + body->length_m);
  for (Stage& stage : design.stages) {
    for (Part& part : stage.parts) size_children(part);
  }
  check_design(design);
}

}  // namespace volo::design
