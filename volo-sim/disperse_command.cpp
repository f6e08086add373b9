// disperse: N flights with the quantities drawn around the nominal ones, and
// the statistics of their summaries.
#include <CLI/CLI.hpp>

#include "volo-sim/commands.h"
#include "volo-sim/disperse.h"
#include "volo-sim/failure.h"
#include "volo-sim/flight_record.h"
#include "volo-sim/job_runner.h"
#include "volo-sim/number_format.h"
#include "volo-sim/output.h"
#include "volo-sim/picture_options.h"
#include "volo-sim/quantities.h"
#include "volo-sim/summary_format.h"

namespace volo::vsim {
namespace {

// What the parser fills in for one disperse run. The spreads and the seed stay as text until
// dispersion_setup() reads them, and an absent seed can be told from a given one.
struct DisperseOptions {
  QuantityTexts quantities;
  std::vector<std::string> spreads;
  std::uint64_t samples = 10000;
  std::optional<std::string> seed;
  bool normal = false;
  PictureOptions pictures;
};

// The order in which the statuses are printed. count_of() looks counts up by enum value, so this
// order can change without moving a count.
constexpr FlightStatus statuses[] = {FlightStatus::ok, FlightStatus::no_liftoff,
                                     FlightStatus::coast_limit, FlightStatus::error};
// The first name goes with the count and the rest with statistic_values() in its order, so the
// value at index i has its name at index i + 1. Both lists must change together.
constexpr std::string_view statistic_names[] = {"count", "mean", "standard_deviation", "min",
                                                "p5",    "p50",  "p95",                "max"};
constexpr std::size_t table_column_width = 14;

std::string_view distribution_name(SpreadShape shape) {
  return shape == SpreadShape::uniform ? "uniform" : "normal";
}

// Gives key=amount, with a % when the amount is a percentage, for the table, the CSV field and the
// plot title.
std::string spread_text(const Spread& spread) {
  return std::string(spread.quantity->key) + "=" + number_string(spread.amount) +
         (spread.percent ? "%" : "");
}

// The seven statistics after the count, as binary32 values.
std::array<Single, 7> statistic_values(const FigureStatistics& s) {
  return {s.mean, s.standard_deviation, s.minimum, s.p5, s.p50, s.p95, s.maximum};
}

// The status serves as an index, so its enum value must stay below the 4 places of status_counts.
std::uint64_t count_of(const DispersionResult& r, FlightStatus status) {
  return r.status_counts[static_cast<std::size_t>(status)];
}

// Pads on the right to the width. A cell that fills the column or overruns it still gets one
// blank, so neighbours do not run together: "figure" in 26 gets 20 blanks, a 14-character cell in
// 14 gets one. The last cell of a row gets none.
void append_cell(std::string& out, std::string_view cell, std::size_t width, bool last) {
  out += cell;
  if (!last) out.append(cell.size() < width ? width - cell.size() : 1, ' ');
}

// count / total in percent to a tenth, rounded half up, in whole numbers.
std::string percent_text(std::uint64_t count, std::uint64_t total) {
  // Adding half of total before the division does the rounding: 2 of 3 gives (2000 + 1) / 3 = 667,
  // shown as 66.7%. total must not be zero, and count * 1000 must fit in 64 bits.
  const std::uint64_t tenths = (count * 1000 + total / 2) / total;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

// Builds the text for people to read: the set-up, one row for each figure, then the statuses. The
// status percentages are of all samples, errors included, while the figures leave error flights
// out.
std::string table_output(const DispersionSetup& setup, const DispersionResult& r) {
  std::string out = "Dispersion of " + std::to_string(setup.samples) + " flights, " +
                    std::string(distribution_name(setup.shape)) + " spreads (" +
                    (setup.shape == SpreadShape::uniform ? "within +-A" : "sigma A") + "):";
  for (const Spread& spread : setup.spreads) out += " " + spread_text(spread);
  out += "; seed " + std::to_string(setup.seed) + "\n";
  out += "Nominal: " + quantities_text(setup.nominal) + "\n";
  if (!setup.nominal.motor_name.empty()) out += "Motor: " + setup.nominal.motor_name + "\n";
  out += '\n';
  constexpr std::size_t name_width = 26;
  append_cell(out, "figure", name_width, false);
  for (std::size_t i = 0; i < std::size(statistic_names); ++i) {
    // The full name has 18 characters and would push the 14-wide columns out of line, so the table
    // shortens it; CSV and JSON keep it.
    append_cell(out, statistic_names[i] == "standard_deviation" ? "sd" : statistic_names[i],
                table_column_width, i + 1 == std::size(statistic_names));
  }
  out += '\n';
  for (std::size_t f = 0; f < summary_figures().size(); ++f) {
    const FigureStatistics& s = r.figures[f];
    append_cell(out, summary_figures()[f].column, name_width, false);
    append_cell(out, std::to_string(s.count), table_column_width, false);
    const std::array<Single, 7> values = statistic_values(s);
    for (std::size_t i = 0; i < values.size(); ++i) {
      // With a count of zero there is no value to show, so the cells stay blank and the padding
      // they leave is stripped below.
      append_cell(out, s.count == 0 ? "" : number_string(values[i]), table_column_width,
                  i + 1 == values.size());
    }
    while (out.back() == ' ') out.pop_back();  // a figure no flight has
    out += '\n';
  }
  out += "\nStatus:";
  bool first = true;
  for (FlightStatus status : statuses) {
    out += first ? " " : ", ";
    first = false;
    out += std::string(status_name(status)) + " " + std::to_string(count_of(r, status)) + " (" +
           percent_text(count_of(r, status), setup.samples) + ")";
  }
  out += '\n';
  return out;
}

// Writes three tables parted by blank lines: the figures, the statuses, and one row with the
// set-up. Each has its own header and number of columns, so a reader has to split at the blank
// lines first.
std::string csv_output(const DispersionSetup& setup, const DispersionResult& r) {
  std::string out = "figure";
  for (std::string_view name : statistic_names) {
    out += ',';
    out += name;
  }
  out += '\n';
  for (std::size_t f = 0; f < summary_figures().size(); ++f) {
    const FigureStatistics& s = r.figures[f];
    out += summary_figures()[f].column;
    out += ',' + std::to_string(s.count);
    for (Single value : statistic_values(s)) {
      out += ',';
      // The comma is written either way, so a figure without flights keeps its columns, only
      // empty.
      if (s.count != 0) append_number(out, value);
    }
    out += '\n';
  }
  out += "\nstatus,count,share\n";
  for (FlightStatus status : statuses) {
    out += std::string(status_name(status)) + "," + std::to_string(count_of(r, status)) + ",";
    append_number(out, share(count_of(r, status), setup.samples));
    out += '\n';
  }
  out += '\n';
  append_csv_header(out, quantity_columns());
  // These names follow the quantity columns and must match, in number and order, the values
  // appended to the next row.
  out += ",samples,seed,generator,distribution,spreads\n";
  append_quantities_csv(out, setup.nominal, false);
  out += "," + std::to_string(setup.samples) + "," + std::to_string(setup.seed) + ",splitmix64," +
         std::string(distribution_name(setup.shape)) + ",";
  std::string spreads;
  // The spreads vary in number, so they share one field, parted by blanks, which keeps the column
  // count fixed.
  for (const Spread& spread : setup.spreads) spreads += (spreads.empty() ? "" : " ") + spread_text(spread);
  append_csv_field(out, spreads);
  out += '\n';
  return out;
}

// Writes one object with the set-up, the figures keyed by column name and the statuses keyed by
// status name. The few line breaks stand between tokens, so they are layout only.
std::string json_output(const DispersionSetup& setup, const DispersionResult& r) {
  std::string out = "{";
  append_quantities_json(out, setup.nominal, false);
  out += ",\"samples\":" + std::to_string(setup.samples) + ",\"seed\":" +
         std::to_string(setup.seed) + ",\"generator\":\"splitmix64\",\"distribution\":\"" +
         std::string(distribution_name(setup.shape)) + "\",\"spreads\":[";
  for (std::size_t i = 0; i < setup.spreads.size(); ++i) {
    const Spread& spread = setup.spreads[i];
    if (i != 0) out += ',';
    out += "{\"quantity\":\"" + std::string(spread.quantity->key) + "\",\"amount\":";
    append_number(out, spread.amount);
    out += std::string(",\"percent\":") + (spread.percent ? "true" : "false") + "}";
  }
  out += "],\"figures\":{";
  for (std::size_t f = 0; f < summary_figures().size(); ++f) {
    const FigureStatistics& s = r.figures[f];
    if (f != 0) out += ',';
    out += "\n\"" + std::string(summary_figures()[f].column) + "\":{\"count\":" +
           std::to_string(s.count);
    const std::array<Single, 7> values = statistic_values(s);
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The + 1 skips "count", which is already written from s.count.
      out += ",\"" + std::string(statistic_names[i + 1]) + "\":";
      if (s.count == 0) {
        // The keys stay present when the count is zero, with null where the CSV has an empty
        // field.
        out += "null";
      } else {
        append_number(out, values[i]);
      }
    }
    out += '}';
  }
  out += "},\n\"status\":{";
  bool first = true;
  for (FlightStatus status : statuses) {
    if (!first) out += ',';
    first = false;
    out += "\"" + std::string(status_name(status)) + "\":{\"count\":" +
           std::to_string(count_of(r, status)) + ",\"share\":";
    append_number(out, share(count_of(r, status), setup.samples));
    out += '}';
  }
  out += "}}\n";
  return out;
}

// Every check of the options, before any flight.
DispersionSetup dispersion_setup(const DisperseOptions& options, OutputFormat format) {
  DispersionSetup setup;
  for (const std::string& argument : options.spreads) {
    const Spread spread = parse_spread(argument);
    for (const Spread& other : setup.spreads) {
      // Spreads clash by the quantity they point to, whatever their amounts, so 5% and 10% on the
      // same quantity are still refused.
      if (other.quantity == spread.quantity) {
        fail_usage("--spread names " + std::string(spread.quantity->key) +
                   " twice; give one spread a quantity");
      }
    }
    setup.spreads.push_back(spread);
  }
  setup.nominal = read_quantities(options.quantities, QuantitySource::command_line);
  for (const Spread& spread : setup.spreads) {
    // A null field marks the rocket's mass, which needs rocket_g as its nominal value. The check
    // therefore has to come after read_quantities().
    if (spread.quantity->field == nullptr && !setup.nominal.rocket_g) {
      fail_usage("--spread rocket spreads the rocket's mass on a motor: give --motor FILE.eng "
                 "and --rocket G");
    }
  }
  setup.shape = options.normal ? SpreadShape::normal : SpreadShape::uniform;
  // Without --seed the run uses 1, so repeating the same command draws the same samples.
  setup.seed = options.seed ? parse_seed(*options.seed) : 1;
  setup.samples = options.samples;
  check_picture_options(options.pictures, format == OutputFormat::table);
  return setup;
}

// Checks the options, flies the samples through the job runner, then writes the text and the
// pictures. The text is built whole before it is written.
void run_disperse(const DisperseOptions& options, const CommonOptions& common) {
  // --chart draws under the table: it makes table the default format.
  const OutputFormat format = common.format_or(options.pictures.chart);
  const DispersionSetup setup = dispersion_setup(options, format);
  const ArithmeticKind kind = common.arithmetic;
  DispersionCollector collector(setup.samples);
  // The next sample number to hand out. Numbers run from 0 to samples - 1; once next reaches
  // samples, the source gives nullopt to end the supply.
  std::uint64_t next = 0;
  JobRunOptions run;
  run.threads = common.threads();
  run.total = static_cast<std::size_t>(setup.samples);
  // The three callbacks are source, work and sink. The work only reads setup and fills the vector
  // it is given. next and collector have no lock, so source and sink must each be called by one
  // thread at a time, and the sink in sample order.
  run_job_blocks<std::uint64_t, FlightSummary>(
      [&]() -> std::optional<std::uint64_t> {
        if (next == setup.samples) return std::nullopt;
        return next++;
      },
      [&setup, kind](std::span<std::uint64_t> samples, std::vector<FlightSummary>& summaries) {
        disperse_samples(setup, samples, kind, summaries);
      },
      [&collector](FlightSummary& summary) { collector.add(summary); }, run);
  const DispersionResult result = collector.finish();

  std::string out;
  switch (format) {
    case OutputFormat::table:
      out = table_output(setup, result);
      break;
    case OutputFormat::csv:
      out = csv_output(setup, result);
      break;
    case OutputFormat::json:
      out = json_output(setup, result);
      break;
  }
  std::vector<double> apogees;
  // Converted to double only when a picture wants them. Error flights have no apogee here, so the
  // chart title gives both numbers: the samples asked for and the flights that ran.
  if (options.pictures.plot || options.pictures.chart) {
    apogees.reserve(result.apogees_m.size());
    for (Single a : result.apogees_m) apogees.push_back(to_float(a));
  }
  const std::string title = "Apogees of " + std::to_string(setup.samples) + " flights";
  if (options.pictures.chart) {
    out += '\n';
    for (const std::string& line :
         histogram_chart(title + " (" + std::to_string(apogees.size()) + " ran)", apogees, "m",
                         chart_width(options.pictures), 10, chart_glyphs())) {
      out += line;
      out += '\n';
    }
  }
  // The text is flushed before the plot is begun, so a failure in the plot finds the results
  // already written.
  standard_output().write(out);
  standard_output().flush();
  write_plot(options.pictures, [&](const std::string& file, PlotSize size) {
    std::string spreads;
    for (const Spread& spread : setup.spreads) spreads += " " + spread_text(spread);
    plot_histogram(file, apogees,
                   title + ", " + std::string(distribution_name(setup.shape)) + ":" + spreads +
                       "\n" + picture_subtitle(setup.nominal),
                   size);
  });
}

}  // namespace

void add_disperse_command(CLI::App& app, CommonOptions& common) {
  // The callback runs at parse time, after this function has returned, so it holds its own share
  // of options. common is held by reference and must still exist then.
  auto options = std::make_shared<DisperseOptions>();
  CommandLine line(app, Command::disperse, common);
  line.quantities(options->quantities);
  // The parser turns away an empty spread list here; dispersion_setup() does not check for one.
  line.texts("spread", options->spreads)->required();
  line.number("samples", options->samples);
  line.text("seed", options->seed);
  line.flag("normal", options->normal);
  add_picture_options(line, options->pictures);
  line.common_options();
  line.app().callback([options, &common] { run_disperse(*options, common); });
}

}  // namespace volo::vsim
