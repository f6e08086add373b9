/*
 * Lays out the flight table in print zones on lines of 80 columns. The header and each row make
 * their own ZoneLine, which appends to the caller's string and counts columns from 0, so the
 * string should be at a line start.
 */
#include "volo-sim/table_text.h"

#include <string_view>

#include "console/number_text.h"
#include "console/print_statements.h"

namespace volo::vsim {
namespace {

constexpr int line_width = 80;

// One line being laid out as a print statement lays out its items.
class ZoneLine {
 public:
  explicit ZoneLine(std::string& out) : out_(out) {}

  void item(std::string_view bytes, PrintSeparator separator) {
    // The result is not needed: whether or not a new line was begun, the item is put whole, even
    // one longer than a line.
    fits(static_cast<int>(bytes.size()));
    put(bytes);
    switch (separator) {
      case PrintSeparator::adjacent:
        return;
      case PrintSeparator::end_of_line:
        end_line();
        return;
      case PrintSeparator::next_zone: {
        const int blanks = ZONE_COLUMNS - column_ % ZONE_COLUMNS;
        // Moves on only if the whole next zone fits too; otherwise fits has ended the line and the
        // blanks are dropped.
        if (fits(blanks + ZONE_COLUMNS)) put(std::string(static_cast<std::size_t>(blanks), ' '));
        return;
      }
    }
  }

  void end_line() {
    out_ += '\n';
    column_ = 0;
  }

 private:
  // The item fits in the rest of the line, or the line is ended first unless
  // it is at its start.
  bool fits(int length) {
    if (column_ <= line_width && line_width - column_ >= length) return true;
    if (column_ != 0) end_line();
    return false;
  }
  void put(std::string_view bytes) {
    out_ += bytes;
    column_ += static_cast<int>(bytes.size());
  }

  std::string& out_;
  int column_ = 0;
};

}  // namespace

void append_table_header(std::string& out) {
  ZoneLine line(out);
  line.item("tempo {msec}", PrintSeparator::next_zone);
  line.item("peso {gr} ", PrintSeparator::next_zone);
  line.item("acc. {m/s2}", PrintSeparator::next_zone);
  line.item("vel. {K/h}", PrintSeparator::next_zone);
  line.item("dis. {m}", PrintSeparator::end_of_line);
}

void append_table_row(std::string& out, const FlightRow& row) {
  ZoneLine line(out);
  // An overflow in column 3 leaves 2 printed values, and the line is ended below. An overflow in
  // column 1 appends nothing, not even a line end.
  const int columns = row.overflow_column == 0 ? 5 : row.overflow_column - 1;
  for (int i = 0; i < columns; ++i) {
    line.item(number_text(row.printed[static_cast<std::size_t>(i)]).view(),
              i == 4 ? PrintSeparator::end_of_line : PrintSeparator::next_zone);
  }
  if (columns > 0 && columns < 5) line.end_line();
}

}  // namespace volo::vsim
