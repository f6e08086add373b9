// batch: one flight per row of a CSV file, one output row per input row, in
// order, the input's other columns carried over.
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
#include "volo-sim/input/quantities.h"
#include "volo-sim/models/physical_options.h"
#include "volo-sim/models/physical_output.h"
#include "volo-sim/models/volo_flight.h"
#include "volo-sim/models/volo_summary_format.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/number_format.h"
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

struct BatchOptions {
  std::string input;              // empty: standard input
  std::optional<char> separator;  // else detected from the header
  PhysicalTexts physical;         // the physical model's options for every row
};

// Where each input column goes.
struct BatchLayout {
  std::array<std::optional<std::size_t>, 6> quantity_column;  // by QuantityName
  std::optional<std::size_t> motor_column;                    // motor_file: FILE.eng[:NAME]
  std::optional<std::size_t> rocket_column;                   // rocket: grams without the motor
  // With --model physical: the columns of the physical model's options
  // (rail, angle, ..., by PhysicalName), each row's own values.
  bool physical = false;
  std::array<std::optional<std::size_t>, physical_option_count> physical_column;
  std::vector<std::size_t> carried;  // input columns carried over (these two too)
  std::vector<std::string> carried_names;
  // Their JSON member names: the header's, or column_N (N from 1) for a name
  // that is empty, repeats an earlier one or is one of the output's.
  std::vector<std::string> carried_json_names;
  std::size_t input_columns = 0;
  // How the cells are read: a decimal comma (with ';' between the fields),
  // and the folder that a motor file's relative path starts from (empty:
  // the working folder).
  bool decimal_comma = false;
  std::filesystem::path folder;
};

// The header's names for a message: the first few, and how many there are.
std::string names_found(const std::vector<std::string>& header) {
  constexpr std::size_t shown = 12;
  std::string names;
  for (std::size_t i = 0; i < header.size() && i < shown; ++i) {
    names += (i == 0 ? "" : ", ") + printable(header[i]);
  }
  if (header.size() > shown) names += ", ... (" + std::to_string(header.size()) + " columns)";
  return names;
}

// The carried columns' JSON member names: the header's, with bytes that are
// not UTF-8 replaced, or column_N (N from 1) for a name that is empty,
// repeats an earlier one or is one of the output's. A generated name that
// meets a real one takes a suffix _2, _3, ...
std::vector<std::string> json_names(const BatchLayout& layout,
                                    const std::vector<std::string>& header) {
  std::unordered_set<std::string> used{"inputs", "reason"};
  for (std::string_view name : summary_columns()) used.emplace(name);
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

BatchLayout read_layout(const std::vector<std::string>& header, const std::string& input_name,
                        bool physical) {
  BatchLayout layout;
  layout.physical = physical;
  layout.input_columns = header.size();
  // The output's own column names; sets, so that a header of many columns
  // is read in time proportional to its size.
  static const std::unordered_set<std::string_view> output_names = [] {
    std::unordered_set<std::string_view> names{"reason"};
    for (std::string_view name : summary_columns()) names.insert(name);
    for (std::string_view name : quantity_columns()) names.insert(name);
    return names;
  }();
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = lower_trimmed(header[i]);
    if (const QuantityInfo* info = find_quantity(name)) {
      auto& slot = layout.quantity_column[static_cast<std::size_t>(info->name)];
      if (slot) {
        fail_input_output(input_name + ":1: the column " + name + " is named twice");
      }
      slot = i;
      continue;
    }
    if (physical) {
      if (const PhysicalOptionInfo* info = find_physical_option(name)) {
        auto& slot = layout.physical_column[static_cast<std::size_t>(info->name)];
        if (slot) fail_input_output(input_name + ":1: the column " + name + " is named twice");
        slot = i;
        continue;
      }
      if (name == "model") continue;  // the output's
    }
    // A column named like one of the output's is the output's (a file of
    // results can be flown again).
    if (output_names.contains(name)) continue;
    if (name == "motor_file") layout.motor_column = i;
    if (name == "rocket") layout.rocket_column = i;
    layout.carried.push_back(i);
    layout.carried_names.push_back(header[i]);
  }
  layout.carried_json_names = json_names(layout, header);
  // A motor file gives burn time, thrust and masses.
  std::string missing;
  for (const QuantityInfo& info : quantity_infos()) {
    if (layout.quantity_column[static_cast<std::size_t>(info.name)]) continue;
    if (layout.motor_column && given_by_motor(info.name)) continue;
    missing += (missing.empty() ? "" : ", ") + std::string(info.key);
  }
  if (!missing.empty()) {
    fail_input_output(input_name + ":1: the header has no column for " + missing + " (it names " +
                      names_found(header) +
                      "); expected a header naming the columns burn, full, empty, thrust, "
                      "diameter and drag (or motor_file and rocket for the first four)");
  }
  return layout;
}

using BatchJob = CsvRecord;

class BatchRows {
 public:
  BatchRows(const BatchLayout& layout, OutputFormat format, Units units, char separator,
            ArithmeticKind kind, const PhysicalTexts& physical)
      : layout_(layout),
        physical_(physical),
        names_(format == OutputFormat::json ? layout.carried_json_names : layout.carried_names),
        writer_(make_writer(format, writer_options(units, separator))),
        kind_(kind) {}

  std::string header() const {
    std::string out;
    Record columns;
    if (layout_.physical) {
      add_physical_fields(columns, {}, RowInput{}, true);
    } else {
      add_fields(columns, {}, RowInput{}, nullptr, true);
    }
    writer_->header(out, columns);
    return out;
  }

  void place(std::string& row) const { writer_->place(row); }

  std::string footer() const {
    std::string out;
    writer_->footer(out);
    return out;
  }

  // The output rows of a block of input rows; the flights of the good rows
  // are flown together.
  void rows(std::span<BatchJob> jobs, std::vector<std::string>& out) const {
    std::vector<RowInput> inputs;
    inputs.reserve(jobs.size());
    std::vector<Quantities> flown;
    for (BatchJob& job : jobs) {
      inputs.push_back(read_row(job));
      if (inputs.back().reason.empty()) flown.push_back(inputs.back().quantities);
    }
    Record record;
    if (layout_.physical) {
      for (std::size_t i = 0; i < jobs.size(); ++i) {
        record.clear();
        add_physical_fields(record, jobs[i].fields, inputs[i]);
        std::string text;
        writer_->format(text, record);
        out.push_back(std::move(text));
      }
      return;
    }
    std::vector<VoloSummary> summaries(flown.size());
    summarize_flights(flown, kind_, summaries);
    std::size_t next = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      const VoloSummary* summary = inputs[i].reason.empty() ? &summaries[next++] : nullptr;
      record.clear();
      add_fields(record, jobs[i].fields, inputs[i], summary);
      std::string text;
      writer_->format(text, record);
      out.push_back(std::move(text));
    }
  }

 private:
  // CSV goes out with the separator and the decimal sign it came in with.
  WriterOptions writer_options(Units units, char separator) const {
    WriterOptions options;
    options.units = units;
    options.column_width = table_column_width;
    options.separator = separator;
    options.decimal_comma = layout_.decimal_comma;
    return options;
  }

  // What a row gives: its quantities, or why they cannot be flown.
  struct RowInput {
    Quantities quantities;
    std::string reason;
    std::optional<PhysicalFlightInput> physical;  // with --model physical
  };

  // The job's problem is set when its row cannot be flown.
  RowInput read_row(BatchJob& job) const {
    const std::vector<std::string>& fields = job.fields;
    RowInput input;
    Quantities& quantities = input.quantities;
    std::string& reason = input.reason;
    if (!job.problem.empty()) {
      reason = job.problem;
    } else if (fields.size() > layout_.input_columns) {
      reason = "the row has " + std::to_string(fields.size()) + " fields, the header " +
               std::to_string(layout_.input_columns);
    }
    if (!reason.empty()) {
      job.problem = reason;
      return input;
    }
    // The row's own values, then a motor file's for those it leaves empty.
    QuantityTexts texts;
    for (const QuantityInfo& info : quantity_infos()) {
      const std::size_t i = static_cast<std::size_t>(info.name);
      if (const std::string* text = cell(fields, layout_.quantity_column[i])) {
        texts.named[i] = number_text(*text);
      }
    }
    if (const std::string* motor = cell(fields, layout_.motor_column)) {
      texts.motor = motor_reference_in(layout_.folder, *motor);
    }
    if (const std::string* rocket = cell(fields, layout_.rocket_column)) {
      texts.rocket = number_text(*rocket);
    }
    try {
      quantities = read_quantities(texts, QuantitySource::batch_row);
      if (layout_.physical) {
        // The command line's options, each replaced by the row's own cell.
        PhysicalTexts physical = physical_;
        for (const PhysicalOptionInfo& info : physical_option_infos()) {
          const std::size_t i = static_cast<std::size_t>(info.name);
          if (const std::string* text = cell(fields, layout_.physical_column[i])) {
            physical.values[i] =
                info.name == PhysicalName::drag_curve ? path_in_folder(*text) : number_text(*text);
          }
        }
        input.physical = physical_input(quantities, texts.motor, constant_thrust_given(texts),
                                        physical, "column ");
      }
    } catch (const Failure& failure) {
      reason = failure.what();
      job.problem = reason;
    }
    return input;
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
  std::string path_in_folder(const std::string& reference) const {
    if (layout_.folder.empty() || !std::filesystem::path(reference).is_relative()) return reference;
    return (layout_.folder / reference).string();
  }

  // The fields of an output row: the carried columns, the quantities flown
  // and the summary, or for a row that could not be flown its quantities'
  // texts as they stand in it and the reason. With `columns`, the fields
  // that name the columns.
  void add_fields(Record& record, const std::vector<std::string>& fields, const RowInput& input,
                  const VoloSummary* summary, bool columns = false) const {
    add_carried(record, fields);
    if (summary != nullptr || columns) {
      add_quantity_fields(record, summary != nullptr ? &input.quantities : nullptr);
    } else {
      record.open("inputs");
      for (const QuantityInfo& info : quantity_infos()) {
        const std::optional<std::size_t> column =
            layout_.quantity_column[static_cast<std::size_t>(info.name)];
        if (column && *column < fields.size()) {
          record.text(info.key, fields[*column]);
        } else {
          record.null(info.key);
        }
      }
      record.null("motor").close();
    }
    add_summary_fields(record, summary, bad_input_status);
    if (summary == nullptr && !input.reason.empty()) {
      record.text("reason", input.reason);
    } else {
      record.null("reason");
    }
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

  // The physical model's row: the carried columns, the quantities, the
  // physical inputs and the summary of the flight, or for a row that could
  // not be flown its status and reason.
  void add_physical_fields(Record& record, const std::vector<std::string>& fields,
                           const RowInput& input, bool columns = false) const {
    add_carried(record, fields);
    const bool flown = input.reason.empty() && input.physical;
    add_quantity_fields(record, flown || columns ? &input.quantities : nullptr);
    if (flown || columns) {
      add_physical_input_fields(record, input.physical ? *input.physical : PhysicalFlightInput{});
    } else {
      add_no_physical_input_fields(record);
    }
    if (flown) {
      const physical::FlightSummary summary = physical::fly(input.physical->setup);
      warnings_ = physical::warning_names(summary.warnings);
      add_physical_summary_fields(record, summary, warnings_);
    } else {
      add_no_physical_summary_fields(record, columns ? "ok" : bad_input_status);
    }
    if (!flown && !input.reason.empty()) {
      record.text("reason", input.reason);
    } else {
      record.null("reason");
    }
  }

  // The non-blank cell of a column, if the row has one there.
  static const std::string* cell(const std::vector<std::string>& fields,
                                 std::optional<std::size_t> column) {
    if (!column || *column >= fields.size() || is_blank(fields[*column])) return nullptr;
    return &fields[*column];
  }

  const BatchLayout& layout_;
  const PhysicalTexts& physical_;
  const std::vector<std::string>& names_;  // of the carried columns
  // The warnings' text of the row being formed (a record keeps no copy).
  static thread_local std::string warnings_;
  std::unique_ptr<RecordWriter> writer_;
  ArithmeticKind kind_;
};

thread_local std::string BatchRows::warnings_;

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

void run_batch(const BatchOptions& options, const CommonOptions& common) {
  const bool from_standard_input = options.input.empty() || options.input == "-";
  // Rows typed at the terminal only when asked for with "-".
  if (options.input.empty() && standard_input_is_terminal()) {
    fail_usage(
        "batch expected a CSV file or rows piped to standard input; give FILE, or - to type "
        "the rows");
  }
  const std::string input_name = from_standard_input ? "standard input" : options.input;
  const int fd =
      from_standard_input ? STDIN_FILENO : ::open(options.input.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail_input_output(options.input + ": cannot be opened for reading: " + std::strerror(errno));
  }
  struct Closer {
    int fd;
    bool owned;
    ~Closer() {
      if (owned) ::close(fd);
    }
  } closer{fd, !from_standard_input};

  CsvReader reader(fd, input_name, options.separator);
  BatchJob header;
  if (!reader.next(header)) {
    fail_input_output(input_name +
                      ": is empty; expected a header naming the columns burn, "
                      "full, empty, thrust, diameter and drag");
  }
  if (!header.problem.empty()) {
    fail_input_output(input_name + ":" + std::to_string(header.line) + ": " + header.problem);
  }
  const bool physical = flight_model(options.physical) == FlightModel::physical;
  BatchLayout layout = read_layout(header.fields, input_name, physical);
  layout.decimal_comma = reader.separator() == ';';
  if (!from_standard_input) layout.folder = std::filesystem::path(options.input).parent_path();
  const OutputFormat format = common.format_or(false);
  const BatchRows writer(layout, format, common.units, reader.separator(), common.arithmetic,
                         options.physical);

  // The rows go out whole. A signal ends the reading; the rows read are
  // still flown and written. A failed write stops the output after a whole
  // row.
  const StopSignals stop;
  reader.stop_when_readable(stop.wake_fd());
  RowOutput output;
  output.text(writer.header());
  BadRows bad;
  JobRunOptions run;
  run.threads = common.threads();
  run.progress_label = "rows";
  // Blocks of many rows: with blocks that fly in a few milliseconds, a
  // thread that the system pauses on a loaded machine holds back the rows
  // after its block until the others run out of room and wait too.
  run.block_size = 1024;
  // Rows written to the terminal as they come show the progress themselves.
  run.progress = !standard_output_is_terminal();
  // Rows typed at the terminal are flown one by one, as they come.
  const bool typed = from_standard_input && standard_input_is_terminal();
  if (typed) run.block_size = 1;
  std::error_code size_error;
  const std::uintmax_t size =
      from_standard_input ? 0 : std::filesystem::file_size(options.input, size_error);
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
        writer.rows(jobs, texts);
        for (const BatchJob& job : jobs) {
          if (!job.problem.empty()) bad.add(job.line);
        }
      },
      [&](std::string& text) {
        writer.place(text);
        output.row(text);
        if (typed) output.flush();
      },
      run);
  output.text(writer.footer());
  output.flush();
  if (stop.received() != 0) {
    const std::size_t rows = output.rows_written();
    std::fprintf(stderr, "%s: stopped by %s; %zu %s written\n", program_name,
                 stop.received() == SIGINT ? "SIGINT" : "SIGTERM", rows,
                 rows == 1 ? "row" : "rows");
    stop.end_process();
  }
  bad.report(input_name);
}

}  // namespace

void add_batch_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<BatchOptions>();
  CommandLine line(app, Command::batch, common);
  line.text("file", options->input);
  line.option("separator",
              [options](const std::string& separator) { options->separator = separator.front(); });
  line.motor_folders();
  line.physical_options(options->physical);
  line.common_options();
  line.app().callback([options, &common] { run_batch(*options, common); });
}

}  // namespace volo::vsim
