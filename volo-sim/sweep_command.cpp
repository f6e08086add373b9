// sweep: a flight for every value of one or two varied quantities, one
// summary row each, or for two in table format a grid of apogees.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "volo-sim/commands.h"
#include "volo-sim/failure.h"
#include "volo-sim/flight_record.h"
#include "volo-sim/job_runner.h"
#include "volo-sim/number_format.h"
#include "volo-sim/output.h"
#include "volo-sim/picture_options.h"
#include "volo-sim/summary_format.h"
#include "volo-sim/sweep.h"

namespace volo::vsim {
namespace {

struct SweepOptions {
  QuantityTexts quantities;
  std::vector<std::string> vary;
  PictureOptions pictures;
};

// What one flight leaves behind: its finished output text, and the apogee and status a plot needs.
// In a grid the text is a single cell with any row label or line end that belongs to it; otherwise
// it is a whole record.
struct SweepResult {
  std::string text;
  double apogee_m = NAN;  // NaN: the flight ended with an error
  bool coast_limit = false;
  PointStatus status = PointStatus::apogee;  // its marker on a plot
};

// The columns of the table of a sweep of one quantity.
constexpr std::string_view table_figures[] = {"apogee_m",         "apogee_time_s",
                                              "burnout_velocity_m_s", "max_velocity_m_s",
                                              "max_acceleration_m_s2", "ejection_delay_s"};
constexpr std::size_t table_column_width = 14;
// Most flights of one sweep: about 15 minutes on 15 cores.
constexpr std::uint64_t sweep_flight_limit = 1'000'000'000;

// A cell of a column at least `width` wide (at least one blank after it).
void append_cell(std::string& out, std::string_view cell, bool last,
                 std::size_t width = table_column_width) {
  out += cell;
  // A narrower request is raised to 14. "apogee_m" asks for 10 and is padded with 6 blanks to 14,
  // while "burnout_velocity_m_s" asks for 22 and gets 2 blanks. A cell that fills its column still
  // gets one blank, which moves the rest of that line to the right.
  width = std::max(width, table_column_width);
  if (!last) out.append(cell.size() < width ? width - cell.size() : 1, ' ');
}

// An apogee in a grid: to a tenth of a metre; "+" when still climbing after
// the coasting steps (the apogee is then at least this).
std::string grid_cell(const FlightSummary& s) {
  if (s.status == FlightStatus::error) return "error";
  // Room for a binary32 value of any size: at most a sign, 39 digits, the point, the tenth, the
  // "+" and the terminating null, 44 bytes in all.
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%s", static_cast<double>(to_float(s.apogee_m)),
                s.status == FlightStatus::coast_limit ? "+" : "");
  return text;
}

// Turns flights into text in the chosen format. The calls go header, then flights for blocks of
// indices, note for each result, and footer last, since the footer depends on what note has seen.
// flights and result are const and put their output in the caller's vector, so blocks share no
// changing state here; note alone changes the writer. The setup is held by reference and has to
// outlive it.
class SweepWriter {
 public:
  SweepWriter(const SweepSetup& setup, OutputFormat format, ArithmeticKind kind)
      : setup_(setup), format_(format), kind_(kind) {}

  // header, result and footer all branch on this, so that a grid's heading, cells and closing note
  // agree.
  bool grid() const { return format_ == OutputFormat::table && setup_.varied.size() == 2; }

  std::string header() const {
    std::string out;
    switch (format_) {
      case OutputFormat::csv:
        append_csv_header(out, quantity_columns());
        out += ',';
        append_csv_header(out, summary_columns());
        out += '\n';
        break;
      case OutputFormat::json:
        out = "[";
        break;
      case OutputFormat::table: {
        const VariedQuantity& first = setup_.varied.front();
        if (grid()) {
          const VariedQuantity& second = setup_.varied.back();
          out += "Apogee in m, " + quantity_label(*first.quantity) + " down, " +
                 quantity_label(*second.quantity) + " across; " + fixed_quantities_text(setup_) +
                 "\n";
          const std::string corner =
              std::string(first.quantity->key) + "\\" + std::string(second.quantity->key);
          append_cell(out, corner, false);
          for (std::size_t j = 0; j < second.values.size(); ++j) {
            append_cell(out, number_string(second.values[j].value), j + 1 == second.values.size());
          }
          out += '\n';
        } else {
          out += "Sweep of " + quantity_label(*first.quantity) + "; " +
                 fixed_quantities_text(setup_) + "\n";
          append_cell(out, first.quantity->key, false);
          // The same width rule, figure.size() + 2, is used for the cells in result; changing one
          // without the other would put values out of line with their headings.
          for (std::string_view figure : table_figures) append_cell(out, figure, false, figure.size() + 2);
          append_cell(out, "status", true);
          out += '\n';
        }
        break;
      }
    }
    return out;
  }

  std::string footer(bool any_row) const {
    // The header leaves "[" without a line end, and run_sweep writes "\n" before the first object
    // and ",\n" before later ones. Without rows the output is therefore "[]", and with rows the
    // closing bracket stands on its own line.
    if (format_ == OutputFormat::json) return any_row ? "\n]\n" : "]\n";
    if (grid() && any_coast_limit_) {
      return "+: still climbing after the 1000 coasting steps; the apogee is at least this\n";
    }
    return "";
  }

  // The results of a block of flights, flown together.
  void flights(std::span<const std::uint64_t> indices, std::vector<SweepResult>& results) const {
    std::vector<Quantities> points;
    points.reserve(indices.size());
    for (std::uint64_t index : indices) points.push_back(sweep_point(setup_, index));
    // Sized before the call so that there is one summary per point. Points, summaries and indices
    // are then matched by position, and the results are appended in the order of the indices.
    std::vector<FlightSummary> summaries(points.size());
    summarize_flights(points, kind_, summaries);
    for (std::size_t i = 0; i < points.size(); ++i) {
      results.push_back(result(indices[i], points[i], summaries[i]));
    }
  }

  SweepResult result(std::uint64_t index, const Quantities& q, const FlightSummary& s) const {
    SweepResult result;
    // On an error the apogee stays NaN, so the flight still takes its place in the plot data
    // without giving a height.
    if (s.status != FlightStatus::error) result.apogee_m = to_float(s.apogee_m);
    result.coast_limit = s.status == FlightStatus::coast_limit;
    result.status = point_status(s.status);
    std::string& out = result.text;
    switch (format_) {
      case OutputFormat::csv:
        append_quantities_csv(out, q, false);
        append_summary_csv(out, s, true);
        out += '\n';
        break;
      case OutputFormat::json:
        out += '{';
        append_quantities_json(out, q, false);
        append_summary_json(out, s, true);
        out += '}';
        break;
      case OutputFormat::table:
        if (grid()) {
          // A grid row is spread over as many results as the second quantity has values. With 3
          // values, index 3 has j = 0 and writes the row's label before its cell, index 4 adds a
          // cell, and index 5 has j = 2 and ends the line. The results must therefore be written
          // in index order. With a single value, one result does all of this.
          const std::size_t inner = setup_.varied.back().values.size();
          const std::size_t j = static_cast<std::size_t>(index % inner);
          if (j == 0) {
            append_cell(out, number_string(quantity_value(q, *setup_.varied.front().quantity)),
                        false);
          }
          append_cell(out, grid_cell(s), j + 1 == inner);
          if (j + 1 == inner) out += '\n';
        } else {
          append_cell(out, number_string(quantity_value(q, *setup_.varied.front().quantity)),
                      false);
          for (std::string_view figure : table_figures) {
            // Stays empty when the flight failed; append_cell then writes blanks alone, which
            // keeps the status column in place. The figure is looked up by column name, so the
            // order of the table follows table_figures and not summary_figures().
            std::string cell;
            for (const SummaryFigure& f : summary_figures()) {
              if (f.column == figure && s.status != FlightStatus::error) {
                cell = number_string(s.*f.field);
              }
            }
            append_cell(out, cell, false, figure.size() + 2);
          }
          std::string status(status_name(s.status));
          // A failed flight also gives its error number and text here. As the last cell of the
          // line it needs no padding and may be of any length.
          if (s.status == FlightStatus::error) {
            status += " " + std::to_string(s.error_number) + " " + std::string(s.error_text);
          }
          append_cell(out, status, true);
          out += '\n';
        }
        break;
    }
    return result;
  }

  // A flight still climbing after the coasting steps: the grid says what "+" means.
  void note(const SweepResult& result) { any_coast_limit_ = any_coast_limit_ || result.coast_limit; }

 private:
  const SweepSetup& setup_;
  OutputFormat format_;
  ArithmeticKind kind_;
  bool any_coast_limit_ = false;
};

// Every check of the options, before any flight: the quantities, the
// varied values (their count first, so that a sweep too large is refused
// before its values are made) and the pictures.
SweepSetup sweep_setup(const SweepOptions& options, OutputFormat format) {
  // The code after each check relies on fail_usage not returning: with no plans, the writer would
  // later call front() on an empty vector.
  if (options.vary.empty() || options.vary.size() > 2) {
    fail_usage("sweep varies one or two quantities: give --vary once or twice");
  }
  std::vector<VariedPlan> plans;
  std::vector<StudiedQuantity> studied;
  std::uint64_t total = 1;
  for (const std::string& argument : options.vary) {
    plans.push_back(plan_varied_quantity(argument));
    const QuantityInfo& quantity = *plans.back().quantity;
    if (plans.size() == 2 && plans.front().quantity == &quantity) {
      fail_usage("--vary names " + std::string(quantity.key) +
                 " twice; vary two different quantities");
    }
    // Handed to read_quantities along with the texts, to tell it which quantities come from --vary
    // and the wording that says so.
    studied.push_back({quantity.name, "--vary " + std::string(quantity.key) + " varies"});
    total *= plans.back().count;  // each count is at most range_value_limit
  }
  // A product of at most two counts, tested while the values are still only planned. A total of
  // exactly 1,000,000,000 passes, and it fits the size_t casts in run_sweep even where size_t has
  // 32 bits.
  if (total > sweep_flight_limit) {
    fail_usage("the sweep gives " + std::to_string(total) + " flights, more than " +
               std::to_string(sweep_flight_limit) + "; use fewer values");
  }
  SweepSetup setup;
  setup.base = read_quantities(options.quantities, QuantitySource::command_line, studied);
  for (const VariedPlan& plan : plans) {
    setup.varied.push_back(make_varied_quantity(plan));
    const VariedQuantity& varied = setup.varied.back();
    // A quantity with a null field has no single member to assign, so its values are tried one by
    // one with set_quantity on a copy of the base. A refused value is reported by its text before
    // any output is written.
    if (varied.quantity->field != nullptr) continue;
    // The rocket's masses on the motor, for every value.
    Quantities q = setup.base;
    for (const StudyValue& value : varied.values) {
      if (!set_quantity(q, *varied.quantity, value.value)) {
        fail_usage("the masses of the rocket of --vary rocket value '" + value.text +
                   "' on the motor are beyond the binary32 range");
      }
    }
  }
  check_picture_options(options.pictures, format == OutputFormat::table);
  return setup;
}

void run_sweep(const SweepOptions& options, const CommonOptions& common) {
  const OutputFormat format = common.format_or(false);
  // Done before the header is written, so that a usage error does not leave half a table on
  // standard output. The writer and the callbacks below refer to this object until the function
  // ends.
  const SweepSetup setup = sweep_setup(options, format);
  const QuantityInfo& first = *setup.varied.front().quantity;
  const std::uint64_t total = sweep_size(setup);
  const ArithmeticKind kind = common.arithmetic;
  SweepWriter writer(setup, format, kind);
  StandardOutput& output = standard_output();
  output.write(writer.header());
  std::vector<double> apogees;
  std::vector<PointStatus> statuses;
  // Kept only for a plot, as a large sweep would otherwise hold an apogee and a status per flight
  // for nothing.
  if (options.pictures.plot) {
    apogees.reserve(static_cast<std::size_t>(total));
    statuses.reserve(static_cast<std::size_t>(total));
  }
  bool any_row = false;
  std::uint64_t next = 0;
  JobRunOptions run;
  run.threads = common.threads();
  run.total = static_cast<std::size_t>(total);
  // The first callback hands out the indices 0 to total - 1 and then nullopt to stop, the second
  // flies a block, and the third writes one result. The first and third change next, any_row, the
  // writer and the plot vectors without a lock, so neither may run concurrently with itself. The
  // grid and the plot also need the third to receive results in index order.
  run_job_blocks<std::uint64_t, SweepResult>(
      [&]() -> std::optional<std::uint64_t> {
        if (next == total) return std::nullopt;
        return next++;
      },
      [&writer](std::span<std::uint64_t> indices, std::vector<SweepResult>& results) {
        writer.flights(indices, results);
      },
      [&](SweepResult& result) {
        if (format == OutputFormat::json) output.write(any_row ? ",\n" : "\n");
        any_row = true;
        writer.note(result);
        output.write(result.text);
        if (options.pictures.plot) {
          apogees.push_back(result.apogee_m);
          statuses.push_back(result.status);
        }
      },
      run);
  output.write(writer.footer(any_row));
  output.flush();

  write_plot(options.pictures, [&](const std::string& file, PlotSize size) {
    const auto values = [](const VariedQuantity& v) {
      std::vector<double> x;
      // In the same order as sweep_point indexes them, so that position i on the axis belongs to
      // digit i of a flight's index.
      for (const StudyValue& value : v.values) x.push_back(to_float(value.value));
      return x;
    };
    const std::string title = "Apogee by " + quantity_label(first) +
                              (setup.varied.size() == 2
                                   ? " and " + quantity_label(*setup.varied.back().quantity)
                                   : "") +
                              "\n" + fixed_quantities_text(setup);
    if (setup.varied.size() == 1) {
      plot_sweep(file, quantity_label(first), values(setup.varied.front()), apogees, title, size,
                 statuses);
    } else {
      // The apogees are passed as one flat list in which the second quantity changes fastest: with
      // n second values, the flight for first value i and second value j is at i * n + j.
      plot_sweep_map(file, quantity_label(first), quantity_label(*setup.varied.back().quantity),
                     values(setup.varied.front()), values(setup.varied.back()), apogees, title,
                     size, statuses);
    }
  });
}

}  // namespace

void add_sweep_command(CLI::App& app, CommonOptions& common) {
  // Shared with the callback, which runs after this function has returned; a local object would be
  // gone by then. common is captured by reference, so the caller has to keep it alive until the
  // command has run.
  auto options = std::make_shared<SweepOptions>();
  CommandLine line(app, Command::sweep, common);
  line.quantities(options->quantities);
  line.texts("vary", options->vary)->required();
  add_picture_options(line, options->pictures);
  line.common_options();
  line.app().callback([options, &common] { run_sweep(*options, common); });
}

}  // namespace volo::vsim
