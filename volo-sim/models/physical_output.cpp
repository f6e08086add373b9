#include "volo-sim/models/physical_output.h"

#include <charconv>
#include <cstdio>

#include "volo-sim/models/volo_summary_format.h"

namespace volo::vsim {
namespace {

using PhysicalSummary = physical::FlightSummary;
using physical::Row;

struct Figure {
  std::string_view column;
  std::optional<double> (*get)(const PhysicalSummary&);
};

// A figure of the first device opened by `deploy`: the parachute opened at
// ejection, or the main opened by altitude.
template <physical::Deploy deploy, std::optional<double> physical::DeviceOpening::*field>
std::optional<double> device_figure(const PhysicalSummary& s) {
  const physical::DeviceOpening* d = physical::find_opening(s, deploy);
  return d ? d->*field : std::nullopt;
}
constexpr physical::Deploy at_ejection = physical::Deploy::ejection;
constexpr physical::Deploy by_altitude = physical::Deploy::altitude;
using Opening = physical::DeviceOpening;

#define VOLO_FIGURE(name)                                                             \
  Figure {                                                                            \
#name, [](const PhysicalSummary& s) -> std::optional < double> { return s.name; } \
  }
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
    Figure{"chute_opening_velocity_m_s", device_figure<at_ejection, &Opening::velocity_m_s>},
    Figure{"chute_opening_load_n", device_figure<at_ejection, &Opening::load_n>},
    Figure{"chute_descent_rate_m_s", device_figure<at_ejection, &Opening::descent_rate_m_s>},
    Figure{"main_opening_time_s", device_figure<by_altitude, &Opening::time_s>},
    Figure{"main_opening_altitude_m", device_figure<by_altitude, &Opening::altitude_m>},
    Figure{"main_opening_velocity_m_s", device_figure<by_altitude, &Opening::velocity_m_s>},
    Figure{"main_opening_load_n", device_figure<by_altitude, &Opening::load_n>},
    Figure{"main_descent_rate_m_s", device_figure<by_altitude, &Opening::descent_rate_m_s>},
    VOLO_FIGURE(descent_rate_m_s),
    VOLO_FIGURE(landing_time_s),
    VOLO_FIGURE(landing_distance_m),
    VOLO_FIGURE(landing_velocity_m_s),
    VOLO_FIGURE(end_time_s),
    VOLO_FIGURE(end_height_m),
};
#undef VOLO_FIGURE

// The physical inputs' values: the number as flown, absent where the model's
// own default (the standard atmosphere, no delay, no parachute) applies.
std::vector<std::optional<double>> input_values(const PhysicalFlightInput& in) {
  const physical::FlightSetup& s = in.setup;
  const physical::RecoveryDevice* chute = find_device(s.recovery, physical::Deploy::ejection);
  const physical::RecoveryDevice* main = find_device(s.recovery, physical::Deploy::altitude);
  const auto diameter = [](const physical::RecoveryDevice* d) {
    return d ? std::optional<double>(d->parachute.diameter_m * 1000) : std::nullopt;
  };
  const auto cd = [](const physical::RecoveryDevice* d) {
    return d ? std::optional<double>(d->parachute.cd) : std::nullopt;
  };
  return {s.rail_m,
          s.angle_deg,
          s.site.altitude_m,
          s.site.temperature_c,
          s.site.pressure_hpa,
          std::nullopt,  // the drag curve: a file name
          s.wind_m_s,
          s.delay_s,
          diameter(chute),
          cd(chute),
          diameter(main),
          cd(main),
          main ? std::optional<double>(main->altitude_m) : std::nullopt,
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

constexpr std::string_view table_header =
    "    time  altitude downrange vertical horizontal   accel    mass  thrust    drag  mach  "
    "density  event\n"
    "       s         m         m      m/s       m/s   m/s^2       g       N       N        "
    "kg/m^3\n";

void append_table_row(std::string& out, const Row& r) {
  char line[256];
  std::snprintf(line, sizeof line,
                "%8.3f %9.1f %9.1f %8.2f %10.2f %7.1f %7.1f %7.2f %7.3f %5.3f %8.4f  %s\n",
                r.time_s, r.altitude_m, r.downrange_m, r.vertical_velocity_m_s,
                r.horizontal_velocity_m_s, r.acceleration_m_s2, r.mass_g, r.thrust_n, r.drag_n,
                r.mach, r.air_density_kg_m3, physical::event_names(r.events).c_str());
  out += line;
}

std::string summary_text(const Quantities& quantities, const PhysicalFlightInput& in,
                         const PhysicalSummary& s, Units units) {
  std::string out = "Physical model: " + quantities_text(quantities, units, true) + "\n";
  if (!in.drag_curve_file.empty()) out += "Drag coefficient from " + in.drag_curve_file + "\n";
  const auto line = [&](const std::string& text) { out += text + "\n"; };
  // Heights to a tenth, speeds and accelerations to 4 digits, with their units.
  const auto height = [units](double v) {
    return fixed(in_units(v, Measure::height, units), 1) + " " +
           std::string(unit_symbol(Measure::height, units));
  };
  const auto speed = [units](double v, Measure measure = Measure::velocity) {
    return significant(in_units(v, measure, units)) + " " +
           std::string(unit_symbol(measure, units));
  };
  const std::string speed_unit(unit_symbol(Measure::velocity, units));
  const auto opt = [units](const std::optional<double>& v, int decimals) {
    return v ? fixed(in_units(*v, Measure::velocity, units), decimals) : std::string("-");
  };
  line(std::string("Status: ") + physical::status_name(s.status) +
       (s.error_reason.empty() ? "" : " (" + std::string(s.error_reason) + ")"));
  if (s.apogee_m) {
    line("Apogee: " + height(*s.apogee_m) + " at " + significant(*s.apogee_time_s) + " s");
  } else if (s.status == physical::FlightStatus::time_limit) {
    line("Still in the air when the time limit of 3600 s ended the flight, at " +
         height(s.end_height_m));
  }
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
    if (!d || !d->time_s) return;
    std::string text = std::string(name) + ": opens at ";
    if (where) text += significant(*d->time_s) + " s, " + height(*d->altitude_m) + ", ";
    text += speed(*d->velocity_m_s) + " through the air (load " + significant(*d->load_n) + " N)";
    if (d->descent_rate_m_s) text += ", then descends at " + speed(*d->descent_rate_m_s);
    line(text);
  };
  opening("Parachute", at_ejection, false);
  opening("Main parachute", by_altitude, true);
  if (s.landing_time_s) {
    line("Landing: at " + significant(*s.landing_time_s) + " s, " + speed(*s.landing_velocity_m_s) +
         " over the ground, " + height(*s.landing_distance_m) + " downrange");
  }
  const std::string warnings = physical::warning_names(s.warnings);
  if (!warnings.empty()) line("Warnings: " + warnings);
  return out;
}

}  // namespace

const std::vector<std::string_view>& physical_row_columns() {
  static const std::vector<std::string_view> columns{"time_s",
                                                     "altitude_m",
                                                     "downrange_m",
                                                     "vertical_velocity_m_s",
                                                     "horizontal_velocity_m_s",
                                                     "acceleration_m_s2",
                                                     "mass_g",
                                                     "thrust_n",
                                                     "drag_n",
                                                     "mach",
                                                     "air_density_kg_m3",
                                                     "event"};
  return columns;
}

std::optional<double> physical_figure(const PhysicalSummary& s, std::string_view column) {
  for (const Figure& f : figures) {
    if (f.column == column) return f.get(s);
  }
  return std::nullopt;
}

void add_physical_input_fields(Record& record, const PhysicalFlightInput& in) {
  record.open("physical_inputs");
  record.text("model", "physical");
  const std::vector<std::optional<double>> values = input_values(in);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const PhysicalOptionInfo& info = physical_option_infos()[i];
    if (info.name != PhysicalName::drag_curve) {
      record.real(info.column, values[i]);
    } else if (in.drag_curve_file.empty()) {
      record.null(info.column);
    } else {
      record.text(info.column, in.drag_curve_file);
    }
  }
  record.flag("to_apogee", in.setup.to_apogee);
  record.close();
}

void add_no_physical_input_fields(Record& record) {
  record.open("physical_inputs").text("model", "physical");
  for (const PhysicalOptionInfo& info : physical_option_infos()) record.null(info.column);
  record.null("to_apogee");
  record.close();
}

void add_physical_summary_fields(Record& record, const PhysicalSummary& s,
                                 const std::string& warnings) {
  record.text("status", physical::status_name(s.status));
  if (s.error_reason.empty()) {
    record.null("error_text");
  } else {
    record.text("error_text", s.error_reason);
  }
  for (const Figure& f : figures) record.real(f.column, f.get(s));
  record.words("warnings", warnings);
}

void add_no_physical_summary_fields(Record& record, std::string_view status) {
  record.text("status", status);
  record.null("error_text");
  for (const Figure& f : figures) record.null(f.column);
  record.words("warnings", "");
}

PhysicalFlyWriter::PhysicalFlyWriter(OutputFormat format, const Quantities& quantities,
                                     const PhysicalFlightInput& input, bool summary_only,
                                     Units units)
    : format_(format),
      quantities_(quantities),
      input_(input),
      summary_only_(summary_only),
      units_(units) {
  WriterOptions options;
  options.document = format == OutputFormat::json;
  if (!summary_only) options.list = "rows";
  writer_ = make_writer(format, options);
  add_quantity_fields(inputs_, &quantities);
  add_physical_input_fields(inputs_, input);
}

PhysicalFlyWriter::~PhysicalFlyWriter() = default;

void PhysicalFlyWriter::add_row(const Row& r) {
  row_.clear();
  const std::array<double, 11> values{r.time_s,
                                      r.altitude_m,
                                      r.downrange_m,
                                      r.vertical_velocity_m_s,
                                      r.horizontal_velocity_m_s,
                                      r.acceleration_m_s2,
                                      r.mass_g,
                                      r.thrust_n,
                                      r.drag_n,
                                      r.mach,
                                      r.air_density_kg_m3};
  for (std::size_t i = 0; i < values.size(); ++i) row_.real(physical_row_columns()[i], values[i]);
  event_ = physical::event_names(r.events);
  row_.text("event", event_);
}

void PhysicalFlyWriter::begin(std::string& out) {
  if (summary_only_) return;
  if (format_ == OutputFormat::table) {
    out += table_header;
    return;
  }
  add_row(Row{});
  writer_->header(out, row_, &inputs_);
}

void PhysicalFlyWriter::row(std::string& out, const Row& r) {
  if (summary_only_) return;
  if (format_ == OutputFormat::table) {
    append_table_row(out, r);
    return;
  }
  add_row(r);
  writer_->record(out, row_);
}

void PhysicalFlyWriter::end(std::string& out, const PhysicalSummary& summary) {
  if (format_ == OutputFormat::table) {
    if (!summary_only_) out += '\n';
    out += summary_text(quantities_, input_, summary, units_);
    return;
  }
  // CSV: the rows, or the summary alone; JSON: one object of the inputs,
  // the rows and the summary.
  const bool json = format_ == OutputFormat::json;
  const std::string warnings = physical::warning_names(summary.warnings);
  Record tail;
  if (json) {
    tail.open("summary");
    add_physical_summary_fields(tail, summary, warnings);
    tail.close();
  } else {
    tail = inputs_;
    add_physical_summary_fields(tail, summary, warnings);
  }
  if (!summary_only_) {
    writer_->footer(out, &tail);
  } else if (json) {
    writer_->header(out, tail, &inputs_);
    writer_->footer(out, &tail);
  } else {
    writer_->header(out, tail);
    writer_->record(out, tail);
  }
}

}  // namespace volo::vsim
