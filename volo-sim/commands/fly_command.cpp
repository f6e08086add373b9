// fly: one flight, its rows and its summary, in any model.
#include <CLI/CLI.hpp>

#include "volo-sim/commands/command_line.h"
#include "volo-sim/commands/commands.h"
#include "volo-sim/models/models.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/output/row_output.h"
#include "volo-sim/pictures/picture_options.h"

namespace volo::vsim {
namespace {

struct FlyOptions {
  ModelTexts texts;
  int every = 100;
  bool summary_only = false;
  bool wide = false;
  PictureOptions pictures;
};

// fly's output, written as the flight goes, whole rows at a time: in the
// table format the model's table of rows, then its summary in plain
// English; in CSV the rows, or with --summary-only the inputs and the
// summary as one row; in JSON one object of the inputs, the rows and the
// summary. The table is in the units asked for; CSV and JSON stay metric.
template <FlightModel M>
class FlyOutput : public RowSink<typename M::Row> {
 public:
  FlyOutput(const M& model, const typename M::Flight& flight, OutputFormat format, Units units,
            const FlyRequest& request)
      : model_(model), flight_(flight), format_(format), units_(units), request_(request) {
    WriterOptions options;
    options.document = format == OutputFormat::json;
    if (request.rows) options.list = "rows";
    writer_ = make_writer(format, options);
    model.add_input_fields(inputs_, &flight);
  }

  // Before the flight: the header of the rows of CSV and JSON.
  void begin() {
    if (format_ == OutputFormat::table || !request_.rows) return;
    Record columns;
    for (const FieldInfo& field : model_.row_fields(flight_)) columns.null(field.name);
    std::string text;
    writer_->header(text, columns, &inputs_);
    output_.text(text);
  }

  void start() override {
    if (format_ != OutputFormat::table) return;
    std::string text;
    model_.table_header(text, flight_, units_, request_);
    output_.text(text);
  }

  void row(const typename M::Row& row) override {
    std::string text;
    if (format_ == OutputFormat::table) {
      model_.table_row(text, row, units_, request_);
    } else {
      // A row whose values do not fit ends the rows (volo's run stops there).
      if (rows_ended_) return;
      record_.clear();
      if (!model_.add_row_fields(record_, row)) {
        rows_ended_ = true;
        return;
      }
      writer_->record(text, record_);
    }
    output_.row(text);
  }

  // After the flight: the summary, and the chart under it.
  void end(const typename M::Outcome& outcome, const std::vector<std::string>& chart) {
    std::string text;
    if (format_ == OutputFormat::table) {
      if (request_.rows) text += '\n';
      model_.summary_text(text, flight_, outcome, units_);
      if (!chart.empty()) append_chart(text, chart);
    } else {
      Record summary;
      if (format_ == OutputFormat::json) {
        summary.open("summary");
        model_.add_summary_fields(summary, outcome);
        summary.close();
      } else {
        summary = inputs_;
        model_.add_summary_fields(summary, outcome);
      }
      if (request_.rows) {
        writer_->footer(text, &summary);
      } else if (format_ == OutputFormat::json) {
        writer_->header(text, summary, &inputs_);
        writer_->footer(text, &summary);
      } else {
        writer_->header(text, summary);
        writer_->record(text, summary);
      }
    }
    output_.text(text);
    output_.flush();
  }

 private:
  const M& model_;
  const typename M::Flight& flight_;
  OutputFormat format_;
  Units units_;
  FlyRequest request_;
  std::unique_ptr<RecordWriter> writer_;
  Record inputs_;
  Record record_;
  bool rows_ended_ = false;
  RowOutput output_;
};

template <FlightModel M>
void fly(const M& model, const FlyOptions& options, const CommonOptions& common) {
  const OutputFormat format = common.format_or(true);
  const typename M::Flight flight =
      model
          .read_flight(options.texts.quantities, options.texts.options, InputSource::command_line,
                       {})
          .take();
  hint_units(model.quantities(flight));
  const PictureOptions& pictures = options.pictures;
  check_picture_options(pictures, format == OutputFormat::table);
  FlyRequest request;
  request.every = options.every;
  request.rows = !options.summary_only;
  request.wide = options.wide;
  request.trace = pictures.plot || pictures.chart;
  request.threads = common.threads();
  request.table = format == OutputFormat::table;
  FlyOutput<M> output(model, flight, format, common.units, request);
  output.begin();
  FlightPicture picture;
  const typename M::Outcome outcome =
      model.fly(flight, request, output, request.trace ? &picture : nullptr);
  std::vector<std::string> chart;
  if (pictures.chart && picture.trace.time_s.size() < 2) {
    chart.push_back("No chart: the flight ended before its first step.");
  } else if (pictures.chart) {
    chart = flight_chart(picture.trace, chart_width(pictures), chart_glyphs());
  }
  output.end(outcome, chart);
  write_plot(pictures, [&](const std::string& file, PlotSize size) {
    plot_flight(file, picture.trace,
                std::string(model.flight_title()) + "\n" + model.picture_subtitle(flight), size,
                picture.events);
  });
}

}  // namespace

void add_fly_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<FlyOptions>();
  CommandLine line(app, Command::fly, common);
  line.model_options(options->texts);
  line.number("every", options->every);
  line.flag("summary-only", options->summary_only);
  line.flag("wide", options->wide);
  line.picture_options(options->pictures);
  line.common_options();
  CLI::App* command = &line.app();
  line.app().callback([options, &common, command] {
    with_model(chosen_model(*command, options->texts), common.arithmetic,
               [&](const auto& model) { fly(model, *options, common); });
  });
}

}  // namespace volo::vsim
