// How print items are laid out on a line: in 14-column zones, an item that
// does not fit in the rest of the line going to the start of the next. The
// console's print statements lay out their items on the screen or the
// printer this way, and whoever writes the program's lines as text lays them
// out the same.
#pragma once

#include <concepts>
#include <string_view>

namespace volo {

enum class PrintSeparator { next_zone, adjacent, end_of_line };

inline constexpr int ZONE_COLUMNS = 14;

// What laying out needs of a line: the column of its cursor, its width, and
// writing to it.
template <class L>
concept PrintLine = requires(L& line, std::string_view text, int count) {
  { line.column() } -> std::same_as<int>;
  { line.width() } -> std::same_as<int>;
  line.end_line();
  line.put_text(text);
  line.put_blanks(count);
};

// The fit test: an item of `length` bytes fits in the rest of the line, or
// the line is ended first unless it is at its start. Gives whether it fitted.
template <PrintLine L>
bool fits_on_line(L& line, int length) {
  const int c = line.column();
  const int w = line.width();
  if (length < 256 && c <= w && w - c >= length) return true;
  if (c != 0) line.end_line();
  return false;
}

// One item and what its separator does: nothing, end the line, or move to
// the next zone where a whole zone still fits after it.
template <PrintLine L>
void lay_out_item(L& line, std::string_view bytes, PrintSeparator separator) {
  fits_on_line(line, static_cast<int>(bytes.size()));
  line.put_text(bytes);
  switch (separator) {
    case PrintSeparator::adjacent:
      return;
    case PrintSeparator::end_of_line:
      line.end_line();
      return;
    case PrintSeparator::next_zone: {
      const int blanks = ZONE_COLUMNS - line.column() % ZONE_COLUMNS;
      if (fits_on_line(line, blanks + ZONE_COLUMNS)) line.put_blanks(blanks);
      return;
    }
  }
}

}  // namespace volo
