// The display of the program on a terminal: the video services drawn with
// the terminal's escape sequences. Mode 12 is the terminal's alternate
// screen, bright white on black, with a scroll region over the text window;
// glyphs are code page 437 drawn as Unicode characters. Output is gathered
// and written in one call at flush(). Without a terminal the display is
// headless: it keeps the video state and shows nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace volo::posix {

// The locale of the environment (LC_ALL, LC_CTYPE, LANG) encodes text in
// UTF-8. A locale that is not installed is judged by its name.
bool locale_is_utf8();
// TERM names an xterm-compatible terminal, which may be asked to resize.
bool terminal_can_be_asked_to_resize();

// The text of a code page 437 byte as written to the terminal: its Unicode
// character in UTF-8, or in a locale without UTF-8 the byte itself when its
// character is ASCII and "?" otherwise. Control bytes give their glyphs.
std::string glyph_text(std::uint8_t byte, bool utf8);

struct DisplayOptions {
  bool utf8 = true;
  bool ask_to_resize = false;  // an xterm-compatible terminal
  int resize_wait_ms = 500;    // how long a resize request is waited for
};

class Display {
 public:
  // `fd`: the terminal drawn on; -1 for the headless display.
  Display(int fd, const DisplayOptions& options);
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  int descriptor() const { return fd_; }

  // --- video services (rows and columns 0-based) ---
  VideoState video_state() const;
  // The terminal shows an 80 x 30 grid, after asking an xterm-compatible
  // terminal to grow if it is smaller. When it cannot, one line on standard
  // error names the size needed and the terminal is left as it was.
  bool mode_12_fits();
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

  // Direct console output: in a grid mode drawn at the cursor like the
  // video BIOS's teletype, with the scroll region lifted so that the bytes
  // may use the last row and scroll the whole grid; otherwise as it is.
  void console_output(std::uint8_t byte);
  // Bytes for the terminal as they are (standard output on the terminal).
  void write_raw(std::string_view bytes);
  // Writes what was gathered.
  void flush();
  // The same before a wait of a few milliseconds, except that a hiding of
  // the cursor with nothing after it is kept back once: when the cursor is
  // shown again before the next write, as the line editor does after each
  // key, the terminal sees neither.
  void flush_before_short_wait();

 private:
  bool in_grid() const { return fd_ >= 0 && grid_; }
  void enter_grid(const VideoState& mode);
  void leave_grid();
  void move_to(int row, int column);
  void set_region(int top, int bottom);
  void set_colours(int foreground, int background);
  void draw(std::uint8_t glyph, std::uint8_t colour);
  void drop_cursor();
  void teletype_line_feed();
  void append_number(int value);

  int fd_;
  DisplayOptions options_;
  std::string glyphs_[256];
  VideoState start_;
  VideoState video_;
  bool grid_ = false;
  bool line_feed_returns_ = false;  // the terminal writes LF as CR LF
  // A resize request was honoured: the give-back asks for the old size.
  int resized_from_rows_ = 0;
  int resized_from_columns_ = 0;
  std::string out_;

  // What the terminal is known to be in; -1 when not known.
  int term_row_ = -1;
  int term_column_ = -1;
  int foreground_ = -1;
  int background_ = -1;
  int region_top_ = -1;
  int region_bottom_ = -1;
  int shape_ = -1;  // DECSCUSR value last sent
  bool cursor_shown_ = false;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::uint8_t cursor_glyph_ = 0;
  // Where out_ holds the hiding of the cursor while it is not yet written,
  // and whether a flush has kept it back.
  std::size_t hide_at_ = std::string::npos;
  bool hide_kept_back_ = false;
};

}  // namespace volo::posix
