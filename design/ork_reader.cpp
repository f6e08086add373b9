/*
 * Turns the text of an <openrocket> XML document into a Design, or throws a DesignError that names
 * the source and, where known, the line. parse_ork loads the XML and then works downwards: the
 * rocket's configurations, its stages, their parts by recursion, and last the simulations. One
 * Reader goes along the whole way to turn nodes into line numbers and to gather warnings, while a
 * Fields wraps a single element and puts its owner's label into messages. Optional fields fall
 * back to defaults when absent, but a field that is present and malformed usually stops the
 * reading. Configurations must be read before the motors' ids are merged into them, and warnings
 * are handed over once everything else is read.
 */
#include "design/ork_reader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "design/error.h"
#include "design/text_number.h"
#include "design/xml_library.h"

namespace volo::design {

namespace {

using pugi::xml_node;

// The result is a view into the given text, so it lives no longer than that text. For " 0.5\n"
// first is 1 and the last non-space is 3, which gives a length of 3 and "0.5". Text that is all
// spaces gives an empty view, since there is no first character to count from.
std::string_view trimmed(std::string_view text) {
  const char* space = " \t\r\n";
  std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Takes the node's first piece of text only. An empty node yields empty text, so callers can chain
// child() calls without checks, but a missing element and an empty one look alike here. The view
// points into the XML document's memory and must be copied to outlive it.
std::string_view text_of(xml_node node) { return trimmed(node.child_value()); }

// The document being read: its text for the lines of messages, and the
// warnings found on the way.
class Reader {
 public:
  // Offsets are collected from front to back and are therefore sorted, which the binary search in
  // line_of depends on.
  Reader(std::string_view xml, const std::string& source) : source_(source) {
    for (std::size_t at = xml.find('\n'); at != std::string_view::npos; at = xml.find('\n', at + 1))
      line_ends_.push_back(at);
  }

  // The line holding the node's first byte, found among the line ends.
  int line_of(xml_node node) const {
    std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0) return 0;
    auto before =
        std::lower_bound(line_ends_.begin(), line_ends_.end(), static_cast<std::size_t>(offset));
    return 1 + static_cast<int>(before - line_ends_.begin());
  }

  // Does not return, so callers may use a value straight after checking it and calling this.
  [[noreturn]] void fail(xml_node node, const std::string& what) const {
    int line = line_of(node);
    throw DesignError(source_ + (line > 0 ? ": line " + std::to_string(line) : "") + ": " + what);
  }

  void warn(std::string text) { warnings.push_back(std::move(text)); }

  // Filled during the reading and moved into the Design at the end of parse_ork; a failure loses
  // them, as the exception leaves no Design.
  std::vector<std::string> warnings;

 private:
  // Borrowed, not copied: the source string must outlive the Reader.
  const std::string& source_;
  std::vector<std::size_t> line_ends_;
};

// The fields of one element, each named in a message with the part it
// belongs to.
class Fields {
 public:
  // Keeps a reference to the Reader, which must therefore outlive this object. The node is only a
  // light handle into the document, so making a Fields for each nested element is cheap.
  Fields(Reader& reader, xml_node node, std::string owner)
      : reader_(reader), node_(node), owner_(std::move(owner)) {}

  xml_node node() const { return node_; }
  bool has(const char* name) const { return !node_.child(name).empty(); }
  // Empty both for a missing element and for one without text; callers take either as "not given".
  std::string_view text(const char* name) const { return text_of(node_.child(name)); }

  // The node is passed separately so that the line in the message is that of the offending child,
  // while the label still names the whole part.
  [[noreturn]] void fail(xml_node at, const std::string& what) const {
    reader_.fail(at, owner_ + ": " + what);
  }

  // Empty only when the element is absent. An element that is there goes through parse and throws
  // if its text is not a number, so a typing error is not mistaken for a missing value.
  std::optional<double> number(const char* name) const {
    xml_node child = node_.child(name);
    if (child.empty()) return std::nullopt;
    return parse(child, name, text_of(child));
  }
  // The fallback stands in for a missing element only; a malformed one still throws.
  double number_or(const char* name, double fallback) const {
    return number(name).value_or(fallback);
  }
  // A size the part cannot do without.
  double required(const char* name, const char* expected) const {
    // A missing child has no line of its own, so the failure is reported at the enclosing element.
    std::optional<double> value = number(name);
    if (!value) fail(node_, std::string(name) + " is missing; expected " + expected);
    return *value;
  }
  // The fallback is returned as it is, without the range check that a value from the file must
  // pass.
  int count(const char* name, int fallback) const {
    std::optional<double> value = number(name);
    if (!value) return fallback;
    // The range is checked before the cast because converting a double that does not fit an int is
    // undefined. "3.0" passes as 3, while 2.5, -1 and 1001 fail; NaN fails as well, since it is
    // unequal to its own floor.
    if (*value != std::floor(*value) || *value < 0 || *value > 1000)
      fail(node_.child(name), std::string(name) + " '" + std::string(text(name)) +
                                  "' is not a count; expected a whole number from 0 to 1000");
    return static_cast<int>(*value);
  }
  // Only the exact lower-case word counts; a missing element or any other text is false.
  bool flag(const char* name) const { return text(name) == "true"; }
  // "auto", "auto 0.0125" or a number.
  AutoLength auto_length(const char* name, const char* expected, bool needed) const {
    // The second member of the result tells whether the length is automatic, the first holds the
    // figure: "auto" gives {0, true}, "auto 0.0125" gives {0.0125, true} and "0.0125" gives
    // {0.0125, false}.
    xml_node child = node_.child(name);
    if (child.empty()) {
      if (needed) fail(node_, std::string(name) + " is missing; expected " + expected);
      // A length that may be left out counts as automatic when it is.
      return {0, true};
    }
    std::string_view value = text_of(child);
    if (value.substr(0, 4) == "auto") {
      // Whatever follows the first four letters must be a number, so "automatic" fails on "matic".
      std::string_view rest = trimmed(value.substr(4));
      if (rest.empty()) return {0, true};
      return {parse(child, name, rest), true};
    }
    return {parse(child, name, value), false};
  }
  // Reads from the node given, which may be a child of the wrapped element, and puts that node's
  // line in the message. As with number, absent is empty and malformed throws.
  std::optional<double> attribute(xml_node at, const char* name) const {
    pugi::xml_attribute attribute = at.attribute(name);
    if (attribute.empty()) return std::nullopt;
    return parse(at, name, trimmed(attribute.value()));
  }

 private:
  double parse(xml_node at, const char* name, std::string_view text) const {
    // The other numeric readers of this class end here, so they accept the same notation and fail
    // with the same wording.
    std::optional<double> value = parse_decimal(text);
    if (!value)
      fail(at, std::string(name) + " '" + std::string(text) + "' is not a number; expected a " +
                   "decimal number in SI units");
    return *value;
  }

  Reader& reader_;
  xml_node node_;
  std::string owner_;
};

std::string part_label(std::string_view element, std::string_view name) {
  return "part '" + std::string(name) + "' (" + std::string(element) + ")";
}

// The caller passes the kind that suits the part. It holds when the element is missing or its type
// is not one of the three known words; a known type in the file wins over it.
Material read_material(const Fields& fields, const char* element, MaterialKind expected) {
  Material material;
  material.kind = expected;
  xml_node node = fields.node().child(element);
  if (node.empty()) return material;
  material.name = std::string(text_of(node));
  std::string_view type = node.attribute("type").value();
  if (type == "bulk") material.kind = MaterialKind::bulk;
  if (type == "surface") material.kind = MaterialKind::surface;
  if (type == "line") material.kind = MaterialKind::line;
  // A density that is not given becomes 0, the same figure as a density written as 0.
  material.density = fields.attribute(node, "density").value_or(0);
  return material;
}

// The three figures stay empty when not given, which keeps "no override" apart from an override of
// 0.
Overrides read_overrides(const Fields& fields) {
  Overrides overrides;
  overrides.mass_kg = fields.number("overridemass");
  overrides.cg_m = fields.number("overridecg");
  overrides.cd = fields.number("overridecd");
  // Older files have one flag for all three.
  bool all = fields.flag("overridesubcomponents");
  // Either flag is enough: the common one set to true cannot be undone by a specific one set to
  // false.
  overrides.mass_covers_children = all || fields.flag("overridesubcomponentsmass");
  overrides.cg_covers_children = all || fields.flag("overridesubcomponentscg");
  overrides.cd_covers_children = all || fields.flag("overridesubcomponentscd");
  return overrides;
}

// Yields the default Placement when the element has neither form. If both are present,
// <axialoffset> wins and <position> is not looked at.
Placement read_placement(const Fields& fields) {
  Placement placement;
  // Newer files write <axialoffset method=...>, older ones <position type=...>.
  xml_node node = fields.node().child("axialoffset");
  // The name of the attribute has to change together with the node, as the two forms keep the
  // position type under different names.
  const char* attribute = "method";
  if (node.empty()) {
    node = fields.node().child("position");
    attribute = "type";
  }
  if (node.empty()) return placement;
  std::string_view type = node.attribute(attribute).value();
  std::optional<PositionType> known = position_of_name(type);
  if (!known)
    fields.fail(node, "position '" + std::string(type) +
                          "' is unknown; expected top, middle, bottom, after or absolute");
  placement.type = *known;
  // The element's text is the offset, its attribute the point the offset is measured from; once
  // the element exists, both must be readable.
  std::string_view value = text_of(node);
  std::optional<double> offset = parse_decimal(value);
  if (!offset)
    fields.fail(node, "position '" + std::string(value) +
                          "' is not a number; expected an offset in metres");
  placement.offset_m = *offset;
  return placement;
}

// A missing shape is taken as conical, while a shape that is named but unknown is an error and not
// quietly replaced.
Shape read_shape(const Fields& fields) {
  std::string_view name = fields.text("shape");
  if (name.empty()) return Shape::conical;
  std::optional<Shape> shape = shape_of_name(name);
  if (!shape)
    fields.fail(fields.node().child("shape"),
                "shape '" + std::string(name) +
                    "' is unknown; expected conical, ogive, ellipsoid, power, parabolic or haack");
  return *shape;
}

// The side is the prefix of the element names: "aft" reads aftshoulderradius, aftshoulderlength
// and so on. With none of them present the result has zero sizes and no cap.
Shoulder read_shoulder(const Fields& fields, const std::string& side) {
  Shoulder shoulder;
  shoulder.radius_m = fields.number_or((side + "shoulderradius").c_str(), 0);
  shoulder.length_m = fields.number_or((side + "shoulderlength").c_str(), 0);
  shoulder.thickness_m = fields.number_or((side + "shoulderthickness").c_str(), 0);
  shoulder.capped = fields.flag((side + "shouldercapped").c_str());
  return shoulder;
}

// Serves nose cones, body tubes and transitions, which share one Body. Members that do not apply
// to a kind keep their defaults.
Body read_body(const Fields& fields, PartKind kind) {
  Body body;
  body.length_m = fields.required("length", "the length in metres");
  body.thickness_m = fields.number_or("thickness", 0);
  body.filled = fields.flag("filled");
  // A tube has one radius, copied to both ends so that code using the fore or the aft radius finds
  // it in either. It returns here because shape and shoulders are not read for tubes.
  if (kind == PartKind::body_tube) {
    body.fore_radius = fields.auto_length("radius", "the tube's outer radius in metres", true);
    body.aft_radius = body.fore_radius;
    return body;
  }
  body.shape = read_shape(fields);
  body.shape_parameter = fields.number_or("shapeparameter", 0);
  body.aft_radius = fields.auto_length("aftradius", "the aft radius in metres", true);
  body.aft_shoulder = read_shoulder(fields, "aft");
  // A nose cone has no fore radius in the file, so only a transition must give one.
  if (kind == PartKind::nose_cone) {
    body.flipped = fields.flag("isflipped");
  } else {
    body.fore_radius = fields.auto_length("foreradius", "the fore radius in metres", true);
    body.fore_shoulder = read_shoulder(fields, "fore");
  }
  return body;
}

// Follows the rule of read_shape: missing means the default, here square, and an unknown name
// fails.
CrossSection read_cross_section(const Fields& fields) {
  std::string_view name = fields.text("crosssection");
  if (name.empty()) return CrossSection::square;
  std::optional<CrossSection> section = cross_section_of_name(name);
  if (!section)
    fields.fail(fields.node().child("crosssection"),
                "cross section '" + std::string(name) +
                    "' is unknown; expected square, rounded or airfoil");
  return *section;
}

Fins read_fins(const Fields& fields, PartKind kind) {
  Fins fins;
  // <fincount> wins, then <instancecount>, then 3. The inner call runs first, so a malformed
  // <instancecount> throws even when <fincount> is there.
  fins.count = fields.count("fincount", fields.count("instancecount", 3));
  fins.thickness_m = fields.number_or("thickness", 0);
  fins.cross_section = read_cross_section(fields);
  fins.cant_deg = fields.number_or("cant", 0);
  fins.tab.height_m = fields.number_or("tabheight", 0);
  fins.tab.length_m = fields.number_or("tablength", 0);
  // The reference point is an attribute of the same element that holds the offset. Any other word
  // than these two leaves the default reference in place.
  if (xml_node tab = fields.node().child("tabposition"); !tab.empty()) {
    fins.tab.offset_m = fields.number_or("tabposition", 0);
    std::string_view reference = tab.attribute("relativeto").value();
    if (reference == "center") fins.tab.reference = TabReference::center;
    if (reference == "end") fins.tab.reference = TabReference::end;
  }
  if (kind == PartKind::trapezoid_fin_set) {
    fins.root_chord_m = fields.required("rootchord", "the root chord in metres");
    fins.tip_chord_m = fields.required("tipchord", "the tip chord in metres");
    fins.span_m = fields.required("height", "the fin's height (span) in metres");
    fins.sweep_m = fields.number_or("sweeplength", 0);
  } else if (kind == PartKind::elliptical_fin_set) {
    fins.root_chord_m = fields.required("rootchord", "the root chord in metres");
    fins.span_m = fields.required("height", "the fin's height (span) in metres");
  } else {
    // read_part sends only freeform fins to this branch. Without <finpoints> the node is empty,
    // the loop does nothing and the check on the number of points reports the failure.
    xml_node outline = fields.node().child("finpoints");
    for (xml_node point : outline.children("point")) {
      std::optional<double> x = fields.attribute(point, "x");
      std::optional<double> y = fields.attribute(point, "y");
      // Tests whether the coordinates are present, not their values, so a point at 0, 0 is
      // accepted.
      if (!x || !y) fields.fail(point, "a fin point lacks x or y; expected <point x= y=/>");
      fins.points.push_back({*x, *y});
    }
    // Fewer than three points enclose no area. When there is no outline element the part itself is
    // named as the place, since an empty node has no line.
    if (fins.points.size() < 3)
      fields.fail(outline.empty() ? fields.node() : outline,
                  "the outline has " + std::to_string(fins.points.size()) +
                      " points; expected <finpoints> with at least 3");
  }
  return fins;
}

// Counts are looked up as in read_fins, but with 6 as the last resort. A missing outer radius is
// automatic, not an error.
TubeFins read_tube_fins(const Fields& fields) {
  TubeFins fins;
  fins.count = fields.count("fincount", fields.count("instancecount", 6));
  fins.length_m = fields.required("length", "the tubes' length in metres");
  fins.outer_radius = fields.auto_length("outerradius", "the tubes' outer radius", false);
  fins.thickness_m = fields.number_or("thickness", 0);
  return fins;
}

LaunchLug read_launch_lug(const Fields& fields) {
  LaunchLug lug;
  lug.outer_radius_m = fields.required("radius", "the lug's outer radius in metres");
  lug.thickness_m = fields.number_or("thickness", 0);
  lug.length_m = fields.required("length", "the lug's length in metres");
  // One lug with no separation is the case of a file that does not mention instances.
  lug.instances = fields.count("instancecount", 1);
  lug.separation_m = fields.number_or("instanceseparation", 0);
  return lug;
}

// Only the outer diameter and the height are needed; the other sizes become 0 when absent.
RailButton read_rail_button(const Fields& fields) {
  RailButton button;
  button.outer_diameter_m = fields.required("outerdiameter", "the button's diameter in metres");
  button.inner_diameter_m = fields.number_or("innerdiameter", 0);
  button.height_m = fields.required("height", "the button's height in metres");
  button.base_height_m = fields.number_or("baseheight", 0);
  button.flange_height_m = fields.number_or("flangeheight", 0);
  button.instances = fields.count("instancecount", 1);
  button.separation_m = fields.number_or("instanceseparation", 0);
  return button;
}

// Covers inner tubes, couplers, centering rings, bulkheads and engine blocks. They differ in how
// the hole is given: by an inner radius, by a wall thickness or not at all.
Ring read_ring(const Fields& fields, PartKind kind) {
  Ring ring;
  ring.length_m = fields.required("length", "the length in metres");
  ring.outer_radius = fields.auto_length("outerradius", "the outer radius in metres", false);
  if (kind == PartKind::centering_ring) {
    ring.inner_radius = fields.auto_length("innerradius", "the inner radius in metres", false);
  } else if (kind == PartKind::bulkhead) {
    // A bulkhead is solid: the inner radius is a fixed 0, not an automatic one.
    ring.inner_radius = {0, false};
  } else if (std::optional<double> thickness = fields.number("thickness")) {
    ring.thickness_m = *thickness;
  } else {
    ring.inner_radius = fields.auto_length("innerradius", "the inner radius in metres", false);
  }
  ring.radial_offset_m = fields.number_or("radialposition", 0);
  ring.instances = fields.count("instancecount", 1);
  ring.separation_m = fields.number_or("instanceseparation", 0);
  if (kind == PartKind::inner_tube) {
    std::string_view configuration = fields.text("clusterconfiguration");
    if (!configuration.empty()) {
      // A count of 0 is how cluster_count reports a name it does not know. Checking here puts the
      // line into the message, though the name itself is what gets stored.
      if (cluster_count(configuration) == 0)
        fields.fail(fields.node().child("clusterconfiguration"),
                    "cluster configuration '" + std::string(configuration) +
                        "' is unknown; expected single, double or a count such as 3-ring");
      ring.cluster.configuration = std::string(configuration);
    }
    ring.cluster.scale = fields.number_or("clusterscale", 1);
    ring.cluster.rotation_deg = fields.number_or("clusterrotation", 0);
  }
  return ring;
}

// The mass is the one field that cannot be left out; a missing packed size becomes 0.
MassItem read_mass_item(const Fields& fields) {
  MassItem item;
  item.mass_kg = fields.required("mass", "the mass in kilograms");
  item.packed_length_m = fields.number_or("packedlength", 0);
  item.packed_radius_m = fields.number_or("packedradius", 0);
  return item;
}

Recovery read_recovery(const Fields& fields, PartKind kind, Reader& reader,
                       const std::string& label) {
  Recovery recovery;
  recovery.packed_length_m = fields.number_or("packedlength", 0);
  recovery.packed_radius_m = fields.number_or("packedradius", 0);
  // A shock cord has no drag coefficient or deployment to read, so it leaves before those steps.
  if (kind == PartKind::shock_cord) {
    recovery.cord_length_m = fields.required("cordlength", "the cord's length in metres");
    return recovery;
  }
  std::string_view cd = fields.text("cd");
  // "auto" must be caught before number is called, which would reject it as malformed. In that
  // case, as with a missing element, the coefficient keeps its default.
  if (!cd.empty() && cd != "auto") recovery.cd = fields.number("cd");
  // Reads the same three fields from the part itself and from each <deployconfiguration>. Every
  // call starts from a fresh Deployment, so a configuration does not inherit the part's figures:
  // without its own altitude it gets 0. Ignitions and separations, by contrast, start from the
  // common settings.
  auto deployment_of = [&](xml_node node) {
    // A Fields of its own makes messages point at the configuration's line while keeping the
    // part's label.
    Fields own(reader, node, label);
    Deployment deployment;
    std::string_view name = own.text("deployevent");
    if (!name.empty()) {
      std::optional<DeployEvent> known = deploy_event_of_name(name);
      if (!known)
        own.fail(node.child("deployevent"),
                 "deploy event '" + std::string(name) +
                     "' is unknown; expected ejection, apogee, altitude or never");
      deployment.event = *known;
    }
    deployment.altitude_m = own.number_or("deployaltitude", 0);
    deployment.delay_s = own.number_or("deploydelay", 0);
    return deployment;
  };
  recovery.deployment = deployment_of(fields.node());
  for (xml_node node : fields.node().children("deployconfiguration")) {
    recovery.deployments.push_back({node.attribute("configid").value(), deployment_of(node)});
  }
  if (kind == PartKind::parachute) {
    recovery.diameter_m = fields.required("diameter", "the canopy's diameter in metres");
    recovery.line_count = fields.count("linecount", 0);
    recovery.line_length_m = fields.number_or("linelength", 0);
    // The canopy's material is read in read_part from <material>; this is the second one, for the
    // lines.
    recovery.line_material = read_material(fields, "linematerial", MaterialKind::line);
  } else {
    recovery.strip_length_m = fields.required("striplength", "the strip's length in metres");
    recovery.strip_width_m = fields.required("stripwidth", "the strip's width in metres");
  }
  return recovery;
}

// Empty means that there is no delay charge figure: the element is missing, blank or "none". A
// written 0 is kept as a delay of 0 seconds.
std::optional<double> read_delay(const Fields& fields, xml_node motor) {
  std::string_view delay = text_of(motor.child("delay"));
  if (delay.empty() || delay == "none") return std::nullopt;
  std::optional<double> value = parse_decimal(delay);
  if (!value)
    fields.fail(motor.child("delay"),
                "delay '" + std::string(delay) + "' is not a number; expected seconds or none");
  return value;
}

// Starts as a copy of the fallback and replaces only what the node states. If the mount has a
// delay of 2 and a configuration gives only an event, the result has the new event and still the
// delay of 2. The event's name is stored without a check.
Ignition read_ignition(const Fields& fields, xml_node node, const Ignition& fallback) {
  Ignition ignition = fallback;
  std::string_view event = text_of(node.child("ignitionevent"));
  if (!event.empty()) ignition.event = std::string(event);
  if (xml_node delay = node.child("ignitiondelay"); !delay.empty()) {
    std::optional<double> value = parse_decimal(text_of(delay));
    if (!value) fields.fail(delay, "ignition delay is not a number; expected seconds");
    ignition.delay_s = *value;
  }
  if (xml_node altitude = node.child("ignitionaltitude"); !altitude.empty()) {
    std::optional<double> value = parse_decimal(text_of(altitude));
    if (!value) fields.fail(altitude, "ignition altitude is not a number; expected metres");
    ignition.altitude_m = *value;
  }
  return ignition;
}

MotorMount read_mount(Reader& reader, xml_node node, const std::string& label) {
  Fields fields(reader, node, label);
  MotorMount mount;
  mount.overhang_m = fields.number_or("overhang", 0);
  // Must come before the loop over <ignitionconfiguration>, where it is the fallback for every
  // entry.
  mount.ignition = read_ignition(fields, node, Ignition{});
  for (xml_node motor : node.children("motor")) {
    Fields own(reader, motor, label);
    MotorChoice choice;
    choice.manufacturer = std::string(own.text("manufacturer"));
    choice.designation = std::string(own.text("designation"));
    // The designation identifies the motor, so its absence is an error, while a missing diameter
    // or length just becomes 0.
    if (choice.designation.empty())
      own.fail(motor, "a motor has no designation; expected <designation> such as C6");
    choice.delay_s = read_delay(own, motor);
    choice.diameter_m = own.number_or("diameter", 0);
    choice.length_m = own.number_or("length", 0);
    mount.motors.push_back({motor.attribute("configid").value(), std::move(choice)});
  }
  for (xml_node ignition : node.children("ignitionconfiguration")) {
    mount.ignitions.push_back(
        {ignition.attribute("configid").value(), read_ignition(fields, ignition, mount.ignition)});
  }
  return mount;
}

// Declared ahead because read_part and read_parts call each other, one level of nesting for each
// pair of calls.
std::vector<Part> read_parts(Reader& reader, xml_node subcomponents);

// Reads what all parts have in common first, then the shape for its kind, then the motor mount,
// and last the children.
Part read_part(Reader& reader, xml_node node) {
  std::string_view element = node.name();
  Part part;
  part.line = reader.line_of(node);
  part.name = std::string(text_of(node.child("name")));
  // The label contains the name, so the name has to be read before any field that may fail.
  std::string label = part_label(element, part.name);
  Fields fields(reader, node, label);
  part.placement = read_placement(fields);
  part.overrides = read_overrides(fields);
  if (std::string_view finish = fields.text("finish"); !finish.empty()) {
    std::optional<Finish> known = finish_of_name(finish);
    if (!known)
      fields.fail(node.child("finish"), "finish '" + std::string(finish) +
                                            "' is unknown; expected one of rough, "
                                            "roughunfinished, unfinished, normal, smooth, "
                                            "optimum, polished, finishpolished, mirror");
    part.finish = *known;
  }
  std::optional<PartKind> kind = kind_of_element(element);
  // An element name that is not known does not stop the reading; the part is kept as unmodelled
  // and leads to a warning below.
  part.kind = kind.value_or(PartKind::unmodelled);
  // Only the expected kind, for a <material> that does not say its type: cloth is given per area,
  // cord per length, everything else per volume.
  MaterialKind material_kind = MaterialKind::bulk;
  if (part.kind == PartKind::parachute || part.kind == PartKind::streamer)
    material_kind = MaterialKind::surface;
  if (part.kind == PartKind::shock_cord) material_kind = MaterialKind::line;
  part.material = read_material(fields, "material", material_kind);
  switch (part.kind) {
    case PartKind::nose_cone:
    case PartKind::body_tube:
    case PartKind::transition:
      part.shape = read_body(fields, part.kind);
      break;
    case PartKind::trapezoid_fin_set:
    case PartKind::elliptical_fin_set:
    case PartKind::freeform_fin_set:
      part.shape = read_fins(fields, part.kind);
      break;
    case PartKind::tube_fin_set:
      part.shape = read_tube_fins(fields);
      break;
    case PartKind::launch_lug:
      part.shape = read_launch_lug(fields);
      break;
    case PartKind::rail_button:
      part.shape = read_rail_button(fields);
      break;
    case PartKind::inner_tube:
    case PartKind::tube_coupler:
    case PartKind::centering_ring:
    case PartKind::bulkhead:
    case PartKind::engine_block:
      part.shape = read_ring(fields, part.kind);
      break;
    case PartKind::mass_component:
      part.shape = read_mass_item(fields);
      break;
    case PartKind::parachute:
    case PartKind::streamer:
    case PartKind::shock_cord:
      part.shape = read_recovery(fields, part.kind, reader, label);
      break;
    case PartKind::unmodelled: {
      Unmodelled unmodelled;
      unmodelled.element = std::string(element);
      // Stays empty when the file gives no mass, which differs from a mass of 0.
      unmodelled.mass_kg = fields.number("mass");
      unmodelled.length_m = fields.number_or("length", 0);
      part.shape = unmodelled;
      reader.warn(label + " is not modelled: its mass counts, its aerodynamics do not");
      break;
    }
  }
  // A motor mount is taken from inner tubes and body tubes only; on another kind of part the
  // element is passed over without a message.
  if (xml_node mount = node.child("motormount"); !mount.empty()) {
    if (part.kind == PartKind::inner_tube || part.kind == PartKind::body_tube)
      part.mount = read_mount(reader, mount, label);
  }
  // Done for every kind, the unmodelled ones included, so known parts inside an unknown element
  // are not lost. Without <subcomponents> the node is empty and so is the list.
  part.children = read_parts(reader, node.child("subcomponents"));
  return part;
}

std::vector<Part> read_parts(Reader& reader, xml_node subcomponents) {
  std::vector<Part> parts;
  for (xml_node child : subcomponents.children()) {
    // Stray text between the elements is a child node too and must not be read as a part.
    if (child.type() == pugi::node_element) parts.push_back(read_part(reader, child));
  }
  return parts;
}

// The separation comes in by value and serves as the starting point: fields the node does not
// mention keep what the caller passed.
Separation read_separation(const Fields& fields, xml_node node, Separation separation) {
  std::string_view event = text_of(node.child("separationevent"));
  if (!event.empty()) separation.event = std::string(event);
  if (xml_node delay = node.child("separationdelay"); !delay.empty()) {
    std::optional<double> value = parse_decimal(text_of(delay));
    if (!value) fields.fail(delay, "separation delay is not a number; expected seconds");
    separation.delay_s = *value;
  }
  return separation;
}

Stage read_stage(Reader& reader, xml_node node) {
  Stage stage;
  stage.line = reader.line_of(node);
  stage.name = std::string(text_of(node.child("name")));
  Fields fields(reader, node, "stage '" + stage.name + "'");
  // Read first, as each <separationconfiguration> below starts from these settings and changes
  // only what it states.
  stage.separation = read_separation(fields, node, Separation{});
  for (xml_node own : node.children("separationconfiguration")) {
    stage.separations.push_back(
        {own.attribute("configid").value(), read_separation(fields, own, stage.separation)});
  }
  stage.overrides = read_overrides(fields);
  stage.parts = read_parts(reader, node.child("subcomponents"));
  return stage;
}

// Keeps the file's order. It has to run before add_configurations_of_motors, which compares the
// motors' ids with this list.
void read_configurations(xml_node rocket, Design& design) {
  for (xml_node node : rocket.children("motorconfiguration")) {
    Configuration configuration;
    configuration.id = node.attribute("configid").value();
    configuration.name = std::string(text_of(node.child("name")));
    configuration.is_default = std::string_view(node.attribute("default").value()) == "true";
    design.configurations.push_back(std::move(configuration));
  }
}

// Older files list no configurations: they are the ids the motors use.
void add_configurations_of_motors(Design& design) {
  for_each_part(design, [&](const Part& part, int) {
    if (!part.mount) return;
    for (const auto& motor : part.mount->motors) {
      // Ids added in this loop are found by later searches, so each is added once. With "b" listed
      // and motors for "a", "b" and "a", only one "a" is appended.
      bool known = std::any_of(
          design.configurations.begin(), design.configurations.end(),
          [&](const Configuration& known) { return known.id == motor.configuration_id; });
      // The file tells nothing but the id, so the entry has no name and is not the default.
      if (!known) design.configurations.push_back({motor.configuration_id, "", false});
    }
  });
}

// Also works on an empty node, as for a simulation without <conditions>: every field then takes
// its fallback.
LaunchConditions read_conditions(Reader& reader, xml_node node, const std::string& label) {
  Fields fields(reader, node, label);
  LaunchConditions conditions;
  // The fallback is the value the struct starts with, so this default is kept in LaunchConditions
  // and not here; the same goes for the time step.
  conditions.rod_length_m = fields.number_or("launchrodlength", conditions.rod_length_m);
  conditions.rod_angle_deg = fields.number_or("launchrodangle", 0);
  conditions.rod_direction_deg = fields.number_or("launchroddirection", 90);
  conditions.wind_average_m_s = fields.number_or("windaverage", 0);
  conditions.wind_turbulence = fields.number_or("windturbulence", 0);
  conditions.launch_altitude_m = fields.number_or("launchaltitude", 0);
  conditions.latitude_deg = fields.number_or("launchlatitude", 45);
  conditions.time_step_s = fields.number_or("timestep", conditions.time_step_s);
  // The standard atmosphere needs no figures; another gives its base
  // temperature and pressure.
  xml_node atmosphere = node.child("atmosphere");
  // A missing <atmosphere> has an empty model and takes this branch too, where figures that are
  // not in the file simply stay empty.
  if (std::string_view(atmosphere.attribute("model").value()) != "isa") {
    Fields own(reader, atmosphere, label);
    conditions.temperature_k = fields.number("launchtemperature");
    conditions.pressure_pa = fields.number("launchpressure");
    // The launch figures come first, and the base figures only fill what they leave open.
    // Temperature and pressure are settled separately, so they may come from different elements.
    if (!conditions.temperature_k) conditions.temperature_k = own.number("basetemperature");
    if (!conditions.pressure_pa) conditions.pressure_pa = own.number("basepressure");
  }
  return conditions;
}

// The first row of the stored time series: the rocket at lift-off.
void read_launch_row(xml_node branch, StoredResults& results) {
  // The names and the values are two comma-separated lists matched by position: types "Time,Mass"
  // with the row "0,1.25" give a Mass of 1.25.
  std::vector<std::string_view> types;
  std::string_view list = branch.attribute("types").value();
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    // Without a further comma the length is npos, and substr takes all that is left. The next line
    // then empties the list and ends the loop.
    types.push_back(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  std::string_view row = text_of(branch.child("datapoint"));
  std::vector<std::optional<double>> values;
  while (!row.empty()) {
    std::size_t comma = row.find(',');
    // A cell that is not a number becomes an empty value and not an error. It still takes its
    // place, or the columns after it would shift.
    values.push_back(parse_decimal(trimmed(row.substr(0, comma))));
    row = comma == std::string_view::npos ? std::string_view() : row.substr(comma + 1);
  }
  auto column = [&](std::string_view name) -> std::optional<double> {
    // Stops at the shorter of the two lists, so a short row leaves its missing columns empty.
    // Names are compared exactly, with case and spaces.
    for (std::size_t i = 0; i < types.size() && i < values.size(); ++i) {
      if (types[i] == name) return values[i];
    }
    return std::nullopt;
  };
  results.launch_mass_kg = column("Mass");
  results.launch_motor_mass_kg = column("Motor mass");
  results.launch_cg_m = column("CG location");
  results.launch_inertia_kg_m2 = column("Longitudinal moment of inertia");
}

// A figure the file does not store stays empty, but one that is stored and malformed throws,
// unlike the cells of the time series.
StoredResults read_results(Reader& reader, xml_node node, const std::string& label) {
  Fields fields(reader, node, label);
  StoredResults results;
  results.max_altitude_m = fields.attribute(node, "maxaltitude");
  results.max_velocity_m_s = fields.attribute(node, "maxvelocity");
  results.max_acceleration_m_s2 = fields.attribute(node, "maxacceleration");
  results.max_mach = fields.attribute(node, "maxmach");
  results.time_to_apogee_s = fields.attribute(node, "timetoapogee");
  results.flight_time_s = fields.attribute(node, "flighttime");
  results.launch_rod_velocity_m_s = fields.attribute(node, "launchrodvelocity");
  results.ground_hit_velocity_m_s = fields.attribute(node, "groundhitvelocity");
  results.deployment_velocity_m_s = fields.attribute(node, "deploymentvelocity");
  results.optimum_delay_s = fields.attribute(node, "optimumdelay");
  // Only the first <databranch> is read.
  if (xml_node branch = node.child("databranch"); !branch.empty()) read_launch_row(branch, results);
  return results;
}

void read_simulations(Reader& reader, xml_node simulations, Design& design) {
  for (xml_node node : simulations.children("simulation")) {
    Simulation simulation;
    simulation.name = std::string(text_of(node.child("name")));
    std::string label = "simulation '" + simulation.name + "'";
    // May be empty; the configuration id is then empty too, and read_conditions supplies its
    // defaults.
    xml_node conditions = node.child("conditions");
    simulation.configuration_id = std::string(text_of(conditions.child("configid")));
    simulation.conditions = read_conditions(reader, conditions, label);
    // Without <flightdata> the simulation has no results at all, as opposed to results with empty
    // figures.
    if (xml_node data = node.child("flightdata"); !data.empty())
      simulation.results = read_results(reader, data, label);
    design.simulations.push_back(std::move(simulation));
  }
}

}  // namespace

Design parse_ork(std::string_view xml, const std::string& source) {
  run_xml_library_initializers();
  pugi::xml_document document;
  // Line ends are left as they are, so that the offsets of nodes count the
  // file's own lines.
  const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute;
  // load_buffer parses a copy and leaves the caller's text unchanged, so the Reader can still
  // search it for line ends afterwards.
  pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size(), options);
  if (!parsed) {
    // The offset is clamped to the range from 0 to the size so that the count below stays inside
    // the text.
    std::size_t end =
        std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0)), xml.size());
    int line = 1 + static_cast<int>(std::count(xml.begin(), xml.begin() + end, '\n'));
    throw DesignError(source + ": line " + std::to_string(line) + ": unreadable XML (" +
                      parsed.description() + ")");
  }
  Reader reader(xml, source);
  xml_node root = document.child("openrocket");
  // Thrown without a line, as there is no node to point at.
  if (root.empty()) throw DesignError(source + ": not a design; expected an <openrocket> document");
  xml_node rocket = root.child("rocket");
  if (rocket.empty()) reader.fail(root, "the document has no <rocket>; expected one");
  Design design;
  design.source = source;
  design.name = std::string(text_of(rocket.child("name")));
  design.designer = std::string(text_of(rocket.child("designer")));
  // Any other word, or none, leaves the Design's default reference. Only "custom" needs a length,
  // and it fails without one.
  std::string_view reference = text_of(rocket.child("referencetype"));
  if (reference == "nosecone") design.reference = ReferenceKind::nose_cone;
  if (reference == "custom") {
    Fields fields(reader, rocket, "the rocket");
    design.reference = ReferenceKind::custom;
    design.custom_reference_m = fields.required("customreference", "the reference length");
  }
  read_configurations(rocket, design);
  for (xml_node stage : rocket.child("subcomponents").children("stage")) {
    design.stages.push_back(read_stage(reader, stage));
  }
  // Needs both the listed configurations and the finished stages, whose mounts hold the motors.
  add_configurations_of_motors(design);
  read_simulations(reader, root.child("simulations"), design);
  // Left to the end because reading the parts may still add warnings; the Reader is not used after
  // this.
  design.warnings = std::move(reader.warnings);
  return design;
}

}  // namespace volo::design
