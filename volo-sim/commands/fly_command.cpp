// fly: one flight, its rows and its summary.
#include <CLI/CLI.hpp>
#include <thread>

#include "volo-sim/commands/commands.h"
#include "volo-sim/input/quantities.h"
#include "volo-sim/models/physical_options.h"
#include "volo-sim/models/physical_output.h"
#include "volo-sim/models/volo_flight.h"
#include "volo-sim/models/volo_summary_format.h"
#include "volo-sim/models/volo_table.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/pictures/picture_options.h"

namespace volo::vsim {
namespace {

constexpr std::array<std::string_view, 5> row_keys{"time_ms", "mass_g", "acceleration_m_s2",
                                                   "velocity_km_h", "height_m"};

struct FlyOptions {
  QuantityTexts quantities;
  int every = 100;
  bool summary_only = false;
  PictureOptions pictures;
  PhysicalTexts physical;
};

// Writes each row as the flight makes it, in blocks, so that a long flight
// takes no more memory than a short one.
// The rows' altitude, vertical velocity, acceleration and downrange
// distance, and the events, are kept for a picture when one is drawn (the
// rows a picture needs: a few thousand at most).
struct RowStreamer : physical::FlightObserver {
  PhysicalFlyWriter& writer;
  bool traced;
  std::string text;
  TraceRecorder trace{true};
  std::vector<FlightEvent> events;
  RowStreamer(PhysicalFlyWriter& w, bool t) : writer(w), traced(t) {}
  void row(const physical::Row& r) override {
    writer.row(text, r);
    if (text.size() >= 1 << 15) flush();
    if (!traced) return;
    trace.add({r.time_s, r.altitude_m, r.vertical_velocity_m_s, r.acceleration_m_s2, r.downrange_m},
              r.events != 0);
    const unsigned marked = r.events & ~(physical::event_liftoff | physical::event_max_velocity);
    if (marked != 0) {
      events.push_back({picture_event_label(physical::event_names(marked)), r.time_s});
    }
  }
  void flush() {
    standard_output().write(text);
    text.clear();
  }
};

void fly_physical(const FlyOptions& options, OutputFormat format, Units units) {
  const Quantities quantities = read_quantities(options.quantities, QuantitySource::command_line);
  const PhysicalFlightInput input =
      physical_input(quantities, options.quantities.motor,
                     constant_thrust_given(options.quantities), options.physical);
  const PictureOptions& pictures = options.pictures;
  check_picture_options(pictures, format == OutputFormat::table);
  PhysicalFlyWriter writer(format, quantities, input, options.summary_only, units);
  RowStreamer streamer(writer, pictures.plot || pictures.chart);
  writer.begin(streamer.text);
  const physical::FlightSummary summary = physical::fly(input.setup, &streamer);
  writer.end(streamer.text, summary);
  const FlightTrace trace = streamer.trace.finish();
  if (pictures.chart && trace.time_s.size() < 2) {
    streamer.text += "\nNo chart: the flight ended before its first step.\n";
  } else if (pictures.chart) {
    append_chart(streamer.text, flight_chart(trace, chart_width(pictures), chart_glyphs()));
  }
  streamer.flush();
  write_plot(pictures, [&](const std::string& file, PlotSize size) {
    plot_flight(file, trace, "Physical flight\n" + picture_subtitle(quantities, true), size,
                streamer.events);
  });
}

// The rows that can be written as numbers: all but one whose values do not
// all fit.
bool complete(const FlightRow& row) { return row.overflow_column == 0; }

void add_row_fields(Record& record, const FlightRow& row) {
  for (std::size_t i = 0; i < row.values.size(); ++i) record.number(row_keys[i], row.values[i]);
}

std::string table_output(const Quantities& quantities, const FlightRecord& record, Units units,
                         bool summary_only) {
  std::string out;
  if (!summary_only) {
    // volo prints the header once the set-up has run; a fault in the set-up
    // leaves the table empty.
    const FlightOutcome& outcome = record.outcome;
    if (outcome.error_number == 0 || outcome.pass != 0 || outcome.in_row) append_table_header(out);
    for (const FlightRow& row : record.rows) append_table_row(out, row);
    out += '\n';
  }
  append_warnings_text(out, quantities, record.summary, units);
  append_summary_text(out, quantities, record.summary, units);
  return out;
}

// CSV: the rows, or the summary alone as one row. JSON: one object of the
// inputs, the rows and the summary.
std::string record_output(OutputFormat format, const Quantities& quantities,
                          const FlightRecord& record, bool summary_only) {
  std::string out;
  WriterOptions options;
  options.document = format == OutputFormat::json;
  if (!summary_only) options.list = "rows";
  const std::unique_ptr<RecordWriter> writer = make_writer(format, options);
  Record inputs;
  add_quantity_fields(inputs, &quantities);
  Record summary;
  if (format == OutputFormat::json) {
    summary.open("summary");
    add_summary_fields(summary, &record.summary);
    summary.close();
  } else {
    add_quantity_fields(summary, &quantities);
    add_summary_fields(summary, &record.summary);
  }
  if (summary_only) {
    if (format == OutputFormat::json) {
      writer->header(out, summary, &inputs);
      writer->footer(out, &summary);
    } else {
      writer->header(out, summary);
      writer->record(out, summary);
    }
    return out;
  }
  Record row;
  add_row_fields(row, FlightRow{});  // the names
  writer->header(out, row, &inputs);
  for (const FlightRow& r : record.rows) {
    if (!complete(r)) break;
    row.clear();
    add_row_fields(row, r);
    writer->record(out, row);
  }
  writer->footer(out, &summary);
  return out;
}

}  // namespace

void add_fly_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<FlyOptions>();
  CommandLine line(app, Command::fly, common);
  line.quantities(options->quantities);
  line.number("every", options->every);
  line.flag("summary-only", options->summary_only);
  line.picture_options(options->pictures);
  line.physical_options(options->physical);
  line.common_options();
  CLI::App* command = &line.app();
  line.app().callback([options, &common, command] {
    const OutputFormat format = common.format_or(true);
    if (flight_model(options->physical) == FlightModel::physical) {
      if (command->count("--every") != 0)
        fail_usage("--every is for --model volo; use --interval S");
      fly_physical(*options, format, common.units);
      return;
    }
    const PictureOptions& pictures = options->pictures;
    const Quantities quantities =
        read_quantities(options->quantities, QuantitySource::command_line);
    check_picture_options(pictures, format == OutputFormat::table);
    const ArithmeticKind kind = common.arithmetic;
    // The rows and the picture's trace are two flights: side by side when
    // there are two threads.
    FlightTrace trace;
    FlightRecord record;
    {
      const bool traced = pictures.plot || pictures.chart;
      std::thread tracer;
      const auto trace_it = [&] { trace = trace_flight(quantities.entered, kind); };
      if (traced && common.threads() > 1) tracer = std::thread(trace_it);
      record = fly(quantities, kind, options->every);
      if (tracer.joinable()) {
        tracer.join();
      } else if (traced) {
        trace_it();
      }
    }
    std::string out;
    switch (format) {
      case OutputFormat::table:
        out = table_output(quantities, record, common.units, options->summary_only);
        if (pictures.chart && trace.time_s.size() < 2) {
          out += "\nNo chart: the flight ended before its first step.\n";
        } else if (pictures.chart) {
          append_chart(out, flight_chart(trace, chart_width(pictures), chart_glyphs()));
        }
        break;
      case OutputFormat::csv:
      case OutputFormat::json:
        out = record_output(format, quantities, record, options->summary_only);
        break;
    }
    standard_output().write(out);
    write_plot(pictures, [&](const std::string& file, PlotSize size) {
      plot_flight(file, trace, "Flight\n" + picture_subtitle(quantities), size,
                  flight_events(quantities, record.summary));
    });
  });
}

}  // namespace volo::vsim
