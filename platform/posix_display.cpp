#include "platform/posix_display.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/code_page_437.h"
#include "platform/posix_terminal.h"

namespace volo::posix {
namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";

constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kLowerHalfBlock = 0xDC;
constexpr int kNeededColumns = 80;
constexpr int kNeededRows = 30;
constexpr int kTextColour = 15;

// The PC's colour numbers in the order of the terminal's eight colours.
constexpr int kAnsiOfPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool name_says_utf8(const char* name) {
  std::string lower;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c != '-' && *c != '_') lower.push_back(static_cast<char>(std::tolower(*c)));
  }
  return lower.find("utf8") != std::string::npos;
}

// A terminal that does not tell its size is taken to be large enough.
struct Size {
  int rows = 0;
  int columns = 0;
  bool known() const { return rows > 0 && columns > 0; }
  bool fits() const { return !known() || (rows >= kNeededRows && columns >= kNeededColumns); }
};

Size terminal_size(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

void sleep_ms(int ms) {
  timespec delay{0, ms * 1000L * 1000L};
  while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

bool is_blank_glyph(std::uint8_t glyph) { return glyph == 0x00 || glyph == 0x20 || glyph == 0xFF; }

// The xterm window operation that asks for a size in rows and columns.
std::string resize_request(int rows, int columns) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

}  // namespace

bool locale_is_utf8() {
  if (locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    const bool utf8 = name_says_utf8(::nl_langinfo_l(CODESET, locale));
    ::freelocale(locale);
    return utf8;
  }
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return name_says_utf8(value);
  }
  return false;
}

bool terminal_can_be_asked_to_resize() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "xterm", 5) == 0;
}

std::string glyph_text(std::uint8_t byte, bool utf8) {
  const char16_t code = kCodePage437[byte];
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  if (!utf8) return "?";
  std::string text;
  if (code < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (code >> 6)));
  } else {
    text.push_back(static_cast<char>(0xE0 | (code >> 12)));
    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
  }
  text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  return text;
}

Display::Display(int fd, const DisplayOptions& options) : fd_(fd), options_(options) {
  for (int byte = 0; byte < 256; ++byte) {
    glyphs_[byte] = glyph_text(static_cast<std::uint8_t>(byte), options.utf8);
  }
  // The start mode is the terminal's own screen, of the size it has.
  if (fd_ >= 0) {
    termios settings{};
    line_feed_returns_ = ::tcgetattr(fd_, &settings) == 0 && (settings.c_oflag & OPOST) &&
                         (settings.c_oflag & ONLCR);
    const Size size = terminal_size(fd_);
    if (size.known()) {
      start_.rows = std::min(size.rows, 255);
      start_.columns = std::min(size.columns, 255);
    }
  }
  video_ = start_;
}

VideoState Display::video_state() const { return video_; }

bool Display::mode_12_fits() {
  if (fd_ < 0) return true;
  const Size before = terminal_size(fd_);
  if (before.fits()) return true;

  Size now = before;
  if (options_.ask_to_resize) {
    flush();
    out_ += resize_request(std::max(before.rows, kNeededRows),
                           std::max(before.columns, kNeededColumns));
    flush();
    for (int waited = 0; waited < options_.resize_wait_ms && !now.fits(); waited += 10) {
      sleep_ms(10);
      now = terminal_size(fd_);
    }
    if (now.fits()) {
      resized_from_rows_ = before.rows;
      resized_from_columns_ = before.columns;
      return true;
    }
    if (now.rows != before.rows || now.columns != before.columns) {
      // Grown part of the way: back to the size it had.
      out_ += resize_request(before.rows, before.columns);
      flush();
    }
  }
  const std::string line =
      "volo: the display needs a terminal of at least 80 columns by 30 rows; this one has " +
      std::to_string(before.columns) + " by " + std::to_string(before.rows) + "\n";
  write_all(2, line.data(), line.size());
  return false;
}

void Display::set_video_mode(const VideoState& mode) {
  const bool start_mode = mode.video_mode == start_.video_mode;
  video_ = start_mode ? start_ : mode;
  video_.cursor_row = 0;
  video_.cursor_column = 0;
  if (fd_ < 0) return;
  if (start_mode) {
    leave_grid();
  } else {
    enter_grid(video_);
  }
}

void Display::enter_grid(const VideoState& mode) {
  if (!grid_) {
    out_ += "\x1b[?1049h";  // the alternate screen; the cursor is saved
    std::string give_back = "\x1b[0m\x1b[r\x1b[0 q\x1b[?25h\x1b[?1049l";
    if (resized_from_rows_ > 0) give_back += resize_request(resized_from_rows_, resized_from_columns_);
    arm_display_give_back(fd_, give_back.data(), static_cast<unsigned>(give_back.size()));
    grid_ = true;
  }
  // Every cell black, the text window as the scroll region, no cursor.
  out_ += "\x1b[0;97;40m\x1b[?25l\x1b[2J";
  foreground_ = kTextColour;
  background_ = 0;
  cursor_shown_ = false;
  hide_at_ = std::string::npos;
  region_top_ = region_bottom_ = -1;
  set_region(0, mode.rows - 2);
}

void Display::leave_grid() {
  if (!grid_) return;
  grid_ = false;
  flush();
  give_back_display();
  term_row_ = term_column_ = -1;
  foreground_ = background_ = region_top_ = region_bottom_ = shape_ = -1;
  cursor_shown_ = false;
}

void Display::leave_results(std::string_view lines) {
  if (fd_ < 0 || grid_) return;
  for (char c : lines) {
    if (c == '\r' || c == '\n') {
      out_.push_back(c);
    } else {
      out_ += glyphs_[static_cast<std::uint8_t>(c)];
    }
  }
  flush();
}

void Display::set_cursor_position(int row, int column) {
  video_.cursor_row = row;
  video_.cursor_column = column;
}

void Display::append_number(int value) { out_ += std::to_string(value); }

void Display::move_to(int row, int column) {
  if (row == term_row_ && column == term_column_) return;
  if (row == term_row_ && column == 0) {
    out_ += '\r';
  } else if (row == term_row_ && term_column_ >= 0 && column > term_column_) {
    out_ += "\x1b[";
    if (column - term_column_ > 1) append_number(column - term_column_);
    out_ += 'C';
  } else if (term_row_ >= 0 && row == term_row_ + 1 && column == 0 && term_row_ != region_bottom_ &&
             region_bottom_ >= 0 && row < video_.rows) {
    // Not from the region's last row, so nothing scrolls.
    out_ += line_feed_returns_ ? "\n" : "\r\n";
  } else {
    out_ += "\x1b[";
    if (row > 0 || column > 0) append_number(row + 1);
    if (column > 0) {
      out_ += ';';
      append_number(column + 1);
    }
    out_ += 'H';
  }
  term_row_ = row;
  term_column_ = column;
}

void Display::set_region(int top, int bottom) {
  if (top == region_top_ && bottom == region_bottom_) return;
  out_ += "\x1b[";
  append_number(top + 1);
  out_ += ';';
  append_number(bottom + 1);
  out_ += 'r';
  region_top_ = top;
  region_bottom_ = bottom;
  term_row_ = term_column_ = 0;  // setting the region homes the cursor
}

void Display::set_colours(int foreground, int background) {
  if (foreground == foreground_ && background == background_) return;
  out_ += "\x1b[";
  if (foreground != foreground_) {
    const int ansi = kAnsiOfPcColour[foreground & 7];
    append_number(foreground & 8 ? 90 + ansi : 30 + ansi);
    if (background != background_) out_ += ';';
  }
  if (background != background_) append_number(40 + kAnsiOfPcColour[background & 7]);
  out_ += 'm';
  foreground_ = foreground;
  background_ = background;
}

void Display::drop_cursor() {
  if (!cursor_shown_) return;
  hide_at_ = out_.size();
  hide_kept_back_ = false;
  out_ += kHideCursor;
  cursor_shown_ = false;
}

// A glyph in the BIOS cursor's cell; the cell's old content is replaced.
void Display::draw(std::uint8_t glyph, std::uint8_t colour) {
  const int row = video_.cursor_row;
  const int column = video_.cursor_column;
  if (row < 0 || row >= video_.rows || column < 0 || column >= video_.columns) return;
  if (cursor_shown_ && row == cursor_row_ && column == cursor_column_) drop_cursor();
  move_to(row, column);
  int foreground = colour & 15;
  if (video_.video_mode == 0x11) foreground = colour != 0 ? kTextColour : 0;  // two colours
  // A blank looks the same in any colour; only its black cell counts.
  set_colours(is_blank_glyph(glyph) && foreground_ >= 0 ? foreground_ : foreground, 0);
  const std::string& text = glyphs_[glyph];
  out_ += text;
  // After the last column the terminal waits to wrap, and a terminal may
  // draw some characters wider than one cell: then the cursor is not known.
  const bool one_cell = text.size() == 1;
  term_column_ = one_cell && column + 1 < video_.columns ? column + 1 : -1;
}

void Display::write_glyph(std::uint8_t glyph, std::uint8_t colour, bool exclusive_or) {
  if (!in_grid()) return;
  if (!exclusive_or || (glyph != kFullBlock && glyph != kLowerHalfBlock)) {
    // Other exclusive-or drawings cannot be shown by a character cell; the
    // glyph is drawn as it is.
    draw(glyph, colour);
    return;
  }
  const int row = video_.cursor_row;
  const int column = std::min(video_.cursor_column, video_.columns - 1);
  if (cursor_shown_ && row == cursor_row_ && column == cursor_column_ && glyph == cursor_glyph_) {
    drop_cursor();  // the second drawing restores the cell
    return;
  }
  if (!cursor_shown_ && hide_at_ != std::string::npos) {
    // Hidden and shown again before the hiding was written: the terminal
    // need not see either. What was drawn in between goes out in the same
    // write, and the cursor follows it to its new place.
    out_.erase(hide_at_, kHideCursor.size());
    hide_at_ = std::string::npos;
    cursor_shown_ = true;
  }
  move_to(row, column);
  const int shape = glyph == kFullBlock ? 2 : 4;  // steady block, steady underline
  if (shape != shape_) {
    out_ += "\x1b[";
    append_number(shape);
    out_ += " q";
    shape_ = shape;
  }
  if (!cursor_shown_) out_ += kShowCursor;
  cursor_shown_ = true;
  cursor_row_ = row;
  cursor_column_ = column;
  cursor_glyph_ = glyph;
}

void Display::scroll_up(int top, int left, int bottom, int right, int count,
                        std::uint8_t fill_colour) {
  if (!in_grid()) return;
  top = std::max(top, 0);
  bottom = std::min(bottom, video_.rows - 1);
  left = std::max(left, 0);
  right = std::min(right, video_.columns - 1);
  if (top > bottom || left > right) return;
  drop_cursor();
  set_colours(foreground_ >= 0 ? foreground_ : kTextColour, fill_colour & 15);
  const int height = bottom - top + 1;
  if (count <= 0 || count >= height) {
    if (top == 0 && left == 0 && right == video_.columns - 1) {
      // Everything from the top left to the rectangle's last cell.
      move_to(bottom, right);
      out_ += "\x1b[1J";
      return;
    }
    for (int row = top; row <= bottom; ++row) {
      move_to(row, left);
      if (right == video_.columns - 1) {
        out_ += "\x1b[K";
      } else {
        out_ += "\x1b[";
        append_number(right - left + 1);
        out_ += 'X';
      }
    }
    return;
  }
  // A terminal scrolls whole rows; the text screen scrolls no other kind.
  set_region(top, bottom);
  move_to(bottom, 0);
  for (int i = 0; i < count; ++i) out_ += "\x1b" "D";
}

void Display::teletype_line_feed() {
  if (video_.cursor_row < video_.rows - 1) {
    ++video_.cursor_row;
    return;
  }
  // The last row: the whole grid moves up.
  set_colours(foreground_ >= 0 ? foreground_ : kTextColour, 0);
  move_to(video_.rows - 1, term_row_ == video_.rows - 1 && term_column_ >= 0 ? term_column_ : 0);
  out_ += "\x1b" "D";
}

void Display::console_output(std::uint8_t byte) {
  if (!in_grid()) {
    out_.push_back(static_cast<char>(byte));
    return;
  }
  if (byte == 0x07) {
    out_ += '\a';
    return;
  }
  if (region_top_ != 0 || region_bottom_ != video_.rows - 1) {
    // What was drawn goes out before the report, which may then use the
    // whole grid.
    flush();
    drop_cursor();
    set_region(0, video_.rows - 1);
  }
  switch (byte) {
    case 0x0D:
      video_.cursor_column = 0;
      return;
    case 0x0A:
      teletype_line_feed();
      return;
    case 0x08:
      if (video_.cursor_column > 0) --video_.cursor_column;
      return;
    default:
      if (video_.cursor_column >= video_.columns) {
        video_.cursor_column = 0;
        teletype_line_feed();
      }
      draw(byte, kTextColour);
      if (++video_.cursor_column >= video_.columns) {
        video_.cursor_column = 0;
        teletype_line_feed();
      }
      return;
  }
}

void Display::write_raw(std::string_view bytes) {
  out_.append(bytes);
  term_row_ = term_column_ = -1;  // wherever the bytes left the cursor
}

void Display::flush() {
  hide_at_ = std::string::npos;
  hide_kept_back_ = false;
  if (out_.empty()) return;
  if (fd_ >= 0) write_all(fd_, out_.data(), out_.size());
  out_.clear();
}

void Display::flush_before_short_wait() {
  if (hide_at_ == 0 && out_.size() == kHideCursor.size() && !hide_kept_back_) {
    hide_kept_back_ = true;
    return;
  }
  flush();
}

}  // namespace volo::posix
