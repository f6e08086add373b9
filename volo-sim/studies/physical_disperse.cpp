/*
 * Flies many samples of one rocket with randomly spread inputs and reports statistics of their
 * summary figures. make_setup turns the request into a single Setup, which the worker threads only
 * read; fly_sample draws one sample's inputs from the seed and its number, flies it and formats
 * its row. Results come back in sample order to run_physical_disperse, which tallies statuses and
 * collects figures, then writes the report and, last, the pictures. The options, the files and the
 * Setup must be ready before the first flight starts.
 */
#include "volo-sim/studies/physical_disperse.h"

#include <array>
#include <cmath>

#include "physical/atmosphere.h"
#include "physical/constants.h"
#include "physical/elementary.h"
#include "physical/flight.h"
#include "volo-sim/input/decimal.h"
#include "volo-sim/models/physical_output.h"
#include "volo-sim/models/volo_summary_format.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/samples_file.h"
#include "volo-sim/pictures/plot.h"
#include "volo-sim/studies/job_runner.h"
#include "volo-sim/studies/random.h"
#include "volo-sim/studies/statistics.h"

namespace volo::vsim {
namespace {

// The values index input_names, nominal_inputs and each sample's inputs, and fly_sample also uses
// the plain indexes 0 to 3, so a change of order must be made in all of them.
enum class Input { wind, angle, temperature, thrust_factor };
constexpr std::array<std::string_view, 4> input_names{"wind", "angle", "temperature",
                                                      "thrust_factor"};

// `amount` is the half-width of a uniform spread or the sigma of a normal one, in the input's own
// unit or, with `percent`, as a percentage of the nominal value's size.
struct InputSpread {
  Input input;
  double amount;
  bool percent;
};

// The summary figures whose statistics are given, by their columns.
constexpr std::string_view figure_columns[] = {
    "apogee_m",         "apogee_time_s",         "burnout_velocity_m_s",
    "max_velocity_m_s", "max_acceleration_m_s2", "rail_exit_velocity_m_s",
    "max_mach",         "optimum_delay_s",       "ejection_velocity_m_s",
    "descent_rate_m_s", "landing_time_s",        "landing_distance_m"};
// Two columns are also used by position: the apogee must stay first and the landing distance last,
// since the pictures take their data from those places.
constexpr std::size_t figure_count = std::size(figure_columns);
constexpr std::string_view statistic_names[] = {
    "mean", "standard_deviation", "min", "p5", "p50", "p95", "max"};
// The flight's statuses in their order, then a draw that cannot be flown.
constexpr std::string_view status_names[] = {"ok", "no_liftoff", "time_limit", "error", "invalid"};
// Must match the place of "invalid" in status_names; the lower indexes come straight from the
// flight's own status by a cast.
constexpr int invalid_status = 4;

// Starts out invalid with no figures, so fly_sample can return early without setting anything but
// the row.
struct Sample {
  int status = invalid_status;  // index into status_names
  std::array<std::optional<double>, figure_count> figures{};
  std::string row;  // its row of the samples' file, when there is one
};

// Draws of the physical inputs come from a stream of their own, apart from
// the quantities' (so that adding one kind of spread leaves the other's
// draws as they were).
constexpr std::uint64_t input_stream_tag = 0x70687973'6963616cull;

// A uniform draw in (-1, 1): (2k + 1 - 2^24) / 2^24 from the top 24 bits.
double uniform(std::uint64_t draw) {
  // k runs from 0 to 2^24 - 1, giving -1 + 2^-24 up to 1 - 2^-24. The numerator is odd, so the
  // result is never exactly 0 and the two signs are equally likely.
  const double k = static_cast<double>(draw >> 40);
  return (2 * k + 1 - 16777216.0) / 16777216.0;
}

// Marsaglia's polar method on 53-bit uniforms, with the model's own logarithm.
double normal(SampleStream& stream) {
  for (;;) {
    // The top 53 bits times 2^-52, less 1, give a value from -1 up to but not including 1.
    const double u = static_cast<double>(stream.next() >> 11) * 0x1p-52 - 1;
    const double v = static_cast<double>(stream.next() >> 11) * 0x1p-52 - 1;
    const double s = u * u + v * v;
    // Points outside the unit circle are drawn again, as is s = 0, whose logarithm and division
    // would fail. With u = 0.5 and v = 0, s is 0.25 and the result about 1.67. The second normal
    // value the method could give is dropped, so a call uses two draws per attempt.
    if (s > 0 && s < 1) return u * std::sqrt(-2 * physical::log_fixed(s) / s);
  }
}

// Filled before the run and shared by all workers without a lock, so it must not change while
// flights are flown. `samples_file` is borrowed from run_physical_disperse and stays null when no
// such file is wanted.
struct Setup {
  Quantities nominal;
  PhysicalFlightInput input;
  std::vector<Spread> quantity_spreads;
  std::vector<InputSpread> input_spreads;
  SpreadShape shape = SpreadShape::uniform;
  std::uint64_t seed = 1;
  std::array<double, 4> nominal_inputs{};
  const SamplesFile* samples_file = nullptr;
};

// A sample's row of the samples' file: its number, the quantities and the
// physical inputs drawn, and the summary of its flight (none: not flown).
// `warnings`, the summary's names, must outlive the record's writing.
void add_sample_fields(Record& record, std::uint64_t number, const Quantities* drawn,
                       const std::array<double, 4>& inputs, const physical::FlightSummary* summary,
                       const std::string& warnings) {
  record.integer("sample", static_cast<std::int64_t>(number));
  add_quantity_fields(record, drawn);
  for (std::size_t i = 0; i < input_names.size(); ++i) record.real(input_names[i], inputs[i]);
  if (summary != nullptr) {
    add_physical_summary_fields(record, *summary, warnings);
  } else {
    add_no_physical_summary_fields(record, "invalid");
  }
}

// Leaves through one of three exits: inputs out of range, a setup that cannot be built, or a flown
// sample. Each one calls row() first, so the samples' file gets a row for every sample.
Sample fly_sample(const Setup& setup, std::uint64_t number) {
  Sample out;
  const std::optional<Quantities> drawn =
      setup.quantity_spreads.empty()
          ? std::optional<Quantities>(setup.nominal)
          : draw_sample(setup.nominal, setup.quantity_spreads, setup.shape, setup.seed, number);
  std::array<double, 4> inputs = setup.nominal_inputs;
  std::optional<physical::FlightSummary> summary;
  // Captures by reference, so the row shows `inputs` and `summary` as they stand at the call;
  // without a summary it is marked invalid. Formatting here, on the worker, leaves only the
  // writing to the delivery.
  const auto row = [&] {
    if (setup.samples_file == nullptr) return;
    Record record;
    const std::string warnings = summary ? physical::warning_names(summary->warnings) : "";
    add_sample_fields(record, number, drawn ? &*drawn : nullptr, inputs,
                      summary ? &*summary : nullptr, warnings);
    setup.samples_file->format(out.row, record);
  };
  SampleStream stream(splitmix64_mix(setup.seed ^ input_stream_tag), number);
  // The spreads share one stream in the order they were given, so swapping two --spread arguments
  // changes the values drawn. The inputs are drawn even when `drawn` is empty, so that the row can
  // show them.
  for (const InputSpread& spread : setup.input_spreads) {
    double& value = inputs[static_cast<std::size_t>(spread.input)];
    // The percentage is of the nominal's absolute value: a wind of -8 with 10% gives a size of
    // 0.8. A nominal of 0 with a percentage does not spread at all.
    const double size = spread.percent ? std::fabs(value) * spread.amount / 100 : spread.amount;
    const double r = setup.shape == SpreadShape::uniform ? uniform(stream.next()) : normal(stream);
    value = value + size * r;
  }
  // The angle must lie strictly between -90 and 90 degrees and the temperature above absolute
  // zero. Written as a negated condition, the test also turns away a NaN.
  if (!drawn || !(std::fabs(inputs[1]) < 90 && inputs[2] > -physical::celsius_zero_k)) {
    row();
    return out;
  }
  std::optional<physical::FlightSetup> flown =
      physical_setup_with(setup.input, setup.nominal, *drawn);
  if (!flown) {
    row();
    return out;
  }
  physical::FlightSetup& s = *flown;
  // A wide spread can draw a negative factor: 1 with amount 0.5 and r = -2.4 gives -0.2, which
  // flies as 0. The samples' row keeps the -0.2 as drawn.
  const double factor = std::max(0.0, inputs[3]);
  if (factor != 1) s.thrust = s.thrust.scaled(factor);
  s.wind_m_s = inputs[0];
  s.angle_deg = inputs[1];
  s.site.temperature_c = inputs[2];
  s.interval_s = 0;
  summary = physical::fly(s);
  out.status = static_cast<int>(summary->status);
  // A figure the flight does not have stays empty and is later left out of that column's count and
  // statistics.
  for (std::size_t i = 0; i < figure_count; ++i) {
    out.figures[i] = physical_figure(*summary, figure_columns[i]);
  }
  row();
  return out;
}

// Reads the spreads first, so a bad --spread is reported before the quantities are read. The
// nominal setup it leaves in `input` is the one each sample starts from.
Setup make_setup(const PhysicalDisperseRequest& r) {
  Setup setup;
  for (const std::string& argument : r.spreads) {
    // Without an '=' the name is the whole argument and the amount below is empty, which ends in
    // the usage error.
    const std::string_view name = std::string_view(argument).substr(0, argument.find('='));
    if (!is_physical_spread(name)) {
      const Spread spread = parse_spread(argument);
      for (const Spread& other : setup.quantity_spreads) {
        if (other.quantity == spread.quantity) {
          fail_usage("--spread names " + std::string(spread.quantity->key) + " twice");
        }
      }
      setup.quantity_spreads.push_back(spread);
      continue;
    }
    // The amount still has its '=' here: "wind=10%" leaves "=10%", then "=10" with percent set,
    // and the number read is 10.
    std::string_view amount = std::string_view(argument).substr(name.size());
    bool percent = false;
    if (!amount.empty() && amount.back() == '%') {
      percent = true;
      amount.remove_suffix(1);
    }
    // The '=' is skipped only when there is something to skip, because substr(1) on an empty view
    // throws.
    const DecimalReading a = read_decimal(amount.empty() ? amount : amount.substr(1));
    if (amount.empty() || !a || a.value < 0) {
      fail_usage("--spread '" + argument + "': expected NAME=A or NAME=A% with A 0 or more");
    }
    // is_physical_spread has already matched the name, so the loop always finds it and the initial
    // value never decides.
    Input input = Input::wind;
    for (std::size_t i = 0; i < input_names.size(); ++i) {
      if (input_names[i] == name) input = static_cast<Input>(i);
    }
    // A second spread of one input would be applied on top of the first one's draw, no longer
    // around the nominal value.
    for (const InputSpread& other : setup.input_spreads) {
      if (other.input == input) fail_usage("--spread names " + std::string(name) + " twice");
    }
    setup.input_spreads.push_back({input, a.value, percent});
  }
  setup.nominal = read_quantities(r.quantities, QuantitySource::command_line);
  setup.input = physical_input(setup.nominal, r.quantities.motor,
                               constant_thrust_given(r.quantities), r.physical);
  // Without a delay given, every sample ejects at the delay recommended for
  // the nominal flight, as the rocket would be flown: the study then shows
  // how the ejection's speed spreads with it.
  physical::FlightSetup& s = setup.input.setup;
  if (!s.delay_s) {
    if (const std::optional<physical::DelayChoice> choice = physical::recommend_delay(s)) {
      s.delay_s = choice->delay_s;
    }
  }
  // Cleared only now, so recommend_delay is still passed the setup with its list.
  s.listed_delays_s.clear();
  // The temperature is taken from the atmosphere at 0 and turned from kelvin into Celsius.
  // fly_sample writes it into the site of each sample, spread or not, so it has to be the nominal
  // flight's own value. The factor of 1 leaves the thrust unscaled.
  setup.nominal_inputs = {
      s.wind_m_s, s.angle_deg,
      physical::Atmosphere(s.site).at(0).temperature_k - physical::celsius_zero_k, 1};
  setup.shape = r.normal ? SpreadShape::normal : SpreadShape::uniform;
  setup.seed = r.seed ? parse_seed(*r.seed) : 1;
  return setup;
}

}  // namespace

bool is_physical_spread(std::string_view name) {
  for (std::string_view n : input_names) {
    if (n == name) return true;
  }
  return false;
}

// "out/plot.svg" becomes "out/plot-landing.svg". In "runs.v2/plot" the last dot belongs to the
// directory, so the suffix goes at the end: "runs.v2/plot-landing".
std::string landing_picture_path(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return path + "-landing";
  }
  return path.substr(0, dot) + "-landing" + path.substr(dot);
}

// The request, the picture options and the files are dealt with before the flights, so a mistake
// there does not cost a whole run.
void run_physical_disperse(const PhysicalDisperseRequest& r) {
  Setup setup = make_setup(r);
  check_picture_options(r.pictures, r.format == OutputFormat::table);
  if (r.pictures.plot) check_plot_file(landing_picture_path(*r.pictures.plot));
  std::optional<SamplesFile> samples_file;
  if (!r.samples_out.empty()) {
    Record columns;
    const std::string no_warnings;
    // The columns come from the function that fills the rows, here without a draw or a flight, so
    // the two cannot drift apart in their input fields.
    add_sample_fields(columns, 0, nullptr, setup.nominal_inputs, nullptr, no_warnings);
    samples_file.emplace(r.samples_out, columns);
    // Must be set before the run, as workers format a row only when this pointer is there; the
    // optional outlives them.
    setup.samples_file = &*samples_file;
  }
  const bool apogees_kept = r.pictures.plot || r.pictures.chart;
  std::vector<double> apogees, landings;
  // Every figure of every flight is kept for the percentiles, so memory grows with the samples:
  // 100,000 flights hold up to 1.2 million values.
  std::array<std::vector<Single>, figure_count> values;
  std::array<std::uint64_t, std::size(status_names)> statuses{};
  JobRunOptions run;
  run.threads = r.threads;
  run_numbered_jobs<Sample>(
      r.samples,
      [&setup](std::span<std::uint64_t> numbers, std::vector<Sample>& samples) {
        for (std::uint64_t n : numbers) samples.push_back(fly_sample(setup, n));
      },
      [&](Sample& sample) {
        // The tallies and vectors need no lock, since results are delivered on one thread at a
        // time; sample order also keeps the rows and values the same for any thread count.
        ++statuses[static_cast<std::size_t>(sample.status)];
        if (apogees_kept && sample.figures[0]) apogees.push_back(*sample.figures[0]);
        if (r.pictures.plot && sample.figures[figure_count - 1]) {
          landings.push_back(*sample.figures[figure_count - 1]);
        }
        if (samples_file) samples_file->write_row(sample.row);
        for (std::size_t i = 0; i < figure_count; ++i) {
          if (sample.figures[i])
            values[i].push_back(from_float(static_cast<float>(*sample.figures[i])));
        }
      },
      run);
  if (samples_file) samples_file->close();

  std::string spreads;
  for (const std::string& s : r.spreads) spreads += (spreads.empty() ? "" : " ") + s;
  std::string out;
  if (r.format == OutputFormat::table) {
    out += "Dispersion of " + std::to_string(r.samples) + " flights (physical model), " +
           (setup.shape == SpreadShape::uniform ? "uniform spreads (within +-A)"
                                                : "normal spreads (sigma A)") +
           ": " + spreads + "; seed " + std::to_string(setup.seed) + "\n";
    out += "Nominal: " + quantities_text(setup.nominal, r.units) + "\n";
    if (!setup.nominal.motor_name.empty()) out += "Motor: " + setup.nominal.motor_name + "\n";
    if (setup.input.setup.delay_s) {
      out += "Delay: ";
      append_real(out, *setup.input.setup.delay_s);
      out += " s\n";
    }
    out += '\n';
  }
  WriterOptions options;
  options.document = r.format == OutputFormat::json;
  options.list = "figures";
  const bool table = r.format == OutputFormat::table;
  if (table) {
    // Nine columns: the figure's name, its count and the seven statistics. A statistic added to
    // the table needs a width here too.
    options.widths = {24, 7, 9, 9, 9, 9, 9, 9, 9};
    options.column_gap = 1;
    options.units = r.units;
  }
  const std::unique_ptr<RecordWriter> writer = make_writer(r.format, options);
  Record lead;
  lead.text("model", "physical");
  lead.integer("samples", static_cast<std::int64_t>(r.samples));
  lead.integer("seed", static_cast<std::int64_t>(setup.seed));
  lead.real("delay_s", setup.input.setup.delay_s);
  Record record;
  // The table names the standard deviation sd, to fit its column.
  const auto statistic_name = [&](std::size_t k) {
    return r.format == OutputFormat::table && k == 1 ? std::string_view("sd") : statistic_names[k];
  };
  std::string name;  // the figure's name, alive while its record is written
  // `header`: the columns' names, which the figures' units leave as they are.
  const auto figure_record = [&](std::size_t i, bool header = false) {
    record.clear();
    // In imperial units the table's figures converted, their names saying
    // to what; else every figure to 4 digits.
    const std::string_view column = figure_columns[i];
    const bool converted = table && !header && r.units == Units::imperial;
    // The unit is read off the end of the column's name. "max_mach" contains "_m" but does not end
    // in a unit, so it stays plain and keeps its name.
    const Measure measure = !converted                  ? Measure::plain
                            : column.ends_with("_m")    ? Measure::height
                            : column.ends_with("_m_s")  ? Measure::velocity
                            : column.ends_with("_m_s2") ? Measure::acceleration
                                                        : Measure::plain;
    name = column;
    if (measure != Measure::plain) {
      // The last "_m" is the unit: "apogee_m" becomes "apogee_ft" and "burnout_velocity_m_s"
      // becomes "burnout_velocity_ft_s".
      name.replace(name.rfind("_m"), 2, "_ft");
    }
    record.text("figure", name);
    // A copy, so values[i] keeps its order of delivery; figure 0 is described twice, once for the
    // header.
    std::vector<Single> sorted = values[i];
    record.integer("count", static_cast<std::int64_t>(sorted.size()));
    if (sorted.empty()) {
      // A figure no flight had still gets its row, with a count of 0 and every statistic null, so
      // the columns stay the same.
      for (std::size_t k = 0; k < std::size(statistic_names); ++k) record.null(statistic_name(k));
      return;
    }
    const FigureStatistics st = describe(sorted);
    const std::array<std::optional<Single>, 7> v{
        st.mean, st.standard_deviation, st.minimum, st.p5, st.p50, st.p95, st.maximum};
    for (std::size_t k = 0; k < v.size(); ++k) record.number(statistic_name(k), v[k], measure);
  };
  figure_record(0, true);
  writer->header(out, record, &lead);
  for (std::size_t i = 0; i < figure_count; ++i) {
    figure_record(i);
    writer->record(out, record);
  }
  Record trail;
  trail.open_list("statuses");
  std::string shares;
  for (std::size_t k = 0; k < statuses.size(); ++k) {
    trail.open("");
    trail.text("status", status_names[k]);
    trail.integer("count", static_cast<std::int64_t>(statuses[k]));
    // The share is of all samples asked for, those that could not be flown included; statuses with
    // a count of 0 are listed too.
    trail.number("share", share(statuses[k], r.samples));
    trail.close();
    shares += (shares.empty() ? "" : ", ") + std::string(status_names[k]) + " " +
              std::to_string(statuses[k]);
  }
  trail.close();
  writer->footer(out, &trail);
  if (r.format != OutputFormat::json) out += "\nStatus: " + shares + "\n";
  const std::string flights = std::to_string(r.samples) + " flights";
  if (r.pictures.chart) {
    append_chart(out, histogram_chart("Apogees of " + flights + " (" +
                                          std::to_string(apogees.size()) + " with an apogee)",
                                      apogees, "m", chart_width(r.pictures), 10, chart_glyphs()));
  }
  // The report is written and flushed before the pictures are drawn, so a failing picture does not
  // hold it back.
  standard_output().write(out);
  standard_output().flush();
  const std::string subtitle = "\n" + picture_subtitle(setup.nominal, true) + " (physical model)";
  write_plot(r.pictures, [&](const std::string& file, PlotSize size) {
    plot_histogram(file, apogees, "Apogees of " + flights + subtitle, size);
    // Derived from the name write_plot passes in, by the same function whose result was checked
    // before the flights.
    plot_histogram(landing_picture_path(file), landings,
                   "Landing points of " + flights + ", downrange" + subtitle, size,
                   "landing distance (m)");
  });
}

}  // namespace volo::vsim
