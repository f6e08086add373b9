// disperse: N flights with the variables drawn around the nominal flight's,
// and the statistics of their summaries, in any model.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <optional>

#include "volo-sim/commands/command_line.h"
#include "volo-sim/commands/commands.h"
#include "volo-sim/models/models.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/output/samples_file.h"
#include "volo-sim/output/text.h"
#include "volo-sim/pictures/picture_options.h"
#include "volo-sim/studies/disperse.h"
#include "volo-sim/studies/job_runner.h"
#include "volo-sim/studies/random.h"
#include "volo-sim/studies/stop_signals.h"
#include "volo-sim/studies/sweep.h"

namespace volo::vsim {
namespace {

struct DisperseOptions {
  ModelTexts texts;
  std::vector<std::string> spreads;
  std::uint64_t samples = 10000;
  std::optional<std::string> seed;
  bool normal = false;
  std::string samples_out;  // empty: none
  PictureOptions pictures;
};

constexpr std::string_view statistic_names[] = {
    "mean", "standard_deviation", "min", "p5", "p50", "p95", "max"};

template <class Flight>
struct DispersionSetup {
  Flight nominal;
  std::vector<VariableSpread> spreads;
  std::vector<double> nominal_values;  // of every variable, in the model's order
  std::vector<std::string> notes;      // what the study holds (the delay)
  SpreadShape shape = SpreadShape::uniform;
  std::uint64_t seed = 1;
  std::uint64_t samples = 10000;
};

// Most figures a dispersion takes the statistics of: a sample keeps them
// beside it, with no allocation of its own.
constexpr std::size_t dispersion_figure_limit = 24;

// A sample: its status and the figures of the statistics (in the order of
// the collector's fields), and its row of the samples' file.
struct Sample {
  std::size_t status = 0;
  bool ran = false;
  std::array<std::optional<double>, dispersion_figure_limit> figures{};
  std::string row;
};

std::string_view distribution_name(SpreadShape shape) {
  return shape == SpreadShape::uniform ? "uniform" : "normal";
}

// "thrust=5%": a quantity's amount as its binary32, an input's as its binary64.
std::string spread_text(const VariableSpread& spread) {
  std::string text = std::string(spread.variable->name) + "=";
  if (spread.variable->quantity != nullptr) {
    text += number_string(from_float(static_cast<float>(spread.amount.value)));
  } else {
    append_real(text, spread.amount.value);
  }
  return text + (spread.percent ? "%" : "");
}

template <class Setup>
std::string spreads_text(const Setup& setup) {
  std::string spreads;
  for (const VariableSpread& spread : setup.spreads) {
    spreads += (spreads.empty() ? "" : " ") + spread_text(spread);
  }
  return spreads;
}

// The seven statistics, none when no flight has the figure.
std::array<std::optional<Single>, 7> statistic_values(const FigureStatistics& s) {
  if (s.count == 0) return {};
  return {s.mean, s.standard_deviation, s.minimum, s.p5, s.p50, s.p95, s.maximum};
}

// count / total in percent to a tenth, rounded half up, in whole numbers.
std::string percent_text(std::uint64_t count, std::uint64_t total) {
  const std::uint64_t tenths = total == 0 ? 0 : (count * 1000 + total / 2) / total;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

// " (physical model)" for a model other than the default.
std::string model_note(const ModelInfo& model) {
  if (&model == model_infos().front()) return "";
  return " (" + std::string(model.name) + " model)";
}

// The text as lines of at most 80 columns, broken at blanks, the lines after
// the first indented by two.
void append_wrapped(std::string& out, std::string_view text) {
  out += filled(text, 80, 2);
  out += '\n';
}

// The statistics of figure k in the table: its label, unit and statistics.
void add_table_fields(Record& record, const ModelInfo& model, const DispersionResult& r,
                      std::size_t k, Units units) {
  const FieldInfo& field = model.summary_fields[r.fields[k]];
  record.text("figure", field.label);
  record.text("unit", unit_symbol(field.measure, units, field.unit));
  const std::array<std::optional<Single>, 7> values = statistic_values(r.figures[k]);
  for (std::size_t i = 0; i < values.size(); ++i) {
    record.number(statistic_names[i], values[i], field.measure);
  }
}

// The flights that ran: every status whose flights have figures.
std::uint64_t flights_ran(const ModelInfo& model, const DispersionResult& r) {
  std::uint64_t ran = 0;
  for (std::size_t i = 0; i < model.statuses.size(); ++i) {
    if (model.statuses[i].ran) ran += r.status_counts[i];
  }
  return ran;
}

// The statistics of the summary's field `name`, if the dispersion took them
// and a flight had the figure.
const FigureStatistics* statistics_of(const ModelInfo& model, const DispersionResult& r,
                                      std::string_view name) {
  const std::optional<std::size_t> field = summary_field_index(model, name);
  for (std::size_t k = 0; field && k < r.fields.size(); ++k) {
    if (r.fields[k] == *field) return r.figures[k].count == 0 ? nullptr : &r.figures[k];
  }
  return nullptr;
}

// The field a recovery needs, as a rocketeer plans it: the radii around the
// pad that hold half and 95% of the landings, and where along the wind they
// fall on average and how widely (their standard deviation); empty for a
// model without landings.
std::string landing_field_text(const ModelInfo& model, const DispersionResult& r, Units units) {
  const FigureStatistics* radius = statistics_of(model, r, "landing_radius_m");
  const FigureStatistics* downrange = statistics_of(model, r, "landing_distance_m");
  if (radius == nullptr || downrange == nullptr) return "";
  const auto length = [units](Single value) {
    return human_figure(value, Measure::height, units);
  };
  std::string text = "Landings: half within " + length(radius->p50) + " of the pad, 95% within " +
                     length(radius->p95) + "; downrange " + length(downrange->mean) +
                     " on average";
  if (downrange->standard_deviation) {
    text += ", spread " + length(*downrange->standard_deviation) + " (sd) along the wind";
  }
  return text + ".";
}

template <class Setup>
std::string table_output(const ModelInfo& model, const std::string& nominal_text,
                         const std::string& motor, const Setup& setup, const DispersionResult& r,
                         Units units) {
  std::string out;
  append_wrapped(out, "Dispersion of " + std::to_string(r.samples) + " flights" +
                          model_note(model) + ", " + std::string(distribution_name(setup.shape)) +
                          " spreads (" +
                          (setup.shape == SpreadShape::uniform ? "within +-A" : "sigma A") +
                          "): " + spreads_text(setup) + "; seed " + std::to_string(setup.seed));
  append_wrapped(out, "Nominal: " + nominal_text);
  if (!motor.empty()) append_wrapped(out, "Motor: " + motor);
  for (const std::string& note : setup.notes) append_wrapped(out, note);
  out += '\n';
  WriterOptions options;
  options.units = units;
  // 77 columns when every number takes at most 7; a column with a wider
  // figure is widened, so that each row stays in line.
  options.widths = {14, 6, 7, 7, 7, 7, 7, 7, 7};
  options.column_gap = 1;
  std::vector<Record> rows(r.fields.size());
  for (std::size_t k = 0; k < rows.size(); ++k) add_table_fields(rows[k], model, r, k, units);
  options.widths = fitted_table_widths(rows, options);
  const std::unique_ptr<RecordWriter> writer = make_writer(OutputFormat::table, options);
  Record record;
  record.null("figure").null("unit");
  for (std::size_t i = 0; i < std::size(statistic_names); ++i) {
    record.null(i == 1 ? "sd" : statistic_names[i]);
  }
  writer->header(out, record);
  for (const Record& row : rows) writer->record(out, row);
  const std::uint64_t without_apogee = r.left_out.empty() ? 0 : r.left_out.front();
  std::string note =
      "Statistics of the " + std::to_string(flights_ran(model, r)) + " flights that ran";
  if (without_apogee != 0) {
    note += "; the " + std::to_string(without_apogee) +
            " without an apogee are left out of those of the apogee and the delays";
  }
  out += '\n';
  append_wrapped(out, note + ".");
  if (const std::string field = landing_field_text(model, r, units); !field.empty()) {
    append_wrapped(out, field);
  }
  std::string status_line = "Status:";
  for (std::size_t i = 0; i < model.statuses.size(); ++i) {
    status_line += std::string(i == 0 ? " " : ", ") + std::string(model.statuses[i].word) + " " +
                   std::to_string(r.status_counts[i]) + " (" +
                   percent_text(r.status_counts[i], r.samples) + ")";
  }
  append_wrapped(out, status_line);
  return out;
}

// CSV: one table that a spreadsheet or a data frame reads in one go: a row
// for each figure's statistics, one for each status's share, and one for
// each item of the set-up, told apart by their kind.
template <class Setup>
std::string csv_output(const ModelInfo& model, const Record& nominal, const Setup& setup,
                       const DispersionResult& r) {
  std::string out;
  const std::unique_ptr<RecordWriter> writer = make_writer(OutputFormat::csv);
  Record record;
  const auto row = [&](std::string_view kind, std::string_view name) {
    record.clear();
    record.text("kind", kind).text("name", name);
  };
  const auto rest = [&](std::optional<std::string_view> value, std::optional<std::uint64_t> count,
                        std::optional<std::uint64_t> left_out, std::optional<Single> share,
                        const FigureStatistics* statistics, Measure measure) {
    if (value) {
      record.text("value", *value);
    } else {
      record.null("value");
    }
    for (const auto& [name, v] : {std::pair{"count", count}, std::pair{"left_out", left_out}}) {
      if (v) {
        record.integer(name, static_cast<std::int64_t>(*v));
      } else {
        record.null(name);
      }
    }
    record.number("share", share);
    const std::array<std::optional<Single>, 7> values =
        statistics ? statistic_values(*statistics) : std::array<std::optional<Single>, 7>{};
    for (std::size_t i = 0; i < values.size(); ++i)
      record.number(statistic_names[i], values[i], measure);
  };
  row("", "");
  rest("", 0, 0, std::nullopt, nullptr, Measure::plain);
  writer->header(out, record);
  for (std::size_t k = 0; k < r.fields.size(); ++k) {
    const FieldInfo& field = model.summary_fields[r.fields[k]];
    row("figure", field.name);
    rest(std::nullopt, r.figures[k].count, r.left_out[k], std::nullopt, &r.figures[k],
         field.measure);
    writer->record(out, record);
  }
  for (std::size_t i = 0; i < model.statuses.size(); ++i) {
    row("status", model.statuses[i].word);
    rest(
        std::nullopt, r.status_counts[i], std::nullopt,
        r.samples == 0 ? std::nullopt : std::optional<Single>(share(r.status_counts[i], r.samples)),
        nullptr, Measure::plain);
    writer->record(out, record);
  }
  // The set-up: the model, the draws, then the nominal flight's inputs.
  std::vector<std::pair<std::string, std::string>> items{
      {"model", std::string(model.name)},
      {"samples", std::to_string(r.samples)},
      {"seed", std::to_string(setup.seed)},
      {"generator", "splitmix64"},
      {"distribution", std::string(distribution_name(setup.shape))},
      {"spreads", spreads_text(setup)}};
  std::string text;
  const std::unique_ptr<RecordWriter> cells = make_writer(OutputFormat::csv);
  for (const Field& field : nominal.fields()) {
    if (field.kind == Field::Kind::open || field.kind == Field::Kind::close) continue;
    Record one;
    one.append(field);
    text.clear();
    cells->format(text, one);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    items.emplace_back(std::string(field.name), text);
  }
  for (const auto& [name, value] : items) {
    row("setup", name);
    rest(value, std::nullopt, std::nullopt, std::nullopt, nullptr, Measure::plain);
    writer->record(out, record);
  }
  return out;
}

template <class Setup>
std::string json_output(const ModelInfo& model, const Record& nominal, const Setup& setup,
                        const DispersionResult& r) {
  std::string out;
  Record record = nominal;
  record.integer("samples", static_cast<std::int64_t>(r.samples));
  record.integer("seed", static_cast<std::int64_t>(setup.seed));
  record.text("generator", "splitmix64");
  record.text("distribution", distribution_name(setup.shape));
  record.open_list("spreads");
  for (const VariableSpread& spread : setup.spreads) {
    record.open("");
    record.text("quantity", spread.variable->name);
    if (spread.variable->quantity != nullptr) {
      record.entered("amount", from_float(static_cast<float>(spread.amount.value)));
    } else {
      record.real("amount", spread.amount.value);
    }
    record.flag("percent", spread.percent);
    record.close();
  }
  record.close();
  record.open("figures");
  for (std::size_t k = 0; k < r.fields.size(); ++k) {
    record.open(model.summary_fields[r.fields[k]].name);
    record.integer("count", static_cast<std::int64_t>(r.figures[k].count));
    record.integer("left_out", static_cast<std::int64_t>(r.left_out[k]));
    const std::array<std::optional<Single>, 7> values = statistic_values(r.figures[k]);
    for (std::size_t i = 0; i < values.size(); ++i) record.number(statistic_names[i], values[i]);
    record.close();
  }
  record.close();
  record.open("status");
  for (std::size_t i = 0; i < model.statuses.size(); ++i) {
    record.open(model.statuses[i].word);
    record.integer("count", static_cast<std::int64_t>(r.status_counts[i]));
    if (r.samples == 0) {
      record.null("share");
    } else {
      record.number("share", share(r.status_counts[i], r.samples));
    }
    record.close();
  }
  record.close();
  WriterOptions options;
  options.document = true;
  const std::unique_ptr<RecordWriter> writer = make_writer(OutputFormat::json, options);
  writer->header(out, record, &record);
  writer->footer(out);
  return out;
}

// Every check of the options, before any flight: each spread's variable
// and amount (a variable spread twice is a usage error), the nominal flight,
// each spread variable set in it, the seed and the pictures.
template <FlightModel M>
DispersionSetup<typename M::Flight> dispersion_setup(const M& model, const DisperseOptions& options,
                                                     OutputFormat format) {
  std::vector<VariableSpread> spreads;
  for (const std::string& argument : options.spreads) {
    VariableSpread spread = parse_variable_spread(model.variables(), argument);
    for (const VariableSpread& other : spreads) {
      if (other.variable == spread.variable) {
        fail_usage("--spread names " + std::string(spread.variable->name) +
                   " twice; give one spread a quantity");
      }
    }
    spreads.push_back(std::move(spread));
  }
  DispersionSetup<typename M::Flight> setup{
      model
          .read_flight(options.texts.quantities, options.texts.options, InputSource::command_line,
                       {})
          .take(),
      std::move(spreads),
      {},
      {},
      options.normal ? SpreadShape::normal : SpreadShape::uniform,
      options.seed ? parse_seed(*options.seed) : 1,
      options.samples};
  for (const VariableSpread& spread : setup.spreads) {
    if (spread.variable->quantity == &rocket_info() && !model.quantities(setup.nominal).rocket_g) {
      fail_usage(
          "--spread rocket spreads the rocket's mass on a motor: give --motor FILE.eng "
          "and --rocket G");
    }
  }
  // Every sample ejects at the delay recommended for the nominal flight, as
  // the rocket would be flown: the study then shows how the ejection spreads.
  if (std::string held = model.hold_delay(setup.nominal); !held.empty()) {
    setup.notes.push_back(std::move(held));
  }
  for (const Variable& v : model.variables())
    setup.nominal_values.push_back(model.value(setup.nominal, v));
  for (const VariableSpread& spread : setup.spreads) {
    const std::size_t i = static_cast<std::size_t>(spread.variable - model.variables().data());
    const SetValue nominal{spread.variable, setup.nominal_values[i], spread.amount.text};
    if (const auto flight = model.with_values(setup.nominal, std::span(&nominal, 1)); !flight) {
      fail_usage("--spread '" + spread.text + "': " + flight.problem().message);
    }
  }
  check_picture_options(options.pictures, format == OutputFormat::table);
  return setup;
}

// The second picture of a dispersion: FILE-landing.EXT beside FILE.EXT.
std::string landing_picture_path(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return path + "-landing";
  }
  return path.substr(0, dot) + "-landing" + path.substr(dot);
}

// The nominal flight's value of the variable `name`, 0 for a model without it.
template <FlightModel M>
double nominal_value(const M& model, const DispersionSetup<typename M::Flight>& setup,
                     std::string_view name) {
  const std::span<const Variable> variables = model.variables();
  for (std::size_t i = 0; i < variables.size(); ++i) {
    if (variables[i].name == name) return setup.nominal_values[i];
  }
  return 0;
}

template <FlightModel M>
class SampleFlights {
 public:
  SampleFlights(const M& model, const DispersionSetup<typename M::Flight>& setup,
                std::span<const std::size_t> fields)
      : model_(model), setup_(setup), fields_(fields) {
    if (fields.size() > dispersion_figure_limit) std::abort();  // a model of too many figures
  }
  // The samples' file their rows are made for, if any.
  void write_to(const SamplesFile* file) { file_ = file; }

  // The samples of a block, flown together.
  void fly(std::span<const std::uint64_t> numbers, std::vector<Sample>& samples) const {
    std::vector<typename M::Flight> flights;
    flights.reserve(numbers.size());
    std::vector<bool> drawn;
    for (std::uint64_t number : numbers) {
      std::optional<typename M::Flight> flight = draw(number);
      drawn.push_back(flight.has_value());
      if (flight) flights.push_back(std::move(*flight));
    }
    std::vector<typename M::Outcome> outcomes(flights.size());
    model_.fly_many(flights, outcomes);
    std::size_t next = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const bool flown = drawn[i];
      const typename M::Outcome outcome = flown ? std::move(outcomes[next]) : model_.unflown();
      samples.push_back(sample(numbers[i], flown ? &flights[next] : nullptr, outcome));
      next += flown;
    }
  }

  // The columns of the samples' file.
  void add_fields(Record& record, std::uint64_t number, const typename M::Flight* flight,
                  const typename M::Outcome* outcome) const {
    record.integer("sample", static_cast<std::int64_t>(number));
    model_.add_input_fields(record, flight);
    if (outcome != nullptr) {
      model_.add_summary_fields(record, *outcome);
    } else {
      model_.add_no_summary_fields(record, "");
    }
  }

 private:
  std::optional<typename M::Flight> draw(std::uint64_t number) const {
    if (setup_.spreads.empty()) return setup_.nominal;
    // The values drawn, in a buffer of the thread's that is used again.
    thread_local std::vector<SetValue> values;
    if (!draw_values(model_.variables(), setup_.spreads, setup_.nominal_values, setup_.shape,
                     setup_.seed, number, values)) {
      return std::nullopt;
    }
    Read<typename M::Flight> flight = model_.with_values(setup_.nominal, values);
    if (!flight) return std::nullopt;
    return std::move(*flight);
  }

  Sample sample(std::uint64_t number, const typename M::Flight* flight,
                const typename M::Outcome& outcome) const {
    Sample s;
    s.status = model_.status(outcome);
    s.ran = model_.info().statuses[s.status].ran;
    for (std::size_t k = 0; k < fields_.size(); ++k)
      s.figures[k] = model_.figure(outcome, fields_[k]);
    if (file_ != nullptr) {
      Record record;
      add_fields(record, number, flight, &outcome);
      file_->format(s.row, record);
    }
    return s;
  }

  const M& model_;
  const DispersionSetup<typename M::Flight>& setup_;
  std::span<const std::size_t> fields_;
  const SamplesFile* file_ = nullptr;
};

template <FlightModel M>
void run_disperse(const M& model, const DisperseOptions& options, const CommonOptions& common) {
  // --chart draws under the table: it makes table the default format.
  const OutputFormat format = common.format_or(options.pictures.chart);
  const DispersionSetup<typename M::Flight> setup = dispersion_setup(model, options, format);
  hint_units(model.quantities(setup.nominal));
  const std::optional<std::size_t> landing =
      summary_field_index(model.info(), "landing_distance_m");
  if (options.pictures.plot && landing)
    check_plot_file(landing_picture_path(*options.pictures.plot));
  DispersionCollector collector(model.info(), setup.samples);
  std::optional<SamplesFile> samples_file;
  SampleFlights<M> flights(model, setup, collector.fields());
  if (!options.samples_out.empty()) {
    Record columns;
    flights.add_fields(columns, 0, nullptr, nullptr);
    flights.write_to(&samples_file.emplace(options.samples_out, columns));
  }
  // A signal stops the draws after the samples in hand: their statistics
  // are given, and the samples' file ends at a whole row.
  const StopSignals stop;
  JobRunOptions run;
  run.threads = common.threads();
  run.block_size = M::study_block_size;
  run.stopped = [&stop] { return stop.received() != 0; };
  run_numbered_jobs<Sample>(
      setup.samples,
      [&flights](std::span<std::uint64_t> numbers, std::vector<Sample>& samples) {
        flights.fly(numbers, samples);
      },
      [&](Sample& sample) {
        collector.add(sample.status, sample.ran,
                      [&sample](std::size_t k) { return sample.figures[k]; });
        if (samples_file) samples_file->write_row(sample.row);
      },
      run);
  if (samples_file) samples_file->close();
  const DispersionResult result = collector.finish(common.threads());

  Record nominal;
  model.add_input_fields(nominal, &setup.nominal);
  std::string out;
  switch (format) {
    case OutputFormat::table:
      out = table_output(model.info(), model.inputs_text(setup.nominal, common.units),
                         model.quantities(setup.nominal).motor_name, setup, result, common.units);
      break;
    case OutputFormat::csv:
      out = csv_output(model.info(), nominal, setup, result);
      break;
    case OutputFormat::json:
      out = json_output(model.info(), nominal, setup, result);
      break;
  }
  const auto doubles = [&](std::size_t field) {
    std::vector<double> values;
    for (std::size_t k = 0; k < result.fields.size(); ++k) {
      if (result.fields[k] != field) continue;
      for (Single v : result.values[k]) values.push_back(to_float(v));
    }
    return values;
  };
  const std::size_t apogee = result.fields.empty() ? 0 : result.fields.front();
  const std::vector<double> apogees = doubles(apogee);
  const std::string title = "Apogees of " + std::to_string(result.samples) + " flights";
  if (options.pictures.chart) {
    append_chart(
        out, histogram_chart(title + " (" + std::to_string(apogees.size()) + " ran)", apogees, "m",
                             chart_width(options.pictures), 10, chart_glyphs()));
  }
  standard_output().write(out);
  standard_output().flush();
  const std::string subtitle =
      "\n" + model.picture_subtitle(setup.nominal) + model_note(model.info());
  write_plot(options.pictures, [&](const std::string& file, PlotSize size) {
    plot_histogram(file, apogees,
                   title + ", " + std::string(distribution_name(setup.shape)) + ": " +
                       spreads_text(setup) + subtitle,
                   size);
    if (landing) {
      std::vector<LandingCircle> circles;
      if (const FigureStatistics* radius =
              statistics_of(model.info(), result, "landing_radius_m")) {
        circles = {{50, to_float(radius->p50)}, {95, to_float(radius->p95)}};
      }
      plot_landings(landing_picture_path(file), doubles(*landing), circles,
                    nominal_value(model, setup, "wind"),
                    "Landing points of " + std::to_string(result.samples) + " flights" + subtitle,
                    size);
    }
  });
  if (stop.received() != 0) {
    std::fprintf(stderr, "%s: stopped by %s; %llu of %llu samples flown\n", program_name,
                 stop.received() == SIGINT ? "SIGINT" : "SIGTERM",
                 static_cast<unsigned long long>(result.samples),
                 static_cast<unsigned long long>(setup.samples));
    stop.end_process();
  }
}

}  // namespace

void add_disperse_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<DisperseOptions>();
  CommandLine line(app, Command::disperse, common);
  line.model_options(options->texts);
  line.texts("spread", options->spreads)->required();
  line.number("samples", options->samples);
  line.text("seed", options->seed);
  line.flag("normal", options->normal);
  line.text("samples-out", options->samples_out);
  line.picture_options(options->pictures);
  line.common_options();
  CLI::App* command = &line.app();
  line.app().callback([options, &common, command] {
    with_model(chosen_model(*command, options->texts), common.arithmetic,
               [&](const auto& model) { run_disperse(model, *options, common); });
  });
}

}  // namespace volo::vsim
