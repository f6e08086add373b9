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

constexpr std::string_view fit_columns =
    "measured_apogee_m,apogee_m,same_apogee_from,same_apogee_to,lower_drag,lower_apogee_m,"
    "upper_drag,upper_apogee_m";

std::string apogee_text(const std::optional<Single>& apogee) {
  return apogee ? number_string(*apogee) + " m" : "a run-time error";
}

std::string table_output(const Quantities& q, Single measured, const DragFit& fit) {
  std::string out = "Drag factor: " + number_string(fit.best.drag_factor) + "\n";
  out += "Apogee: " + number_string(*fit.best.apogee_m) + " m (measured " +
         number_string(measured) + " m)\n";
  if (fit.run_first.bits() != fit.run_last.bits()) {
    out += "Same apogee: drag factors " + number_string(fit.run_first) + " to " +
           number_string(fit.run_last) + "\n";
  }
  out += "Neighbours:";
  if (fit.lower) {
    out += " " + number_string(fit.lower->drag_factor) + " gives " +
           apogee_text(fit.lower->apogee_m);
  }
  if (fit.upper) {
    out += std::string(fit.lower ? "," : "") + " " + number_string(fit.upper->drag_factor) +
           " gives " + apogee_text(fit.upper->apogee_m);
  }
  out += "\nFlown: " + quantities_text(q) + "\n";
  if (!q.motor_name.empty()) out += "Motor: " + q.motor_name + "\n";
  return out;
}

void append_optional(std::string& out, const std::optional<Single>& value, bool json) {
  if (value) {
    append_number(out, *value);
  } else if (json) {
    out += "null";
  }
}

std::string csv_output(const Quantities& q, Single measured, const DragFit& fit) {
  std::string out;
  append_csv_header(out, quantity_columns());
  out += ',';
  out += fit_columns;
  out += '\n';
  append_quantities_csv(out, q, false);
  for (const std::optional<Single>& value :
       {std::optional<Single>(measured), fit.best.apogee_m, std::optional<Single>(fit.run_first),
        std::optional<Single>(fit.run_last),
        fit.lower ? std::optional<Single>(fit.lower->drag_factor) : std::nullopt,
        fit.lower ? fit.lower->apogee_m : std::nullopt,
        fit.upper ? std::optional<Single>(fit.upper->drag_factor) : std::nullopt,
        fit.upper ? fit.upper->apogee_m : std::nullopt}) {
    out += ',';
    append_optional(out, value, false);
  }
  out += '\n';
  return out;
}

std::string json_output(const Quantities& q, Single measured, const DragFit& fit) {
  std::string out = "{";
  append_quantities_json(out, q, false);
  out += ",\"measured_apogee_m\":";
  append_number(out, measured);
  out += ",\"drag\":";
  append_number(out, fit.best.drag_factor);
  out += ",\"apogee_m\":";
  append_number(out, *fit.best.apogee_m);
  out += ",\"same_apogee\":{\"from\":";
  append_number(out, fit.run_first);
  out += ",\"to\":";
  append_number(out, fit.run_last);
  out += '}';
  const auto neighbour = [&](std::string_view key, const std::optional<DragPoint>& p) {
    out += ",\"";
    out += key;
    out += "\":";
    if (!p) {
      out += "null";
      return;
    }
    out += "{\"drag\":";
    append_number(out, p->drag_factor);
    out += ",\"apogee_m\":";
    append_optional(out, p->apogee_m, true);
    out += '}';
  };
  neighbour("lower", fit.lower);
  neighbour("upper", fit.upper);
  out += "}\n";
  return out;
}

void run_fit_drag(const FitDragOptions& options, const CommonOptions& common) {
  const OutputFormat format = common.format_or(true);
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
      out = table_output(q, *measured.value, fit);
      break;
    case OutputFormat::csv:
      out = csv_output(q, *measured.value, fit);
      break;
    case OutputFormat::json:
      out = json_output(q, *measured.value, fit);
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
  line.common_options();
  line.app().callback([options, &common] { run_fit_drag(*options, common); });
}

}  // namespace volo::vsim
