// disperse: N flights with the quantities drawn around the nominal ones, and
// the statistics of their summaries.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>

#include "volo-sim/commands/commands.h"
#include "volo-sim/input/quantities.h"
#include "volo-sim/models/physical_options.h"
#include "volo-sim/models/volo_flight.h"
#include "volo-sim/models/volo_summary_format.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/output/samples_file.h"
#include "volo-sim/output/text.h"
#include "volo-sim/pictures/picture_options.h"
#include "volo-sim/studies/disperse.h"
#include "volo-sim/studies/job_runner.h"
#include "volo-sim/studies/physical_disperse.h"

namespace volo::vsim {
namespace {

struct DisperseOptions {
  QuantityTexts quantities;
  std::vector<std::string> spreads;
  std::uint64_t samples = 10000;
  std::optional<std::string> seed;
  bool normal = false;
  std::string samples_out;  // empty: none
  PictureOptions pictures;
  PhysicalTexts physical;
};

constexpr VoloStatus statuses[] = {VoloStatus::ok, VoloStatus::no_liftoff, VoloStatus::coast_limit,
                                   VoloStatus::invalid, VoloStatus::error};
constexpr std::string_view statistic_names[] = {
    "mean", "standard_deviation", "min", "p5", "p50", "p95", "max"};
// The table's figures by column, in the order of summary_figures().
constexpr std::string_view figure_labels[] = {"apogee",         "apogee time",   "burnout time",
                                              "burnout height", "burnout vel.",  "max velocity",
                                              "max accel.",     "thrust/weight", "ejection delay",
                                              "end height",     "end time"};
static_assert(std::size(figure_labels) ==
              std::tuple_size_v<std::decay_t<decltype(summary_figures())>>);

std::string_view distribution_name(SpreadShape shape) {
  return shape == SpreadShape::uniform ? "uniform" : "normal";
}

std::string spread_text(const Spread& spread) {
  return std::string(spread.quantity->key) + "=" + number_string(spread.amount) +
         (spread.percent ? "%" : "");
}

std::string spreads_text(const DispersionSetup& setup) {
  std::string spreads;
  for (const Spread& spread : setup.spreads) {
    spreads += (spreads.empty() ? "" : " ") + spread_text(spread);
  }
  return spreads;
}

// The seven statistics, none when no flight has the figure.
std::array<std::optional<Single>, 7> statistic_values(const FigureStatistics& s) {
  if (s.count == 0) return {};
  return {s.mean, s.standard_deviation, s.minimum, s.p5, s.p50, s.p95, s.maximum};
}

std::uint64_t count_of(const DispersionResult& r, VoloStatus status) {
  return r.status_counts[static_cast<std::size_t>(status)];
}

// count / total in percent to a tenth, rounded half up, in whole numbers.
std::string percent_text(std::uint64_t count, std::uint64_t total) {
  const std::uint64_t tenths = (count * 1000 + total / 2) / total;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

// The statistics of figure f: in the table its label and unit, else its
// column's name, the count and how many flights were left out.
void add_figure_fields(Record& record, const DispersionResult& r, std::size_t f,
                       OutputFormat format, Units units) {
  const SummaryFigure& figure = summary_figures()[f];
  const FigureStatistics& s = r.figures[f];
  if (format == OutputFormat::table) {
    record.text("figure", figure_labels[f]);
    record.text("unit",
                unit_symbol(figure.measure, units, figure.column.ends_with("_s") ? "s" : ""));
  } else {
    record.text("figure", figure.column);
    record.integer("count", static_cast<std::int64_t>(s.count));
    record.integer("left_out", static_cast<std::int64_t>(r.left_out[f]));
  }
  const std::array<std::optional<Single>, 7> values = statistic_values(s);
  for (std::size_t i = 0; i < values.size(); ++i) {
    record.number(statistic_names[i], values[i], figure.measure);
  }
}

void add_status_fields(Record& record, const DispersionResult& r, VoloStatus status) {
  record.text("status", volo_status_name(status));
  record.integer("count", static_cast<std::int64_t>(count_of(r, status)));
  record.number("share", share(count_of(r, status), r.samples));
}

// The flights left out of the statistics of the figures they do not have.
std::uint64_t without_apogee(const DispersionResult& r) { return r.left_out[0]; }

// The text as lines of at most 80 columns, broken at blanks, the lines after
// the first indented by two.
void append_wrapped(std::string& out, std::string_view text) {
  out += filled(text, 80, 2);
  out += '\n';
}

std::string table_output(const DispersionSetup& setup, const DispersionResult& r, Units units) {
  std::string out;
  append_wrapped(out, "Dispersion of " + std::to_string(setup.samples) + " flights, " +
                          std::string(distribution_name(setup.shape)) + " spreads (" +
                          (setup.shape == SpreadShape::uniform ? "within +-A" : "sigma A") +
                          "): " + spreads_text(setup) + "; seed " + std::to_string(setup.seed));
  append_wrapped(out, "Nominal: " + quantities_text(setup.nominal, units));
  if (!setup.nominal.motor_name.empty()) append_wrapped(out, "Motor: " + setup.nominal.motor_name);
  out += '\n';
  WriterOptions options;
  options.units = units;
  // 77 columns when every number takes at most 7; a column with a wider
  // figure is widened, so that each row stays in line.
  options.widths = {14, 6, 7, 7, 7, 7, 7, 7, 7};
  options.column_gap = 1;
  std::vector<Record> rows(summary_figures().size());
  for (std::size_t f = 0; f < rows.size(); ++f) {
    add_figure_fields(rows[f], r, f, OutputFormat::table, units);
  }
  options.widths = fitted_table_widths(rows, options);
  const std::unique_ptr<RecordWriter> writer = make_writer(OutputFormat::table, options);
  Record record;
  record.null("figure").null("unit");
  for (std::size_t i = 0; i < std::size(statistic_names); ++i) {
    record.null(i == 1 ? "sd" : statistic_names[i]);
  }
  writer->header(out, record);
  for (const Record& row : rows) writer->record(out, row);
  const std::uint64_t ran = setup.samples - count_of(r, VoloStatus::error);
  std::string note = "Statistics of the " + std::to_string(ran) + " flights that ran";
  if (without_apogee(r) != 0) {
    note += "; the " + std::to_string(without_apogee(r)) +
            " without an apogee are left out of those of the apogee and the delays";
  }
  out += '\n';
  append_wrapped(out, note + ".");
  std::string status_line = "Status:";
  bool first = true;
  for (VoloStatus status : statuses) {
    status_line += first ? " " : ", ";
    first = false;
    status_line += std::string(volo_status_name(status)) + " " +
                   std::to_string(count_of(r, status)) + " (" +
                   percent_text(count_of(r, status), setup.samples) + ")";
  }
  append_wrapped(out, status_line);
  return out;
}

// The set-up: the nominal quantities, the number of samples, the seed, the
// generator, the distribution and the spreads.
// In CSV the spreads are one text, in JSON a list.
void add_setup_fields(Record& record, const DispersionSetup& setup, OutputFormat format,
                      const std::string& spreads) {
  add_quantity_fields(record, &setup.nominal);
  record.integer("samples", static_cast<std::int64_t>(setup.samples));
  record.integer("seed", static_cast<std::int64_t>(setup.seed));
  record.text("generator", "splitmix64");
  record.text("distribution", distribution_name(setup.shape));
  if (format != OutputFormat::json) {
    record.text("spreads", spreads);
    return;
  }
  record.open_list("spreads");
  for (const Spread& spread : setup.spreads) {
    record.open("");
    record.text("quantity", spread.quantity->key);
    record.entered("amount", spread.amount);
    record.flag("percent", spread.percent);
    record.close();
  }
  record.close();
}

// CSV: three tables, an empty line apart: the figures' statistics, the
// statuses' shares and the set-up.
std::string csv_output(const DispersionSetup& setup, const DispersionResult& r) {
  std::string out;
  Record record;
  const auto table = [&](const auto& add, std::size_t rows) {
    const std::unique_ptr<RecordWriter> writer = make_writer(OutputFormat::csv);
    record.clear();
    add(record, 0);
    writer->header(out, record);
    for (std::size_t i = 0; i < rows; ++i) {
      record.clear();
      add(record, i);
      writer->record(out, record);
    }
  };
  table([&](Record& rec,
            std::size_t f) { add_figure_fields(rec, r, f, OutputFormat::csv, Units::metric); },
        summary_figures().size());
  out += '\n';
  table([&](Record& rec, std::size_t i) { add_status_fields(rec, r, statuses[i]); },
        std::size(statuses));
  out += '\n';
  const std::string spreads = spreads_text(setup);
  table([&](Record& rec, std::size_t) { add_setup_fields(rec, setup, OutputFormat::csv, spreads); },
        1);
  return out;
}

std::string json_output(const DispersionSetup& setup, const DispersionResult& r) {
  std::string out;
  Record record;
  add_setup_fields(record, setup, OutputFormat::json, "");
  record.open("figures");
  for (std::size_t f = 0; f < summary_figures().size(); ++f) {
    record.open(summary_figures()[f].column);
    record.integer("count", static_cast<std::int64_t>(r.figures[f].count));
    record.integer("left_out", static_cast<std::int64_t>(r.left_out[f]));
    const std::array<std::optional<Single>, 7> values = statistic_values(r.figures[f]);
    for (std::size_t i = 0; i < values.size(); ++i) record.number(statistic_names[i], values[i]);
    record.close();
  }
  record.close();
  record.open("status");
  for (VoloStatus status : statuses) {
    record.open(volo_status_name(status));
    record.integer("count", static_cast<std::int64_t>(count_of(r, status)));
    record.number("share", share(count_of(r, status), r.samples));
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

// A sample's row of the samples' file: its number, quantities and summary.
void add_sample_fields(Record& record, const DispersionSample& sample) {
  record.integer("sample", static_cast<std::int64_t>(sample.number));
  add_quantity_fields(record, sample.drawn ? &*sample.drawn : nullptr);
  add_summary_fields(record, &sample.summary);
}

// Every check of the options, before any flight.
DispersionSetup dispersion_setup(const DisperseOptions& options, OutputFormat format) {
  DispersionSetup setup;
  for (const std::string& argument : options.spreads) {
    const Spread spread = parse_spread(argument);
    for (const Spread& other : setup.spreads) {
      if (other.quantity == spread.quantity) {
        fail_usage("--spread names " + std::string(spread.quantity->key) +
                   " twice; give one spread a quantity");
      }
    }
    setup.spreads.push_back(spread);
  }
  setup.nominal = read_quantities(options.quantities, QuantitySource::command_line);
  for (const Spread& spread : setup.spreads) {
    if (spread.quantity->field == nullptr && !setup.nominal.rocket_g) {
      fail_usage(
          "--spread rocket spreads the rocket's mass on a motor: give --motor FILE.eng "
          "and --rocket G");
    }
  }
  setup.shape = options.normal ? SpreadShape::normal : SpreadShape::uniform;
  setup.seed = options.seed ? parse_seed(*options.seed) : 1;
  setup.samples = options.samples;
  check_picture_options(options.pictures, format == OutputFormat::table);
  return setup;
}

void run_disperse(const DisperseOptions& options, const CommonOptions& common) {
  // --chart draws under the table: it makes table the default format.
  const OutputFormat format = common.format_or(options.pictures.chart);
  if (flight_model(options.physical) == FlightModel::physical) {
    run_physical_disperse({options.quantities, options.physical, options.spreads, options.samples,
                           options.seed, options.normal, common.threads(), format, common.units,
                           options.pictures, options.samples_out});
    return;
  }
  const DispersionSetup setup = dispersion_setup(options, format);
  const ArithmeticKind kind = common.arithmetic;
  std::optional<SamplesFile> samples_file;
  Record sample_record;
  if (!options.samples_out.empty()) {
    add_sample_fields(sample_record, DispersionSample{});
    samples_file.emplace(options.samples_out, sample_record);
  }
  DispersionCollector collector(setup.samples);
  JobRunOptions run;
  run.threads = common.threads();
  run_numbered_jobs<DispersionSample>(
      setup.samples,
      [&setup, kind](std::span<std::uint64_t> numbers, std::vector<DispersionSample>& samples) {
        disperse_samples(setup, numbers, kind, samples);
      },
      [&](DispersionSample& sample) {
        collector.add(sample.summary);
        if (samples_file) {
          sample_record.clear();
          add_sample_fields(sample_record, sample);
          samples_file->add(sample_record);
        }
      },
      run);
  if (samples_file) samples_file->close();
  const DispersionResult result = collector.finish(common.threads());

  std::string out;
  switch (format) {
    case OutputFormat::table:
      out = table_output(setup, result, common.units);
      break;
    case OutputFormat::csv:
      out = csv_output(setup, result);
      break;
    case OutputFormat::json:
      out = json_output(setup, result);
      break;
  }
  std::vector<double> apogees;
  if (options.pictures.plot || options.pictures.chart) {
    apogees.reserve(result.apogees_m.size());
    for (Single a : result.apogees_m) apogees.push_back(to_float(a));
  }
  const std::string title = "Apogees of " + std::to_string(setup.samples) + " flights";
  if (options.pictures.chart) {
    append_chart(
        out, histogram_chart(title + " (" + std::to_string(apogees.size()) + " ran)", apogees, "m",
                             chart_width(options.pictures), 10, chart_glyphs()));
  }
  standard_output().write(out);
  standard_output().flush();
  write_plot(options.pictures, [&](const std::string& file, PlotSize size) {
    plot_histogram(file, apogees,
                   title + ", " + std::string(distribution_name(setup.shape)) + ": " +
                       spreads_text(setup) + "\n" + picture_subtitle(setup.nominal),
                   size);
  });
}

}  // namespace

void add_disperse_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<DisperseOptions>();
  CommandLine line(app, Command::disperse, common);
  line.quantities(options->quantities);
  line.texts("spread", options->spreads)->required();
  line.number("samples", options->samples);
  line.text("seed", options->seed);
  line.flag("normal", options->normal);
  line.text("samples-out", options->samples_out);
  line.picture_options(options->pictures);
  line.physical_options(options->physical);
  line.common_options();
  line.app().callback([options, &common] { run_disperse(*options, common); });
}

}  // namespace volo::vsim
