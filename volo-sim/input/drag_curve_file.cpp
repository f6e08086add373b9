#include "volo-sim/input/drag_curve_file.h"

#include <unistd.h>

#include <optional>

#include "volo-sim/input/csv_reader.h"
#include "volo-sim/input/decimal.h"
#include "volo-sim/input/input_file.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/text.h"

namespace volo::vsim {
namespace {

using physical::MachPoint;

// A curve of a point every 0.001 Mach up to Mach 10 is a few hundred
// kilobytes; this bounds what a file that is no drag curve costs.
constexpr std::size_t drag_curve_file_limit = 16 << 20;  // bytes

constexpr std::string_view expected_file = "a drag curve (CSV with the columns mach and cd)";

// ';' when the first line holds one: a line of decimal commas such as
// "0,3;0,45" has more commas than semicolons, unlike a header.
char separator_of(int fd) {
  char bytes[4096];
  const ssize_t count = ::pread(fd, bytes, sizeof bytes, 0);
  const std::string_view start(bytes, count > 0 ? static_cast<std::size_t>(count) : 0);
  return start.substr(0, start.find('\n')).find(';') != std::string_view::npos ? ';' : ',';
}

}  // namespace

std::vector<MachPoint> read_drag_curve(const std::string& path) {
  const InputFile file = InputFile::open(path, drag_curve_file_limit, expected_file);
  CsvReader reader(file.fd(), path, separator_of(file.fd()));
  CsvRecord record;
  const auto fail_at_line = [&](const std::string& what) {
    fail_input_output(path + ":" + std::to_string(record.line) + ": " + what);
  };
  const auto read = [&] {
    if (!reader.next(record)) return false;
    if (reader.bytes_read() > drag_curve_file_limit) {
      fail_input_output(longer_than_limit(path, drag_curve_file_limit, expected_file));
    }
    if (!record.problem.empty()) fail_at_line(record.problem);
    return true;
  };
  if (!read()) fail_input_output(path + ": is empty; expected " + std::string(expected_file));
  const DecimalForm form{.decimal_comma = reader.separator() == ';'};
  const std::vector<std::string>& fields = record.fields;

  // A first line of numbers only is a point: the file has no header.
  bool header = false;
  for (const std::string& field : fields) header = header || !read_decimal(field, form);
  std::size_t mach_column = 0;
  std::size_t cd_column = 1;
  if (header) {
    std::optional<std::size_t> mach, cd;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string name = lower_trimmed(fields[i]);
      if (name == "mach" && !mach) mach = i;
      if (name == "cd" && !cd) cd = i;
    }
    if (!mach || !cd) {
      fail_at_line(
          "expected a header with the columns mach and cd, or none (the Mach number "
          "first, the drag coefficient second)");
    }
    mach_column = *mach;
    cd_column = *cd;
  } else if (fields.size() < 2) {
    fail_at_line("expected two columns, the Mach number and the drag coefficient");
  }

  const std::size_t columns = fields.size();
  std::vector<MachPoint> curve;
  const auto cell = [&](std::size_t column, const char* what) {
    const std::string text = column < fields.size() ? fields[column] : std::string();
    const DecimalReading value = read_decimal(text, form);
    if (!value) {
      fail_at_line(std::string(what) + " '" + text + "' " +
                   std::string(decimal_problem_text(value.problem)) +
                   "; expected a decimal number");
    }
    return value.value;
  };
  if (header && !read()) fail_input_output(path + ": no points; expected rows of mach and cd");
  do {
    // A row of another width has lost or gained a separator, most likely a
    // decimal comma between commas.
    if (fields.size() != columns) {
      fail_at_line("the row has " + std::to_string(fields.size()) + " fields; expected " +
                   std::to_string(columns) +
                   (header ? ", as the header has" : ", as the first row has"));
    }
    const MachPoint p{cell(mach_column, "mach"), cell(cd_column, "cd")};
    if (p.mach < 0) fail_at_line("mach is negative; expected 0 or more");
    if (p.cd < 0) fail_at_line("cd is negative; expected 0 or more");
    if (!curve.empty() && !(p.mach > curve.back().mach)) {
      fail_at_line("mach does not increase; expected Mach numbers in increasing order");
    }
    curve.push_back(p);
  } while (read());
  return curve;
}

}  // namespace volo::vsim
