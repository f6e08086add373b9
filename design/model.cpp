/*
 * Translates the design's enumerations to and from their words in a file, sorts part kinds into
 * groups, and picks the setting that holds in a given motor configuration. Each enumeration has
 * one constant table, indexed by the enumerator's value and searched in reverse for reading, so
 * the two directions cannot disagree. The lookups by configuration share one search and differ in
 * what they give when it finds nothing: a null motor, or the mount's, stage's or device's general
 * setting. Nothing here keeps state between calls.
 */
#include "design/model.h"

#include <array>
#include <charconv>
#include <utility>

namespace volo::design {

namespace {

// A name table: the file's word for each value of an enumeration, in order.
template <typename Enum, std::size_t n>
std::string_view name_in(const std::array<std::string_view, n>& names, Enum value) {
  // The enumerator's number is the index, unchecked: `value` must be a declared enumerator. The
  // view returned refers to a string literal, so it stays valid for the whole run.
  return names[static_cast<std::size_t>(value)];
}

// The inverse of name_in. `Enum` comes first because callers must name it, while `n` is deduced
// from the table.
template <typename Enum, std::size_t n>
std::optional<Enum> value_in(const std::array<std::string_view, n>& names, std::string_view name) {
  for (std::size_t i = 0; i < n; ++i) {
    // The match is exact, case included: "Ogive" is not found, "ogive" at index 1 gives
    // Shape::ogive.
    if (names[i] == name) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

// Must follow the order of PartKind. The last entry is no element's name; it keeps name_in within
// the table for PartKind::unmodelled.
constexpr std::array<std::string_view, 19> element_names{
    "nosecone",       "bodytube",      "transition", "trapezoidfinset", "ellipticalfinset",
    "freeformfinset", "tubefinset",    "launchlug",  "railbutton",      "innertube",
    "tubecoupler",    "centeringring", "bulkhead",   "engineblock",     "masscomponent",
    "parachute",      "streamer",      "shockcord",  "unmodelled"};

// The roughness table below shares these indices, so a finish added or moved here must change
// there and in the enumeration too.
constexpr std::array<std::string_view, 9> finish_names{"rough",    "roughunfinished", "unfinished",
                                                       "normal",   "smooth",          "optimum",
                                                       "polished", "finishpolished",  "mirror"};

// The roughness heights of the finishes, in micrometres, as the design
// program's finish list gives them.
constexpr std::array<double, 9> finish_roughness_um{500, 250, 150, 60, 20, 5, 2, 0.5, 0};

constexpr std::array<std::string_view, 5> position_names{"top", "middle", "bottom", "after",
                                                         "absolute"};
constexpr std::array<std::string_view, 6> shape_names{"conical", "ogive",     "ellipsoid",
                                                      "power",   "parabolic", "haack"};
constexpr std::array<std::string_view, 3> cross_section_names{"square", "rounded", "airfoil"};
constexpr std::array<std::string_view, 4> deploy_event_names{"ejection", "apogee", "altitude",
                                                             "never"};

// Returns a pointer into `settings`, valid only until that vector changes. If an id occurs twice,
// the first entry wins.
template <typename Setting>
const Setting* find_setting(const std::vector<PerConfiguration<Setting>>& settings,
                            std::string_view id) {
  for (const auto& entry : settings) {
    if (entry.configuration_id == id) return &entry.setting;
  }
  return nullptr;
}

}  // namespace

std::string_view element_name(PartKind kind) { return name_in(element_names, kind); }
std::optional<PartKind> kind_of_element(std::string_view element) {
  // The placeholder is in the table, so without this test a file's element of that name would come
  // back as a known kind.
  if (element == "unmodelled") return std::nullopt;
  return value_in<PartKind>(element_names, element);
}

bool is_body(PartKind kind) {
  return kind == PartKind::nose_cone || kind == PartKind::body_tube || kind == PartKind::transition;
}
bool is_fin_set(PartKind kind) {
  return kind == PartKind::trapezoid_fin_set || kind == PartKind::elliptical_fin_set ||
         kind == PartKind::freeform_fin_set || kind == PartKind::tube_fin_set;
}
// Lugs, rail buttons and unmodelled parts are in none of the three groups. A new kind falls to
// `default` and counts as not inner until it is listed.
bool is_inner(PartKind kind) {
  switch (kind) {
    case PartKind::inner_tube:
    case PartKind::tube_coupler:
    case PartKind::centering_ring:
    case PartKind::bulkhead:
    case PartKind::engine_block:
    case PartKind::mass_component:
    case PartKind::parachute:
    case PartKind::streamer:
    case PartKind::shock_cord:
      return true;
    default:
      return false;
  }
}

std::string_view finish_name(Finish finish) { return name_in(finish_names, finish); }
std::optional<Finish> finish_of_name(std::string_view name) {
  return value_in<Finish>(finish_names, name);
}
double roughness_m(Finish finish) {
  // Micrometres to metres: `normal` is index 3, so 60 becomes 0.00006 m.
  return finish_roughness_um[static_cast<std::size_t>(finish)] * 1e-6;
}

std::string_view position_name(PositionType type) { return name_in(position_names, type); }
std::optional<PositionType> position_of_name(std::string_view name) {
  return value_in<PositionType>(position_names, name);
}

std::string_view shape_name(Shape shape) { return name_in(shape_names, shape); }
std::optional<Shape> shape_of_name(std::string_view name) {
  return value_in<Shape>(shape_names, name);
}

std::string_view cross_section_name(CrossSection section) {
  return name_in(cross_section_names, section);
}
std::optional<CrossSection> cross_section_of_name(std::string_view name) {
  return value_in<CrossSection>(cross_section_names, name);
}

std::string_view deploy_event_name(DeployEvent event) { return name_in(deploy_event_names, event); }
std::optional<DeployEvent> deploy_event_of_name(std::string_view name) {
  return value_in<DeployEvent>(deploy_event_names, name);
}

int cluster_count(std::string_view configuration) {
  if (configuration == "single") return 1;
  if (configuration == "double") return 2;
  // The others are named by their count first: "3-ring", "4-line", ...
  int count = 0;
  const char* end = configuration.data() + configuration.size();
  auto [rest, error] = std::from_chars(configuration.data(), end, count);
  // `rest == end` must be tested before `*rest` is read. "3-ring" stops at the dash with 3; "3"
  // alone, "ring", "0-ring" and a number too large for an int all give 0.
  if (error != std::errc() || rest == end || *rest != '-' || count < 1) return 0;
  return count;
}

const MotorChoice* MotorMount::motor_for(std::string_view configuration_id) const {
  return find_setting(motors, configuration_id);
}

Ignition MotorMount::ignition_for(std::string_view configuration_id) const {
  const Ignition* own = find_setting(ignitions, configuration_id);
  // The configuration's entry replaces the general setting whole, not field by field: with a
  // general delay of 2 s and an entry whose delay is 0, the result is 0.
  return own ? *own : ignition;
}

Separation Stage::separation_for(std::string_view configuration_id) const {
  const Separation* own = find_setting(separations, configuration_id);
  return own ? *own : separation;
}

Deployment Recovery::deployment_for(std::string_view configuration_id) const {
  const Deployment* own = find_setting(deployments, configuration_id);
  return own ? *own : deployment;
}

}  // namespace volo::design
