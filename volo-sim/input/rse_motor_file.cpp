// RockSim engine files: an <engine-database> whose <engine-list> holds an
// <engine> element per motor, its attributes the motor's designation (code),
// maker (mfg), diameter and length (dia, len, mm), loaded and propellant
// masses (initWt, propWt, g) and delays ("0,3,5,7", P for plugged), and its
// <data> the curve as <eng-data t= f= m= cg=/> rows: the time (s), the thrust
// (N), the propellant left (g) and the motor's CG from its front (mm). The
// file's own figures of the motor (Itot, avgThrust, burn-time, ...) are left
// aside: they follow from the curve.
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "design/xml_library.h"
#include "volo-sim/input/decimal.h"
#include "volo-sim/input/motor_file.h"
#include "volo-sim/output/failure.h"

namespace volo::vsim {
namespace {

class RseReader {
 public:
  RseReader(std::string_view text, std::string_view file_name)
      : text_(text), file_name_(file_name) {}

  std::vector<Motor> read() {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text_.data(), text_.size(), pugi::parse_default);
    if (!parsed) {
      fail(line_at(parsed.offset), std::string("the XML cannot be read (") + parsed.description() +
                                       "); expected a RockSim engine file");
    }
    const pugi::xml_node list = document.child("engine-database").child("engine-list");
    std::vector<Motor> motors;
    for (const pugi::xml_node engine : list.children("engine")) motors.push_back(motor(engine));
    if (motors.empty()) {
      fail_input_output(std::string(file_name_) +
                        ": holds no motor; expected <engine-database> with an <engine-list> "
                        "of <engine> elements");
    }
    return motors;
  }

 private:
  int line_at(std::ptrdiff_t offset) const {
    if (offset < 0) return 0;
    const std::size_t end = std::min(static_cast<std::size_t>(offset), text_.size());
    int line = 1;
    for (std::size_t i = 0; i < end; ++i) line += text_[i] == '\n';
    return line;
  }
  int line_of(const pugi::xml_node node) const { return line_at(node.offset_debug()); }

  [[noreturn]] void fail(int line, const std::string& what) const {
    fail_input_output(std::string(file_name_) + ":" + std::to_string(line) + ": " + what);
  }

  // An attribute's number, which the flight stores as a binary32 value;
  // none when the attribute is absent and not `required`.
  std::optional<double> number(const pugi::xml_node node, const char* name, std::string_view what,
                               bool required = true) const {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) {
      if (!required) return std::nullopt;
      fail(line_of(node),
           "<" + std::string(node.name()) + "> has no " + name + "; expected " + std::string(what));
    }
    const std::string_view text = attribute.value();
    const DecimalReading value = read_decimal(text);
    if (!value || std::fabs(value.value) > std::numeric_limits<float>::max()) {
      fail(line_of(node), "expected " + std::string(what) + " as a number within the binary32 " +
                              "range in " + name + ", found '" + printable(text) + "'");
    }
    return value.value;
  }

  Motor motor(const pugi::xml_node engine) const {
    Motor m;
    m.line = line_of(engine);
    m.name = printable(engine.attribute("code").value());
    if (m.name.empty()) fail(m.line, "<engine> has no code; expected the motor's designation");
    m.manufacturer = printable(engine.attribute("mfg").value());
    m.diameter_mm = *number(engine, "dia", "the diameter (mm)");
    m.length_mm = *number(engine, "len", "the length (mm)");
    m.loaded_g = *number(engine, "initWt", "the loaded mass (g)");
    m.propellant_g = *number(engine, "propWt", "the propellant mass (g)");
    if (m.diameter_mm < 0 || m.length_mm < 0) fail(m.line, "a size is negative");
    if (m.loaded_g < 0 || m.propellant_g < 0) fail(m.line, "a mass is negative");
    if (m.propellant_g > m.loaded_g) {
      fail(m.line, "the propellant mass " + std::string(engine.attribute("propWt").value()) +
                       " g is above the loaded mass " +
                       std::string(engine.attribute("initWt").value()) + " g");
    }
    const std::string_view delays = engine.attribute("delays").value();
    if (!delays.empty() && !read_delay_list(delays, ',', m)) {
      fail(m.line,
           "expected the delays in seconds, such as 3,5,7, or P for a plugged motor, "
           "found '" +
               printable(delays) + "'");
    }
    read_curve(engine, m);
    return m;
  }

  void read_curve(const pugi::xml_node engine, Motor& m) const {
    bool masses = true;
    bool cgs = true;
    int last_line = m.line;
    for (const pugi::xml_node row : engine.child("data").children("eng-data")) {
      last_line = line_of(row);
      const double time = *number(row, "t", "the time (s)");
      const double thrust = *number(row, "f", "the thrust (N)");
      const std::optional<double> left = number(row, "m", "the propellant left (g)", false);
      const std::optional<double> cg = number(row, "cg", "the CG (mm)", false);
      if (time < 0)
        fail(last_line, "the time " + std::string(row.attribute("t").value()) + " s is negative");
      if (thrust < 0)
        fail(last_line, "the thrust " + std::string(row.attribute("f").value()) + " N is negative");
      // The curve starts from an implied (0, 0), as a RASP file's does.
      if (m.curve.empty() && time == 0 && thrust == 0) continue;
      if (!m.curve.empty() && !(time > m.curve.back().time_s)) {
        fail(last_line, "the time " + std::string(row.attribute("t").value()) +
                            " s does not come after the time of the row before");
      }
      m.curve.push_back({time, thrust});
      masses = masses && left.has_value();
      cgs = cgs && cg.has_value();
      m.propellant_left_g.push_back(left.value_or(0));
      m.cg_mm.push_back(cg.value_or(0));
    }
    // Kept only where every row gives them.
    if (!masses) m.propellant_left_g.clear();
    if (!cgs) m.cg_mm.clear();
    if (m.curve.empty()) {
      fail(m.line,
           "motor " + m.name + " has no thrust curve; expected <data> with <eng-data t= f=/> rows");
    }
    const std::string problem = curve_problem(m);
    if (!problem.empty()) fail(last_line, problem);
  }

  std::string_view text_;
  std::string_view file_name_;
};

}  // namespace

std::vector<Motor> parse_rse_motors(std::string_view text, std::string_view file_name) {
  design::run_xml_library_initializers();
  return RseReader(text, file_name).read();
}

}  // namespace volo::vsim
