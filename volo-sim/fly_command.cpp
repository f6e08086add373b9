// fly: one flight, its rows and its summary.
#include <CLI/CLI.hpp>

#include "volo-sim/commands.h"
#include "volo-sim/flight_record.h"
#include "volo-sim/number_format.h"
#include "volo-sim/picture_options.h"
#include "volo-sim/quantities.h"
#include "volo-sim/summary_format.h"
#include "volo-sim/table_text.h"

namespace volo::vsim {
namespace {

// The order is that of FlightRow::values, which csv_output writes by position; a column moved here
// must move there and in row_keys too.
constexpr std::string_view row_columns =
    "time_ms,mass_g,acceleration_m_s2,velocity_km_h,height_m";
// Indexed with the same i as FlightRow::values, so both need the same length and order.
constexpr std::array<std::string_view, 5> row_keys{"time_ms", "mass_g", "acceleration_m_s2",
                                                   "velocity_km_h", "height_m"};

struct FlyOptions {
  QuantityTexts quantities;
  int every = 100;
  PictureOptions pictures;
};

// The rows that can be written as numbers: all but one whose values do not
// all fit.
bool complete(const FlightRow& row) { return row.overflow_column == 0; }

std::string table_output(const Quantities& quantities, const FlightRecord& record) {
  std::string out;
  // volo prints the header once the set-up has run; a fault in the set-up
  // leaves the table empty.
  const FlightOutcome& outcome = record.outcome;
  // The header is left out only for an error at pass 0 outside a row. An error at pass 0 while a
  // row is being printed still gets it, as does one at any later pass.
  if (outcome.error_number == 0 || outcome.pass != 0 || outcome.in_row) append_table_header(out);
  // Rows that overflow are passed on here too, whereas the CSV and JSON outputs stop before them.
  for (const FlightRow& row : record.rows) append_table_row(out, row);
  out += '\n';
  append_summary_text(out, quantities, record.summary);
  return out;
}

std::string csv_output(const Quantities& quantities, const FlightRecord& record) {
  std::string out(row_columns);
  out += '\n';
  for (const FlightRow& row : record.rows) {
    // Stopping loses no later row, since a row whose values do not fit is the last one kept.
    if (!complete(row)) break;
    for (std::size_t i = 0; i < row.values.size(); ++i) {
      if (i != 0) out += ',';
      append_number(out, row.values[i]);
    }
    out += '\n';
  }
  // The summary as a second table after an empty line.
  out += '\n';
  append_csv_header(out, quantity_columns());
  out += ',';
  append_csv_header(out, summary_columns());
  out += '\n';
  // The values must follow the order of the header above: the quantities first, then the summary.
  append_quantities_csv(out, quantities, false);
  append_summary_csv(out, record.summary, true);
  out += '\n';
  return out;
}

std::string json_output(const Quantities& quantities, const FlightRecord& record) {
  std::string out("{");
  append_quantities_json(out, quantities, false);
  out += ",\"rows\":[";
  bool first = true;
  for (const FlightRow& row : record.rows) {
    if (!complete(row)) break;
    // The separator goes before each row, so the last has no trailing comma. With no rows the
    // array holds only line ends and is still valid JSON.
    out += first ? "\n" : ",\n";
    first = false;
    out += '{';
    for (std::size_t i = 0; i < row.values.size(); ++i) {
      if (i != 0) out += ',';
      out += '"';
      out += row_keys[i];
      out += "\":";
      append_number(out, row.values[i]);
    }
    out += '}';
  }
  out += "\n],\"summary\":{";
  append_summary_json(out, record.summary, false);
  out += "}}\n";
  return out;
}

}  // namespace

void add_fly_command(CLI::App& app, CommonOptions& common) {
  // The callback runs after this function has returned, so it holds a share of the options that
  // the parser fills in.
  auto options = std::make_shared<FlyOptions>();
  CLI::App* command = app.add_subcommand(
      "fly", "One flight: the table of its rows, then a summary (apogee, burnout, maxima, the "
             "ejection delay)");
  command->footer(
      "Examples:\n"
      "  volo-sim fly 1 60 50 5 25 .75\n"
      "  volo-sim fly --burn 1 --full 60 --empty 50 --thrust 5 --diameter 25 --drag .75 "
      "--every 1 --format csv > rows.csv\n"
      "  volo-sim fly --motor motors.eng:C6 --rocket 35 --diameter 25 --drag .75 --format json\n");
  add_quantity_options(*command, options->quantities);
  // The lower bound of 1 matters: fly keeps rows only when the cadence is above 0, so a 0 would
  // give an empty table.
  command->add_option("--every", options->every,
                  "a row every N steps instead of every 100 (1: every step), then the final row")
      ->check(CLI::Range(1, 1000000))
      ->option_text("N");
  add_format_option(*command, common, true);
  add_jobs_option(*command, common);
  add_picture_options(*command, options->pictures, true);
  command->callback([options, &common] {
    const OutputFormat format = common.format_or(true);
    const PictureOptions& pictures = options->pictures;
    // The picture options are checked against the format before anything is flown or written.
    check_picture_options(pictures, format == OutputFormat::table);
    const Quantities quantities = resolve_quantities(options->quantities).quantities;
    const FlightRecord record = fly(quantities, flight_arithmetic(), options->every);
    // The trace is computed apart from the record and only when a plot or chart was asked for;
    // otherwise an empty one takes its place.
    const FlightTrace trace = pictures.plot || pictures.chart
                                  ? trace_flight(quantities.entered, flight_arithmetic())
                                  : FlightTrace{};
    std::string out;
    switch (format) {
      case OutputFormat::table:
        out = table_output(quantities, record);
        // A chart needs at least two points in time; with fewer, a note replaces it and the rows
        // and summary above still stand. Only the table format draws a chart.
        if (pictures.chart && trace.time_s.size() < 2) {
          out += "\nNo chart: the flight ended before its first step.\n";
        } else if (pictures.chart) {
          out += '\n';
          for (const std::string& line : flight_chart(trace, chart_width(pictures), chart_glyphs())) {
            out += line;
            out += '\n';
          }
        }
        break;
      case OutputFormat::csv:
        out = csv_output(quantities, record);
        break;
      case OutputFormat::json:
        out = json_output(quantities, record);
        break;
    }
    // The text goes out before the plot is drawn, so a plot that fails does not hold back the
    // flight's figures. The drawing function borrows the trace, quantities and record, which live
    // until this callback ends.
    standard_output().write(out);
    write_plot(pictures, [&](const std::string& file, PlotSize size) {
      plot_flight(file, trace, "Flight\n" + picture_subtitle(quantities), size,
                  flight_events(quantities, record.summary));
    });
  });
}

}  // namespace volo::vsim
