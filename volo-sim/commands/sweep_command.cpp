// sweep: a flight for every value of one or two varied variables, one
// summary row each, or for two in table format a grid of one figure, in any
// model.
#include <CLI/CLI.hpp>
#include <cmath>

#include "volo-sim/commands/command_line.h"
#include "volo-sim/commands/commands.h"
#include "volo-sim/models/models.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/pictures/picture_options.h"
#include "volo-sim/studies/job_runner.h"
#include "volo-sim/studies/sweep.h"

namespace volo::vsim {
namespace {

struct SweepOptions {
  ModelTexts texts;
  std::vector<std::string> vary;
  std::string plot_figure = "apogee_m";
  PictureOptions pictures;
};

// The grid's cells are this wide, at least.
constexpr std::size_t grid_column_width = 14;
// The rows' columns in the table format are this wide, at least.
constexpr std::size_t table_column_width = 12;

struct SweepResult {
  std::string text;
  // The figure plotted; NaN where the flight has none, except at a limit
  // (volo's coasting, the physical model's time) where the apogee is at
  // least the height there.
  double value = NAN;
  bool at_limit = false;
  PointStatus status = PointStatus::apogee;  // its marker on a plot
};

// A cell of the grid, at least one blank after it unless it is the last.
void append_grid_cell(std::string& out, std::string_view cell, bool last) {
  out += cell;
  if (!last) out.append(cell.size() < grid_column_width ? grid_column_width - cell.size() : 1, ' ');
}

// "Apogee": a label as the start of a sentence.
std::string capitalized(std::string_view label) {
  std::string text(label);
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() -= 'a' - 'A';
  return text;
}

// A figure as a picture names it: its label and unit.
PlotFigure figure_of(const FieldInfo& field) {
  return {std::string(field.label),
          std::string(unit_symbol(field.measure, Units::metric, field.unit))};
}

// " (physical model)" for a model other than the default, which the
// headings name.
std::string model_note(const ModelInfo& model) {
  if (&model == model_infos().front()) return "";
  return " (" + std::string(model.name) + " model)";
}

template <FlightModel M>
class SweepWriter {
 public:
  SweepWriter(const M& model, const SweepSetup<typename M::Flight>& setup, std::size_t figure,
              OutputFormat format, Units units)
      : model_(model),
        setup_(setup),
        figure_(figure),
        format_(format),
        units_(units),
        writer_(make_writer(format, options(units))) {
    for (const VariedValues& v : setup.varied) varied_.push_back(v.variable);
  }

  bool grid() const { return format_ == OutputFormat::table && setup_.varied.size() == 2; }

  std::string header() const {
    std::string out;
    const std::string fixed =
        model_.fixed_text(setup_.nominal, varied_) + model_note(model_.info());
    const Variable& first = *varied_.front();
    if (grid()) {
      const Variable& second = *varied_.back();
      const FieldInfo& field = model_.info().summary_fields[figure_];
      out += capitalized(field.label) + " in " +
             std::string(unit_symbol(field.measure, units_, field.unit)) + ", " +
             variable_label(first) + " down, " + variable_label(second) + " across; " + fixed +
             "\n";
      append_grid_cell(out, std::string(first.name) + "\\" + std::string(second.name), false);
      const std::vector<StudyValue>& across = setup_.varied.back().values;
      for (std::size_t j = 0; j < across.size(); ++j) {
        append_grid_cell(out, value_text(second, across[j]), j + 1 == across.size());
      }
      out += '\n';
      return out;
    }
    if (format_ == OutputFormat::table) {
      std::string labels;
      for (const Variable* v : varied_)
        labels += (labels.empty() ? "" : " and ") + variable_label(*v);
      out += "Sweep of " + labels + "; " + fixed + "\n";
    }
    Record columns;
    add_fields(columns, setup_.nominal, nullptr, setup_.point(0));
    writer_->header(out, columns);
    return out;
  }

  std::string footer() const {
    std::string out;
    if (grid()) {
      if (any_at_limit_)
        out += "+: " + std::string(model_.limit_note()) + "; the apogee is at least this\n";
      return out;
    }
    writer_->footer(out);
    return out;
  }

  // The results of a block of flights, flown together.
  void flights(std::span<const std::uint64_t> indices, std::vector<SweepResult>& results) const {
    std::vector<typename M::Flight> points;
    points.reserve(indices.size());
    std::vector<std::vector<SetValue>> values;
    std::vector<bool> flyable;
    for (std::uint64_t index : indices) {
      values.push_back(setup_.point(index));
      Read<typename M::Flight> point = model_.with_values(setup_.nominal, values.back());
      flyable.push_back(static_cast<bool>(point));
      if (point) points.push_back(std::move(*point));
    }
    std::vector<typename M::Outcome> outcomes(points.size());
    model_.fly_many(points, outcomes);
    std::size_t next = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
      if (flyable[i]) {
        results.push_back(result(indices[i], &points[next], outcomes[next], values[i]));
        ++next;
      } else {
        results.push_back(result(indices[i], nullptr, model_.unflown(), values[i]));
      }
    }
  }

  // The result's text made the next in order.
  void place(SweepResult& result) {
    any_at_limit_ = any_at_limit_ || result.at_limit;
    if (!grid()) writer_->place(result.text);
  }

 private:
  static WriterOptions options(Units units) {
    WriterOptions o;
    o.units = units;
    o.column_width = table_column_width;
    return o;
  }

  // A value of a varied variable as the table shows it: a quantity's as the
  // shortest binary32 text, an option's as given.
  static std::string value_text(const Variable& variable, const StudyValue& value) {
    if (variable.quantity != nullptr)
      return number_string(from_float(static_cast<float>(value.value)));
    return value.text;
  }

  SweepResult result(std::uint64_t index, const typename M::Flight* flight,
                     const typename M::Outcome& outcome,
                     const std::vector<SetValue>& values) const {
    SweepResult result;
    const std::optional<double> figure = model_.figure(outcome, figure_);
    const std::optional<double> end = apogee_plotted() ? model_.end_height(outcome) : std::nullopt;
    result.value = figure.value_or(end.value_or(NAN));
    result.at_limit = !figure && end.has_value();
    result.status = model_.point(outcome);
    // A figure other than the apogee: a flight that flew and lifted off has
    // its value, or is marked as one without it.
    const bool flew =
        result.status != PointStatus::failed && result.status != PointStatus::no_liftoff;
    if (!apogee_plotted() && flew)
      result.status = figure ? PointStatus::apogee : PointStatus::missing;
    std::string& out = result.text;
    if (!grid()) {
      Record record;
      add_fields(record, flight != nullptr ? *flight : setup_.nominal, &outcome, values);
      writer_->format(out, record);
      return result;
    }
    const std::size_t inner = setup_.varied.back().values.size();
    const std::size_t j = static_cast<std::size_t>(index % inner);
    if (j == 0) {
      const VariedValues& down = setup_.varied.front();
      append_grid_cell(out, value_text(*down.variable, down.values[index / inner]), false);
    }
    const FieldInfo& field = model_.info().summary_fields[figure_];
    // A flight at the limit shows the height there, which the apogee is at
    // least: "+".
    std::string cell(model_.no_apogee_word(outcome));
    if (!std::isnan(result.value)) {
      cell = human_real(result.value, field.measure, units_) + (result.at_limit ? "+" : "");
    }
    append_grid_cell(out, cell, j + 1 == inner);
    if (j + 1 == inner) out += '\n';
    return result;
  }

  bool apogee_plotted() const { return model_.info().summary_fields[figure_].name == "apogee_m"; }

  // A row: in the table format the varied values, the model's sweep figures
  // and the status (with the error's number and text); else the inputs and
  // the whole summary. Without an outcome, the columns' names.
  void add_fields(Record& record, const typename M::Flight& flight,
                  const typename M::Outcome* outcome, const std::vector<SetValue>& values) const {
    if (format_ != OutputFormat::table) {
      model_.add_input_fields(record, &flight);
      if (outcome != nullptr) {
        model_.add_summary_fields(record, *outcome);
      } else {
        model_.add_no_summary_fields(record, "");
      }
      return;
    }
    for (const SetValue& v : values) {
      if (v.variable->quantity != nullptr) {
        record.entered(v.variable->name, from_float(static_cast<float>(v.value)),
                       v.variable->measure);
      } else {
        record.text(v.variable->name, v.text);
      }
    }
    const std::span<const FieldInfo> fields = model_.info().summary_fields;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      if (!fields[f].in_sweep) continue;
      std::optional<double> value;
      if (outcome != nullptr) value = model_.figure(*outcome, f);
      record.real(fields[f].name, value, fields[f].measure);
    }
    status_ = outcome != nullptr ? model_.status_text(*outcome) : "";
    record.text("status", status_);
  }

  const M& model_;
  const SweepSetup<typename M::Flight>& setup_;
  std::size_t figure_;
  OutputFormat format_;
  Units units_;
  std::unique_ptr<RecordWriter> writer_;
  std::vector<const Variable*> varied_;
  bool any_at_limit_ = false;
  // The status text of the row being formed (a record keeps no copy).
  static thread_local std::string status_;
};

template <FlightModel M>
thread_local std::string SweepWriter<M>::status_;

// The summary's figure --plot-figure names; a usage error naming the
// figures there are for any other.
template <FlightModel M>
std::size_t plot_figure(const M& model, const std::string& name) {
  const std::span<const FieldInfo> fields = model.info().summary_fields;
  std::string names;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].figure) continue;
    if (fields[i].name == name) return i;
    names += (names.empty() ? "" : ", ") + std::string(fields[i].name);
  }
  fail_usage("--plot-figure '" + name + "' is not a figure of the " +
             std::string(model.info().name) + " model's summary; expected one of " + names);
}

template <FlightModel M>
void run_sweep(const M& model, const SweepOptions& options, const CommonOptions& common) {
  const OutputFormat format = common.format_or(false);
  const std::size_t figure = plot_figure(model, options.plot_figure);
  const SweepSetup<typename M::Flight> setup =
      sweep_setup(model, options.vary, options.texts.quantities, options.texts.options);
  check_picture_options(options.pictures, format == OutputFormat::table);
  hint_units(model.quantities(setup.nominal));
  const std::uint64_t total = setup.size();
  SweepWriter<M> writer(model, setup, figure, format, common.units);
  StandardOutput& output = standard_output();
  output.write(writer.header());
  std::vector<double> values;
  std::vector<PointStatus> statuses;
  const bool plotted = options.pictures.plot.has_value();
  if (plotted) {
    values.reserve(static_cast<std::size_t>(total));
    statuses.reserve(static_cast<std::size_t>(total));
  }
  JobRunOptions run;
  run.threads = common.threads();
  run.block_size = M::study_block_size;
  run_numbered_jobs<SweepResult>(
      total,
      [&writer](std::span<std::uint64_t> indices, std::vector<SweepResult>& results) {
        writer.flights(indices, results);
      },
      [&](SweepResult& result) {
        writer.place(result);
        output.write(result.text);
        if (plotted) {
          values.push_back(result.value);
          statuses.push_back(result.status);
        }
      },
      run);
  output.write(writer.footer());
  output.flush();

  write_plot(options.pictures, [&](const std::string& file, PlotSize size) {
    std::vector<std::string> labels;
    std::vector<std::vector<double>> axes;
    for (const VariedValues& v : setup.varied) {
      labels.push_back(variable_label(*v.variable));
      std::vector<double>& x = axes.emplace_back();
      for (const StudyValue& value : v.values) x.push_back(value.value);
    }
    const FieldInfo& field = model.info().summary_fields[figure];
    std::vector<const Variable*> varied;
    for (const VariedValues& v : setup.varied) varied.push_back(v.variable);
    std::string title = capitalized(field.label) + " by " + labels.front();
    if (labels.size() == 2) title += " and " + labels.back();
    const std::string note = model_note(model.info());
    title += "\n" + (note.empty() ? "" : note.substr(2, note.size() - 3) + "; ") +
             model.fixed_text(setup.nominal, varied);
    if (axes.size() == 1) {
      plot_sweep(file, labels.front(), axes.front(), values, title, size, statuses,
                 figure_of(field));
    } else {
      plot_sweep_map(file, labels.front(), labels.back(), axes.front(), axes.back(), values, title,
                     size, statuses, figure_of(field));
    }
  });
}

}  // namespace

void add_sweep_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<SweepOptions>();
  CommandLine line(app, Command::sweep, common);
  line.model_options(options->texts);
  line.texts("vary", options->vary)->required();
  line.text("plot-figure", options->plot_figure);
  line.picture_options(options->pictures);
  line.common_options();
  CLI::App* command = &line.app();
  line.app().callback([options, &common, command] {
    with_model(chosen_model(*command, options->texts), common.arithmetic,
               [&](const auto& model) { run_sweep(model, *options, common); });
  });
}

}  // namespace volo::vsim
