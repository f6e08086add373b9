// fit-drag: the drag factor whose apogee is nearest to a measured one.
#include <CLI/CLI.hpp>

#include "volo-sim/commands.h"
#include "volo-sim/failure.h"
#include "volo-sim/fit_drag.h"
#include "volo-sim/flight_record.h"
#include "volo-sim/number_format.h"
#include "volo-sim/output.h"
#include "volo-sim/quantities.h"
#include "volo-sim/summary_format.h"

namespace volo::vsim {
namespace {

struct FitDragOptions {
  QuantityTexts quantities;
  std::string apogee;
};

// An empty apogee marks a flight that gave none, so it is worded as a run-time error and never as
// a height.
std::string apogee_text(const std::optional<Single>& apogee, Units units) {
  return apogee ? human_figure(*apogee, Measure::height, units) : "a run-time error";
}

std::string table_output(const Quantities& q, Single measured, const DragFit& fit, Units units) {
  std::string out = "Drag factor: " + number_string(fit.best.drag_factor) + "\n";
  out += "Apogee: " + apogee_text(fit.best.apogee_m, units) + " (measured " +
         human_figure(measured, Measure::height, units) + ")\n";
  // The ends are compared bit for bit, so the line appears only when the run holds more than one
  // drag factor: a run from .75 to .75 prints nothing.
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
    // Either neighbour may be absent, so the comma depends on the lower one having been printed.
    out += std::string(fit.lower ? "," : "") + " " + number_string(fit.upper->drag_factor) +
           " gives " + apogee_text(fit.upper->apogee_m, units);
  }
  // By now q holds the fitted drag factor, because run_fit_drag stores it before formatting.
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
  for (const auto& [name, point] : {std::pair<std::string_view, const std::optional<DragPoint>*>(
                                        "lower", &fit.lower),
                                    {"upper", &fit.upper}}) {
    // A missing neighbour still opens its object and adds both fields, with placeholders for the
    // values, so the record has the same layout for every fit. The third argument tells the record
    // that the point is absent.
    record.open(name, true, !point->has_value());
    record.entered("drag", *point ? (*point)->drag_factor : Single{});
    record.number("apogee_m", *point ? (*point)->apogee_m : std::nullopt, Measure::height);
    record.close();
  }
}

std::string record_output(OutputFormat format, const Quantities& q, Single measured,
                          const DragFit& fit) {
  std::string out;
  Record record;
  add_fit_fields(record, q, measured, fit);
  WriterOptions options;
  options.document = true;
  const std::unique_ptr<RecordWriter> writer = make_writer(format, options);
  // For JSON the record itself goes to the header call and no row follows; for CSV the header call
  // is followed by the single row.
  if (format == OutputFormat::json) {
    writer->header(out, record, &record);
    writer->footer(out);
  } else {
    writer->header(out, record);
    writer->record(out, record);
  }
  return out;
}

void run_fit_drag(const FitDragOptions& options, const CommonOptions& common) {
  const OutputFormat format = common.format_or(true);
  // A drag factor is named here as the quantity this command finds, since it is the result of the
  // search and not an input.
  Quantities q = read_quantities(options.quantities, QuantitySource::command_line,
                                 {{QuantityName::drag, "fit-drag finds"}});
  const EntryReading measured = read_entry(options.apogee);
  if (!measured.value) {
    fail_usage("--apogee '" + options.apogee + "' " + measured.problem +
               "; expected the measured apogee in metres");
  }
  DragFit fit;
  try {
    // The search works through the function made from q, and q has no fitted factor yet. Only a
    // FitDragError becomes a usage error that quotes the entry; other exceptions pass through.
    fit = fit_drag(*measured.value, apogee_of_drag(q, common.arithmetic), common.threads());
  } catch (const FitDragError& error) {
    fail_usage("--apogee '" + options.apogee + "': " + error.what());
  }
  // This must follow the fit and precede the output, as both output paths report the quantities
  // from q.
  q.entered.drag_factor = fit.best.drag_factor;
  std::string out;
  switch (format) {
    case OutputFormat::table:
      out = table_output(q, *measured.value, fit, common.units);
      break;
    case OutputFormat::csv:
    case OutputFormat::json:
      out = record_output(format, q, *measured.value, fit);
      break;
  }
  // The text is built whole before it is written, so a failure above leaves no partial result on
  // the output.
  standard_output().write(out);
}

}  // namespace

void add_fit_drag_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<FitDragOptions>();
  CommandLine line(app, Command::fit_drag, common);
  line.quantities(options->quantities);
  line.text("apogee", options->apogee)->required();
  line.common_options();
  // The callback shares ownership of the options, which keeps them alive after this function
  // returns. The common options are held by reference and must outlive the parse.
  line.app().callback([options, &common] { run_fit_drag(*options, common); });
}

}  // namespace volo::vsim
