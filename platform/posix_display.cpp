#include "platform/posix_display.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/code_page_437.h"
#include "platform/posix_terminal.h"

namespace volo::posix {
namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
// Bright white on black, the cursor hidden, every cell blanked.
constexpr std::string_view kBlankScreen = "\x1b[0;97;40m\x1b[?25l\x1b[2J";
// Gives the terminal's own screen back: its colours, no scroll region, its
// cursor shape, a visible cursor, the normal screen with the cursor it had.
constexpr std::string_view kGiveBack = "\x1b[0m\x1b[r\x1b[0 q\x1b[?25h\x1b[?1049l";

constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kLowerHalfBlock = 0xDC;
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

struct Size {
  int rows = 0;
  int columns = 0;
};

// Zero when the terminal does not tell its size.
Size terminal_size(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

// A terminal that does not tell its size is taken to be large enough.
bool size_fits(const Size& size) {
  return size.rows <= 0 || size.columns <= 0 ||
         (size.rows >= kLeastRows && size.columns >= kLeastColumns);
}

bool is_blank_glyph(std::uint8_t glyph) { return glyph == 0x00 || glyph == 0x20 || glyph == 0xFF; }

void append_number(std::string& out, int value) { out += std::to_string(value); }

}  // namespace

bool locale_is_utf8() {
  // The locale's name as the environment gives it. A statically linked
  // program loads no character set: it reports C.UTF-8's as ASCII, so a
  // name that says UTF-8 is believed as well as the codeset.
  bool name_utf8 = false;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      name_utf8 = name_says_utf8(value);
      break;
    }
  }
  if (locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    const bool utf8 = name_says_utf8(::nl_langinfo_l(CODESET, locale));
    ::freelocale(locale);
    return utf8 || name_utf8;
  }
  return name_utf8;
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

Display::Display(int fd, std::optional<bool> utf8) : fd_(fd), utf8_(utf8) {
  // The start mode is the terminal's own screen, of the size it has.
  if (fd_ >= 0) {
    const Size size = terminal_size(fd_);
    if (size.rows > 0 && size.columns > 0) {
      start_.rows = std::min(size.rows, 255);
      start_.columns = std::min(size.columns, 255);
    }
  }
  video_ = start_;
}

VideoState Display::video_state() const { return video_; }

bool Display::mode_12_fits() const { return fd_ < 0 || size_fits(terminal_size(fd_)); }

void Display::explain_size_needed() const {
  const Size size = terminal_size(fd_);
  const std::string line = "volo: the terminal must be at least " + std::to_string(kLeastColumns) +
                           " x " + std::to_string(kLeastRows) + "; this one is " +
                           std::to_string(size.columns) + " x " + std::to_string(size.rows) + "\n";
  write_all(2, line.data(), line.size());
}

// The glyphs are made when a terminal first needs them: only then does the
// locale matter.
void Display::make_glyphs() {
  if (glyphs_made_) return;
  glyphs_made_ = true;
  const bool utf8 = utf8_ ? *utf8_ : locale_is_utf8();
  for (int byte = 0; byte < 256; ++byte) {
    glyphs_[byte] = glyph_text(static_cast<std::uint8_t>(byte), utf8);
  }
}

void Display::set_video_mode(const VideoState& mode) {
  const bool start_mode = mode.video_mode == start_.video_mode;
  if (start_mode) {
    leave_grid();
    video_ = start_;
  } else {
    video_ = mode;
    cells_.assign(static_cast<std::size_t>(video_.rows * video_.columns), Cell{});
    cursor_shown_ = false;
    if (fd_ >= 0 && !grid_) {
      grid_ = true;
      make_glyphs();
      enter_alternate_screen();
    }
    clear_first_ = true;
  }
  video_.cursor_row = 0;
  video_.cursor_column = 0;
}

void Display::enter_alternate_screen() {
  enter_pending_ = true;
  arm_display_give_back(fd_, kGiveBack.data(), static_cast<unsigned>(kGiveBack.size()));
  read_terminal_size();
  clear_first_ = true;
  term_shape_ = -1;
}

void Display::leave_grid() {
  if (!grid_) return;
  flush();
  grid_ = false;
  give_back_display();
  shown_.clear();
}

void Display::read_terminal_size() {
  const Size size = terminal_size(fd_);
  term_rows_ = size.rows;
  term_columns_ = size.columns;
}

bool Display::terminal_fits() const { return size_fits({term_rows_, term_columns_}); }

void Display::leave_results(std::string_view lines) {
  if (fd_ < 0 || grid_) return;
  make_glyphs();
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

// A glyph in the BIOS cursor's cell; the cell's old content is replaced.
void Display::draw(std::uint8_t glyph, std::uint8_t colour) {
  const int row = video_.cursor_row;
  const int column = video_.cursor_column;
  if (row < 0 || row >= video_.rows || column < 0 || column >= video_.columns) return;
  if (cursor_shown_ && row == cursor_row_ && column == cursor_column_) cursor_shown_ = false;
  int foreground = colour & 15;
  if (video_.video_mode == 0x11) foreground = colour != 0 ? kTextColour : 0;  // two colours
  cell(row, column) = Cell{glyph, static_cast<std::uint8_t>(foreground), 0};
}

void Display::write_glyph(std::uint8_t glyph, std::uint8_t colour, bool exclusive_or) {
  if (!grid_) return;
  if (!exclusive_or || (glyph != kFullBlock && glyph != kLowerHalfBlock)) {
    // Other exclusive-or drawings cannot be shown by a character cell; the
    // glyph is drawn as it is.
    draw(glyph, colour);
    return;
  }
  const int row = video_.cursor_row;
  const int column = std::min(video_.cursor_column, video_.columns - 1);
  if (cursor_shown_ && row == cursor_row_ && column == cursor_column_ && glyph == cursor_glyph_) {
    cursor_shown_ = false;  // the second drawing restores the cell
    return;
  }
  cursor_shown_ = true;
  cursor_row_ = row;
  cursor_column_ = column;
  cursor_glyph_ = glyph;
}

void Display::scroll_up(int top, int left, int bottom, int right, int count,
                        std::uint8_t fill_colour) {
  if (!grid_) return;
  top = std::max(top, 0);
  bottom = std::min(bottom, video_.rows - 1);
  left = std::max(left, 0);
  right = std::min(right, video_.columns - 1);
  if (top > bottom || left > right) return;
  cursor_shown_ = false;
  const int height = bottom - top + 1;
  if (count <= 0 || count > height) count = height;
  const Cell blank{' ', kTextColour, static_cast<std::uint8_t>(fill_colour & 15)};
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      cell(row, column) = row + count <= bottom ? cell(row + count, column) : blank;
    }
  }
}

void Display::teletype_line_feed() {
  if (video_.cursor_row < video_.rows - 1) {
    ++video_.cursor_row;
  } else {
    scroll_up(0, 0, video_.rows - 1, video_.columns - 1, 1, 0);  // the whole grid
  }
}

void Display::console_output(std::uint8_t byte) {
  if (!in_grid()) {
    if (fd_ >= 0) out_.push_back(static_cast<char>(byte));
    return;
  }
  switch (byte) {
    case 0x07:
      ++bells_;
      return;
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
  if (fd_ < 0) return;
  out_.append(bytes);
  // Whatever the bytes did to a drawn screen, it is drawn anew.
  if (grid_) clear_first_ = true;
}

// ------------------------------------------------------------- the terminal

void Display::place_window() {
  const int rows = term_rows_ > 0 ? std::min(term_rows_, video_.rows) : video_.rows;
  const int last_top = video_.rows - rows;
  const int cursor = std::clamp(video_.cursor_row, 0, video_.rows - 1);
  // The rows that hold the cursor, following it as a terminal's own screen
  // scrolls; from the text window's last row on, the key line shows too.
  if (cursor < window_top_) window_top_ = cursor;
  if (cursor >= window_top_ + rows) window_top_ = cursor - rows + 1;
  if (cursor >= video_.rows - 2) window_top_ = last_top;
  window_top_ = std::clamp(window_top_, 0, last_top);
  window_rows_ = rows;
}

void Display::move_to(std::string& out, int row, int column) {
  if (row == term_row_ && column == term_column_) return;
  if (row == term_row_ && column == 0) {
    out += '\r';
  } else if (row == term_row_ && term_column_ >= 0 && column > term_column_) {
    out += "\x1b[";
    if (column - term_column_ > 1) append_number(out, column - term_column_);
    out += 'C';
  } else {
    out += "\x1b[";
    if (row > 0 || column > 0) append_number(out, row + 1);
    if (column > 0) {
      out += ';';
      append_number(out, column + 1);
    }
    out += 'H';
  }
  term_row_ = row;
  term_column_ = column;
}

void Display::set_colours(std::string& out, int foreground, int background) {
  if (foreground == foreground_ && background == background_) return;
  out += "\x1b[";
  if (foreground != foreground_) {
    const int ansi = kAnsiOfPcColour[foreground & 7];
    append_number(out, foreground & 8 ? 90 + ansi : 30 + ansi);
    if (background != background_) out += ';';
  }
  if (background != background_) append_number(out, 40 + kAnsiOfPcColour[background & 7]);
  out += 'm';
  foreground_ = foreground;
  background_ = background;
}

// Two cells look the same: a blank of one background does in any colour.
bool Display::same_look(const Cell& a, const Cell& b) {
  if (a.glyph != b.glyph || a.background != b.background) return false;
  return a.foreground == b.foreground || is_blank_glyph(a.glyph);
}

void Display::render_size_request(std::string& out) {
  if (size_request_shown_) return;
  size_request_shown_ = true;
  clear_first_ = true;  // drawn anew once the size fits
  std::string line = "volo: please make the window at least " + std::to_string(kLeastColumns) +
                     " x " + std::to_string(kLeastRows) + " (it is " +
                     std::to_string(term_columns_) + " x " + std::to_string(term_rows_) + ")";
  if (static_cast<int>(line.size()) > term_columns_) {
    line.resize(static_cast<std::size_t>(term_columns_));
  }
  out += "\x1b[0m\x1b[?25l\x1b[2J\x1b[H";
  out += line;
  foreground_ = background_ = -1;
  term_row_ = term_column_ = -1;
  term_cursor_shown_ = false;
}

std::string Display::render(bool keep_back_hiding) {
  std::string out;
  if (enter_pending_) {
    out += "\x1b[?1049h";  // the alternate screen; the cursor is saved
    enter_pending_ = false;
  }
  if (!terminal_fits()) {
    render_size_request(out);
    return out;
  }
  size_request_shown_ = false;
  place_window();
  const int columns = video_.columns;
  const std::size_t shown_size = static_cast<std::size_t>(window_rows_ * columns);
  if (clear_first_ || shown_.size() != shown_size) {
    out += kBlankScreen;
    foreground_ = kTextColour;
    background_ = 0;
    term_cursor_shown_ = false;
    term_row_ = term_column_ = -1;
    shown_.assign(shown_size, Cell{});
    clear_first_ = false;
  }
  for (int row = 0; row < window_rows_; ++row) {
    const int grid_row = window_top_ + row;
    Cell* shown = &shown_[static_cast<std::size_t>(row * columns)];
    const Cell* wanted = &cells_[static_cast<std::size_t>(grid_row * columns)];
    int first = 0;
    while (first < columns && same_look(wanted[first], shown[first])) ++first;
    if (first == columns) continue;
    int last = columns - 1;
    while (same_look(wanted[last], shown[last])) --last;
    // A blank black end of the row is erased in one go.
    int blank_from = columns;
    while (blank_from > 0 && wanted[blank_from - 1].glyph == ' ' &&
           wanted[blank_from - 1].background == 0) {
      --blank_from;
    }
    const int drawn_to = blank_from <= last && last - blank_from > 2 ? blank_from - 1 : last;
    for (int column = first; column <= drawn_to; ++column) {
      // Unchanged cells between changes are drawn again: cheaper than
      // moving past them.
      const Cell& c = wanted[column];
      move_to(out, row, column);
      set_colours(out, is_blank_glyph(c.glyph) && foreground_ >= 0 ? foreground_ : c.foreground,
                  c.background);
      const std::string& text = glyphs_[c.glyph];
      out += text;
      shown[column] = c;
      // After the last column the terminal waits to wrap, and a terminal may
      // draw some characters wider than one cell: then the cursor is not
      // known.
      const int width = term_columns_ > 0 ? term_columns_ : columns;
      term_column_ = text.size() == 1 && column + 1 < width ? column + 1 : -1;
    }
    if (drawn_to < last) {
      move_to(out, row, drawn_to + 1);
      set_colours(out, foreground_ >= 0 ? foreground_ : kTextColour, 0);
      out += "\x1b[K";
      for (int column = drawn_to + 1; column < columns; ++column) shown[column] = wanted[column];
    }
  }

  const bool cursor_in_window =
      cursor_shown_ && cursor_row_ >= window_top_ && cursor_row_ < window_top_ + window_rows_;
  if (cursor_in_window) {
    move_to(out, cursor_row_ - window_top_, cursor_column_);
    const int shape = cursor_glyph_ == kFullBlock ? 2 : 4;  // steady block, steady underline
    if (shape != term_shape_) {
      out += "\x1b[";
      append_number(out, shape);
      out += " q";
      term_shape_ = shape;
    }
    if (!term_cursor_shown_) out += kShowCursor;
    term_cursor_shown_ = true;
  } else if (term_cursor_shown_) {
    if (keep_back_hiding && out.empty() && bells_ == 0 && !hiding_kept_back_) {
      hiding_kept_back_ = true;
      return out;
    }
    out += kHideCursor;
    term_cursor_shown_ = false;
  }
  for (; bells_ > 0; --bells_) out += '\a';
  return out;
}

bool Display::write_out(const std::string& bytes) {
  if (bytes.empty() || fd_ < 0) return true;
  if (!write_all(fd_, bytes.data(), bytes.size())) write_failed_ = true;
  return !write_failed_;
}

bool Display::flush() {
  hiding_kept_back_ = false;
  return flush_before_short_wait_or_not(false);
}

bool Display::flush_before_short_wait() { return flush_before_short_wait_or_not(true); }

bool Display::flush_before_short_wait_or_not(bool keep_back_hiding) {
  if (fd_ < 0) return true;
  if (!out_.empty()) {
    write_out(out_);
    out_.clear();
  }
  if (!grid_ || suspended_) return true;
  write_out(render(keep_back_hiding));
  return !size_request_shown_;
}

void Display::resized() {
  if (!in_grid()) return;
  read_terminal_size();
  clear_first_ = true;
  size_request_shown_ = false;
}

void Display::suspend() {
  if (!in_grid() || suspended_) return;
  flush();
  suspended_ = true;
  give_back_display();
}

void Display::resume() {
  if (!suspended_) return;
  suspended_ = false;
  if (!in_grid()) return;
  enter_alternate_screen();
  foreground_ = background_ = -1;
  term_cursor_shown_ = false;
  size_request_shown_ = false;
}

}  // namespace volo::posix
