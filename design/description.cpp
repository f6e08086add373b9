/*
 * Gathers the figures of one design with one set of motors into a single Description. Masses come
 * first, because the stability margins need the loaded and burnt-out CG; one Aerodynamics object
 * then serves the CP, both margins and each row of the drag table. The warnings come last, drawn
 * from the finished margins and the design's own list.
 */
#include "design/description.h"

#include <algorithm>
#include <cmath>

#include "design/aerodynamics.h"
#include "design/aerodynamics_drag.h"
#include "design/aerodynamics_shape.h"
#include "design/layout.h"

namespace volo::design {

namespace {

// Mach numbers are given to at most this many decimals.
constexpr double mach_decimals = 1e9;

// The Mach numbers of the drag rows: counted in steps, so that the last
// lands on the end and no row is lost to rounding; each the binary64 nearest
// its decimal value, so that the row of 0.05 + 2 x 0.05 reads 0.15.
std::vector<double> mach_numbers(const DescriptionOptions& options) {
  std::vector<double> numbers;
  const double span = options.drag_to_mach - options.drag_from_mach;
  // The small addend rescues a quotient that rounds to just under a whole number. By default 1.95
  // / 0.05 gives 39 steps and so 40 rows. An end below the start gives a negative count and no
  // rows.
  const int steps = static_cast<int>(std::floor(span / options.mach_step + 1e-9));
  for (int i = 0; i <= steps; ++i) {
    const double mach = options.drag_from_mach + i * options.mach_step;
    // 0.05 + 2 x 0.05 comes out as 0.15000000000000002; scaled and rounded it is 150000000, which
    // divides back to 0.15.
    numbers.push_back(std::round(mach * mach_decimals) / mach_decimals);
  }
  return numbers;
}

std::vector<PartFigures> part_figures(const Design& design) {
  std::vector<PartFigures> parts;
  for (const PartMass& mass : part_masses(design)) {
    const Overrides& overrides = mass.part->overrides;
    // An override that covers the children speaks for the part with its contents, so the
    // assembly's figures are shown; either the mass or the CG override is enough.
    const bool whole = (overrides.mass_kg && overrides.mass_covers_children) ||
                       (overrides.cg_m && overrides.cg_covers_children);
    parts.push_back({mass.part, mass.stage, mass.part->top_m, mass.part->length_m,
                     whole ? mass.assembly : mass.own});
  }
  return parts;
}

}  // namespace

Description describe_design(const Design& design, const std::string& configuration_id,
                            const std::vector<Motor>& motors, const DescriptionOptions& options) {
  Description description;
  description.name = design.name;
  description.length_m = design.length_m;
  description.reference_diameter_m = reference_diameter_m(design);
  description.parts = part_figures(design);
  const std::vector<MotorPlace> places = motor_places(design, configuration_id);
  // Places and motors pair by index, and a motor that does not fit throws before any mass is
  // summed.
  for (std::size_t i = 0; i < places.size() && i < motors.size(); ++i)
    check_motor_fits(design, places[i], motors[i]);
  description.masses = mass_summary(design, places, motors);

  const Aerodynamics aerodynamics(aerodynamic_shape(design));
  const Lift lift = aerodynamics.lift(options.mach);
  description.cp_m = lift.x_m;
  description.cn_alpha = lift.cn_alpha;
  description.stability_margin_cal =
      aerodynamics.stability_margin_cal(options.mach, description.masses.loaded.cg_m);
  description.burnout_stability_margin_cal =
      aerodynamics.stability_margin_cal(options.mach, description.masses.burnt_out.cg_m);

  const physical::Air air = physical::Atmosphere(options.site).at(0);
  for (double mach : mach_numbers(options)) {
    Flow flow;
    flow.mach = mach;
    flow.reynolds_per_m = unit_reynolds_number(mach * air.speed_of_sound_m_s, air);
    const DragParts drag = aerodynamics.drag(flow);
    // The fields are filled by position and all are doubles, so a changed order in DragRow would
    // still compile and mislabel the columns.
    description.drag.push_back({mach, drag.total(), drag.friction, drag.pressure, drag.base});
  }

  // The CG differs between full and burnt-out motors, so the worse of the two margins decides; a
  // margin exactly on a threshold does not trigger its warning.
  const double least =
      std::min(description.stability_margin_cal, description.burnout_stability_margin_cal);
  if (least < unstable_below_cal)
    description.warnings.push_back("unstable");
  else if (least < marginal_below_cal)
    description.warnings.push_back("marginal_stability");
  description.warnings.insert(description.warnings.end(), design.warnings.begin(),
                              design.warnings.end());
  return description;
}

}  // namespace volo::design
