// Writing results: standard output with its write errors, and one record
// writer for the three formats. A command describes each result once as a
// record of named fields; the writer of the chosen format lays it out: as
// aligned columns of rounded figures to read (table), as the columns of a
// CSV row, or as the members of a JSON object.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/arithmetic.h"
#include "volo-sim/output/number_format.h"

namespace volo::vsim {

enum class OutputFormat { table, csv, json };

// Standard output, gathered in large blocks. A failed write is a Failure
// (input_output) naming standard output.
class StandardOutput {
 public:
  void write(std::string_view bytes);
  // Writes what is gathered and checks that it all went out.
  void flush();
};

StandardOutput& standard_output();

// The shortest decimal text that reads back as the same double.
void append_real(std::string& out, double value);

struct Field {
  enum class Kind : std::uint8_t {
    null,    // a value the result does not have: an empty cell, JSON null
    number,  // a binary32 value: its shortest text, rounded for reading in a table
    real,    // a binary64 value, likewise
    integer,
    text,
    flag,       // true or false
    words,      // words joined by ';': in JSON an array of strings
    open,       // the fields up to the matching close form a group
    open_list,  // the groups up to the matching close form a list (JSON only)
    close,
  };
  Kind kind = Kind::null;
  Measure measure = Measure::plain;
  bool exact = false;      // number: shown as its shortest text in a metric table too
  bool prefixed = false;   // open: CSV and table name the group's columns NAME_inner
  bool json_only = false;  // left out of CSV and table
  bool absent = false;     // open: the whole group is JSON null (its cells are empty)
  std::string_view name;
  Single number;
  double real = 0;
  std::int64_t integer = 0;
  std::string_view text;
};

// Named fields in order. The texts are not copied: they must outlive the
// record's writing.
class Record {
 public:
  Record& number(std::string_view name, Single value, Measure measure = Measure::plain);
  Record& number(std::string_view name, std::optional<Single> value,
                 Measure measure = Measure::plain);
  Record& real(std::string_view name, std::optional<double> value,
               Measure measure = Measure::plain);
  // A quantity as entered: its shortest text in a metric table too.
  Record& entered(std::string_view name, Single value, Measure measure = Measure::plain);
  Record& integer(std::string_view name, std::int64_t value);
  Record& text(std::string_view name, std::string_view value);
  Record& null(std::string_view name);
  Record& flag(std::string_view name, bool value);
  // `joined` holds the words separated by ';' (empty: none).
  Record& words(std::string_view name, std::string_view joined);
  // A group of the fields up to close(): in JSON a member holding an object
  // (null when `absent`); in CSV and table its fields' columns, named
  // NAME_field when `prefixed`.
  Record& open(std::string_view name, bool prefixed = false, bool absent = false);
  // A list of groups, each opened with an empty name; JSON only.
  Record& open_list(std::string_view name);
  Record& close();
  // The field just added is written in JSON only.
  Record& json_only();
  // A field as another record has it.
  Record& append(const Field& field) { return add(field); }

  const std::vector<Field>& fields() const { return fields_; }
  void clear() { fields_.clear(); }

 private:
  Record& add(const Field& field) {
    fields_.push_back(field);
    return *this;
  }
  std::vector<Field> fields_;
};

// The two that every row of a batch calls most, defined here to be inlined.
inline Record& Record::number(std::string_view name, Single value, Measure measure) {
  Field f;
  f.kind = Field::Kind::number;
  f.name = name;
  f.number = value;
  f.measure = measure;
  return add(f);
}

inline Record& Record::entered(std::string_view name, Single value, Measure measure) {
  number(name, value, measure);
  fields_.back().exact = true;
  return *this;
}

struct WriterOptions {
  Units units = Units::metric;
  // CSV: the field separator, and whether numbers take a decimal comma.
  char separator = ',';
  bool decimal_comma = false;
  // Table: the least width of a column, and the blanks between columns.
  std::size_t column_width = 10;
  std::size_t column_gap = 2;
  // Table: the widths of the first columns, when given, in place of the above.
  std::vector<std::size_t> widths;
  // JSON: with `document`, one object holding the header's fields, then the
  // records as an array named `list` (none when empty), then the footer's
  // fields; without, an array of the records.
  bool document = false;
  std::string_view list;
};

// Writes a header, records and a footer. format() is the text of one record
// alone and may run on any thread once the header is written; place() makes
// such a text the next in order among the records (in JSON it puts the
// separator before it).
class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // `columns` gives the records' names (its values are not used); `lead`,
  // the document's own fields before the records (JSON document only).
  virtual void header(std::string& out, const Record& columns, const Record* lead = nullptr) = 0;
  virtual void format(std::string& out, const Record& record) const = 0;
  virtual void place(std::string& text) { (void)text; }
  // `trail`: the document's fields after the records (JSON document only).
  virtual void footer(std::string& out, const Record* trail = nullptr) { (void)out, (void)trail; }

  void record(std::string& out, const Record& record) {
    std::string text;
    format(text, record);
    place(text);
    out += text;
  }
};

std::unique_ptr<RecordWriter> make_writer(OutputFormat format, const WriterOptions& options = {});

// Table: options.widths widened where a cell of `rows` is wider, so that
// every column of a small table lines up whatever its figures.
std::vector<std::size_t> fitted_table_widths(std::span<const Record> rows,
                                             const WriterOptions& options);

// A CSV field, quoted when it holds the separator, a quote, CR or LF, or
// begins or ends with a blank.
void append_csv_field(std::string& out, std::string_view field, char separator = ',');
// A JSON string with its quotes; bytes that are not UTF-8 become U+FFFD.
void append_json_string(std::string& out, std::string_view text);
// The text with every byte that is not UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace volo::vsim
