// batch: one flight per row of a CSV file, one output row per input row, in
// order, the input's other columns carried over, in any model.
#include <fcntl.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "platform/standard_streams.h"
#include "volo-sim/commands/command_line.h"
#include "volo-sim/commands/commands.h"
#include "volo-sim/input/csv_reader.h"
#include "volo-sim/input/motor_file.h"
#include "volo-sim/models/models.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/output/row_output.h"
#include "volo-sim/output/text.h"
#include "volo-sim/studies/job_runner.h"
#include "volo-sim/studies/stop_signals.h"

namespace volo::vsim {
namespace {

constexpr std::string_view bad_input_status = "bad_input";
// Columns of the table format are as wide as their names, at least this.
constexpr std::size_t table_column_width = 10;
// Most names a message lists of a header.
constexpr std::size_t names_shown = 12;

struct BatchOptions {
  std::string input;              // empty: standard input
  std::optional<char> separator;  // else detected from the header
  ModelTexts texts;               // --model and its options for every row
};

// Where each input column goes.
struct BatchLayout {
  std::array<std::optional<std::size_t>, 6> quantity_column;  // by QuantityName
  std::optional<std::size_t> motor_column;                    // motor_file: FILE.eng[:NAME]
  std::optional<std::size_t> rocket_column;                   // rocket: grams without the motor
  // The columns of the model's own inputs (wind, rail, ...): each row's values.
  std::vector<std::pair<const InputInfo*, std::size_t>> input_columns;
  std::vector<std::size_t> carried;  // input columns carried over (motor_file and rocket too)
  std::vector<std::string> carried_names;
  // Their JSON member names: the header's, or column_N (N from 1) for a name
  // that is empty, repeats an earlier one or is one of the output's.
  std::vector<std::string> carried_json_names;
  std::vector<std::string> unread;  // carried columns no model reads
  std::size_t columns = 0;
  // How the cells are read: a decimal comma (with ';' between the fields),
  // and the folder that a file's relative path starts from (empty: the
  // working folder).
  bool decimal_comma = false;
  std::filesystem::path folder;
};

// "a, b and c" (or with `last` ", ": "a, b, c") of the first few, and how
// many there are.
std::string names_list(const std::vector<std::string>& names, std::string_view last = " and ") {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < names_shown; ++i) {
    text += std::string(i == 0 ? "" : i + 1 == names.size() ? last : ", ") + printable(names[i]);
  }
  if (names.size() > names_shown) text += ", ... (" + std::to_string(names.size()) + " columns)";
  return text;
}

// The names of every model's outputs: a column named so is an output's (a
// file of results can be flown again), neither read nor carried.
const std::unordered_set<std::string_view>& output_names() {
  static const std::unordered_set<std::string_view> names = [] {
    std::unordered_set<std::string_view> all{"reason", "motor", "model"};
    for (const ModelInfo* model : model_infos()) {
      for (const FieldInfo& field : model->summary_fields) all.insert(field.name);
    }
    return all;
  }();
  return names;
}

// The carried columns' JSON member names: the header's, with bytes that are
// not UTF-8 replaced, or column_N (N from 1) for a name that is empty,
// repeats an earlier one or is one of the output's. A generated name that
// meets a real one takes a suffix _2, _3, ...
std::vector<std::string> json_names(const BatchLayout& layout,
                                    const std::vector<std::string>& header) {
  std::unordered_set<std::string> used{"inputs", "reason", "physical_inputs"};
  for (std::string_view name : output_names()) used.emplace(name);
  std::vector<std::string> names(layout.carried.size());
  std::vector<bool> generated(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    names[k] = valid_utf8(header[layout.carried[k]]);
    generated[k] = names[k].empty() || !used.insert(names[k]).second;
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (!generated[k]) continue;
    const std::string base = "column_" + std::to_string(layout.carried[k] + 1);
    names[k] = base;
    for (int n = 2; !used.insert(names[k]).second; ++n) names[k] = base + "_" + std::to_string(n);
  }
  return names;
}

// The model, of those not flown, that reads a column of this name.
const ModelInfo* other_model_reading(std::string_view name, const ModelInfo& flown) {
  for (const ModelInfo* model : model_infos()) {
    if (model != &flown && find_input(*model, name) != nullptr) return model;
  }
  return nullptr;
}

BatchLayout read_layout(const std::vector<std::string>& header, const std::string& input_name,
                        const ModelInfo& model, const OptionTexts& options) {
  BatchLayout layout;
  layout.columns = header.size();
  std::vector<std::string> foreign;  // columns of another model
  const ModelInfo* foreign_model = nullptr;
  const auto twice = [&](const std::string& name) {
    fail_input_output(input_name + ":1: the column " + name + " is named twice");
  };
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = lower_trimmed(header[i]);
    if (const QuantityInfo* info = find_quantity(name)) {
      auto& slot = layout.quantity_column[static_cast<std::size_t>(info->name)];
      if (slot) twice(name);
      slot = i;
      continue;
    }
    if (const InputInfo* input = find_input(model, name)) {
      for (const auto& [read, column] : layout.input_columns) {
        if (read == input) twice(name);
      }
      layout.input_columns.emplace_back(input, i);
      continue;
    }
    if (const ModelInfo* other = other_model_reading(name, model)) {
      foreign.push_back(name);
      foreign_model = other;
      continue;
    }
    if (output_names().contains(name)) continue;
    if (name == "motor_file") {
      layout.motor_column = i;
    } else if (name == rocket_info().key) {
      layout.rocket_column = i;
    } else {
      layout.unread.push_back(header[i]);
    }
    layout.carried.push_back(i);
    layout.carried_names.push_back(header[i]);
  }
  if (!foreign.empty()) {
    fail_usage(input_name + ":1: the column" + (foreign.size() == 1 ? " " : "s ") +
               names_list(foreign) + (foreign.size() == 1 ? " is" : " are") + " read by --model " +
               std::string(foreign_model->name) + "; give it, or rename the column" +
               (foreign.size() == 1 ? "" : "s"));
  }
  layout.carried_json_names = json_names(layout, header);
  // A motor file gives burn time, thrust and masses; an input that replaces
  // a quantity (a drag curve), in a column or on the command line, gives it.
  const auto replaced = [&](QuantityName name) {
    for (const InputInfo& input : model.inputs) {
      if (!input.replaces_quantity(name)) continue;
      if (options.find(input.name) != nullptr) return true;
      for (const auto& [read, column] : layout.input_columns) {
        if (read == &input) return true;
      }
    }
    return false;
  };
  std::string missing;
  for (const QuantityInfo& info : quantity_infos()) {
    if (layout.quantity_column[static_cast<std::size_t>(info.name)]) continue;
    if (layout.motor_column && given_by_motor(info.name)) continue;
    if (replaced(info.name)) continue;
    missing += (missing.empty() ? "" : ", ") + std::string(info.key);
  }
  if (!missing.empty()) {
    fail_input_output(input_name + ":1: the header has no column for " + missing + " (it names " +
                      names_list(header, ", ") +
                      "); expected a header naming the columns burn, full, empty, thrust, "
                      "diameter and drag (or motor_file and rocket for the first four)");
  }
  return layout;
}

using BatchJob = CsvRecord;

// Turns a block of input rows into output rows: reads each row's
// quantities and options, flies the good rows side by side, and forms each
// row's fields.
template <FlightModel M>
class BatchRows {
 public:
  BatchRows(const M& model, const typename M::Options& options, const BatchLayout& layout,
            OutputFormat format, Units units, char separator)
      : model_(model),
        options_(options),
        layout_(layout),
        names_(format == OutputFormat::json ? layout.carried_json_names : layout.carried_names),
        writer_(make_writer(format, writer_options(units, separator))) {}

  std::string header() const {
    std::string out;
    Record columns;
    add_carried(columns, {});
    model_.add_input_fields(columns, nullptr);
    model_.add_no_summary_fields(columns, "");
    columns.null("reason");
    writer_->header(out, columns);
    return out;
  }

  void place(std::string& row) const { writer_->place(row); }

  std::string footer() const {
    std::string out;
    writer_->footer(out);
    return out;
  }

  // The output rows of a block of input rows, in order; a row's problem is
  // set when it cannot be flown. The rows are read, flown and written a part
  // of the block at a time (no buffer of a whole block's flights, which the
  // allocator would map afresh for every block), and each row's text keeps no
  // room beyond its length: the runner holds many blocks' texts at once.
  void rows(std::span<BatchJob> jobs, std::vector<std::string>& out) const {
    for (std::size_t first = 0; first < jobs.size(); first += rows_flown_together) {
      const std::span<BatchJob> part =
          jobs.subspan(first, std::min(rows_flown_together, jobs.size() - first));
      rows_of_part(part, out);
    }
  }

 private:
  // Rows read, flown side by side and written together.
  static constexpr std::size_t rows_flown_together = 256;

  void rows_of_part(std::span<BatchJob> jobs, std::vector<std::string>& out) const {
    std::vector<typename M::Flight> flights;
    flights.reserve(jobs.size());
    std::vector<bool> good(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      Read<typename M::Flight> flight = read_row(jobs[i]);
      good[i] = static_cast<bool>(flight);
      if (good[i]) {
        flights.push_back(std::move(*flight));
      } else if (jobs[i].problem.empty()) {
        jobs[i].problem = flight.problem().message;
      }
    }
    std::vector<typename M::Outcome> outcomes(flights.size());
    model_.fly_many(flights, outcomes);
    Record record;
    std::size_t next = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      record.clear();
      add_carried(record, jobs[i].fields);
      if (good[i]) {
        model_.add_input_fields(record, &flights[next]);
        model_.add_summary_fields(record, outcomes[next]);
        ++next;
        record.null("reason");
      } else {
        const std::vector<std::string>& fields = jobs[i].fields;
        model_.add_input_texts(record,
                               [&](std::string_view column) { return cell(fields, column); });
        model_.add_no_summary_fields(record, bad_input_status);
        record.text("reason", jobs[i].problem);
      }
      std::string text;
      writer_->format(text, record);
      text.shrink_to_fit();
      out.push_back(std::move(text));
    }
  }

  // CSV goes out with the separator and the decimal sign it came in with.
  WriterOptions writer_options(Units units, char separator) const {
    WriterOptions options;
    options.units = units;
    options.column_width = table_column_width;
    options.separator = separator;
    options.decimal_comma = layout_.decimal_comma;
    return options;
  }

  // The row's own values, then a motor file's for those it leaves empty;
  // its cells of the model's options over the command line's.
  Read<typename M::Flight> read_row(BatchJob& job) const {
    const std::vector<std::string>& fields = job.fields;
    if (!job.problem.empty()) return Problem::usage(job.problem);
    if (fields.size() > layout_.columns) return Problem::usage(extra_fields(fields));
    QuantityTexts texts;
    for (const QuantityInfo& info : quantity_infos()) {
      const std::size_t i = static_cast<std::size_t>(info.name);
      if (const std::string* text = nonblank(fields, layout_.quantity_column[i])) {
        texts.named[i] = number_text(*text);
      }
    }
    if (const std::string* motor = nonblank(fields, layout_.motor_column)) {
      texts.motor = motor_reference_in(layout_.folder, *motor);
    }
    if (const std::string* rocket = nonblank(fields, layout_.rocket_column)) {
      texts.rocket = number_text(*rocket);
    }
    OptionTexts cells;
    for (const auto& [input, column] : layout_.input_columns) {
      if (const std::string* text = nonblank(fields, column)) {
        cells.given.emplace_back(input->name, input->file ? path_text(*text) : number_text(*text));
      }
    }
    return model_.read_row(texts, options_, cells);
  }

  // A row with more fields than the header: what it is, and the fields past
  // the header's, so that nothing of the row is lost.
  std::string extra_fields(const std::vector<std::string>& fields) const {
    std::string text = "the row has " + std::to_string(fields.size()) + " fields, the header " +
                       std::to_string(layout_.columns) + "; past the header:";
    for (std::size_t i = layout_.columns; i < fields.size(); ++i) {
      text += (i == layout_.columns ? " '" : ", '") + fields[i] + "'";
    }
    return text;
  }

  // A number's text as an entry reads it: with a decimal comma, as
  // spreadsheets write numbers between semicolons, the comma is the point.
  // A text that is no number either way stays as written, for its message.
  std::string number_text(const std::string& text) const {
    if (!layout_.decimal_comma || text.find(',') == std::string::npos) return text;
    std::string pointed = text;
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    return read_entry(pointed).value ? pointed : text;
  }

  // A file's path relative to the input's folder.
  std::string path_text(const std::string& reference) const {
    if (layout_.folder.empty() || !std::filesystem::path(reference).is_relative()) return reference;
    return (layout_.folder / reference).string();
  }

  // The input's columns carried over, as the row has them.
  void add_carried(Record& record, const std::vector<std::string>& fields) const {
    for (std::size_t k = 0; k < layout_.carried.size(); ++k) {
      const std::size_t column = layout_.carried[k];
      if (column < fields.size()) {
        record.text(names_[k], fields[column]);
      } else {
        record.null(names_[k]);
      }
    }
  }

  // The cell of a quantity's or an input's column, as the row has it.
  const std::string* cell(const std::vector<std::string>& fields, std::string_view name) const {
    std::optional<std::size_t> column;
    if (const QuantityInfo* q = find_quantity(name)) {
      column = layout_.quantity_column[static_cast<std::size_t>(q->name)];
    }
    for (const auto& [input, at] : layout_.input_columns) {
      if (input->name == name) column = at;
    }
    return column && *column < fields.size() ? &fields[*column] : nullptr;
  }

  // The non-blank cell of a column, if the row has one there.
  static const std::string* nonblank(const std::vector<std::string>& fields,
                                     std::optional<std::size_t> column) {
    if (!column || *column >= fields.size() || is_blank(fields[*column])) return nullptr;
    return &fields[*column];
  }

  const M& model_;
  const typename M::Options& options_;
  const BatchLayout& layout_;
  const std::vector<std::string>& names_;  // of the carried columns
  std::unique_ptr<RecordWriter> writer_;
};

// The rows that could not be read, counted on any thread.
class BadRows {
 public:
  void add(std::size_t line) {
    std::lock_guard lock(mutex_);
    ++count_;
    if (first_line_ == 0 || line < first_line_) first_line_ = line;
  }
  // A Failure when there were any.
  void report(const std::string& input_name) const {
    if (count_ == 0) return;
    fail_input_output(
        input_name + ": " + std::to_string(count_) + (count_ == 1 ? " row" : " rows") +
        " could not be read (status bad_input), the first on line " + std::to_string(first_line_));
  }

 private:
  std::mutex mutex_;
  std::size_t count_ = 0;
  std::size_t first_line_ = 0;
};

// The input file, opened (standard input for none or "-"), closed at the end.
class BatchInput {
 public:
  explicit BatchInput(const std::string& path) {
    from_standard_input_ = path.empty() || path == "-";
    // Rows typed at the terminal only when asked for with "-".
    if (path.empty() && standard_input_is_terminal()) {
      fail_usage(
          "batch expected a CSV file or rows piped to standard input; give FILE, or - to type "
          "the rows");
    }
    name_ = from_standard_input_ ? "standard input" : path;
    fd_ = from_standard_input_ ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
      fail_input_output(path + ": cannot be opened for reading: " + std::strerror(errno));
    if (!from_standard_input_) folder_ = std::filesystem::path(path).parent_path();
  }
  ~BatchInput() {
    if (!from_standard_input_) ::close(fd_);
  }
  BatchInput(const BatchInput&) = delete;
  BatchInput& operator=(const BatchInput&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  bool from_standard_input() const { return from_standard_input_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  bool from_standard_input_ = true;
  std::string name_;
  int fd_ = -1;
  std::filesystem::path folder_;
};

// The header, read and laid out; a warning names the columns no model reads.
BatchLayout batch_layout(CsvReader& reader, const BatchInput& input, const ModelInfo& model,
                         const OptionTexts& options) {
  BatchJob header;
  if (!reader.next(header)) {
    fail_input_output(input.name() +
                      ": is empty; expected a header naming the columns burn, "
                      "full, empty, thrust, diameter and drag");
  }
  if (!header.problem.empty()) {
    fail_input_output(input.name() + ":" + std::to_string(header.line) + ": " + header.problem);
  }
  BatchLayout layout = read_layout(header.fields, input.name(), model, options);
  layout.decimal_comma = reader.separator() == ';';
  layout.folder = input.folder();
  if (!layout.unread.empty()) {
    std::fprintf(stderr, "%s: %s: the column%s %s %s read by no model; carried over as %s\n",
                 program_name, input.name().c_str(), layout.unread.size() == 1 ? "" : "s",
                 names_list(layout.unread).c_str(), layout.unread.size() == 1 ? "is" : "are",
                 layout.unread.size() == 1 ? "it is" : "they are");
  }
  return layout;
}

template <FlightModel M>
void run_batch(const M& model, const BatchOptions& options, const CommonOptions& common) {
  // The command line's options once: a bad one is a usage error, not a bad
  // row each.
  const typename M::Options model_options =
      model.read_options(options.texts.options, InputSource::command_line).take();
  const BatchInput input(options.input);
  CsvReader reader(input.fd(), input.name(), options.separator);
  const BatchLayout layout = batch_layout(reader, input, model.info(), options.texts.options);
  const OutputFormat format = common.format_or(false);
  const BatchRows<M> rows(model, model_options, layout, format, common.units, reader.separator());

  // The rows go out whole. A signal ends the reading; the rows read are
  // still flown and written. A failed write stops the output after a whole
  // row.
  const StopSignals stop;
  reader.stop_when_readable(stop.wake_fd());
  RowOutput output;
  output.text(rows.header());
  BadRows bad;
  JobRunOptions run;
  run.threads = common.threads();
  run.progress_label = "rows";
  run.block_size = M::batch_block_size;
  // Rows written to the terminal as they come show the progress themselves.
  run.progress = !standard_output_is_terminal();
  // Rows typed at the terminal are flown one by one, as they come.
  const bool typed = input.from_standard_input() && standard_input_is_terminal();
  if (typed) run.block_size = 1;
  std::error_code size_error;
  const std::uintmax_t size =
      input.from_standard_input() ? 0 : std::filesystem::file_size(options.input, size_error);
  if (size > 0 && !size_error) {
    run.share_done = [&reader, size] {
      return std::min(1.0, static_cast<double>(reader.bytes_read()) / static_cast<double>(size));
    };
  }
  run_job_blocks<BatchJob, std::string>(
      [&]() -> std::optional<BatchJob> {
        BatchJob job;
        if (stop.received() != 0 || !reader.next(job)) return std::nullopt;
        return job;
      },
      [&](std::span<BatchJob> jobs, std::vector<std::string>& texts) {
        rows.rows(jobs, texts);
        for (const BatchJob& job : jobs) {
          if (!job.problem.empty()) bad.add(job.line);
        }
      },
      [&](std::string& text) {
        rows.place(text);
        output.row(text);
        if (typed) output.flush();
      },
      run);
  output.text(rows.footer());
  output.flush();
  if (stop.received() != 0) {
    const std::size_t written = output.rows_written();
    std::fprintf(stderr, "%s: stopped by %s; %zu %s written\n", program_name,
                 stop.received() == SIGINT ? "SIGINT" : "SIGTERM", written,
                 written == 1 ? "row" : "rows");
    stop.end_process();
  }
  bad.report(input.name());
}

}  // namespace

void add_batch_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<BatchOptions>();
  CommandLine line(app, Command::batch, common);
  line.text("file", options->input);
  line.option("separator",
              [options](const std::string& separator) { options->separator = separator.front(); });
  line.motor_folders();
  line.model_options(options->texts);
  line.common_options();
  CLI::App* command = &line.app();
  line.app().callback([options, &common, command] {
    with_model(chosen_model(*command, options->texts), common.arithmetic,
               [&](const auto& model) { run_batch(model, *options, common); });
  });
}

}  // namespace volo::vsim
