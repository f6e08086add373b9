/*
 * Builds the flight table by handing items to lay_out_item, which places them through TextLine.
 * That class appends to the caller's string and tracks the column reached, so layout depends on
 * what the line already holds.
 */
#include "volo-sim/models/volo_table.h"

#include <string_view>

#include "console/number_text.h"
#include "console/print_layout.h"
#include "sim/flight_model.h"

namespace volo::vsim {
namespace {

// A line of 80 columns in a string, items laid out as a print statement lays
// them out.
class TextLine {
 public:
  explicit TextLine(std::string& out) : out_(out) {}

  int column() { return column_; }
  int width() { return 80; }
  void end_line() {
    out_ += '\n';
    column_ = 0;
  }
  void put_text(std::string_view bytes) {
    out_ += bytes;
    column_ += static_cast<int>(bytes.size());
  }
  void put_blanks(int count) {
    out_.append(static_cast<std::size_t>(count), ' ');
    column_ += count;
  }

 private:
  std::string& out_;
  int column_ = 0;
};

// Column 4 is the fifth and last, so its item also ends the line.
PrintSeparator separator_after(std::size_t column) {
  return column == 4 ? PrintSeparator::end_of_line : PrintSeparator::next_zone;
}

}  // namespace

void append_table_header(std::string& out) {
  TextLine line(out);
  for (std::size_t i = 0; i < kTableHeader.size(); ++i) {
    lay_out_item(line, kTableHeader[i], separator_after(i));
  }
}

void append_table_row(std::string& out, const FlightRow& row) {
  TextLine line(out);
  // overflow_column counts from 1, with 0 for a row that fits: 3 prints two columns, 1 prints
  // none.
  const int columns = row.overflow_column == 0 ? 5 : row.overflow_column - 1;
  for (int i = 0; i < columns; ++i) {
    const auto column = static_cast<std::size_t>(i);
    lay_out_item(line, number_text(row.printed[column]).view(), separator_after(column));
  }
  // A full row was ended by its fifth item; a shortened one still needs its LF.
  if (columns > 0 && columns < 5) line.end_line();
}

}  // namespace volo::vsim
