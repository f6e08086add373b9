// fit-drag: the drag factor whose apogee is nearest to a measured one, in
// any model: the same flight fly flies with the same options, searched over
// the values of the model's precision.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>

#include "volo-sim/commands/command_line.h"
#include "volo-sim/commands/commands.h"
#include "volo-sim/input/decimal.h"
#include "volo-sim/models/models.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/studies/fit_drag.h"

namespace volo::vsim {
namespace {

struct FitDragOptions {
  ModelTexts texts;
  std::string apogee;
};

// A fit whose apogee misses the measured one by more than this share is
// no answer: the flights cannot reach it (their apogee jumps as the drag
// changes, or steps in coarse units).
constexpr double fit_tolerance = 0.0005;
// Where a model rocket's drag coefficient lies; a fit outside is more
// likely a wrong measurement or quantity than a rocket.
constexpr double plausible_low_cd = 0.05;
constexpr double plausible_high_cd = 5;

// Numbers of the fit as the fit's precision writes them: binary32 as the
// quantities are, binary64 as the physical model's figures are.
struct FitNumbers {
  bool binary32;

  std::string text(double v) const { return fit_number_text(v, binary32); }
  std::string human(double v, Units units) const {
    return human_real(v, Measure::height, units) + " " +
           std::string(unit_symbol(Measure::height, units));
  }
  std::string apogee(const std::optional<double>& v, Units units) const {
    return v ? human(*v, units) : "a run-time error";
  }
  void exact(Record& record, std::string_view name, double v) const {
    if (binary32) {
      record.entered(name, from_float(static_cast<float>(v)));
    } else {
      record.real(name, v);
    }
  }
  void height(Record& record, std::string_view name, std::optional<double> v) const {
    if (binary32) {
      record.number(name,
                    v ? std::optional<Single>(from_float(static_cast<float>(*v))) : std::nullopt,
                    Measure::height);
    } else {
      record.real(name, v, Measure::height);
    }
  }
};

// The measured apogee, read in the fit's precision (as an entry for
// binary32 values).
double measured_apogee(const std::string& text, bool binary32) {
  if (binary32) {
    const EntryReading measured = read_entry(text);
    if (!measured.value) {
      fail_usage("--apogee '" + text + "' " + measured.problem +
                 "; expected the measured apogee in metres");
    }
    return to_float(*measured.value);
  }
  const DecimalReading measured = read_decimal(text);
  if (!measured) {
    fail_usage("--apogee '" + text + "' " + std::string(decimal_problem_text(measured.problem)) +
               "; expected the measured apogee in metres");
  }
  return measured.value;
}

std::string table_output(const std::string& inputs, const std::string& motor,
                         const DragFitSetup& setup, double measured, const DragFit& fit,
                         Units units) {
  const FitNumbers n{setup.binary32};
  std::string out = setup.label + ": " + n.text(fit.best.drag_factor) + "\n";
  out += "Apogee: " + n.apogee(fit.best.apogee_m, units) + " (measured " +
         n.human(measured, units) + ")\n";
  if (fit.run_first != fit.run_last) {
    out += "Same apogee: " + setup.plural + " " + n.text(fit.run_first) + " to " +
           n.text(fit.run_last) + "\n";
  }
  out += "Neighbours:";
  if (fit.lower) {
    out += " " + n.text(fit.lower->drag_factor) + " gives " + n.apogee(fit.lower->apogee_m, units);
  }
  if (fit.upper) {
    out += std::string(fit.lower ? "," : "") + " " + n.text(fit.upper->drag_factor) + " gives " +
           n.apogee(fit.upper->apogee_m, units);
  }
  out += "\n";
  for (const std::string& note : setup.notes) out += note + "\n";
  out += "Flown: " + inputs + "\n";
  if (!motor.empty()) out += "Motor: " + motor + "\n";
  return out;
}

// The fit's fields after the inputs: in CSV one row, in JSON one object.
void add_fit_fields(Record& record, const DragFitSetup& setup, double measured,
                    const DragFit& fit) {
  const FitNumbers n{setup.binary32};
  n.height(record, "measured_apogee_m", measured);
  n.exact(record, setup.field, fit.best.drag_factor);
  if (setup.binary32) record.json_only();
  n.height(record, "apogee_m", fit.best.apogee_m);
  record.open("same_apogee", true);
  n.exact(record, "from", fit.run_first);
  n.exact(record, "to", fit.run_last);
  record.close();
  for (const auto& [name, point] :
       {std::pair<std::string_view, const std::optional<DragPoint>*>("lower", &fit.lower),
        {"upper", &fit.upper}}) {
    record.open(name, true, !point->has_value());
    n.exact(record, "drag", *point ? (*point)->drag_factor : 0);
    n.height(record, "apogee_m", *point ? (*point)->apogee_m : std::nullopt);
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

// A fit that misses the measured apogee is an error that says by how much
// and why; one of an implausible drag coefficient is answered with a
// warning.
void check_fit(const std::string& text, double measured, const DragFit& fit,
               const DragFitSetup& setup) {
  const FitNumbers n{setup.binary32};
  const double apogee = fit.best.apogee_m.value_or(0);
  const std::string singular = setup.plural.substr(0, setup.plural.size() - 1);
  if (setup.highest && fit.best.drag_factor == *setup.highest && apogee > measured) {
    fail_usage("--apogee '" + text + "': below " + n.text(apogee) + " m, the apogee of the " +
               "largest " + singular + " searched, " + n.text(*setup.highest) +
               "; expected an apogee a rocket reaches");
  }
  if (!(std::fabs(apogee - measured) <= fit_tolerance * measured)) {
    fail_usage("--apogee '" + text + "': the nearest apogee of any " +
               setup.plural.substr(0, setup.plural.size() - 1) + ", " + n.text(apogee) + " m at " +
               n.text(fit.best.drag_factor) + ", misses it by more than 0.05%: the " +
               "apogee jumps there as the drag changes; expected an apogee the flight reaches");
  }
  const double drag = fit.best.drag_factor;
  if (drag < plausible_low_cd || drag > plausible_high_cd) {
    std::fprintf(stderr,
                 "%s: warning: the %s found, %s, lies outside %g to %g, where a model rocket's "
                 "lies; check the measured apogee and the quantities\n",
                 program_name, setup.plural.substr(0, setup.plural.size() - 1).c_str(),
                 n.text(drag).c_str(), plausible_low_cd, plausible_high_cd);
  }
}

template <FlightModel M>
void run_fit_drag(const M& model, const FitDragOptions& options, const CommonOptions& common) {
  const OutputFormat format = common.format_or(true);
  typename M::Flight flight =
      model
          .read_flight(options.texts.quantities, options.texts.options, InputSource::command_line,
                       {{QuantityName::drag, "fit-drag finds"}})
          .take();
  hint_units(model.quantities(flight));
  const DragFitSetup setup = model.prepare_drag_fit(flight).take();
  const double measured = measured_apogee(options.apogee, setup.binary32);
  // The flight fly flies, with each drag factor in turn.
  const auto apogee_of = [&model, &flight](double drag) {
    const typename M::Flight flown = model.with_drag(flight, drag);
    typename M::Outcome outcome[1];
    model.fly_many(std::span(&flown, 1), outcome);
    return model.apogee(outcome[0]);
  };
  DragFit fit;
  try {
    fit = fit_drag(measured, apogee_of, setup.binary32, common.threads(), setup.highest);
  } catch (const FitDragError& error) {
    fail_usage("--apogee '" + options.apogee + "': " + error.what());
  }
  check_fit(options.apogee, measured, fit, setup);
  const typename M::Flight best = model.with_drag(flight, fit.best.drag_factor);
  std::string out;
  if (format == OutputFormat::table) {
    std::string inputs = model.inputs_text(best, common.units);
    if (&model.info() != model_infos().front()) {
      inputs += " (" + std::string(model.info().name) + " model)";
    }
    out =
        table_output(inputs, model.quantities(best).motor_name, setup, measured, fit, common.units);
  } else {
    Record record;
    model.add_input_fields(record, &best);
    add_fit_fields(record, setup, measured, fit);
    out = record_output(format, record);
  }
  standard_output().write(out);
}

}  // namespace

void add_fit_drag_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<FitDragOptions>();
  CommandLine line(app, Command::fit_drag, common);
  line.model_options(options->texts);
  line.text("apogee", options->apogee)->required();
  line.common_options();
  CLI::App* command = &line.app();
  line.app().callback([options, &common, command] {
    with_model(chosen_model(*command, options->texts), common.arithmetic,
               [&](const auto& model) { run_fit_drag(model, *options, common); });
  });
}

}  // namespace volo::vsim
