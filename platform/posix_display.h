// The display of the program on a terminal. The video services draw into a
// grid of glyphs and colours kept here, with the video BIOS's cursor and the
// shown cursor; flush() brings the terminal up to it with one write. Mode 12
// is the terminal's alternate screen, bright white on black; glyphs are code
// page 437 drawn as Unicode characters. A terminal of fewer rows than the
// grid shows a window onto it that follows the cursor. Because the grid is
// kept, the screen can be drawn again whole: after the terminal was resized
// or the program was suspended and continued. Without a terminal the display
// is headless: it keeps the video state and shows nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace volo::posix {

// The locale of the environment (LC_ALL, LC_CTYPE, LANG) encodes text in
// UTF-8. A locale that is not installed is judged by its name.
bool locale_is_utf8();

// The text of a code page 437 byte as written to the terminal: its Unicode
// character in UTF-8, or in a locale without UTF-8 the byte itself when its
// character is ASCII and "?" otherwise. Control bytes give their glyphs.
std::string glyph_text(std::uint8_t byte, bool utf8);

// The smallest terminal that shows the grid, through its window.
inline constexpr int kLeastColumns = 80;
inline constexpr int kLeastRows = 24;

class Display {
 public:
  // `fd`: the terminal drawn on; -1 for the headless display. `utf8`: the
  // encoding of the glyphs; without it the locale decides, asked when a
  // terminal is first drawn on.
  explicit Display(int fd, std::optional<bool> utf8 = std::nullopt);
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  int descriptor() const { return fd_; }

  // --- video services (rows and columns 0-based) ---
  VideoState video_state() const;
  // The terminal is large enough for the grid (headless: always). A query
  // only: it changes nothing.
  bool mode_12_fits() const;
  // Writes, on standard error, the one line that says what size is needed.
  void explain_size_needed() const;
  // A grid mode takes the terminal over; the start mode gives it back.
  void set_video_mode(const VideoState& mode);
  // Writes the run's results on the terminal's own screen, given back: code
  // page 437 bytes as their glyphs, CR and LF as they are.
  void leave_results(std::string_view lines);
  // The column may be one past the last: the text screen's pending wrap.
  void set_cursor_position(int row, int column);
  void scroll_up(int top, int left, int bottom, int right, int count, std::uint8_t fill_colour);
  // An exclusive-or drawing of the full block (DBh) or the lower half block
  // (DCh) shows the terminal's own cursor there, as a steady block or a
  // steady underline; the same drawing again hides it.
  void write_glyph(std::uint8_t glyph, std::uint8_t colour, bool exclusive_or);

  // Direct console output: in a grid mode drawn at the cursor like the video
  // BIOS's teletype, over the whole grid, the last row included (the whole
  // grid scrolls); otherwise written as it is.
  void console_output(std::uint8_t byte);
  // Bytes for the terminal as they are (outside a grid mode).
  void write_raw(std::string_view bytes);

  // Brings the terminal up to the grid with one write. False when the
  // terminal is smaller than the grid needs: it then shows one line asking
  // for a larger window instead, and the caller waits for a resize.
  bool flush();
  // The same before a wait of a few milliseconds, except that a hiding of
  // the cursor with nothing else is kept back once: when the cursor is shown
  // again before the next flush, as the line editor does after each key, the
  // terminal sees neither.
  bool flush_before_short_wait();
  // The terminal's size may have changed: the screen is drawn again whole at
  // the next flush.
  void resized();
  // The terminal is the user's while the program is suspended: its own
  // screen comes back; resume() takes it over again and draws it all anew.
  void suspend();
  void resume();
  // The terminal must be drawn anew (after a resize or a continue).
  bool needs_redraw() const { return in_grid() && !suspended_ && clear_first_; }
  // A write to the terminal failed (it is gone).
  bool write_failed() const { return write_failed_; }

 private:
  struct Cell {
    std::uint8_t glyph = ' ';
    std::uint8_t foreground = 15;
    std::uint8_t background = 0;
    bool operator==(const Cell&) const = default;
  };

  bool in_grid() const { return fd_ >= 0 && grid_; }
  Cell& cell(int row, int column) {
    return cells_[static_cast<std::size_t>(row * video_.columns + column)];
  }
  static bool same_look(const Cell& a, const Cell& b);
  void make_glyphs();
  void enter_alternate_screen();
  void leave_grid();
  void teletype_line_feed();
  void draw(std::uint8_t glyph, std::uint8_t colour);
  void read_terminal_size();
  bool terminal_fits() const;

  // Drawing on the terminal, into out_.
  bool flush_before_short_wait_or_not(bool keep_back_hiding);
  std::string render(bool keep_back_hiding);
  void render_size_request(std::string& out);
  void place_window();
  void move_to(std::string& out, int row, int column);
  void set_colours(std::string& out, int foreground, int background);
  bool write_out(const std::string& bytes);

  int fd_;
  std::optional<bool> utf8_;
  bool glyphs_made_ = false;
  std::string glyphs_[256];
  VideoState start_;
  VideoState video_;
  bool grid_ = false;
  bool enter_pending_ = false;  // the alternate screen is still to be entered
  bool suspended_ = false;
  bool write_failed_ = false;
  std::string out_;  // bytes outside a grid mode, not yet written

  // The grid, rows x columns of the mode, and the cursor shown in it.
  std::vector<Cell> cells_;
  bool cursor_shown_ = false;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::uint8_t cursor_glyph_ = 0;
  int bells_ = 0;  // BEL bytes to send

  // The terminal: its size, the grid row on its first row, and what it is
  // known to show (its rows as cells; empty when it must be drawn anew).
  int term_rows_ = 0;
  int term_columns_ = 0;
  int window_top_ = 0;
  int window_rows_ = 0;
  std::vector<Cell> shown_;
  bool clear_first_ = true;  // the whole terminal is blanked before a redraw
  bool size_request_shown_ = false;
  int term_row_ = -1;  // its cursor; -1 when not known
  int term_column_ = -1;
  int foreground_ = -1;  // its colours; -1 when not known
  int background_ = -1;
  bool term_cursor_shown_ = false;
  int term_shape_ = -1;  // DECSCUSR value last sent
  bool hiding_kept_back_ = false;
};

}  // namespace volo::posix
