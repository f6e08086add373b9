/*
 * Describes the physical model's results field by field and writes them as records, as a table of
 * rows and as a summary for reading. The summary's table pairs each field's description with the
 * function that takes its value, so records, single figures and field lists all come from one
 * place. The rows use three parallel lists instead (descriptions, column layouts, values), matched
 * by index alone. Records get the values unconverted together with their measure, while the text
 * writers convert to the chosen units themselves. Whether a flight turns decides if the last three
 * columns are there.
 */
#include "volo-sim/models/physical_output.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "physical/recovery.h"
#include "volo-sim/output/number_format.h"

namespace volo::vsim {
namespace {

using physical::FlightSummary;
using physical::Row;

// A field with a null `value` holds words, not a figure: status, error_text and warnings.
// add_physical_summary_fields picks those out by name, and physical_figure gives none for them.
struct SummaryField {
  FieldInfo info;
  std::optional<double> (*value)(const FlightSummary&);  // a figure's; null for the others
};

// A figure of the summary, described with how it is taken from one. Flags:
// in a dispersion's statistics, in a sweep's table.
// A figure of the first device opened by `deploy`: the parachute opened at
// ejection, or the main opened by altitude.
template <physical::Deploy deploy, std::optional<double> physical::DeviceOpening::*field>
std::optional<double> device_figure(const FlightSummary& s) {
  // Empty in two cases: no such device in the summary, or a device that lacks this figure. Both
  // kind and member are template arguments, so each instance is a plain function whose address
  // fits in SummaryField.
  const physical::DeviceOpening* d = physical::find_opening(s, deploy);
  return d ? d->*field : std::nullopt;
}
constexpr physical::Deploy at_ejection = physical::Deploy::ejection;
constexpr physical::Deploy by_altitude = physical::Deploy::altitude;
using Opening = physical::DeviceOpening;

// A device's figure, described.
constexpr FieldInfo device_field(std::string_view name, Measure measure, std::string_view unit,
                                 std::string_view label, std::string_view description) {
  // The first flag is true for a figure and false for words; the other two keep the field out of a
  // dispersion's statistics and out of a sweep's table.
  return {name, measure, unit, label, description, true, false, false};
}

// The one name serves twice, as the field's output name and as the FlightSummary member read, so
// renaming a member renames the output field with it. A field whose name is not a member, such as
// landing_radius_m, is written out by hand below. The lambda captures nothing, as it must to
// become a plain function pointer, and its stated return type lets members that are plain doubles
// and optional ones share one signature.
#define VOLO_FIGURE(name, measure, unit, label, description, dispersion, sweep)            \
  SummaryField {                                                                           \
    FieldInfo{#name, Measure::measure, unit, label, description, true, dispersion, sweep}, \
        [](const FlightSummary& s) -> std::optional<double> { return s.name; }             \
  }

// The order is that of the fields in a record and also the numbering physical_figure takes, so a
// field put in the middle shifts the index of all that follow.
const SummaryField fields[] = {
    {{"status", Measure::plain, "", "status", "how the flight ended (its word below)", false, false,
      false},
     nullptr},
    {{"error_text", Measure::plain, "", "error text", "for the status error: why, in a sentence",
      false, false, false},
     nullptr},
    VOLO_FIGURE(apogee_m, height, "", "apogee", "the greatest height reached", true, true),
    VOLO_FIGURE(apogee_time_s, plain, "s", "apogee time", "its time", true, true),
    VOLO_FIGURE(burnout_time_s, plain, "s", "burnout time", "the end of the thrust curve", false,
                false),
    VOLO_FIGURE(burnout_height_m, height, "", "burnout height", "the height there", false, false),
    VOLO_FIGURE(burnout_velocity_m_s, velocity, "", "burnout vel.", "the speed there", true, false),
    VOLO_FIGURE(max_velocity_m_s, velocity, "", "max velocity", "the greatest speed", true, true),
    VOLO_FIGURE(max_acceleration_m_s2, acceleration, "", "max accel.", "the greatest acceleration",
                true, false),
    VOLO_FIGURE(liftoff_thrust_to_weight, plain, "", "thrust/weight",
                "the average thrust over the full weight", false, false),
    SummaryField{{"ejection_delay_s", Measure::plain, "s", "ejection delay",
                  "the optimum delay, under the volo model's name for it", true, false, false},
                 [](const FlightSummary& s) { return s.optimum_delay_s; }},
    VOLO_FIGURE(recommended_delay_s, plain, "s", "recommended delay",
                "of the motor's listed delays, the one whose ejection is slowest", false, false),
    VOLO_FIGURE(recommended_ejection_velocity_m_s, velocity, "", "recommended ej.",
                "the speed at the ejection of the recommended delay", false, false),
    VOLO_FIGURE(rail_exit_velocity_m_s, velocity, "", "off the rail", "the speed off the rail",
                true, true),
    VOLO_FIGURE(max_mach, plain, "", "max Mach", "the greatest Mach number", true, false),
    VOLO_FIGURE(optimum_delay_s, plain, "s", "optimum delay",
                "the coast from burnout to the apogee", true, false),
    VOLO_FIGURE(ejection_time_s, plain, "s", "ejection time", "the time of the ejection", false,
                false),
    VOLO_FIGURE(ejection_altitude_m, height, "", "ejection height", "the height there", false,
                false),
    VOLO_FIGURE(ejection_velocity_m_s, velocity, "", "ejection vel.", "the speed there", true,
                true),
    {device_field("chute_opening_velocity_m_s", Measure::velocity, "", "chute opening",
                  "the speed through the air as the parachute opens"),
     device_figure<at_ejection, &Opening::velocity_m_s>},
    {device_field("chute_opening_load_n", Measure::force, "", "chute load",
                  "its drag as it opens, the peak of the opening shock"),
     device_figure<at_ejection, &Opening::load_n>},
    {device_field("chute_descent_rate_m_s", Measure::velocity, "", "chute descent",
                  "the steady rate of descent under it, at the ground"),
     device_figure<at_ejection, &Opening::descent_rate_m_s>},
    {device_field("main_opening_time_s", Measure::plain, "s", "main opening",
                  "when the main parachute opens"),
     device_figure<by_altitude, &Opening::time_s>},
    {device_field("main_opening_altitude_m", Measure::height, "", "main height",
                  "the height where it opens"),
     device_figure<by_altitude, &Opening::altitude_m>},
    {device_field("main_opening_velocity_m_s", Measure::velocity, "", "main opening vel.",
                  "the speed through the air as it opens"),
     device_figure<by_altitude, &Opening::velocity_m_s>},
    {device_field("main_opening_load_n", Measure::force, "", "main load", "its drag as it opens"),
     device_figure<by_altitude, &Opening::load_n>},
    {device_field("main_descent_rate_m_s", Measure::velocity, "", "main descent",
                  "the steady rate of descent under the parachute and the main, at the ground"),
     device_figure<by_altitude, &Opening::descent_rate_m_s>},
    VOLO_FIGURE(descent_rate_m_s, velocity, "", "descent rate",
                "the steady rate of descent under the last parachute open, at the ground", true,
                true),
    VOLO_FIGURE(landing_time_s, plain, "s", "landing time", "the time of the landing", true, false),
    VOLO_FIGURE(landing_distance_m, height, "", "landing dist.",
                "the landing point downrange (negative upwind); in a dispersion its mean and "
                "standard deviation are where along the wind the landings fall and how widely",
                true, true),
    SummaryField{{"landing_radius_m", Measure::height, "", "landing radius",
                  "the landing point's distance from the pad; in a dispersion its 50th and 95th "
                  "percentiles are the radii around the pad that hold half and 95% of the "
                  "landings, the field a recovery needs",
                  true, true, false},
                 [](const FlightSummary& s) -> std::optional<double> {
                   // Taken without its sign, since a radius has none: landings at -30 m and 40 m
                   // have radii of 30 and 40, whereas their mean distance is 5. A flight with no
                   // landing distance has no radius.
                   if (!s.landing_distance_m) return std::nullopt;
                   return std::fabs(*s.landing_distance_m);
                 }},
    VOLO_FIGURE(landing_velocity_m_s, velocity, "", "landing speed",
                "the speed over the ground on touching it", true, false),
    VOLO_FIGURE(stability_margin_rail_exit_cal, plain, "cal", "margin off rail",
                "a design's stability margin (CP behind CG, in calibers) as it leaves the rail",
                true, false),
    VOLO_FIGURE(min_stability_margin_cal, plain, "cal", "least margin",
                "its least from the lift-off to the apogee, the CG moving as the motors burn "
                "and the CP with the Mach number and, for a turning flight, with its angle of "
                "attack",
                true, false),
    VOLO_FIGURE(max_angle_of_attack_deg, plain, "deg", "max angle of attack",
                "a turning flight's greatest angle of attack from the rail to the apogee, while "
                "faster than 15 m/s through the air",
                true, false),
    VOLO_FIGURE(burnout_pitch_deg, plain, "deg", "burnout pitch",
                "a turning flight's pitch from the vertical at burnout (negative: leaning "
                "upwind of a wind blowing downrange), how far it has turned into the wind",
                true, false),
    VOLO_FIGURE(end_time_s, plain, "s", "end time", "where the flight ended: its time", false,
                false),
    VOLO_FIGURE(end_height_m, height, "", "end height", "and its height", false, false),
    {{"warnings", Measure::plain, "", "warnings", "the warnings' words, separated by ';'", false,
      false, false},
     nullptr},
};
#undef VOLO_FIGURE

// Copies the descriptions out once, at the first call, and keeps them for the rest of the program,
// because physical_summary_fields hands out a span over them. The order is kept, so an index here
// is also an index for physical_figure.
const std::vector<FieldInfo>& summary_infos() {
  static const std::vector<FieldInfo> infos = [] {
    std::vector<FieldInfo> all;
    for (const SummaryField& f : fields) all.push_back(f.info);
    return all;
  }();
  return infos;
}

// This table only describes the words. A record's status comes from physical::status_name or,
// without a summary, from the caller, so a word changed here must be changed there as well.
constexpr WordInfo statuses[] = {
    {"ok", "the flight ran to its end"},
    {"no_liftoff", "the thrust never exceeds the weight along the rail"},
    {"time_limit", "the flight was still going after 3600 s of flight"},
    {"error",
     "the flight could not be computed (a state that is not a number, a descent made "
     "stiff beyond any rocket's); error_text says why",
     false},
    {"invalid", "quantities or options the model cannot fly (not flown)", false},
};

// The limits quoted are text and test nothing here. The summary text gets its warnings from
// physical::warning_names and a record from the caller's string, so words and limits must be kept
// in step with those.
constexpr WordInfo warnings[] = {
    {"slow_off_rail", "below 15 m/s off the rail"},
    {"transonic", "Mach above 0.8 with a constant Cd"},
    {"fast_ejection", "above 20 m/s at ejection"},
    {"hard_landing", "touching the ground faster than 7 m/s downwards"},
    {"low_thrust_to_weight", "a thrust-to-weight at lift-off below 5"},
    {"main_above_apogee", "the main parachute's altitude at or above the apogee"},
    {"no_ejection", "the rocket lands before the delay ends"},
    {"late_ejection", "ejection more than 2 s after the apogee"},
    {"hard_opening", "a parachute opening above 30 m/s through the air"},
    {"main_at_ejection",
     "the rocket already below the main's altitude at ejection: the main opened with the "
     "parachute"},
    {"weathercocking",
     "a turning flight's pitch more than 20 degrees from the vertical at burnout: turned far "
     "into the wind"},
    {"high_angle_of_attack", "a turning flight's angle of attack above 10 degrees after the rail"},
    {"unstable", "a design's stability margin below 0 calibers in the ascent"},
    {"marginal_stability", "a design's stability margin below 1 caliber in the ascent"},
    {unmodelled_parts_warning,
     "a design with parts not modelled (pods and the like): their mass counts, their shape "
     "does not; the table's summary names them"},
};

// A column of the table of rows: its heading, the figures' width and
// decimals, and whether a person reads it (else it is shown with --wide).
struct TableColumn {
  std::string_view heading;
  // A least width: append_cell pads up to it but does not cut a longer figure.
  int width;
  int decimals;
  bool read;
};

constexpr FieldInfo row_field(std::string_view name, Measure measure, std::string_view unit,
                              std::string_view label, std::string_view description) {
  return {name, measure, unit, label, description, true, false, false};
}

// The order is fixed by the code below: entry i describes column i and value i, the turning
// flight's three stand together just before the event, and the event is last. A new field needs
// its place in all three lists.
constexpr FieldInfo row_infos[] = {
    row_field("time_s", Measure::plain, "s", "time", "the time since ignition"),
    row_field("altitude_m", Measure::height, "", "altitude", "the height above the site"),
    row_field("downrange_m", Measure::height, "", "downrange",
              "the distance downrange (negative upwind)"),
    row_field("vertical_velocity_m_s", Measure::velocity, "", "vertical",
              "the vertical velocity over the ground"),
    row_field("horizontal_velocity_m_s", Measure::velocity, "", "horizontal",
              "the horizontal velocity over the ground"),
    row_field("acceleration_m_s2", Measure::acceleration, "", "accel",
              "the rate of change of the speed"),
    row_field("mass_g", Measure::mass, "", "mass", "the mass"),
    row_field("thrust_n", Measure::force, "", "thrust", "the motor's thrust"),
    row_field("drag_n", Measure::force, "", "drag", "the drag"),
    row_field("mach", Measure::plain, "", "mach", "the Mach number of the speed in the air"),
    row_field("air_density_kg_m3", Measure::plain, "kg/m^3", "density", "the air's density"),
    // A turning flight's alone (a design's, unless --rotation off).
    row_field("angle_of_attack_deg", Measure::plain, "deg", "aoa",
              "a turning flight's: the angle between the body's axis and its velocity through "
              "the air (0 under a parachute)"),
    row_field("pitch_deg", Measure::plain, "deg", "pitch",
              "a turning flight's: the body axis's angle from the vertical, positive leaning "
              "downrange (held under a parachute)"),
    row_field("pitch_rate_deg_s", Measure::plain, "deg/s", "pitch rate",
              "a turning flight's: the pitch's rate of change (0 under a parachute)"),
    {"event", Measure::plain, "", "event",
     "the events of the row, separated by ';': liftoff, rail_exit, burnout, max_velocity, "
     "apogee, ejection, main_opening, landing, and a design's ignition (an upper stage's or an "
     "air start's), separation (a lower stage leaving) and deployment (a recovery device "
     "opening by its own event or delay)",
     false, false, false},
};

// The event has no entry, as it is text of any length put after the last column. Headings are set
// apart from the labels above, as with rate for pitch rate, so that they fit their widths.
constexpr TableColumn columns[] = {
    {"time", 8, 3, true},     {"altitude", 9, 1, true},    {"downrange", 9, 1, true},
    {"vertical", 8, 2, true}, {"horizontal", 10, 2, true}, {"accel", 7, 1, true},
    {"mass", 7, 1, false},    {"thrust", 7, 2, false},     {"drag", 7, 3, false},
    {"mach", 5, 3, true},     {"density", 8, 4, false},    {"aoa", 6, 2, false},
    {"pitch", 6, 1, true},    {"rate", 7, 1, false},
};
// 14 columns and the event make the 15 fields. This catches an entry missing from one list, but
// not two entries in a different order.
static_assert(std::size(columns) + 1 == std::size(row_infos));
// The columns a turning flight adds, the last before the event.
constexpr std::size_t turning_columns = 3;
// 14 - 3 = 11, from the time to the air density.
constexpr std::size_t point_columns = std::size(columns) - turning_columns;

// The rows' fields of a flight that does not turn: all but the turning
// flight's own.
const std::vector<FieldInfo>& point_mass_row_infos() {
  // The first 11 fields, then the event, which stands behind the turning flight's three and so has
  // to be added on its own: 12 in all. Built once and kept, since a span over it is handed out.
  static const std::vector<FieldInfo> infos = [] {
    std::vector<FieldInfo> all(std::begin(row_infos), std::begin(row_infos) + point_columns);
    all.push_back(row_infos[std::size(row_infos) - 1]);
    return all;
  }();
  return infos;
}

// Must list the members in the order of `columns`. The array's size is fixed, so a value left out
// would compile and leave a 0 at the end. A row that does not turn fills the last three as well;
// the writers stop before them.
std::array<double, std::size(columns)> row_values(const Row& r) {
  return {r.time_s,
          r.altitude_m,
          r.downrange_m,
          r.vertical_velocity_m_s,
          r.horizontal_velocity_m_s,
          r.acceleration_m_s2,
          r.mass_g,
          r.thrust_n,
          r.drag_n,
          r.mach,
          r.air_density_kg_m3,
          r.angle_of_attack_deg,
          r.pitch_deg,
          r.pitch_rate_deg_s};
}

// In fixed notation, whatever the value's size (a binary64 takes up to 309
// digits before the point).
std::string fixed(double v, int decimals) {
  // Room for a sign, 309 digits, the point and the few decimals the callers ask for.
  char text[512];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  // A value that rounds to zero reads 0, whatever its sign: a main opening
  // on touching the ground is at 0.0 m, not at -0.0 m.
  const std::string_view digits(text + 1);
  // With one decimal, -0.04 prints as -0.0 and becomes 0.0, while -0.06 prints as -0.1 and keeps
  // its sign, having a digit other than 0.
  if (text[0] == '-' && digits.find_first_not_of("0.") == std::string_view::npos) {
    return std::string(digits);
  }
  return text;
}

std::string significant(double v) {
  char text[64];
  // Four significant digits without trailing zeros: 123.456 gives 123.5 and 7.0 gives 7. From
  // 10000 up the format turns to an exponent, so 12345.6 gives 1.235e+04.
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

// `text` right-aligned in `width` columns, a blank before it.
void append_cell(std::string& out, std::string_view text, int width) {
  const std::size_t w = static_cast<std::size_t>(width);
  out += ' ';
  // The test comes before the subtraction because the sizes are unsigned: a text longer than the
  // width would otherwise wrap to a huge count of blanks. Such a text is written whole and pushes
  // the rest of its line to the right.
  if (text.size() < w) out.append(w - text.size(), ' ');
  out += text;
}

}  // namespace

std::span<const FieldInfo> physical_row_fields() { return row_infos; }
std::span<const FieldInfo> physical_row_fields(bool turning) {
  if (turning) return row_infos;
  return point_mass_row_infos();
}
std::span<const FieldInfo> physical_summary_fields() { return summary_infos(); }
std::span<const WordInfo> physical_statuses() { return statuses; }
std::span<const WordInfo> physical_warnings() { return warnings; }

std::string_view physical_status_word(const FlightSummary& summary) {
  return physical::status_name(summary.status);
}

std::optional<double> physical_figure(const FlightSummary& summary, std::size_t field) {
  // The index is that of physical_summary_fields. One past the end and a field of words both give
  // none.
  if (field >= std::size(fields) || fields[field].value == nullptr) return std::nullopt;
  return fields[field].value(summary);
}

// Without a summary (a flight that was not flown) the same fields are written in the same order,
// the figures as none and the status from the argument, so records keep one shape. With a summary
// the `status` argument is not used.
void add_physical_summary_fields(Record& record, const FlightSummary* summary,
                                 std::string_view warnings, std::string_view status) {
  for (const SummaryField& field : fields) {
    const std::string_view name = field.info.name;
    if (field.value != nullptr) {
      record.real(name, summary != nullptr ? field.value(*summary) : std::nullopt,
                  field.info.measure);
    } else if (name == "status") {
      record.text(name, summary != nullptr ? physical_status_word(*summary) : status);
    } else if (name == "error_text") {
      if (summary != nullptr && !summary->error_reason.empty()) {
        record.text(name, summary->error_reason);
      } else {
        record.null(name);
      }
    } else {
      // Takes any field of words not named above, which is the warnings alone. Another such field
      // needs a branch of its own, or it would be given the warnings.
      record.words(name, summary != nullptr ? warnings : "");
    }
  }
}

void add_physical_row_fields(Record& record, const Row& row, std::string& event) {
  const auto values = row_values(row);
  // 14 values for a turning row and 11 for another, the same choice as in physical_row_fields, so
  // that a record matches the field list given for its flight.
  const std::size_t count = row.turning ? values.size() : point_columns;
  for (std::size_t i = 0; i < count; ++i) {
    record.real(row_infos[i].name, values[i], row_infos[i].measure);
  }
  // The names are put in the caller's string before the record is given them, so the text it
  // receives outlives this call.
  event = physical::event_names(row.events);
  record.text("event", event);
}

// `turning` must agree with the rows that follow: append_physical_table_row goes by each row's own
// flag, and a mismatch would put figures under the wrong headings. Without `wide`, a point mass
// shows 7 columns and a turning flight 8, the pitch being added.
void append_physical_table_header(std::string& out, Units units, bool wide, bool turning) {
  std::string names, symbols;
  for (std::size_t i = 0; i < (turning ? std::size(columns) : point_columns); ++i) {
    if (!wide && !columns[i].read) continue;
    append_cell(names, columns[i].heading, columns[i].width);
    // The unit takes the width of its heading, so both lines stay aligned. A field with neither a
    // measure nor a unit, such as the Mach number, leaves a blank cell.
    append_cell(symbols, unit_symbol(row_infos[i].measure, units, row_infos[i].unit),
                columns[i].width);
  }
  // Two blanks and no width, as the rows do before their events: this last column is left-aligned.
  // It has no unit, so the blanks at the end of the units' line can go.
  names += "  event";
  while (!symbols.empty() && symbols.back() == ' ') symbols.pop_back();
  // The table starts in its first column, not after a blank.
  out += names.substr(1) + "\n" + (symbols.empty() ? "" : symbols.substr(1)) + "\n";
}

void append_physical_table_row(std::string& out, const Row& row, Units units, bool wide) {
  const auto values = row_values(row);
  std::string line;
  for (std::size_t i = 0; i < (row.turning ? values.size() : point_columns); ++i) {
    if (!wide && !columns[i].read) continue;
    // Converted first and rounded after, so the decimals are those of the unit shown.
    append_cell(line, fixed(in_units(values[i], row_infos[i].measure, units), columns[i].decimals),
                columns[i].width);
  }
  const std::string events = physical::event_names(row.events);
  if (!events.empty()) line += "  " + events;
  // Drops the blank append_cell puts before the first cell. The line is never empty here, since
  // the time is shown with or without `wide`.
  out += line.substr(1);
  out += '\n';
}

void append_physical_summary_text(std::string& out, const FlightSummary& s, Units units) {
  const auto line = [&](const std::string& text) { out += text + "\n"; };
  // Heights to a tenth, speeds and accelerations to 4 digits, with their units.
  const auto height = [units](double v) {
    return fixed(in_units(v, Measure::height, units), 1) + " " +
           std::string(unit_symbol(Measure::height, units));
  };
  // Serves accelerations and forces too, by their measure; velocity is only the default.
  const auto speed = [units](double v, Measure measure = Measure::velocity) {
    return significant(in_units(v, measure, units)) + " " +
           std::string(unit_symbol(measure, units));
  };
  const std::string speed_unit(unit_symbol(Measure::velocity, units));
  // Only for velocities. A missing one gives a dash, and the caller adds the unit.
  const auto opt = [units](const std::optional<double>& v, int decimals) {
    return v ? fixed(in_units(*v, Measure::velocity, units), decimals) : std::string("-");
  };
  line(std::string("Status: ") + physical::status_name(s.status) +
       (s.error_reason.empty() ? "" : " (" + std::string(s.error_reason) + ")"));
  // The time is read on the strength of the height, so whoever fills the summary must set both or
  // neither. The burnout, recommended delay, ejection and landing lines rely on their first figure
  // in the same way.
  if (s.apogee_m) {
    line("Apogee: " + height(*s.apogee_m) + " at " + significant(*s.apogee_time_s) + " s");
  } else if (s.status == physical::FlightStatus::time_limit) {
    line("Still in the air when the time limit of 3600 s ended the flight, at " +
         height(s.end_height_m));
  }
  // The burnout time is a plain number, there whether or not the flight got that far, so the
  // height decides if the line is written.
  if (s.burnout_height_m) {
    line("Burnout: at " + significant(s.burnout_time_s) + " s, " + height(*s.burnout_height_m) +
         ", " + speed(*s.burnout_velocity_m_s));
  }
  line("Speed off the rail: " + opt(s.rail_exit_velocity_m_s, 2) + " " + speed_unit);
  line("Maximum velocity: " + speed(s.max_velocity_m_s) + " (Mach " + fixed(s.max_mach, 3) + ")");
  line("Maximum acceleration: " + speed(s.max_acceleration_m_s2, Measure::acceleration));
  line("Thrust to weight at lift-off: " + significant(s.liftoff_thrust_to_weight));
  if (s.optimum_delay_s) line("Optimum delay: " + significant(*s.optimum_delay_s) + " s");
  if (s.recommended_delay_s) {
    line("Recommended delay: " + significant(*s.recommended_delay_s) + " s (ejection at " +
         speed(*s.recommended_ejection_velocity_m_s) + ")");
  }
  if (s.ejection_time_s) {
    line("Ejection: at " + significant(*s.ejection_time_s) + " s, " +
         height(*s.ejection_altitude_m) + ", " + speed(*s.ejection_velocity_m_s));
  }
  // How each parachute opened (the main also where), and the steady descent
  // under it.
  const auto opening = [&](const char* name, physical::Deploy deploy, bool where) {
    const physical::DeviceOpening* d = physical::find_opening(s, deploy);
    // A device can be listed without having opened. Once it has a time, its altitude, velocity and
    // load are read unchecked; only the descent rate may be missing.
    if (!d || !d->time_s) return;
    std::string text = std::string(name) + ": opens at ";
    // The first parachute opens at the ejection, whose time and height the line before has already
    // given.
    if (where) text += significant(*d->time_s) + " s, " + height(*d->altitude_m) + ", ";
    text += speed(*d->velocity_m_s) + " through the air (load " +
            speed(*d->load_n, Measure::force) + ")";
    if (d->descent_rate_m_s) text += ", then descends at " + speed(*d->descent_rate_m_s);
    line(text);
  };
  opening("Parachute", at_ejection, false);
  opening("Main parachute", by_altitude, true);
  if (s.landing_time_s) {
    line("Landing: at " + significant(*s.landing_time_s) + " s, " + speed(*s.landing_velocity_m_s) +
         " over the ground, " + height(*s.landing_distance_m) + " downrange");
  }
  // Both margins are needed, as they share one sentence; with only one of them nothing is written.
  if (s.stability_margin_rail_exit_cal && s.min_stability_margin_cal) {
    line("Stability margin: " + significant(*s.stability_margin_rail_exit_cal) +
         " calibers off the rail, " + significant(*s.min_stability_margin_cal) +
         " at least in the ascent");
  }
  if (s.burnout_pitch_deg) {
    std::string text = "Turning: " + significant(*s.burnout_pitch_deg) +
                       " degrees from the vertical at burnout";
    if (s.max_angle_of_attack_deg) {
      text += ", angle of attack at most " + significant(*s.max_angle_of_attack_deg) + " degrees";
    }
    line(text);
  }
  const std::string warnings = physical::warning_names(s.warnings);
  if (!warnings.empty()) line("Warnings: " + warnings);
}

}  // namespace volo::vsim
