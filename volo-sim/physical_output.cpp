/*
 * Turns a flight's rows, inputs and summary into a table, CSV or JSON, gathered in one string that
 * physical_fly_output returns. Names and values are held in separate lists matched by position, so
 * the header, the CSV fields and the JSON members agree only while those lists keep the same
 * order. The summary's figures come from one array that serves its header, both writers and the
 * lookup by name. Absent values stay optional until they are written, where the format decides how
 * they look.
 */
#include "volo-sim/physical_output.h"

#include <charconv>
#include <cstdio>

#include "volo-sim/summary_format.h"

namespace volo::vsim {
namespace {

using PhysicalSummary = physical::FlightSummary;
using physical::Row;

// `get` is a plain function pointer, so the lambdas given for it can capture nothing. Its optional
// result takes in both the members that are plain numbers and those a flight may lack.
struct Figure {
  std::string_view column;
  std::optional<double> (*get)(const PhysicalSummary&);
};

// The member's own name becomes the column's name, so renaming a member of the summary renames the
// column in the CSV and JSON output too.
#define VOLO_FIGURE(name) \
  Figure { #name, [](const PhysicalSummary& s) -> std::optional<double> { return s.name; } }
// ejection_delay_s is the volo model's name for the optimum delay.
const Figure figures[] = {
    VOLO_FIGURE(apogee_m),
    VOLO_FIGURE(apogee_time_s),
    VOLO_FIGURE(burnout_time_s),
    VOLO_FIGURE(burnout_height_m),
    VOLO_FIGURE(burnout_velocity_m_s),
    VOLO_FIGURE(max_velocity_m_s),
    VOLO_FIGURE(max_acceleration_m_s2),
    VOLO_FIGURE(liftoff_thrust_to_weight),
    Figure{"ejection_delay_s", [](const PhysicalSummary& s) { return s.optimum_delay_s; }},
    VOLO_FIGURE(recommended_delay_s),
    VOLO_FIGURE(recommended_ejection_velocity_m_s),
    VOLO_FIGURE(rail_exit_velocity_m_s),
    VOLO_FIGURE(max_mach),
    VOLO_FIGURE(optimum_delay_s),
    VOLO_FIGURE(ejection_time_s),
    VOLO_FIGURE(ejection_altitude_m),
    VOLO_FIGURE(ejection_velocity_m_s),
    VOLO_FIGURE(main_opening_time_s),
    VOLO_FIGURE(descent_rate_m_s),
    VOLO_FIGURE(landing_time_s),
    VOLO_FIGURE(landing_distance_m),
    VOLO_FIGURE(end_time_s),
    VOLO_FIGURE(end_height_m),
};
#undef VOLO_FIGURE

// Nothing is written for an absent CSV value: the caller has already put the separator, so the
// empty field keeps later columns in place.
void append_optional(std::string& out, const std::optional<double>& v, bool json) {
  if (v) {
    append_double(out, *v);
  } else if (json) {
    out += "null";
  }
}

// The physical inputs' values: the number as flown, absent where the model's
// own default (the standard atmosphere, no delay, no parachute) applies.
std::vector<std::optional<double>> input_values(const PhysicalFlightInput& in) {
  // The list below must follow the order of physical_option_infos(): both input writers take the
  // name for values[i] from entry i there. A new input goes into both at the same place, and one
  // that is not a number still needs its nullopt here to hold the place.
  const physical::FlightSetup& s = in.setup;
  const auto diameter = [](const std::optional<physical::Parachute>& p) {
    // Metres become millimetres: 0.45 is written as 450.
    return p ? std::optional<double>(p->diameter_m * 1000) : std::nullopt;
  };
  const auto cd = [](const std::optional<physical::Parachute>& p) {
    return p ? std::optional<double>(p->cd) : std::nullopt;
  };
  return {s.rail_m,
          s.angle_deg,
          s.site.altitude_m,
          s.site.temperature_c,
          s.site.pressure_hpa,
          std::nullopt,  // the drag curve: a file name
          s.wind_m_s,
          s.delay_s,
          diameter(s.chute),
          cd(s.chute),
          diameter(s.main),
          cd(s.main),
          s.main ? std::optional<double>(s.main_altitude_m) : std::nullopt,
          s.interval_s};
}

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string significant(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

std::string table_rows(const std::vector<Row>& rows) {
  // The headings are spaced by hand to the widths in the format below, so the two change together.
  // Those widths are minimums: a longer number pushes the rest of its line to the right.
  std::string out =
      "    time  altitude downrange vertical horizontal   accel    mass  thrust    drag  mach  "
      "density  event\n"
      "       s         m         m      m/s       m/s   m/s^2       g       N       N        "
      "kg/m^3\n";
  char line[256];
  for (const Row& r : rows) {
    std::snprintf(line, sizeof line, "%8.3f %9.1f %9.1f %8.2f %10.2f %7.1f %7.1f %7.2f %7.3f %5.3f %8.4f  %s\n",
                  r.time_s, r.altitude_m, r.downrange_m, r.vertical_velocity_m_s,
                  r.horizontal_velocity_m_s, r.acceleration_m_s2, r.mass_g, r.thrust_n, r.drag_n,
                  r.mach, r.air_density_kg_m3, physical::event_names(r.events).c_str());
    out += line;
  }
  return out;
}

// One figure of a group is tested for the whole group: apogee_m also answers for apogee_time_s,
// burnout_height_m for the burnout velocity, landing_time_s for the descent rate and distance. The
// others are read unchecked, so whoever fills the summary must set each group together.
std::string summary_text(const Quantities& quantities, const PhysicalFlightInput& in,
                         const PhysicalSummary& s) {
  std::string out = "Physical model: " + quantities_text(quantities) + "\n";
  if (!in.drag_curve_file.empty()) out += "Drag coefficient from " + in.drag_curve_file + "\n";
  const auto line = [&](const std::string& text) { out += text + "\n"; };
  const auto opt = [](const std::optional<double>& v, int decimals) {
    return v ? fixed(*v, decimals) : std::string("-");
  };
  line(std::string("Status: ") + physical::status_name(s.status));
  if (s.apogee_m) {
    line("Apogee: " + fixed(*s.apogee_m, 1) + " m at " + significant(*s.apogee_time_s) + " s");
  } else if (s.status == physical::FlightStatus::time_limit) {
    // Reached only without an apogee; a flight stopped after its apogee tells of the limit in the
    // status line alone. The 3600 is fixed text, not read from the input.
    line("Still in the air when the time limit of 3600 s ended the flight, at " +
         fixed(s.end_height_m, 1) + " m");
  }
  if (s.burnout_height_m) {
    line("Burnout: at " + significant(s.burnout_time_s) + " s, " + fixed(*s.burnout_height_m, 1) +
         " m, " + significant(*s.burnout_velocity_m_s) + " m/s");
  }
  // This line stays even without a value, showing a dash, while the optional figures below drop
  // their whole line.
  line("Speed off the rail: " + opt(s.rail_exit_velocity_m_s, 2) + " m/s");
  line("Maximum velocity: " + significant(s.max_velocity_m_s) + " m/s (Mach " +
       fixed(s.max_mach, 3) + ")");
  line("Maximum acceleration: " + significant(s.max_acceleration_m_s2) + " m/s^2");
  line("Thrust to weight at lift-off: " + significant(s.liftoff_thrust_to_weight));
  if (s.optimum_delay_s) line("Optimum delay: " + significant(*s.optimum_delay_s) + " s");
  if (s.recommended_delay_s) {
    line("Recommended delay: " + significant(*s.recommended_delay_s) + " s (ejection at " +
         significant(*s.recommended_ejection_velocity_m_s) + " m/s)");
  }
  if (s.ejection_time_s) {
    line("Ejection: at " + significant(*s.ejection_time_s) + " s, " +
         fixed(*s.ejection_altitude_m, 1) + " m, " + significant(*s.ejection_velocity_m_s) + " m/s");
  }
  if (s.main_opening_time_s) line("Main parachute open at " + significant(*s.main_opening_time_s) + " s");
  if (s.landing_time_s) {
    line("Landing: at " + significant(*s.landing_time_s) + " s, descending at " +
         significant(*s.descent_rate_m_s) + " m/s, " + fixed(*s.landing_distance_m, 1) +
         " m downrange");
  }
  const std::string warnings = physical::warning_names(s.warnings);
  if (!warnings.empty()) line("Warnings: " + warnings);
  return out;
}

}  // namespace

void append_double(std::string& out, double value) {
  char text[32];
  // The shortest form of a double takes at most 24 characters, so the buffer always suffices and
  // the error code needs no look. to_chars ignores the locale, so the decimal point is never a
  // comma, and it writes no closing zero, hence the append up to ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

const std::vector<std::string_view>& physical_row_columns() {
  // The first eleven names match row_values in physical_fly_output by position, and "event" comes
  // last because it is text and written apart from the numbers.
  static const std::vector<std::string_view> columns{
      "time_s",     "altitude_m",        "downrange_m", "vertical_velocity_m_s",
      "horizontal_velocity_m_s", "acceleration_m_s2", "mass_g", "thrust_n",
      "drag_n",     "mach",              "air_density_kg_m3", "event"};
  return columns;
}

const std::vector<std::string_view>& physical_input_columns() {
  // Built once, at the first call. The entries are views, so the names they point to must live as
  // long as this list.
  static const std::vector<std::string_view> columns = [] {
    std::vector<std::string_view> names{"model"};
    for (const PhysicalOptionInfo& info : physical_option_infos()) names.push_back(info.column);
    return names;
  }();
  return columns;
}

const std::vector<std::string_view>& physical_summary_columns() {
  static const std::vector<std::string_view> columns = [] {
    std::vector<std::string_view> names{"status"};
    for (const Figure& f : figures) names.push_back(f.column);
    names.push_back("warnings");
    return names;
  }();
  return columns;
}

// An unknown name and a figure the flight lacks both give nullopt, so a caller cannot tell them
// apart. "status" and "warnings" are columns but not figures, and give nullopt as well.
std::optional<double> physical_figure(const PhysicalSummary& s, std::string_view column) {
  for (const Figure& f : figures) {
    if (f.column == column) return f.get(s);
  }
  return std::nullopt;
}

void append_physical_inputs_csv(std::string& out, const PhysicalFlightInput& in, bool comma) {
  separator(out, comma);
  // Fills the "model" column that physical_input_columns() puts before the options.
  out += "physical";
  const std::vector<std::optional<double>> values = input_values(in);
  for (std::size_t i = 0; i < values.size(); ++i) {
    separator(out, comma);
    // The drag curve is the one input that is text; its place in `values` is empty and the file
    // name is taken from the input instead.
    if (physical_option_infos()[i].name == PhysicalName::drag_curve) {
      append_csv_field(out, in.drag_curve_file);
    } else {
      append_optional(out, values[i], false);
    }
  }
}

void append_physical_inputs_json(std::string& out, const PhysicalFlightInput& in, bool comma) {
  json_key(out, comma, "physical_inputs");
  out += "{\"model\":\"physical\"";
  const std::vector<std::optional<double>> values = input_values(in);
  // Starts true because the "model" member already stands in the object.
  bool inner = true;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const PhysicalOptionInfo& info = physical_option_infos()[i];
    json_key(out, inner, info.column);
    if (info.name == PhysicalName::drag_curve) {
      if (in.drag_curve_file.empty()) {
        out += "null";
      } else {
        append_json_string(out, in.drag_curve_file);
      }
    } else {
      append_optional(out, values[i], true);
    }
  }
  out += '}';
}

// Fields go out in the order of physical_summary_columns(): status, the figures, warnings. A
// change to one needs the same change in the other.
void append_physical_summary_csv(std::string& out, const PhysicalSummary& s, bool comma) {
  separator(out, comma);
  out += physical::status_name(s.status);
  for (const Figure& f : figures) {
    separator(out, comma);
    append_optional(out, f.get(s), false);
  }
  separator(out, comma);
  append_csv_field(out, physical::warning_names(s.warnings));
}

void append_physical_summary_json(std::string& out, const PhysicalSummary& s, bool comma) {
  json_key(out, comma, "status");
  out += '"';
  out += physical::status_name(s.status);
  out += '"';
  for (const Figure& f : figures) {
    json_key(out, comma, f.column);
    append_optional(out, f.get(s), true);
  }
  json_key(out, comma, "warnings");
  out += '[';
  const std::string warnings = physical::warning_names(s.warnings);
  // Splits the names at semicolons into an array of strings. For "a;b" the first pass writes "a"
  // and moves start to 2, the second writes a comma and "b" and moves start to 4, past the end. No
  // warnings give an empty array.
  std::size_t start = 0;
  while (start < warnings.size()) {
    std::size_t end = warnings.find(';', start);
    if (end == std::string::npos) end = warnings.size();
    if (start != 0) out += ',';
    append_json_string(out, warnings.substr(start, end - start));
    start = end + 1;
  }
  out += ']';
}

std::string physical_fly_output(OutputFormat format, const Quantities& quantities,
                                const PhysicalFlightInput& input, const std::vector<Row>& rows,
                                const PhysicalSummary& summary) {
  std::string out;
  // The order is that of physical_row_columns(), which names these values by index in JSON and by
  // header in CSV.
  const auto row_values = [](const Row& r) {
    return std::array<double, 11>{r.time_s,  r.altitude_m, r.downrange_m, r.vertical_velocity_m_s,
                                  r.horizontal_velocity_m_s, r.acceleration_m_s2, r.mass_g,
                                  r.thrust_n, r.drag_n, r.mach, r.air_density_kg_m3};
  };
  switch (format) {
    case OutputFormat::table:
      out = table_rows(rows);
      out += '\n';
      out += summary_text(quantities, input, summary);
      break;
    case OutputFormat::csv: {
      append_csv_header(out, physical_row_columns());
      out += '\n';
      for (const Row& r : rows) {
        for (double v : row_values(r)) {
          append_double(out, v);
          // Each number can end in a comma because the event's field always follows, empty or not.
          out += ',';
        }
        out += physical::event_names(r.events);
        out += '\n';
      }
      // The blank line parts two tables with headers of their own: the flight's rows, then a
      // single line of quantities, inputs and summary. The three headers below and the three
      // appends after them must keep the same order.
      out += '\n';
      append_csv_header(out, quantity_columns());
      out += ',';
      append_csv_header(out, physical_input_columns());
      out += ',';
      append_csv_header(out, physical_summary_columns());
      out += '\n';
      append_quantities_csv(out, quantities, false);
      append_physical_inputs_csv(out, input, true);
      append_physical_summary_csv(out, summary, true);
      out += '\n';
      break;
    }
    case OutputFormat::json: {
      out = "{";
      append_quantities_json(out, quantities, false);
      append_physical_inputs_json(out, input, true);
      out += ",\"rows\":[";
      bool first = true;
      for (const Row& r : rows) {
        out += first ? "\n{" : ",\n{";
        first = false;
        const std::array<double, 11> values = row_values(r);
        // Begins anew for each row, as each is an object whose first member takes no comma.
        bool comma = false;
        for (std::size_t i = 0; i < values.size(); ++i) {
          json_key(out, comma, physical_row_columns()[i]);
          append_double(out, values[i]);
        }
        json_key(out, comma, "event");
        append_json_string(out, physical::event_names(r.events));
        out += '}';
      }
      out += "\n],\"summary\":{";
      // False because the summary's object has just been opened; the line after closes it and the
      // outer one.
      append_physical_summary_json(out, summary, false);
      out += "}}\n";
      break;
    }
  }
  return out;
}

}  // namespace volo::vsim
