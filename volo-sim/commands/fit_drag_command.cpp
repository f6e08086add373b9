// fit-drag: the drag factor whose apogee is nearest to a measured one.
#include <CLI/CLI.hpp>

#include "volo-sim/commands/commands.h"
#include "volo-sim/input/decimal.h"
#include "volo-sim/input/quantities.h"
#include "volo-sim/models/physical_options.h"
#include "volo-sim/models/physical_output.h"
#include "volo-sim/models/volo_flight.h"
#include "volo-sim/models/volo_summary_format.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/studies/fit_drag.h"

namespace volo::vsim {
namespace {

struct FitDragOptions {
  QuantityTexts quantities;
  std::string apogee;
  PhysicalTexts physical;
};

std::string apogee_text(const std::optional<Single>& apogee, Units units) {
  return apogee ? human_figure(*apogee, Measure::height, units) : "a run-time error";
}

std::string table_output(const Quantities& q, Single measured, const DragFit& fit, Units units) {
  std::string out = "Drag factor: " + number_string(fit.best.drag_factor) + "\n";
  out += "Apogee: " + apogee_text(fit.best.apogee_m, units) + " (measured " +
         human_figure(measured, Measure::height, units) + ")\n";
  if (fit.run_first.bits() != fit.run_last.bits()) {
    out += "Same apogee: drag factors " + number_string(fit.run_first) + " to " +
           number_string(fit.run_last) + "\n";
  }
  out += "Neighbours:";
  if (fit.lower) {
    out += " " + number_string(fit.lower->drag_factor) + " gives " +
           apogee_text(fit.lower->apogee_m, units);
  }
  if (fit.upper) {
    out += std::string(fit.lower ? "," : "") + " " + number_string(fit.upper->drag_factor) +
           " gives " + apogee_text(fit.upper->apogee_m, units);
  }
  out += "\nFlown: " + quantities_text(q, units) + "\n";
  if (!q.motor_name.empty()) out += "Motor: " + q.motor_name + "\n";
  return out;
}

// The fit's fields: in CSV one row after the quantities, in JSON one object.
void add_fit_fields(Record& record, const Quantities& q, Single measured, const DragFit& fit) {
  add_quantity_fields(record, &q);
  record.number("measured_apogee_m", measured, Measure::height);
  record.entered("drag", fit.best.drag_factor).json_only();
  record.number("apogee_m", fit.best.apogee_m, Measure::height);
  record.open("same_apogee", true);
  record.entered("from", fit.run_first).entered("to", fit.run_last);
  record.close();
  for (const auto& [name, point] :
       {std::pair<std::string_view, const std::optional<DragPoint>*>("lower", &fit.lower),
        {"upper", &fit.upper}}) {
    record.open(name, true, !point->has_value());
    record.entered("drag", *point ? (*point)->drag_factor : Single{});
    record.number("apogee_m", *point ? (*point)->apogee_m : std::nullopt, Measure::height);
    record.close();
  }
}

// The answer as one record: in JSON one object, in CSV a header and a row.
std::string record_output(OutputFormat format, const Record& record) {
  std::string out;
  WriterOptions options;
  options.document = true;
  const std::unique_ptr<RecordWriter> writer = make_writer(format, options);
  if (format == OutputFormat::json) {
    writer->header(out, record, &record);
    writer->footer(out);
  } else {
    writer->header(out, record);
    writer->record(out, record);
  }
  return out;
}

// The physical model's drag coefficient for a measured apogee: the apogee
// falls as the Cd rises, so bisection between a Cd whose apogee is above the
// measured one and one whose apogee is below, down to the last bit.
void run_physical_fit_drag(const FitDragOptions& options, OutputFormat format) {
  Quantities q = read_quantities(options.quantities, QuantitySource::command_line,
                                 {{QuantityName::drag, "fit-drag finds"}});
  if (options.physical[PhysicalName::drag_curve]) {
    fail_usage("--drag-curve: fit-drag finds a constant drag coefficient; give none");
  }
  const DecimalReading measured = read_decimal(options.apogee);
  if (!measured || !(measured.value > 0)) {
    fail_usage("--apogee '" + options.apogee +
               "': expected the measured apogee in metres, above 0");
  }
  PhysicalFlightInput input = physical_input(
      q, options.quantities.motor, constant_thrust_given(options.quantities), options.physical);
  physical::FlightSetup to_apogee = input.setup;
  to_apogee.recovery.clear();
  to_apogee.to_apogee = true;
  to_apogee.listed_delays_s.clear();
  to_apogee.interval_s = 0;
  const auto apogee = [&](double cd) {
    to_apogee.drag = physical::DragCoefficient(cd);
    const physical::FlightSummary s = physical::fly(to_apogee);
    return s.apogee_m ? *s.apogee_m : 0.0;
  };
  const double without_drag = apogee(0);
  if (measured.value > without_drag) {
    fail_usage("--apogee '" + options.apogee + "': above the apogee without drag, " +
               std::to_string(without_drag) + " m");
  }
  double low = 0, high = 1;
  while (apogee(high) > measured.value) {
    low = high;
    high *= 2;
    if (high > 1e6) fail_usage("--apogee '" + options.apogee + "': no drag coefficient gives it");
  }
  for (int i = 0; i < 200; ++i) {
    const double middle = 0.5 * (low + high);
    if (middle <= low || middle >= high) break;
    (apogee(middle) > measured.value ? low : high) = middle;
  }
  // The nearer of the two ends.
  const double cd = measured.value - apogee(high) < apogee(low) - measured.value ? high : low;
  input.setup.drag = physical::DragCoefficient(cd);
  const physical::FlightSummary flown = physical::fly(input.setup);
  q.entered.drag_factor = from_float(static_cast<float>(cd));  // as the quantities show it
  std::string out;
  if (format == OutputFormat::table) {
    out = "Drag coefficient: ";
    append_real(out, cd);
    out += "\nApogee: ";
    append_real(out, *flown.apogee_m);
    out += " m (measured ";
    append_real(out, measured.value);
    out += " m)\nFlown: " + quantities_text(q, Units::metric) + " (physical model)\n";
    if (!q.motor_name.empty()) out += "Motor: " + q.motor_name + "\n";
  } else {
    Record record;
    add_quantity_fields(record, &q);
    add_physical_input_fields(record, input);
    record.real("measured_apogee_m", measured.value, Measure::height);
    record.real("cd", cd);
    record.real("apogee_m", flown.apogee_m, Measure::height);
    out = record_output(format, record);
  }
  standard_output().write(out);
}

void run_fit_drag(const FitDragOptions& options, const CommonOptions& common) {
  const OutputFormat format = common.format_or(true);
  if (flight_model(options.physical) == FlightModel::physical) {
    run_physical_fit_drag(options, format);
    return;
  }
  Quantities q = read_quantities(options.quantities, QuantitySource::command_line,
                                 {{QuantityName::drag, "fit-drag finds"}});
  const EntryReading measured = read_entry(options.apogee);
  if (!measured.value) {
    fail_usage("--apogee '" + options.apogee + "' " + measured.problem +
               "; expected the measured apogee in metres");
  }
  DragFit fit;
  try {
    fit = fit_drag(*measured.value, apogee_of_drag(q, common.arithmetic), common.threads());
  } catch (const FitDragError& error) {
    fail_usage("--apogee '" + options.apogee + "': " + error.what());
  }
  q.entered.drag_factor = fit.best.drag_factor;
  std::string out;
  switch (format) {
    case OutputFormat::table:
      out = table_output(q, *measured.value, fit, common.units);
      break;
    case OutputFormat::csv:
    case OutputFormat::json:
      Record record;
      add_fit_fields(record, q, *measured.value, fit);
      out = record_output(format, record);
      break;
  }
  standard_output().write(out);
}

}  // namespace

void add_fit_drag_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<FitDragOptions>();
  CommandLine line(app, Command::fit_drag, common);
  line.quantities(options->quantities);
  line.text("apogee", options->apogee)->required();
  line.physical_options(options->physical);
  line.common_options();
  line.app().callback([options, &common] { run_fit_drag(*options, common); });
}

}  // namespace volo::vsim
