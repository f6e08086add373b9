/*
 * Works out the mass, centre of gravity and pitch inertia of a laid-out design, from single parts
 * up to the rocket with its motors. Volume, plate and cylinder formulas turn shapes into
 * MassProperties, and operator+= merges these about their common CG. collect walks the part tree
 * and puts in the designer's overrides, and the stages add up to the dry mass. Motors are found
 * apart from this by motor_places and added in mass_summary. Positions count from the nose tip and
 * auto radii must be filled in, so lay_out has to run first.
 */
#include "design/mass.h"

#include <algorithm>
#include <cmath>

#include "design/error.h"
#include "design/fin_plate.h"
#include "design/layout.h"
#include "design/profile.h"
#include "design/text_number.h"
#include "physical/constants.h"
#include "physical/elementary.h"

namespace volo::design {

namespace {

using physical::pi;

// The mass of a volume's integrals at `density`, placed with its origin
// at `origin_m` from the nose tip.
MassProperties volume_mass(const VolumeIntegrals& volume, double density, double origin_m) {
  MassProperties mass;
  mass.mass_kg = density * volume.volume_m3;
  if (volume.volume_m3 <= 0) return mass;
  const double cg = volume.moment_m4 / volume.volume_m3;
  mass.cg_m = origin_m + cg;
  // About a diameter through the origin, then moved to the CG.
  const double about_origin = density * (volume.radial_m5 / 2 + volume.second_m5);
  // Rounding in the subtraction could leave a value just below 0, so it is held at 0.
  mass.inertia_kg_m2 = std::max(0.0, about_origin - mass.mass_kg * cg * cg);
  return mass;
}

MassProperties point_mass(double mass_kg, double at_m) { return {mass_kg, at_m, 0}; }

// The shoulder behind (aft) or ahead of (fore) a body: a tube of the
// shoulder's radius, with a disc closing its far end when capped.
MassProperties shoulder_mass(const Shoulder& shoulder, double density, double joint_m, bool aft) {
  if (shoulder.length_m <= 0 || shoulder.radius_m <= 0) return {};
  const double inner = std::max(0.0, shoulder.radius_m - shoulder.thickness_m);
  const double top = aft ? joint_m : joint_m - shoulder.length_m;
  const double volume =
      pi * (shoulder.radius_m * shoulder.radius_m - inner * inner) * shoulder.length_m;
  MassProperties mass =
      cylinder_mass(density * volume, top, shoulder.length_m, shoulder.radius_m, inner);
  if (shoulder.capped && shoulder.thickness_m > 0) {
    // The cap lies within the shoulder's length and fills its bore, so the wall is not counted
    // twice. An aft shoulder 0.05 m long and 0.002 m thick, from a joint at 0.2 m, has its cap at
    // 0.248 m.
    const double cap_top = aft ? joint_m + shoulder.length_m - shoulder.thickness_m : top;
    const double cap_volume = pi * inner * inner * shoulder.thickness_m;
    mass += cylinder_mass(density * cap_volume, cap_top, shoulder.thickness_m, inner, 0);
  }
  return mass;
}

MassProperties body_mass(const Part& part) {
  const Body& body = part.as<Body>();
  const Outline outline = outline_of(body);
  const VolumeIntegrals volume =
      body.filled ? solid_of(outline) : shell_of(outline, body.thickness_m);
  const double density = part.material.density;
  MassProperties mass = volume_mass(volume, density, part.top_m);
  // Shoulders lie outside the body's own length: the fore one ends at the body's top, the aft one
  // starts at its aft end.
  mass += shoulder_mass(body.fore_shoulder, density, part.top_m, false);
  mass += shoulder_mass(body.aft_shoulder, density, part.top_m + body.length_m, true);
  return mass;
}

// The radius of the parent's outside where a part stands on it.
double standing_radius(const Part* parent, const Part& part) {
  // A part directly in a stage has no parent here and counts as standing on the axis.
  if (!parent || !is_body(parent->kind)) return 0;
  const Body& body = parent->as<Body>();
  const double x = part.top_m + part.length_m / 2 - parent->top_m;
  return radius_at(outline_of(body), std::clamp(x, 0.0, body.length_m));
}

// A plate of `count` fins of one outline around a body of radius `root_m`:
// each point of a fin at (x, y) is r = root + y from the axis, counted at
// half its square.
MassProperties fin_set_mass(const PlateIntegrals& plate, int count, double areal_density,
                            double root_m, double top_m) {
  MassProperties mass;
  const double per_area = areal_density * count;
  mass.mass_kg = per_area * plate.area_m2;
  if (plate.area_m2 <= 0) return mass;
  const double xc = plate.centroid_x_m();
  mass.cg_m = top_m + xc;
  const double along = plate.xx_m4 - plate.area_m2 * xc * xc;
  // The integral of (root + y)^2 over the plate, written out: at root 0.03 m and y 0.02 m the
  // terms 0.0009 + 0.0012 + 0.0004 make 0.0025 = 0.05^2. Halving it below takes the mean over the
  // pitch axes, so the fins' angles are not needed.
  const double radial = root_m * root_m * plate.area_m2 + 2 * root_m * plate.y_m3 + plate.yy_m4;
  mass.inertia_kg_m2 = per_area * (along + radial / 2);
  return mass;
}

MassProperties fins_mass(const Part& part, const Part* parent) {
  const Fins& fins = part.as<Fins>();
  PlateIntegrals plate = fin_plate(fins, part.kind);
  // The tab joins the plate before the integrals are used, so fin and tab share one centroid and
  // one mass per area.
  plate += tab_plate(fins, part.length_m);
  const double root = standing_radius(parent, part);
  return fin_set_mass(plate, fins.count, part.material.density * fins.thickness_m, root,
                      part.top_m);
}

// `count` equal pieces set `separation_m` apart, the first at `first`.
MassProperties in_a_row(const MassProperties& first, int count, double separation_m) {
  // operator+= moves the CG and adds the spread: two equal pieces 0.3 m apart balance 0.15 m
  // behind the first, and their inertia grows by their joint mass times 0.0225 m^2. A count of 0
  // gives no mass.
  MassProperties row;
  for (int i = 0; i < count; ++i) {
    MassProperties piece = first;
    piece.cg_m += separation_m * i;
    row += piece;
  }
  return row;
}

MassProperties tube_mass(double density, double top_m, double length_m, double outer_m,
                         double inner_m, double offset_m) {
  const double volume = pi * (outer_m * outer_m - inner_m * inner_m) * length_m;
  return cylinder_mass(density * volume, top_m, length_m, outer_m, inner_m, offset_m);
}

MassProperties tube_fins_mass(const Part& part, const Part* parent) {
  const TubeFins& fins = part.as<TubeFins>();
  const double outer = fins.outer_radius.value_m;
  const double inner = std::max(0.0, outer - fins.thickness_m);
  const double offset = standing_radius(parent, part) + outer;
  MassProperties one =
      tube_mass(part.material.density, part.top_m, fins.length_m, outer, inner, offset);
  // The tubes share one place along the rocket, so mass and inertia scale with the count and the
  // CG stays.
  one.mass_kg *= fins.count;
  one.inertia_kg_m2 *= fins.count;
  return one;
}

MassProperties lug_mass(const Part& part, const Part* parent) {
  const LaunchLug& lug = part.as<LaunchLug>();
  const double inner = std::max(0.0, lug.outer_radius_m - lug.thickness_m);
  const double offset = standing_radius(parent, part) + lug.outer_radius_m;
  return in_a_row(
      tube_mass(part.material.density, part.top_m, lug.length_m, lug.outer_radius_m, inner, offset),
      lug.instances, lug.separation_m);
}

MassProperties rail_button_mass(const Part& part, const Part* parent) {
  const RailButton& button = part.as<RailButton>();
  const double outer = button.outer_diameter_m / 2;
  const double inner = button.inner_diameter_m / 2;
  double volume = pi * outer * outer * button.height_m;
  // With a base or flange given, the button is wide discs joined by a neck of the inner diameter:
  // a height of 0.01 m with 0.002 m for each disc leaves 0.006 m of neck. Otherwise it counts as a
  // full cylinder.
  if (button.base_height_m > 0 || button.flange_height_m > 0) {
    const double neck =
        std::max(0.0, button.height_m - button.base_height_m - button.flange_height_m);
    volume = pi * (outer * outer * (button.base_height_m + button.flange_height_m) +
                   inner * inner * neck);
  }
  // Small against the rocket: a point on the body's surface at the
  // button's middle height.
  const double offset = standing_radius(parent, part) + button.height_m / 2;
  // The layout gives a button its outer diameter as length, so its middle is one outer radius
  // behind its top.
  MassProperties one = point_mass(part.material.density * volume, part.top_m + outer);
  one.inertia_kg_m2 = one.mass_kg * offset * offset / 2;
  return in_a_row(one, button.instances, button.separation_m);
}

// The centres of a cluster's tubes in units of the tube's diameter times
// the scale: a ring, a line or a square, as the configuration's name says.
double cluster_offset_squared(const Cluster& cluster, double tube_radius_m) {
  // The result is the mean, over the tubes, of the squared distance from the cluster's centre,
  // which is what the pitch inertia needs. A single tube sits at the centre and gives 0.
  const int count = std::max(1, cluster_count(cluster.configuration));
  if (count == 1) return 0;
  const double pitch = 2 * tube_radius_m * cluster.scale;  // centre to centre
  const std::string& name = cluster.configuration;
  double sum = 0;
  if (name == "double" || name.find("row") != std::string::npos ||
      name.find("line") != std::string::npos) {
    for (int i = 0; i < count; ++i) {
      // Positions are centred on 0: three tubes sit at -1, 0 and 1 pitch, with a mean square of
      // 2/3 pitch^2, and two sit half a pitch either side, giving 1/4 pitch^2.
      const double along = (i - (count - 1) / 2.0) * pitch;
      sum += along * along;
    }
    return sum / count;
  }
  if (name.find("square") != std::string::npos) {
    // In the loop, i % side is the column and i / side, in whole numbers, the row. Four tubes make
    // a side of 2 and sit half a pitch off centre both ways, a mean of 1/2 pitch^2.
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
      const double u = (i % side - (side - 1) / 2.0) * pitch;
      const double v = (i / side - (side - 1) / 2.0) * pitch;
      sum += u * u + v * v;
    }
    return sum / count;
  }
  // A ring of touching tubes: centres on a circle whose chord between
  // neighbours is the pitch.
  const double radius = pitch / (2 * physical::sin_degrees(180.0 / count));
  // The tubes are equally far out, so the mean is this one square. With six, sin 30 = 0.5 makes
  // the radius one pitch.
  return radius * radius;
}

MassProperties ring_mass(const Part& part) {
  const Ring& ring = part.as<Ring>();
  const double outer = ring.outer_radius.value_m;
  const double inner = ring.inner_radius.value_m;
  const int tubes = part.kind == PartKind::inner_tube
                        ? std::max(1, cluster_count(ring.cluster.configuration))
                        : 1;
  // The two squares simply add: the tubes are centred on the offset point, so the cross terms
  // cancel in the mean.
  const double offset_squared =
      ring.radial_offset_m * ring.radial_offset_m +
      (part.kind == PartKind::inner_tube ? cluster_offset_squared(ring.cluster, outer) : 0);
  MassProperties one = tube_mass(part.material.density, part.top_m, ring.length_m, outer, inner, 0);
  one.mass_kg *= tubes;
  // mass_kg already covers the whole cluster at this point, so the line above must stay first.
  one.inertia_kg_m2 = one.inertia_kg_m2 * tubes + one.mass_kg * offset_squared / 2;
  return in_a_row(one, ring.instances, ring.separation_m);
}

MassProperties packed_mass(double mass_kg, const Part& part, double radius_m) {
  return cylinder_mass(mass_kg, part.top_m, part.length_m, radius_m, 0);
}

MassProperties recovery_mass(const Part& part) {
  const Recovery& recovery = part.as<Recovery>();
  const double density = part.material.density;
  double mass = 0;
  // The density's meaning changes with the kind: mass per area for canopy and streamer, per length
  // for the cord and the parachute's lines. A 0.5 m canopy at 0.06 kg/m^2 comes to 0.06 x 0.196 =
  // 0.0118 kg before its lines.
  switch (part.kind) {
    case PartKind::parachute:
      mass = density * pi * recovery.diameter_m * recovery.diameter_m / 4 +
             recovery.line_material.density * recovery.line_count * recovery.line_length_m;
      break;
    case PartKind::streamer:
      mass = density * recovery.strip_length_m * recovery.strip_width_m;
      break;
    default:
      mass = density * recovery.cord_length_m;
      break;
  }
  return packed_mass(mass, part, recovery.packed_radius_m);
}

// The part alone, from its shape and material.
MassProperties computed_mass(const Part& part, const Part* parent) {
  switch (part.kind) {
    case PartKind::nose_cone:
    case PartKind::body_tube:
    case PartKind::transition:
      return body_mass(part);
    case PartKind::trapezoid_fin_set:
    case PartKind::elliptical_fin_set:
    case PartKind::freeform_fin_set:
      return fins_mass(part, parent);
    case PartKind::tube_fin_set:
      return tube_fins_mass(part, parent);
    case PartKind::launch_lug:
      return lug_mass(part, parent);
    case PartKind::rail_button:
      return rail_button_mass(part, parent);
    case PartKind::inner_tube:
    case PartKind::tube_coupler:
    case PartKind::centering_ring:
    case PartKind::bulkhead:
    case PartKind::engine_block:
      return ring_mass(part);
    case PartKind::mass_component: {
      const MassItem& item = part.as<MassItem>();
      return packed_mass(item.mass_kg, part, item.packed_radius_m);
    }
    case PartKind::parachute:
    case PartKind::streamer:
    case PartKind::shock_cord:
      return recovery_mass(part);
    case PartKind::unmodelled:
      // Without a stored mass the part itself weighs nothing, though collect still adds its
      // children.
      return point_mass(part.as<Unmodelled>().mass_kg.value_or(0), part.top_m + part.length_m / 2);
  }
  return {};
}

// A new mass keeps the shape's spread: the inertia grows with it.
void set_mass(MassProperties& mass, double mass_kg) {
  // Must come before mass_kg is overwritten, as it needs the old mass: 0.002 kg m^2 at 0.1 kg
  // becomes 0.003 at 0.15 kg. With no mass before, there is no spread to scale and the inertia is
  // 0.
  mass.inertia_kg_m2 = mass.mass_kg > 0 ? mass.inertia_kg_m2 * (mass_kg / mass.mass_kg) : 0;
  mass.mass_kg = mass_kg;
}

// The designer's figures in place of the computed ones, for the part alone
// (`whole` false) or for the part and its children (`whole` true).
void apply_overrides(MassProperties& mass, const Overrides& overrides, double top_m, bool whole) {
  // collect calls this once with each value of `whole`, and the flag matches one of them, so a
  // figure is not applied twice. Mass and CG have their own flags and can act at different levels.
  if (overrides.mass_kg && overrides.mass_covers_children == whole)
    set_mass(mass, *overrides.mass_kg);
  if (overrides.cg_m && overrides.cg_covers_children == whole) mass.cg_m = top_m + *overrides.cg_m;
}

// Returns the part with its children. `list` may be null when the total is enough. An override
// that covers the children changes the assembly here and leaves the children's own entries as
// computed.
MassProperties collect(const Part& part, const Part* parent, int stage,
                       std::vector<PartMass>* list) {
  // The slot is taken before the children add theirs, which puts a parent ahead of them. It is
  // found again by index because push_back can move the vector's storage.
  std::size_t index = list ? list->size() : 0;
  if (list) list->push_back({&part, stage, {}, {}});
  MassProperties own = computed_mass(part, parent);
  apply_overrides(own, part.overrides, part.top_m, false);
  MassProperties assembly = own;
  for (const Part& child : part.children) assembly += collect(child, &part, stage, list);
  apply_overrides(assembly, part.overrides, part.top_m, true);
  if (list) {
    (*list)[index].own = own;
    (*list)[index].assembly = assembly;
  }
  return assembly;
}

MassProperties collect_stage(const Design& design, int stage, std::vector<PartMass>* list) {
  const Stage& own = design.stages[stage];
  MassProperties mass;
  for (const Part& part : own.parts) mass += collect(part, nullptr, stage, list);
  // A stage has no mass of its own: its overrides stand for its parts
  // whatever their flags say.
  if (own.overrides.mass_kg) set_mass(mass, *own.overrides.mass_kg);
  if (own.overrides.cg_m) mass.cg_m = own.top_m + *own.overrides.cg_m;
  return mass;
}

// Where the mount's motors end: the mount's aft end plus the overhang.
double motor_aft_m(const Part& mount) {
  return mount.top_m + mount.length_m + mount.mount->overhang_m;
}

void find_places(const std::vector<Part>& parts, int stage, std::string_view id,
                 std::vector<MotorPlace>& places) {
  for (const Part& part : parts) {
    if (part.mount) {
      // A mount with no motor for this configuration adds no place, but its children are still
      // searched.
      if (const MotorChoice* choice = part.mount->motor_for(id)) {
        MotorPlace place;
        place.mount = &part;
        place.stage = stage;
        place.choice = choice;
        place.ignition = part.mount->ignition_for(id);
        place.aft_m = motor_aft_m(part);
        if (part.kind == PartKind::inner_tube) {
          const Ring& ring = part.as<Ring>();
          place.count = std::max(1, cluster_count(ring.cluster.configuration));
          place.offset_squared_m2 = ring.radial_offset_m * ring.radial_offset_m +
                                    cluster_offset_squared(ring.cluster, ring.outer_radius.value_m);
        }
        places.push_back(place);
      }
    }
    find_places(part.children, stage, id, places);
  }
}

// The motor's CG from its top with `propellant_kg` left: from its mass
// curve, between the points whose propellant brackets it; else its middle.
double motor_cg_m(const Motor& motor, double propellant_kg) {
  const std::vector<MotorMassPoint>& curve = motor.mass_curve;
  if (curve.empty()) return motor.length_m / 2;
  // The curve is read with propellant falling from point to point. Between 0.06 kg at 0.035 m and
  // 0.02 kg at 0.045 m, 0.04 kg left gives f = 0.5 and a CG of 0.04 m. Two points with equal
  // propellant use the first one's CG, which avoids dividing by 0.
  for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
    const MotorMassPoint& a = curve[i];
    const MotorMassPoint& b = curve[i + 1];
    if (propellant_kg <= a.propellant_kg && propellant_kg >= b.propellant_kg) {
      const double span = a.propellant_kg - b.propellant_kg;
      const double f = span > 0 ? (a.propellant_kg - propellant_kg) / span : 0;
      return a.cg_m + (b.cg_m - a.cg_m) * f;
    }
  }
  // Outside the curve the nearer end is used, with no extrapolation.
  return propellant_kg >= curve.front().propellant_kg ? curve.front().cg_m : curve.back().cg_m;
}

}  // namespace

// Both CGs lie along the rocket, so each inertia moves to the joint CG by mass times distance
// squared. A side with no mass drops out of the weighted mean, which lets the sums in this code
// start from a fresh MassProperties.
MassProperties& MassProperties::operator+=(const MassProperties& other) {
  const double total = mass_kg + other.mass_kg;
  // With no mass in total there is no CG to weigh and the division below has no meaning; the CG
  // stays as it was.
  if (total <= 0) {
    inertia_kg_m2 += other.inertia_kg_m2;
    return *this;
  }
  const double cg = (mass_kg * cg_m + other.mass_kg * other.cg_m) / total;
  const double a = cg_m - cg;
  const double b = other.cg_m - cg;
  inertia_kg_m2 = inertia_kg_m2 + mass_kg * a * a + other.inertia_kg_m2 + other.mass_kg * b * b;
  mass_kg = total;
  cg_m = cg;
  return *this;
}

// A hollow cylinder about its own diameter: m ((R^2 + r^2) / 4 + L^2 / 12);
// off the axis by d, m d^2 / 2 more on the mean over the pitch axes.
MassProperties cylinder_mass(double mass_kg, double top_m, double length_m, double outer_m,
                             double inner_m, double offset_m) {
  MassProperties mass;
  mass.mass_kg = mass_kg;
  mass.cg_m = top_m + length_m / 2;
  mass.inertia_kg_m2 = mass_kg * ((outer_m * outer_m + inner_m * inner_m) / 4 +
                                  length_m * length_m / 12 + offset_m * offset_m / 2);
  return mass;
}

// The entries point at parts of the design, so the design must outlive the list.
std::vector<PartMass> part_masses(const Design& design) {
  std::vector<PartMass> list;
  for (int stage = 0; stage < static_cast<int>(design.stages.size()); ++stage)
    collect_stage(design, stage, &list);
  return list;
}

MassProperties stage_mass(const Design& design, int stage) {
  return collect_stage(design, stage, nullptr);
}

MassProperties dry_mass(const Design& design) {
  MassProperties mass;
  for (int stage = 0; stage < static_cast<int>(design.stages.size()); ++stage)
    mass += stage_mass(design, stage);
  return mass;
}

std::vector<MotorPlace> motor_places(const Design& design, std::string_view configuration_id) {
  std::vector<MotorPlace> places;
  for (int stage = 0; stage < static_cast<int>(design.stages.size()); ++stage)
    find_places(design.stages[stage].parts, stage, configuration_id, places);
  return places;
}

void check_motor_fits(const Design& design, const MotorPlace& place, const Motor& motor) {
  const Part& mount = *place.mount;
  // A mount that is neither an inner tube nor a body tube keeps 0, so a motor wider than the
  // tolerance is refused.
  double inside = 0;
  if (mount.kind == PartKind::inner_tube) inside = mount.as<Ring>().inner_radius.value_m;
  if (mount.kind == PartKind::body_tube)
    inside = mount.as<Body>().fore_radius.value_m - mount.as<Body>().thickness_m;
  // A positive overhang lets the motor stick out aft, so it adds to the room.
  const double room = mount.length_m + mount.mount->overhang_m;
  const std::string what =
      design.source + ": motor " + motor.designation + " does not fit " + part_label(mount) + ": ";
  // Sizes within a micrometre of the mount's fit: the files round them.
  constexpr double fit_tolerance_m = 1e-6;
  if (motor.diameter_m > 2 * inside + fit_tolerance_m)
    throw DesignError(what + "its diameter " + format_millimetres(motor.diameter_m) +
                      " is wider than the tube's inside, " + format_millimetres(2 * inside));
  if (motor.length_m > room + fit_tolerance_m)
    throw DesignError(what + "its length " + format_millimetres(motor.length_m) +
                      " is longer than the tube with its overhang, " + format_millimetres(room));
}

MassProperties motor_mass(const MotorPlace& place, const Motor& motor, double propellant_kg) {
  const double case_kg = std::max(0.0, motor.loaded_mass_kg - motor.propellant_mass_kg);
  const double each = case_kg + propellant_kg;
  // Motors are placed by their aft end, so a longer one reaches further forward: 0.07 m of motor
  // ending at 0.61 m starts at 0.54 m.
  const double top = place.aft_m - motor.length_m;
  MassProperties mass =
      cylinder_mass(each * place.count, top, motor.length_m, motor.diameter_m / 2, 0, 0);
  // The curve moves the CG alone; the inertia stays that of an even solid cylinder, with the
  // motors' mean squared distance from the axis added next, halved for pitch.
  mass.cg_m = top + motor_cg_m(motor, propellant_kg);
  mass.inertia_kg_m2 += mass.mass_kg * place.offset_squared_m2 / 2;
  return mass;
}

MassSummary mass_summary(const Design& design, const std::vector<MotorPlace>& places,
                         const std::vector<Motor>& motors) {
  MassSummary summary;
  summary.dry = dry_mass(design);
  summary.loaded = summary.dry;
  summary.burnt_out = summary.dry;
  // Motors pair with places by index, so the caller must keep the order motor_places gave. The
  // loop stops at the shorter list, and a place without a motor adds nothing. The motor's case
  // counts in both totals, the propellant in the loaded one alone.
  for (std::size_t i = 0; i < places.size() && i < motors.size(); ++i) {
    summary.loaded += motor_mass(places[i], motors[i], motors[i].propellant_mass_kg);
    summary.burnt_out += motor_mass(places[i], motors[i], 0);
  }
  return summary;
}

}  // namespace volo::design
