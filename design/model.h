// A rocket's design as its designer drew it: stages of parts from the nose
// down, each part with its own shape, material and placement, the motor
// mounts with a motor per configuration, the recovery devices and the
// simulations stored with it. Lengths are in metres, masses in kilograms,
// densities in the units of their material's kind, angles in degrees. After
// reading (see layout.h) every part also knows where it sits, measured from
// the nose tip, and every radius written "auto" has its value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace volo::design {

enum class PartKind {
  nose_cone,
  body_tube,
  transition,
  trapezoid_fin_set,
  elliptical_fin_set,
  freeform_fin_set,
  tube_fin_set,
  launch_lug,
  rail_button,
  inner_tube,
  tube_coupler,
  centering_ring,
  bulkhead,
  engine_block,
  mass_component,
  parachute,
  streamer,
  shock_cord,
  // A component the flight does not model (a pod, a parallel stage, an
  // element of a newer file): its mass and its children's count, its
  // aerodynamics do not.
  unmodelled,
};

// The element name of a kind in a design file ("nosecone", "bodytube", ...);
// an unmodelled part's own element name is kept in the part.
std::string_view element_name(PartKind kind);
std::optional<PartKind> kind_of_element(std::string_view element);
// Nose cones, body tubes and transitions: the rocket's outside, one after
// another.
bool is_body(PartKind kind);
bool is_fin_set(PartKind kind);
// Parts inside a body, whose mass counts and whose shape the air never sees.
bool is_inner(PartKind kind);

// A length the designer may leave to the program ("auto"): matched to a
// neighbour or to the parent's inside. `value_m` holds the number once known.
struct AutoLength {
  double value_m = 0;
  bool automatic = false;

  bool operator==(const AutoLength&) const = default;
};

enum class MaterialKind { bulk, surface, line };

// kg/m^3 for bulk, kg/m^2 for surface (cloth), kg/m for line (cords).
struct Material {
  std::string name;
  MaterialKind kind = MaterialKind::bulk;
  double density = 0;

  bool operator==(const Material&) const = default;
};

// The surface finishes of the design program, roughest first.
enum class Finish {
  rough,
  rough_unfinished,
  unfinished,
  normal,
  smooth,
  optimum,
  polished,
  finish_polished,
  mirror,
};
std::string_view finish_name(Finish finish);
std::optional<Finish> finish_of_name(std::string_view name);
// The equivalent sand roughness height of a finish, in metres.
double roughness_m(Finish finish);

// Where a part sits on its parent: an offset from the parent's top, middle
// or bottom to the part's own top, middle or bottom; `after`: its top an
// offset behind the previous sibling's bottom (the parent's top for the
// first); `absolute`: its top an offset from the nose tip.
enum class PositionType { top, middle, bottom, after, absolute };
std::string_view position_name(PositionType type);
std::optional<PositionType> position_of_name(std::string_view name);

struct Placement {
  PositionType type = PositionType::after;
  double offset_m = 0;

  bool operator==(const Placement&) const = default;
};

// The designer's own figures in place of the computed ones. With
// `covers_children_*` they stand for the part and everything inside it.
struct Overrides {
  std::optional<double> mass_kg;
  std::optional<double> cg_m;  // from the part's top
  std::optional<double> cd;
  bool mass_covers_children = false;
  bool cg_covers_children = false;
  bool cd_covers_children = false;

  bool operator==(const Overrides&) const = default;
};

enum class Shape { conical, ogive, ellipsoid, power, parabolic, haack };
std::string_view shape_name(Shape shape);
std::optional<Shape> shape_of_name(std::string_view name);

// A shoulder: a short tube inside the next body, counted for mass only;
// `capped` closes its end with a disc.
struct Shoulder {
  double radius_m = 0;
  double length_m = 0;
  double thickness_m = 0;
  bool capped = false;

  bool operator==(const Shoulder&) const = default;
};

// Nose cone, body tube and transition: a shell of revolution whose radius
// goes from `fore_radius` to `aft_radius` along the length by `shape` (a
// body tube's two radii are the same; a nose cone's fore radius is 0, or its
// aft one when it is `flipped` as a tail cone).
struct Body {
  Shape shape = Shape::conical;
  double shape_parameter = 0;
  double length_m = 0;
  AutoLength fore_radius;
  AutoLength aft_radius;
  double thickness_m = 0;
  bool filled = false;
  bool flipped = false;
  Shoulder fore_shoulder;
  Shoulder aft_shoulder;

  bool operator==(const Body&) const = default;
};

enum class CrossSection { square, rounded, airfoil };
std::string_view cross_section_name(CrossSection section);
std::optional<CrossSection> cross_section_of_name(std::string_view name);

// A point of a free-form fin's outline: x from the root's leading edge
// backwards, y outwards from the root.
struct FinPoint {
  double x_m = 0;
  double y_m = 0;

  bool operator==(const FinPoint&) const = default;
};

// A fin's tab, a rectangle under its root inside the body, counted for mass
// only. It is placed from the root's front, middle or end.
enum class TabReference { front, center, end };
struct FinTab {
  double height_m = 0;
  double length_m = 0;
  double offset_m = 0;
  TabReference reference = TabReference::front;

  bool operator==(const FinTab&) const = default;
};

// Trapezoidal, elliptical and free-form fin sets. A trapezoid is given by its
// root and tip chords, its span and the tip's leading edge behind the root's
// (`sweep_m`); an ellipse by its root chord and span; a free-form fin by its
// outline, whose first and last points lie on the root.
struct Fins {
  int count = 3;
  double root_chord_m = 0;
  double tip_chord_m = 0;
  double span_m = 0;
  double sweep_m = 0;
  std::vector<FinPoint> points;
  double thickness_m = 0;
  CrossSection cross_section = CrossSection::square;
  double cant_deg = 0;
  FinTab tab;

  bool operator==(const Fins&) const = default;
};

// Tubes along the body in place of fins.
struct TubeFins {
  int count = 6;
  double length_m = 0;
  AutoLength outer_radius;
  double thickness_m = 0;

  bool operator==(const TubeFins&) const = default;
};

// Launch lugs and rail buttons: `instances` of them, `separation_m` apart
// from top to top.
struct LaunchLug {
  double outer_radius_m = 0;
  double thickness_m = 0;
  double length_m = 0;
  int instances = 1;
  double separation_m = 0;

  bool operator==(const LaunchLug&) const = default;
};

// A rail button: a base disc, a narrower neck and a flange disc on top,
// `height_m` in all. Without base and flange heights it is a plain cylinder
// of the outer diameter.
struct RailButton {
  double outer_diameter_m = 0;
  double inner_diameter_m = 0;
  double height_m = 0;
  double base_height_m = 0;
  double flange_height_m = 0;
  int instances = 1;
  double separation_m = 0;

  bool operator==(const RailButton&) const = default;
};

// How motor tubes are grouped in one mount: `count` tubes in a pattern whose
// size is `scale` times that of tubes just touching.
struct Cluster {
  std::string configuration = "single";
  double scale = 1;
  double rotation_deg = 0;

  bool operator==(const Cluster&) const = default;
};
// The number of tubes of a cluster configuration ("single", "double",
// "3-ring", ...), 0 for a name it does not know.
int cluster_count(std::string_view configuration);

// The tubes, rings and discs inside a body: inner tubes (which may be motor
// mounts, in clusters), couplers, centering rings, bulkheads and engine
// blocks. The inner radius is given directly or by a wall thickness.
struct Ring {
  AutoLength outer_radius;
  AutoLength inner_radius;
  std::optional<double> thickness_m;  // when set, inner = outer - thickness
  double length_m = 0;
  double radial_offset_m = 0;
  Cluster cluster;
  int instances = 1;
  double separation_m = 0;

  bool operator==(const Ring&) const = default;
};

// A mass given by the designer, packed in a cylinder of the given size.
struct MassItem {
  double mass_kg = 0;
  double packed_length_m = 0;
  double packed_radius_m = 0;

  bool operator==(const MassItem&) const = default;
};

// When a recovery device opens: at the motor's ejection charge, at apogee,
// at an altitude on the way down, or never.
enum class DeployEvent { ejection, apogee, altitude, never };
std::string_view deploy_event_name(DeployEvent event);
std::optional<DeployEvent> deploy_event_of_name(std::string_view name);

struct Deployment {
  DeployEvent event = DeployEvent::ejection;
  double altitude_m = 0;
  double delay_s = 0;

  bool operator==(const Deployment&) const = default;
};

// What a configuration changes of a recovery device or a motor mount.
template <typename Setting>
struct PerConfiguration {
  std::string configuration_id;
  Setting setting;

  bool operator==(const PerConfiguration&) const = default;
};

// Parachutes, streamers and shock cords. A parachute's canopy weighs its
// surface material over the canopy's area, its lines the line material
// times count and length; a streamer its material over length by width; a
// shock cord its line material over the cord's length.
struct Recovery {
  double packed_length_m = 0;
  double packed_radius_m = 0;
  std::optional<double> cd;  // absent: "auto"
  Deployment deployment;
  std::vector<PerConfiguration<Deployment>> deployments;
  double diameter_m = 0;  // parachute
  int line_count = 0;
  double line_length_m = 0;
  Material line_material;
  double strip_length_m = 0;  // streamer
  double strip_width_m = 0;
  double cord_length_m = 0;  // shock cord

  Deployment deployment_for(std::string_view configuration_id) const;

  bool operator==(const Recovery&) const = default;
};

// A component this program does not model: the element it was written as.
struct Unmodelled {
  std::string element;
  std::optional<double> mass_kg;  // its own, where the file gives one
  double length_m = 0;

  bool operator==(const Unmodelled&) const = default;
};

// A motor as a mount holds it in one configuration: the file gives only its
// names and size; the thrust and masses come from the motor's own file.
struct MotorChoice {
  std::string manufacturer;
  std::string designation;
  std::optional<double> delay_s;  // absent: plugged
  double diameter_m = 0;
  double length_m = 0;

  bool operator==(const MotorChoice&) const = default;
};

// When a mount's motor ignites, as written, after `delay_s`: "automatic"
// (at the launch in the lowest stage, else at the ejection charge of the
// stage below), "launch", "ejection" and "burnout" (of the stage below),
// "altitude" (an air start: the rocket climbing through `altitude_m` above
// the site), "never".
struct Ignition {
  std::string event = "automatic";
  double delay_s = 0;
  double altitude_m = 0;

  bool operator==(const Ignition&) const = default;
};

// A motor mount in an inner tube or a body tube. The motor's aft end sits
// `overhang_m` behind the mount's aft end.
struct MotorMount {
  double overhang_m = 0;
  Ignition ignition;
  std::vector<PerConfiguration<MotorChoice>> motors;
  std::vector<PerConfiguration<Ignition>> ignitions;

  const MotorChoice* motor_for(std::string_view configuration_id) const;
  Ignition ignition_for(std::string_view configuration_id) const;

  bool operator==(const MotorMount&) const = default;
};

using PartShape =
    std::variant<Body, Fins, TubeFins, LaunchLug, RailButton, Ring, MassItem, Recovery, Unmodelled>;

struct Part {
  PartKind kind = PartKind::unmodelled;
  std::string name;
  Placement placement;
  Material material;
  Finish finish = Finish::normal;
  Overrides overrides;
  PartShape shape;
  std::optional<MotorMount> mount;
  std::vector<Part> children;

  // The line of the file where the part is written (0 where unknown), for
  // messages.
  int line = 0;

  // Found by the layout: the part's top from the nose tip, its length along
  // the rocket (for fins the root chord, for packed items their packed
  // length), and whether the flight models it: false for an unmodelled part
  // and everything inside it, whose mass counts but whose shape does not.
  double top_m = 0;
  double length_m = 0;
  bool modelled = true;

  template <typename T>
  T& as() {
    return std::get<T>(shape);
  }
  template <typename T>
  const T& as() const {
    return std::get<T>(shape);
  }

  bool operator==(const Part&) const = default;
};

// When a stage leaves the one above it, as written, after `delay_s`:
// "upperignition" (the stage above igniting), "ignition", "burnout" and
// "ejection" (of its own motors), "launch", "never".
struct Separation {
  std::string event = "upperignition";
  double delay_s = 0;

  bool operator==(const Separation&) const = default;
};

// Stages from the top (the sustainer) down.
struct Stage {
  std::string name;
  Separation separation;
  std::vector<PerConfiguration<Separation>> separations;
  Overrides overrides;
  std::vector<Part> parts;
  int line = 0;
  double top_m = 0;  // from the layout
  double length_m = 0;

  Separation separation_for(std::string_view configuration_id) const;

  bool operator==(const Stage&) const = default;
};

// A motor configuration: an id, and a name when the designer gave one (else
// it is named by its motors, see configuration.h).
struct Configuration {
  std::string id;
  std::string name;
  bool is_default = false;

  bool operator==(const Configuration&) const = default;
};

// The launch conditions of a stored simulation. Temperature and pressure are
// given only where the atmosphere is not the standard one.
struct LaunchConditions {
  double rod_length_m = 1;
  double rod_angle_deg = 0;
  double rod_direction_deg = 90;
  double wind_average_m_s = 0;
  double wind_turbulence = 0;
  double launch_altitude_m = 0;
  double latitude_deg = 45;
  std::optional<double> temperature_k;
  std::optional<double> pressure_pa;
  double time_step_s = 0.05;

  bool operator==(const LaunchConditions&) const = default;
};

// The design program's own results of a simulation, for comparison, and the
// first row of its time series where the file has one.
struct StoredResults {
  std::optional<double> max_altitude_m;
  std::optional<double> max_velocity_m_s;
  std::optional<double> max_acceleration_m_s2;
  std::optional<double> max_mach;
  std::optional<double> time_to_apogee_s;
  std::optional<double> flight_time_s;
  std::optional<double> launch_rod_velocity_m_s;
  std::optional<double> ground_hit_velocity_m_s;
  std::optional<double> deployment_velocity_m_s;
  std::optional<double> optimum_delay_s;
  // At lift-off: mass with the motors, the motors' mass, the CG and the
  // longitudinal moment of inertia.
  std::optional<double> launch_mass_kg;
  std::optional<double> launch_motor_mass_kg;
  std::optional<double> launch_cg_m;
  std::optional<double> launch_inertia_kg_m2;

  bool operator==(const StoredResults&) const = default;
};

struct Simulation {
  std::string name;
  std::string configuration_id;
  LaunchConditions conditions;
  std::optional<StoredResults> results;

  bool operator==(const Simulation&) const = default;
};

// What the reference diameter is taken from: the largest body diameter, the
// nose cone's base, or a length the designer gave.
enum class ReferenceKind { maximum, nose_cone, custom };

struct Design {
  std::string source;  // the file, as messages name it
  std::string name;
  std::string designer;
  ReferenceKind reference = ReferenceKind::maximum;
  double custom_reference_m = 0;
  std::vector<Configuration> configurations;
  std::vector<Stage> stages;
  std::vector<Simulation> simulations;
  // What was read but cannot be flown as drawn: unmodelled parts, unknown
  // settings. Each names the part.
  std::vector<std::string> warnings;
  double length_m = 0;  // from the layout: the nose tip to the last body's end

  bool operator==(const Design&) const = default;
};

// A motor as a motor file describes it, filled by the program from its
// catalogue: the sizes, the masses loaded and of the propellant, the burn
// time and, where the file gives them, the propellant mass and the motor's
// CG (from its top) against time.
struct MotorMassPoint {
  double time_s = 0;
  double propellant_kg = 0;
  double cg_m = 0;

  bool operator==(const MotorMassPoint&) const = default;
};

// A point of a motor's thrust curve, the time from its ignition.
struct MotorThrustPoint {
  double time_s = 0;
  double thrust_n = 0;

  bool operator==(const MotorThrustPoint&) const = default;
};

struct Motor {
  std::string manufacturer;
  std::string designation;
  double diameter_m = 0;
  double length_m = 0;
  double loaded_mass_kg = 0;
  double propellant_mass_kg = 0;
  double burn_time_s = 0;
  std::vector<MotorMassPoint> mass_curve;
  // The file's points, times rising; a curve not starting at time 0 starts
  // from an implied (0, 0). What a flight burns.
  std::vector<MotorThrustPoint> thrust_curve;

  bool operator==(const Motor&) const = default;
};

// Every part of a design in order, depth first, the parent before its
// children, with its stage's index.
template <typename Visit>
void for_each_part(const Design& design, Visit&& visit);

namespace detail {
template <typename Visit>
void visit_parts(const std::vector<Part>& parts, int stage, Visit& visit) {
  for (const Part& part : parts) {
    visit(part, stage);
    visit_parts(part.children, stage, visit);
  }
}
}  // namespace detail

template <typename Visit>
void for_each_part(const Design& design, Visit&& visit) {
  for (int stage = 0; stage < static_cast<int>(design.stages.size()); ++stage) {
    detail::visit_parts(design.stages[stage].parts, stage, visit);
  }
}

}  // namespace volo::design
