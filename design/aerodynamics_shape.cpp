/*
 * Flattens a design's tree of stages and parts into the lists of a RocketShape. Each kept stage is
 * walked from the top down; its body parts join the body list in order, and the direct children of
 * each go to the fins, tube fins or guides. A flag handed down the tree tells whether an override
 * higher up already holds a part's drag. Positions are copied from each part's top_m, so the
 * design must be laid out first.
 */
#include "design/aerodynamics_shape.h"

#include <algorithm>
#include <optional>

#include "design/layout.h"
#include "design/profile.h"

namespace volo::design {
namespace {

// A part's own Cd, or 0 when an override above it already holds its drag.
std::optional<double> designer_cd(const Part& part, bool covered) {
  // This zero is a set value, unlike the empty optional returned when an uncovered part has no Cd
  // of its own.
  if (covered) return 0.0;
  return part.overrides.cd;
}

// Coverage, once set, stays set for the children. The flag alone covers nothing: a Cd must be
// given with it.
bool covers_children(const Part& part, bool covered) {
  return covered || (part.overrides.cd && part.overrides.cd_covers_children);
}

Planform planform_of(const Part& part) {
  const Fins& fins = part.as<Fins>();
  switch (part.kind) {
    case PartKind::elliptical_fin_set:
      return elliptical_planform(fins.root_chord_m, fins.span_m);
    case PartKind::freeform_fin_set:
      return free_form_planform(fins.points);
    default:
      return trapezoid_planform(fins.root_chord_m, fins.tip_chord_m, fins.span_m, fins.sweep_m);
  }
}

// A rail button's face: its base and flange discs at the outer diameter, its
// neck between them at the inner one (the whole height at the outer
// diameter where neither is given).
double button_face_m2(const RailButton& button) {
  // For example, 10 mm outside, 6 mm at the neck, 8 mm high with two 2 mm discs gives 10 * 4 + 6 *
  // 4 = 64 mm2, against 80 for the plain rectangle. Discs taller than the button are cut to its
  // height and leave no neck.
  const double discs = button.base_height_m + button.flange_height_m;
  if (discs <= 0 || button.inner_diameter_m <= 0) return button.outer_diameter_m * button.height_m;
  const double neck = std::max(button.height_m - discs, 0.0);
  return button.outer_diameter_m * std::min(discs, button.height_m) +
         button.inner_diameter_m * neck;
}

// The parts attached to a body part: fins, tube fins and guides.
void add_attachment(const Part& part, const Part& body, bool covered, RocketShape& shape) {
  if (!part.modelled) return;
  const double roughness = roughness_m(part.finish);
  const std::optional<double> cd = designer_cd(part, covered);
  // Tube fins have a branch of their own because their data is a TubeFins, which as<Fins>() would
  // not fit.
  if (is_fin_set(part.kind) && part.kind != PartKind::tube_fin_set) {
    const Fins& fins = part.as<Fins>();
    FinSet set;
    set.count = fins.count;
    set.position_m = part.top_m;
    // The body's radius at the middle of the root.
    const Outline outline = outline_of(body.as<Body>());
    // Fins may overhang their body, so the point is held within the outline. With a body from 0.5
    // m, 0.4 m long, and a 0.12 m root from 0.85 m, the middle lies at 0.41 and is read at 0.4.
    const double along =
        std::clamp(part.top_m + fins.root_chord_m / 2 - body.top_m, 0.0, outline.length_m);
    set.body_radius_m = radius_at(outline, along);
    set.planform = planform_of(part);
    set.thickness_m = fins.thickness_m;
    set.section = fins.cross_section;
    set.roughness_m = roughness;
    set.cd_override = cd;
    shape.fins.push_back(set);
  } else if (part.kind == PartKind::tube_fin_set) {
    const TubeFins& tubes = part.as<TubeFins>();
    shape.tube_fins.push_back({tubes.count, part.top_m, tubes.length_m, tubes.outer_radius.value_m,
                               tubes.thickness_m, roughness, cd});
  } else if (part.kind == PartKind::launch_lug) {
    const LaunchLug& lug = part.as<LaunchLug>();
    LaunchGuide guide =
        launch_lug(part.top_m, lug.length_m, lug.outer_radius_m,
                   std::max(lug.outer_radius_m - lug.thickness_m, 0.0), lug.instances);
    guide.separation_m = lug.separation_m;
    guide.cd_override = cd;
    shape.guides.push_back(guide);
  } else if (part.kind == PartKind::rail_button) {
    const RailButton& button = part.as<RailButton>();
    LaunchGuide guide =
        rail_button(part.top_m, button.outer_diameter_m, button.height_m, button.instances);
    guide.face_area_m2 = button_face_m2(button);
    guide.separation_m = button.separation_m;
    guide.cd_override = cd;
    shape.guides.push_back(guide);
  }
}

}  // namespace

RocketShape aerodynamic_shape(const Design& design, int stages) {
  RocketShape shape;
  shape.reference_radius_m = reference_diameter_m(design) / 2;
  const int count = static_cast<int>(design.stages.size());
  // A negative count keeps all stages and too large a one is cut to what exists; 2 of 3 keeps
  // stages 0 and 1, the upper two.
  const int last = stages < 0 ? count : std::min(stages, count);
  for (int s = 0; s < last; ++s) {
    const Stage& stage = design.stages[s];
    const bool whole_stage = stage.overrides.cd && stage.overrides.cd_covers_children;
    if (whole_stage) {
      shape.designer_cd += *stage.overrides.cd;
      // Only the lowest stage kept ends in the rocket's base, so only its override can stand for
      // the base drag too.
      if (s + 1 == last) shape.designer_cd_covers_base = true;
    }
    for (const Part& part : stage.parts) {
      // Skipping a body part also skips everything attached to it.
      if (!part.modelled || !is_body(part.kind)) continue;
      const Body& body = part.as<Body>();
      BodyComponent component;
      component.position_m = part.top_m;
      component.outline = outline_of(body);
      component.roughness_m = roughness_m(part.finish);
      // Only the stage's coverage applies here. The part's own override, even one that covers its
      // children, must remain on the part itself, and counts as coverage only for the attachments
      // below.
      component.cd_override = designer_cd(part, whole_stage);
      shape.body.push_back(component);
      const bool covered = covers_children(part, whole_stage);
      for (const Part& child : part.children) add_attachment(child, part, covered, shape);
    }
  }
  return shape;
}

}  // namespace volo::design
