// batch: one flight per row of a CSV file, one output row per input row, in
// order, the input's other columns carried over.
#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "platform/standard_streams.h"
#include "volo-sim/command_line.h"
#include "volo-sim/commands.h"
#include "volo-sim/csv_reader.h"
#include "volo-sim/failure.h"
#include "volo-sim/flight_record.h"
#include "volo-sim/job_runner.h"
#include "volo-sim/number_format.h"
#include "volo-sim/output.h"
#include "volo-sim/quantities.h"
#include "volo-sim/row_output.h"
#include "volo-sim/stop_signals.h"
#include "volo-sim/summary_format.h"

namespace volo::vsim {
namespace {

constexpr std::string_view bad_input_status = "bad_input";
// Columns of the table format are as wide as their names, at least this.
constexpr std::size_t table_column_width = 10;

struct BatchOptions {
  std::string input;  // empty: standard input
  std::optional<char> separator;  // else detected from the header
};

// Where each input column goes.
struct BatchLayout {
  std::array<std::optional<std::size_t>, 6> quantity_column;  // by QuantityName
  std::optional<std::size_t> motor_column;   // motor_file: FILE.eng[:NAME]
  std::optional<std::size_t> rocket_column;  // rocket: grams without the motor
  std::vector<std::size_t> carried;          // input columns carried over (these two too)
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

std::string lower_trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  std::string name(text.substr(first, last - first + 1));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

bool blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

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

BatchLayout read_layout(const std::vector<std::string>& header, const std::string& input_name) {
  BatchLayout layout;
  layout.input_columns = header.size();
  // The output's own column names; sets, so that a header of many columns
  // is read in time proportional to its size.
  static const std::unordered_set<std::string_view> output_names = [] {
    std::unordered_set<std::string_view> names{"reason"};
    for (std::string_view name : summary_columns()) names.insert(name);
    for (std::string_view name : quantity_columns()) names.insert(name);
    return names;
  }();
  std::unordered_set<std::string> json_names_used;  // the carried_json_names so far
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
    // A column named like one of the output's is the output's (a file of
    // results can be flown again).
    if (output_names.contains(name)) continue;
    if (name == "motor_file") layout.motor_column = i;
    if (name == "rocket") layout.rocket_column = i;
    layout.carried.push_back(i);
    layout.carried_names.push_back(header[i]);
    const std::string& json_name = header[i];
    const bool unusable =
        json_name.empty() || json_name == "inputs" || json_names_used.contains(json_name);
    layout.carried_json_names.push_back(unusable ? "column_" + std::to_string(i + 1) : json_name);
    json_names_used.insert(layout.carried_json_names.back());
  }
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

class BatchWriter {
 public:
  BatchWriter(const BatchLayout& layout, OutputFormat format, ArithmeticKind kind)
      : layout_(layout), format_(format), kind_(kind) {
    for (const std::string& name : column_names()) {
      widths_.push_back(std::max(name.size(), table_column_width));
    }
  }

  std::vector<std::string> column_names() const {
    std::vector<std::string> names(layout_.carried_names);
    for (std::string_view name : quantity_columns()) names.emplace_back(name);
    for (std::string_view name : summary_columns()) names.emplace_back(name);
    names.emplace_back("reason");
    return names;
  }

  std::string header() const {
    std::string out;
    switch (format_) {
      case OutputFormat::csv:
        for (const std::string& name : layout_.carried_names) {
          append_csv_field(out, name);
          out += ',';
        }
        append_csv_header(out, quantity_columns());
        out += ',';
        append_csv_header(out, summary_columns());
        out += ",reason\n";
        break;
      case OutputFormat::json:
        out = "[";
        break;
      case OutputFormat::table:
        append_table_cells(out, column_names());
        break;
    }
    return out;
  }

  std::string footer(bool any_row) const {
    return format_ == OutputFormat::json ? (any_row ? "\n]\n" : "]\n") : "";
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
    std::vector<FlightSummary> summaries(flown.size());
    summarize_flights(flown, kind_, summaries);
    std::size_t next = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      std::optional<FlightSummary> summary;
      if (inputs[i].reason.empty()) summary = summaries[next++];
      out.push_back(row_text(jobs[i], inputs[i], summary));
    }
  }

 private:
  // What a row gives: its quantities, or why they cannot be flown.
  struct RowInput {
    Quantities quantities;
    std::string reason;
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
      texts.motor = motor_path(*motor);
    }
    if (const std::string* rocket = cell(fields, layout_.rocket_column)) {
      texts.rocket = number_text(*rocket);
    }
    try {
      quantities = read_quantities(texts, QuantitySource::batch_row);
    } catch (const Failure& failure) {
      reason = failure.what();
      job.problem = reason;
    }
    return input;
  }

  // A number's text as an entry reads it: with a decimal comma, as
  // spreadsheets write numbers between semicolons, the comma is the point.
  std::string number_text(std::string text) const {
    if (layout_.decimal_comma) std::replace(text.begin(), text.end(), ',', '.');
    return text;
  }

  // A motor file's path relative to the input's folder.
  std::string motor_path(const std::string& reference) const {
    if (layout_.folder.empty() || !std::filesystem::path(reference).is_relative()) return reference;
    return (layout_.folder / reference).string();
  }

  // The output row of an input row and its flight's summary.
  std::string row_text(const BatchJob& job, const RowInput& input,
                       const std::optional<FlightSummary>& summary) const {
    const std::vector<std::string>& fields = job.fields;
    const Quantities& quantities = input.quantities;
    const std::string& reason = input.reason;
    std::string out;
    switch (format_) {
      case OutputFormat::csv: {
        for (std::size_t column : layout_.carried) {
          if (column < fields.size()) append_csv_field(out, fields[column]);
          out += ',';
        }
        if (summary) {
          append_quantities_csv(out, quantities, false);
          append_summary_csv(out, *summary, true);
          out += ",\n";
        } else {
          out.append(quantity_columns().size(), ',');
          append_no_summary_csv(out, bad_input_status, false);
          out += ',';
          append_csv_field(out, reason);
          out += '\n';
        }
        break;
      }
      case OutputFormat::json: {
        out += '{';
        bool comma = false;
        for (std::size_t k = 0; k < layout_.carried.size(); ++k) {
          if (comma) out += ',';
          comma = true;
          append_json_string(out, layout_.carried_json_names[k]);
          out += ':';
          const std::size_t column = layout_.carried[k];
          if (column < fields.size()) {
            append_json_string(out, fields[column]);
          } else {
            out += "null";
          }
        }
        if (summary) {
          append_quantities_json(out, quantities, comma);
          append_summary_json(out, *summary, true);
          out += ",\"reason\":null}";
        } else {
          out += comma ? ",\"inputs\":null" : "\"inputs\":null";
          append_no_summary_json(out, bad_input_status, true);
          out += ",\"reason\":";
          append_json_string(out, reason);
          out += '}';
        }
        break;
      }
      case OutputFormat::table: {
        std::string csv;
        std::vector<std::string> cells;
        for (std::size_t column : layout_.carried) {
          cells.push_back(column < fields.size() ? fields[column] : "");
        }
        if (summary) {
          for (const QuantityInfo& info : quantity_infos()) {
            cells.push_back(number_string(quantities.entered.*info.field));
          }
          cells.push_back(quantities.motor_name);
          append_summary_csv(csv, *summary, false);
        } else {
          cells.resize(cells.size() + quantity_columns().size());
          append_no_summary_csv(csv, bad_input_status, false);
        }
        // The summary's fields hold no commas.
        std::size_t start = 0;
        for (;;) {
          const std::size_t comma = csv.find(',', start);
          cells.push_back(csv.substr(start, comma - start));
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
        cells.push_back(reason);
        append_table_cells(out, cells);
        break;
      }
    }
    return out;
  }

  // The non-blank cell of a column, if the row has one there.
  static const std::string* cell(const std::vector<std::string>& fields,
                                 std::optional<std::size_t> column) {
    if (!column || *column >= fields.size() || blank(fields[*column])) return nullptr;
    return &fields[*column];
  }

  // The cells left-aligned in their columns, two blanks apart.
  void append_table_cells(std::string& out, const std::vector<std::string>& cells) const {
    std::size_t column_end = 0;  // where the current cell's column ends in the line
    const std::size_t line_start = out.size();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::size_t at = out.size() - line_start;
      if (i != 0) out.append(at < column_end + 2 ? column_end + 2 - at : 1, ' ');
      out += cells[i];
      column_end = (i != 0 ? column_end + 2 : 0) + widths_[i];
    }
    while (out.size() > line_start && out.back() == ' ') out.pop_back();
    out += '\n';
  }

  const BatchLayout& layout_;
  OutputFormat format_;
  ArithmeticKind kind_;
  std::vector<std::size_t> widths_;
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
    fail_input_output(input_name + ": " + std::to_string(count_) +
                      (count_ == 1 ? " row" : " rows") +
                      " could not be read (status bad_input), the first on line " +
                      std::to_string(first_line_));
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
  const int fd = from_standard_input ? STDIN_FILENO : ::open(options.input.c_str(), O_RDONLY | O_CLOEXEC);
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
    fail_input_output(input_name + ": is empty; expected a header naming the columns burn, "
                                   "full, empty, thrust, diameter and drag");
  }
  if (!header.problem.empty()) {
    fail_input_output(input_name + ":" + std::to_string(header.line) + ": " + header.problem);
  }
  BatchLayout layout = read_layout(header.fields, input_name);
  layout.decimal_comma = reader.separator() == ';';
  if (!from_standard_input) layout.folder = std::filesystem::path(options.input).parent_path();
  const OutputFormat format = common.format_or(false);
  const BatchWriter writer(layout, format, common.arithmetic);

  // The rows go out whole. A signal ends the reading; the rows read are
  // still flown and written. A failed write stops the output after a whole
  // row.
  const StopSignals stop;
  reader.stop_when_readable(stop.wake_fd());
  RowOutput output;
  output.text(writer.header());
  bool any_row = false;
  BadRows bad;
  JobRunOptions run;
  run.threads = common.threads();
  run.progress_label = "rows";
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
        if (format == OutputFormat::json) text.insert(0, any_row ? ",\n" : "\n");
        any_row = true;
        output.row(text);
        if (typed) output.flush();
      },
      run);
  output.text(writer.footer(any_row));
  output.flush();
  if (stop.received() != 0) {
    const std::size_t rows = output.rows_written();
    std::fprintf(stderr, "%s: stopped by %s; %zu %s written\n", program_name,
                 stop.received() == SIGINT ? "SIGINT" : "SIGTERM", rows, rows == 1 ? "row" : "rows");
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
  line.common_options();
  line.app().callback([options, &common] { run_batch(*options, common); });
}

}  // namespace volo::vsim
