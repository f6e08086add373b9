/*
 * Lays out records as CSV, table or JSON text, and sends bytes to standard output with its errors
 * checked. A Record is a flat run of fields in which open and close entries mark the nesting. The
 * CSV and table writers flatten it into columns through for_each_cell, while the JSON writer keeps
 * the nesting in members(). A writer needs its header first, since that sets state the later calls
 * read, then format() and place() for each record in output order, then the footer. Text is
 * appended to the caller's string, and writing it out is a separate step.
 */
#include "volo-sim/output/record_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "volo-sim/output/failure.h"

namespace volo::vsim {
namespace {

[[noreturn]] void fail_write() {
  // Taken before the strings are built, because their allocation may change errno. The callers set
  // it to 0 before the stream call, so 0 here means that no reason was given.
  const int error = errno;
  fail_input_output(std::string("cannot write standard output: ") +
                    (error != 0 ? std::strerror(error) : "write failed"));
}

// A binary32 value whose exponent bits are all ones is an infinity or a NaN. 1.0 has the bits
// 0x3F800000, which the mask leaves unequal to 0x7F800000, so it is finite.
bool finite(Single value) { return (value.bits() & 0x7F800000u) != 0x7F800000u; }

using Kind = Field::Kind;

// A number, integer or flag as CSV and JSON write it; false for the other
// kinds and for a number that is not finite (nothing is appended then).
[[gnu::always_inline]] inline bool append_scalar(std::string& out, const Field& field) {
  switch (field.kind) {
    case Kind::number:
      if (!finite(field.number)) return false;
      append_number(out, field.number);
      return true;
    case Kind::real:
      if (!std::isfinite(field.real)) return false;
      append_real(out, field.real);
      return true;
    case Kind::integer:
      out += std::to_string(field.integer);
      return true;
    case Kind::flag:
      out += field.integer != 0 ? "true" : "false";
      return true;
    default:
      return false;
  }
}

// The cells of a record in CSV and table: every field but the brackets of
// groups, and none in lists or JSON-only fields. `visit(field, absent,
// prefix)` sees each: whether a group around it is absent, and the prefix
// of its name.
template <bool Names = true, class Visit>
void for_each_cell(const Record& record, Visit visit) {
  // The groups open around a field: what it is in, whether that is hidden
  // (a list, a JSON-only group) or absent.
  struct Group {
    const Field* open;
    bool hidden;
    bool absent;
  };
  std::vector<Group> groups;
  groups.reserve(4);
  std::string prefix;
  for (const Field& field : record.fields()) {
    // The innermost group is enough to look at, because each group takes over the hidden and
    // absent flags of those around it when it is pushed.
    const Group* inside = groups.empty() ? nullptr : &groups.back();
    const bool hidden = inside != nullptr && inside->hidden;
    const bool absent = inside != nullptr && inside->absent;
    if (field.kind == Kind::open || field.kind == Kind::open_list) {
      groups.push_back({&field, hidden || field.kind == Kind::open_list || field.json_only,
                        absent || field.absent});
      continue;
    }
    // Tested before `hidden`, so that the close of a hidden group still pops it; otherwise the
    // fields after the group would be hidden as well. Each close needs its open, as the stack must
    // not be empty here.
    if (field.kind == Kind::close) {
      groups.pop_back();
      continue;
    }
    if (hidden || field.json_only) continue;
    // With Names false the prefix stays empty, which spares the work for callers that look at
    // values alone.
    if (Names) {
      prefix.clear();
      for (const Group& g : groups) {
        // Groups without the prefixed flag add nothing to the name but still count for hiding. A
        // field v inside a prefixed group max gets the prefix max_, and so the column max_v.
        if (!g.open->prefixed) continue;
        prefix += g.open->name;
        prefix += '_';
      }
    }
    visit(field, absent, prefix);
  }
}

// The name of a column of the table in the units shown: a metric suffix
// becomes the imperial one, or the imperial unit is added.
std::string table_name(const Field& field, std::string name, Units units) {
  if (units == Units::metric || field.measure == Measure::plain) {
    return name;
  }
  struct Suffix {
    Measure measure;
    std::string_view metric;
    std::string_view imperial;
  };
  static constexpr Suffix suffixes[] = {{Measure::height, "_m", "_ft"},
                                        {Measure::velocity, "_m_s", "_ft_s"},
                                        {Measure::acceleration, "_m_s2", "_ft_s2"},
                                        {Measure::mass, "_g", "_oz"},
                                        {Measure::diameter, "_mm", "_in"},
                                        {Measure::force, "_n", "_lbf"}};
  for (const Suffix& s : suffixes) {
    if (s.measure != field.measure) continue;
    // Only the suffix that belongs to the field's own measure is cut. A height named top_m becomes
    // top_ft, and one named top, with no suffix to cut, also becomes top_ft.
    if (name.size() >= s.metric.size() &&
        name.compare(name.size() - s.metric.size(), s.metric.size(), s.metric) == 0) {
      name.resize(name.size() - s.metric.size());
    }
    return name += s.imperial;
  }
  return name;
}

class CsvWriter : public RecordWriter {
 public:
  explicit CsvWriter(const WriterOptions& options) : options_(options) {}

  void header(std::string& out, const Record& columns, const Record*) override {
    bool first = true;
    for_each_cell(columns, [&](const Field& field, bool, const std::string& prefix) {
      if (!first) out += options_.separator;
      first = false;
      append_csv_field(out, prefix + std::string(field.name), options_.separator);
    });
    out += '\n';
  }

  void format(std::string& out, const Record& record) const override {
    out.reserve(out.size() + 16 * record.fields().size());
    bool first = true;
    for_each_cell<false>(record, [&](const Field& field, bool absent, const std::string&) {
      // The separator goes out before the absent test, so an absent cell stays empty between its
      // separators and the later cells keep their columns.
      if (!first) out += options_.separator;
      first = false;
      if (!absent) cell(out, field);
    });
    out += '\n';
  }

 private:
  void cell(std::string& out, const Field& field) const {
    // Marks where this cell begins, so that the decimal comma below changes the points of this
    // number and not those of earlier cells in the row.
    const std::size_t start = out.size();
    if (append_scalar(out, field)) {
      if (options_.decimal_comma && (field.kind == Kind::number || field.kind == Kind::real)) {
        // 9.75 becomes 9,75 and is not quoted, so the separator has to be something other than a
        // comma when decimal_comma is set.
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '.', ',');
      }
    } else if (field.kind == Kind::text || field.kind == Kind::words) {
      append_csv_field(out, field.text, options_.separator);
    }
  }

  WriterOptions options_;
};

// A field as a table shows it.
std::string table_cell(const Field& field, const WriterOptions& options) {
  switch (field.kind) {
    case Kind::number:
      if (!finite(field.number)) return {};
      // An entered value keeps its own digits in metric units only. In imperial units it is a
      // converted figure and is rounded like the others.
      if (field.exact && options.units == Units::metric) return number_string(field.number);
      return human_number(field.number, field.measure, options.units);
    case Kind::real:
      if (!std::isfinite(field.real)) return {};
      return human_real(field.real, field.measure, options.units);
    case Kind::integer:
      return std::to_string(field.integer);
    case Kind::flag:
      return field.integer != 0 ? "yes" : "no";
    case Kind::text:
    case Kind::words:
      return std::string(field.text);
    default:
      return {};
  }
}

class TableWriter : public RecordWriter {
 public:
  explicit TableWriter(const WriterOptions& options) : options_(options) {}

  void header(std::string& out, const Record& columns, const Record*) override {
    std::vector<std::string> names;
    for_each_cell(columns, [&](const Field& field, bool, const std::string& prefix) {
      names.push_back(table_name(field, prefix + std::string(field.name), options_.units));
    });
    widths_.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
      // A given width is used as it stands, even below the length of the name. Columns past the
      // given ones are at least as wide as their name. format() reads these widths, so the header
      // has to be written before any row.
      widths_.push_back(i < options_.widths.size()
                            ? options_.widths[i]
                            : std::max(names[i].size(), options_.column_width));
    }
    line(out, names);
  }

  void format(std::string& out, const Record& record) const override {
    std::vector<std::string> cells;
    for_each_cell(record, [&](const Field& field, bool absent, const std::string&) {
      cells.push_back(absent ? std::string() : table_cell(field, options_));
    });
    line(out, cells);
  }

 private:
  // The cells left-aligned in their columns, at least one blank apart: a
  // cell wider than its column pushes the next one along.
  void line(std::string& out, const std::vector<std::string>& cells) const {
    const std::size_t gap = options_.column_gap;
    std::size_t column_end = 0;  // where the current cell's column ends in the line
    const std::size_t line_start = out.size();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::size_t at = out.size() - line_start;
      // With a first column of 10 and a gap of 2, a cell of 3 characters gets 9 blanks and the
      // next cell starts at 12. A cell of 14 characters has passed that place, so it gets one
      // blank and the next starts at 15.
      if (i != 0) out.append(at < column_end + gap ? column_end + gap - at : 1, ' ');
      out += cells[i];
      const std::size_t width = i < widths_.size() ? widths_[i] : options_.column_width;
      // Counted from the widths and not from the text written, so the columns line up again after
      // an overlong cell as soon as there is room.
      column_end = (i != 0 ? column_end + gap : 0) + width;
    }
    while (out.size() > line_start && out.back() == ' ') out.pop_back();
    out += '\n';
  }

  WriterOptions options_;
  std::vector<std::size_t> widths_;
};

}  // namespace

std::vector<std::size_t> fitted_table_widths(std::span<const Record> rows,
                                             const WriterOptions& options) {
  std::vector<std::size_t> widths = options.widths;
  for (const Record& row : rows) {
    std::size_t i = 0;
    for_each_cell<false>(row, [&](const Field& field, bool absent, const std::string&) {
      const std::size_t size = absent ? 0 : table_cell(field, options).size();
      // A column beyond the given widths starts at the least width. One push is enough, since i
      // grows by one for each cell.
      if (i >= widths.size()) widths.push_back(options.column_width);
      widths[i] = std::max(widths[i], size);
      ++i;
    });
  }
  return widths;
}

namespace {

class JsonWriter : public RecordWriter {
 public:
  explicit JsonWriter(const WriterOptions& options) : options_(options) {}

  void header(std::string& out, const Record&, const Record* lead) override {
    if (!options_.document) {
      out += '[';
      return;
    }
    out += '{';
    // Remembers whether the object already has a member, because the list here or the trail in
    // footer() then needs a comma before it. The list counts as a member even if no record
    // follows.
    members_ = lead != nullptr && !lead->fields().empty();
    if (members_) members(out, *lead);
    if (!options_.list.empty()) {
      if (members_) out += ',';
      append_json_string(out, options_.list);
      out += ":[";
      members_ = true;
    }
  }

  void format(std::string& out, const Record& record) const override {
    out += '{';
    members(out, record);
    out += '}';
  }

  void place(std::string& text) override {
    // The first record takes a newline and the later ones a comma and a newline. This depends on
    // any_, so the calls must be made one at a time and in output order, unlike format().
    text.insert(0, any_ ? ",\n" : "\n");
    any_ = true;
  }

  void footer(std::string& out, const Record* trail) override {
    // The bracket to close was opened by header() in two cases: without a document, or with a
    // named list. With no records the result is [] on one line.
    const bool list = !options_.document || !options_.list.empty();
    if (list) out += any_ ? "\n]" : "]";
    if (options_.document) {
      if (trail != nullptr && !trail->fields().empty()) {
        if (members_) out += ',';
        members(out, *trail);
      }
      out += '}';
    }
    out += '\n';
  }

 private:
  static void value(std::string& out, const Field& field) {
    // Numbers that are not finite also come back false and end in the default branch as null,
    // since JSON has no infinity or NaN.
    if (append_scalar(out, field)) return;
    switch (field.kind) {
      case Kind::text:
        append_json_string(out, field.text);
        return;
      case Kind::words: {
        out += '[';
        std::string_view rest = field.text;
        bool first = true;
        while (!rest.empty()) {
          // The last word has no ';' after it, so find() gives npos and the size is taken instead.
          const std::size_t end = std::min(rest.find(';'), rest.size());
          if (!first) out += ',';
          first = false;
          append_json_string(out, rest.substr(0, end));
          // Steps past the word and its ';' if there is one. For a;b it removes 2 characters, then
          // 1, and the loop ends; an empty text never enters it and gives [].
          rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        out += ']';
        return;
      }
      default:
        out += "null";
        return;
    }
  }

  // The fields as members of an object (or elements of a list), without the
  // outer brackets.
  static void members(std::string& out, const Record& record) {
    struct Level {
      bool first = true;
      bool list = false;
    };
    std::vector<Level> levels(1);
    const std::vector<Field>& fields = record.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Field& field = fields[i];
      // Handled before the comma logic, since a closing bracket takes no comma before it.
      if (field.kind == Kind::close) {
        out += levels.back().list ? ']' : '}';
        levels.pop_back();
        continue;
      }
      // This reference must not be used after the push_back below, which may move the levels.
      Level& level = levels.back();
      if (!level.first) out += ',';
      level.first = false;
      if (!level.list) {
        append_json_string(out, field.name);
        out += ':';
      }
      if (field.kind == Kind::open || field.kind == Kind::open_list) {
        if (field.absent) {
          out += "null";
          // Past the group's own fields.
          for (int depth = 1; depth > 0;) {
            // Leaves i on the matching close, which the outer loop then steps over. Were that
            // close seen above, it would pop a level that was never pushed. The group must have
            // its close, or the scan runs past the last field.
            const Kind k = fields[++i].kind;
            depth += k == Kind::open || k == Kind::open_list ? 1 : k == Kind::close ? -1 : 0;
          }
          continue;
        }
        const bool list = field.kind == Kind::open_list;
        out += list ? '[' : '{';
        levels.push_back({true, list});
        continue;
      }
      value(out, field);
    }
  }

  WriterOptions options_;
  bool members_ = false;
  bool any_ = false;
};

}  // namespace

void StandardOutput::write(std::string_view bytes) {
  if (bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) fail_write();
}

void StandardOutput::flush() {
  errno = 0;
  // ferror also catches a failure from an earlier write on the stream, which this fflush alone
  // might not report.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail_write();
}

StandardOutput& standard_output() {
  static StandardOutput output = [] {
    // Static because stdout goes on using the buffer until the program ends. setvbuf has to come
    // before any other operation on the stream, so this function must be reached before anything
    // else prints.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return StandardOutput{};
  }();
  return output;
}

namespace {

Field make_field(Kind kind, std::string_view name) {
  Field f;
  f.kind = kind;
  f.name = name;
  return f;
}

}  // namespace

Record& Record::number(std::string_view name, std::optional<Single> value, Measure measure) {
  if (value) return number(name, *value, measure);
  Field f = make_field(Kind::null, name);
  // A missing value keeps its measure, because table_name() reads it when this record serves as
  // the column names.
  f.measure = measure;
  return add(f);
}

Record& Record::real(std::string_view name, std::optional<double> value, Measure measure) {
  Field f = make_field(value ? Kind::real : Kind::null, name);
  f.real = value.value_or(0);
  f.measure = measure;
  return add(f);
}

Record& Record::integer(std::string_view name, std::int64_t value) {
  Field f = make_field(Kind::integer, name);
  f.integer = value;
  return add(f);
}

Record& Record::flag(std::string_view name, bool value) {
  Field f = make_field(Kind::flag, name);
  f.integer = value ? 1 : 0;
  return add(f);
}

Record& Record::text(std::string_view name, std::string_view value) {
  Field f = make_field(Kind::text, name);
  f.text = value;
  return add(f);
}

Record& Record::words(std::string_view name, std::string_view joined) {
  Field f = make_field(Kind::words, name);
  f.text = joined;
  return add(f);
}

Record& Record::null(std::string_view name) { return add(make_field(Kind::null, name)); }

Record& Record::open(std::string_view name, bool prefixed, bool absent) {
  Field f = make_field(Kind::open, name);
  f.prefixed = prefixed;
  f.absent = absent;
  return add(f);
}

Record& Record::open_list(std::string_view name) { return add(make_field(Kind::open_list, name)); }

Record& Record::close() { return add(make_field(Kind::close, {})); }

Record& Record::json_only() {
  // Needs a field to be there already. To hide a whole group, call it right after open(): after
  // close() the mark lands on the closing field, where for_each_cell ignores it.
  fields_.back().json_only = true;
  return *this;
}

// The writers copy the options, but `list` is a view, so its text must live until the header is
// written.
std::unique_ptr<RecordWriter> make_writer(OutputFormat format, const WriterOptions& options) {
  switch (format) {
    case OutputFormat::csv:
      return std::make_unique<CsvWriter>(options);
    case OutputFormat::json:
      return std::make_unique<JsonWriter>(options);
    case OutputFormat::table:
      break;
  }
  return std::make_unique<TableWriter>(options);
}

void append_csv_field(std::string& out, std::string_view field, char separator) {
  // find_first_of reads this as a C string, hence the NUL at the end.
  const char specials[] = {separator, '"', '\r', '\n', '\0'};
  const bool quoted = field.find_first_of(specials) != std::string_view::npos ||
                      (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quoted) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    // Quotes inside are doubled: say "hi" is written as "say ""hi""".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_json_string(std::string& out, std::string_view text) {
  // Compact output that leaves UTF-8 unescaped. Without the replace handler, dump() would throw on
  // an invalid byte.
  out += nlohmann::json(std::string(text))
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string valid_utf8(std::string_view text) {
  // Dumping puts in the replacements and parsing undoes the quotes and escapes, so valid text
  // comes back unchanged.
  const std::string quoted = nlohmann::json(std::string(text))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return nlohmann::json::parse(quoted).get<std::string>();
}

void append_real(std::string& out, double value) {
  // The longest shortest text of a double has 24 characters, such as -1.7976931348623157e+308.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace volo::vsim
