/*
 * Keeps a 1-based text position over the platform's 0-based video calls and turns bytes into
 * glyphs, cursor moves and scrolling, in a window that leaves the last row to the key line.
 * start_text_screen has to run first, since it resets the shared g_screen; restore_text_screen
 * undoes a mode change at the end. screen_put_char either sends a byte to redirected standard
 * output or keeps it for the results and shows it. Kept results go to the platform when the start
 * mode is set again.
 */
#include "console/text_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "console/run.h"
#include "platform/services.h"

namespace volo {
namespace {

struct DisplayMode {
  int number;
  int video_mode;
  int columns;
  int rows;
  int last_page;
  std::uint8_t fill_colour;
  std::uint8_t text_colour;
};

// Mode 0 is whatever text mode the run starts in; its row is filled in then.
constexpr DisplayMode kMode11{11, 0x11, 80, 30, 0, 0, 1};
constexpr DisplayMode kMode12{12, 0x12, 80, 30, 0, 0, 15};
constexpr DisplayMode kMode13{13, 0x13, 40, 25, 0, 0, 15};

constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kLowerHalfBlock = 0xDC;

// The cursor is a drawn glyph. Taking it away repeats the same write in the same cell, so its
// place and glyph are remembered apart from the text position.
struct ShownCursor {
  bool shown = false;
  int row = 1;
  int column = 1;
  std::uint8_t glyph = kFullBlock;
};

struct TextScreen {
  DisplayMode start_mode{};
  VideoState start_state;
  DisplayMode mode{};
  int visible_page = 0;
  int active_page = 0;
  bool mode_statement_ran = false;
  int row = 1;     // 1-based
  int column = 1;  // 1-based; columns + 1 is the pending wrap
  ShownCursor cursor;
  bool key_line_shown = false;
  bool output_redirected = false;
  bool input_redirected = false;
  // 1-based like column, but it never wraps at the screen width.
  int redirected_column = 1;
  std::string results;
  bool results_closed = false;
};

TextScreen g_screen;

// Nothing is kept before a mode statement has taken effect or after screen_close_results, and
// redirected output needs no copy.
bool keeping_results() {
  return !g_screen.output_redirected && g_screen.mode_statement_ran && !g_screen.results_closed;
}

// One byte of the results, in the form a redirected standard output takes.
void keep(std::uint8_t byte) {
  // CR and LF each give a whole line end, so a CR LF pair passed through here would give two. The
  // bell leaves no trace.
  if (byte == 0x0D || byte == 0x0A) {
    g_screen.results += "\r\n";
  } else if (byte != 0x07) {
    g_screen.results.push_back(static_cast<char>(byte));
  }
}

void keep_text(std::string_view bytes) {
  if (!keeping_results()) return;
  for (char c : bytes) keep(static_cast<std::uint8_t>(c));
}

// With 30 rows the window is rows 1 to 29 and row 30 holds the key line, which scrolling leaves
// alone.
int window_top() { return 1; }
int window_bottom() { return g_screen.mode.rows - 1; }
int key_line_row() { return g_screen.mode.rows; }

void place_bios_cursor(int row, int column) { platform().set_cursor_position(row - 1, column - 1); }

// The video BIOS's cursor follows the text screen's after every operation,
// so that the system's console output (the error report) writes at the
// cursor. In the pending wrap it stands one column past the last.
void sync_bios_cursor() { place_bios_cursor(g_screen.row, g_screen.column); }

// Has to run before the cells under the cursor change or scroll, and before the mode changes,
// because the second write must use the same colour as the first. It leaves the BIOS cursor on the
// old cell, so callers place it again.
void remove_cursor() {
  ShownCursor& c = g_screen.cursor;
  if (!c.shown) return;
  place_bios_cursor(c.row, c.column);
  platform().write_glyph(c.glyph, g_screen.mode.text_colour, true);
  c.shown = false;
}

// Draws a glyph into the cursor cell, the cell's old content replaced.
void draw_glyph_here(std::uint8_t glyph) {
  place_bios_cursor(g_screen.row, g_screen.column);
  platform().write_glyph(glyph, g_screen.mode.text_colour, false);
  // After the last column this gives columns + 1; the wrap itself waits for the next glyph.
  ++g_screen.column;
}

void draw_key_line() {
  const int columns = g_screen.mode.columns;
  Platform& p = platform();
  for (int column = 1; column <= columns; ++column) {
    std::uint8_t glyph = ' ';
    std::uint8_t colour = 0;
    if (g_screen.key_line_shown) {
      colour = g_screen.mode.text_colour;
      // Counted from 0, eight columns each: column 73 gives field 9, within 0, and draws the '1'
      // of "10", column 74 its '0'. A 40-column mode has room for fields 0 to 4 only.
      const int field = (column - 1) / 8;  // function key field + 1
      const int within = (column - 1) % 8;
      if (field < 10) {
        if (field < 9 && within == 0) glyph = static_cast<std::uint8_t>('1' + field);
        if (field == 9 && within == 0) glyph = '1';
        if (field == 9 && within == 1) glyph = '0';
      }
    }
    p.set_cursor_position(key_line_row() - 1, column - 1);
    p.write_glyph(glyph, colour, false);
  }
  // In the pending wrap the column is one past the row, so it is held to the last one here.
  place_bios_cursor(g_screen.row, std::min(g_screen.column, columns));
}

void new_line() {
  g_screen.column = 1;
  // The start position may lie on the key line's row. With 25 rows, row 25 is first taken as 24,
  // and the window then scrolls instead of the position moving down.
  if (g_screen.row >= key_line_row()) g_screen.row = window_bottom();
  if (g_screen.row < window_bottom()) {
    ++g_screen.row;
  } else {
    platform().scroll_up(window_top() - 1, 0, window_bottom() - 1, g_screen.mode.columns - 1, 1,
                         g_screen.mode.fill_colour);
  }
}

void put_glyph_byte(std::uint8_t byte) {
  remove_cursor();
  // The pending wrap is carried out only when another glyph comes. A line end after exactly 80
  // glyphs therefore moves down one row and leaves no blank row between.
  if (g_screen.column > g_screen.mode.columns) new_line();
  draw_glyph_here(byte);
}

void clear_window() {
  remove_cursor();
  // A line count of 0 blanks the whole window, as in the video BIOS.
  platform().scroll_up(window_top() - 1, 0, window_bottom() - 1, g_screen.mode.columns - 1, 0,
                       g_screen.mode.fill_colour);
  g_screen.row = window_top();
  g_screen.column = 1;
  draw_key_line();
}

void put_redirected(std::uint8_t byte) {
  Platform& p = platform();
  switch (byte) {
    case 0x0D:
    case 0x0A:
      p.write_standard_output("\r\n");
      g_screen.redirected_column = 1;
      return;
    case 0x0B:
    case 0x0C:
      g_screen.redirected_column = 1;
      break;
    case 0x09:
      // Goes to the next stop after a multiple of 8: columns 1 to 8 give 9, and column 9 gives 17.
      g_screen.redirected_column = ((g_screen.redirected_column - 1) / 8 + 1) * 8 + 1;
      break;
    default:
      ++g_screen.redirected_column;
      break;
  }
  const char c = static_cast<char>(byte);
  p.write_standard_output(std::string_view(&c, 1));
}

// Moves only the tracked position for the cursor codes; screen_put_char brings the BIOS cursor
// after it.
void put_display_char(std::uint8_t byte) {
  const int columns = g_screen.mode.columns;
  switch (byte) {
    case 0x07:
      screen_beep();
      return;
    case 0x09:
      // At least one blank is written, so a tab at column 9 runs on to 17. At column 80 of 80 it
      // stops in the pending wrap.
      do {
        put_glyph_byte(' ');
      } while ((g_screen.column - 1) % 8 != 0);
      return;
    case 0x0A:
    case 0x0D:
      remove_cursor();
      new_line();
      return;
    case 0x0B:
      g_screen.row = window_top();
      g_screen.column = 1;
      return;
    case 0x0C:
      clear_window();
      return;
    case 0x1C:
      // At the end of a row it goes on to the next one; on the last window row it stays in the
      // last column, which also ends a pending wrap.
      if (g_screen.column < columns) {
        ++g_screen.column;
      } else if (g_screen.row >= window_top() && g_screen.row < window_bottom()) {
        ++g_screen.row;
        g_screen.column = 1;
      } else {
        g_screen.column = columns;
      }
      return;
    case 0x1D:
      if (g_screen.column > 1) {
        // From the pending wrap, column 81 of 80, this lands on 80.
        g_screen.column = std::min(g_screen.column - 1, columns);
      } else if (g_screen.row > window_top() && g_screen.row <= window_bottom()) {
        --g_screen.row;
        g_screen.column = columns;
      }
      return;
    case 0x1E:
      // A position on the key line's row is outside the window and does not move.
      if (g_screen.row > window_top() && g_screen.row <= window_bottom()) --g_screen.row;
      return;
    case 0x1F:
      if (g_screen.row >= window_top() && g_screen.row < window_bottom()) ++g_screen.row;
      return;
    default:
      put_glyph_byte(byte);
      return;
  }
}

}  // namespace

void start_text_screen() {
  g_screen = TextScreen{};
  Platform& p = platform();
  const VideoState state = p.video_state();
  g_screen.start_state = state;
  // The start mode counts as mode 0 with page 0 only, black fill and text colour 7.
  g_screen.start_mode = DisplayMode{0, state.video_mode, state.columns, state.rows, 0, 0, 7};
  g_screen.mode = g_screen.start_mode;
  g_screen.row = state.cursor_row + 1;
  g_screen.column = state.cursor_column + 1;
  g_screen.output_redirected = !p.handle_is_console(1);
  g_screen.input_redirected = !p.handle_is_console(0);
}

void restore_text_screen() {
  // Without a mode statement the display was never taken over and is left as it is. The flag is
  // cleared at the end, so a second call also stops here.
  if (!g_screen.mode_statement_ran) return;
  Platform& p = platform();
  remove_cursor();
  const DisplayMode& start = g_screen.start_mode;
  // Only a real change of layout is undone and followed by the results; otherwise they are dropped
  // below.
  if (start.video_mode != g_screen.mode.video_mode || start.columns != g_screen.mode.columns ||
      start.rows != g_screen.mode.rows) {
    VideoState state = g_screen.start_state;
    // The cursor goes to the top left, in step with row and column 1 below.
    state.cursor_row = 0;
    state.cursor_column = 0;
    p.set_video_mode(state);
    g_screen.mode = start;
    g_screen.row = 1;
    g_screen.column = 1;
    std::string& results = g_screen.results;
    // The size test in the inner condition comes first because size() - 2 would wrap round for a
    // single byte.
    if (!results.empty()) {
      // The shell's prompt starts on a line of its own.
      if (results.size() < 2 || results.compare(results.size() - 2, 2, "\r\n") != 0) {
        results += "\r\n";
      }
      p.leave_results(results);
    }
  }
  g_screen.results.clear();
  p.load_standard_palette();
  g_screen.key_line_shown = false;
  g_screen.mode_statement_ran = false;
}

void screen_keep_entry(std::string_view line) { keep_text(line); }
// The console's output is written as it is: its CR LF is one line end.
void screen_keep_console_output(std::string_view bytes) {
  if (keeping_results()) g_screen.results.append(bytes);
}

// Cuts the results after the line before the last blank line and keeps nothing from then on: "A",
// a blank line and "B" leave "A" with its line end. Without a blank line all of it stays.
void screen_close_results() {
  if (!keeping_results()) return;
  g_screen.results_closed = true;
  std::string& results = g_screen.results;
  const std::size_t blank_line = results.rfind("\r\n\r\n");
  if (blank_line != std::string::npos) results.resize(blank_line + 2);
}

bool screen_output_redirected() { return g_screen.output_redirected; }
bool screen_input_redirected() { return g_screen.input_redirected; }
bool screen_pending_wrap() { return g_screen.column > g_screen.mode.columns; }

[[gnu::noinline]] void set_screen_mode(std::initializer_list<int> arguments) {
  note_statement_place(VOLO_CALLER_PLACE());
  // raise_run_error does not return, so each check here also ends the statement.
  if (arguments.size() < 1 || arguments.size() > 4) raise_run_error(errors::illegal_function_call);
  for (int a : arguments) {
    if (a < 0 || a > 255) raise_run_error(errors::illegal_function_call);
  }
  const int* argument = arguments.begin();
  const int number = argument[0];
  // The optional colour switch is accepted and has no effect here.
  const int active_page = arguments.size() > 2 ? argument[2] : g_screen.active_page;
  // A page left out keeps its present value.
  const int visible_page = arguments.size() > 3 ? argument[3] : g_screen.visible_page;

  // Nothing to change, so mode_statement_ran stays as it was: mode 0 at the start of a run does
  // not begin the keeping of results.
  if (number == g_screen.mode.number && active_page == g_screen.active_page &&
      visible_page == g_screen.visible_page) {
    return;
  }
  remove_cursor();

  Platform& p = platform();
  const DisplayMode* wanted = nullptr;
  if (number == 0) {
    wanted = &g_screen.start_mode;
  } else if (p.video_mode_12_available()) {
    if (number == 11) wanted = &kMode11;
    if (number == 12) wanted = &kMode12;
    if (number == 13) wanted = &kMode13;
  } else if (number >= 11 && number <= 13) {
    p.explain_missing_video_mode();
  }
  if (wanted == nullptr) raise_run_error(errors::illegal_function_call);
  // Each mode here has last_page 0, so a page other than 0 is refused. All checks come before
  // g_screen.mode is set, and a refused statement leaves the mode in force.
  if (active_page > wanted->last_page || visible_page > wanted->last_page) {
    raise_run_error(errors::illegal_function_call);
  }

  // Compares the layout, not the number, so a mode equal to the start mode takes over without
  // clearing the display.
  const bool switch_video = wanted->video_mode != g_screen.mode.video_mode ||
                            wanted->columns != g_screen.mode.columns ||
                            wanted->rows != g_screen.mode.rows;
  g_screen.mode = *wanted;
  g_screen.active_page = active_page;
  g_screen.visible_page = visible_page;
  g_screen.mode_statement_ran = true;
  if (switch_video) {
    VideoState state;
    state.video_mode = wanted->video_mode;
    state.columns = wanted->columns;
    state.rows = wanted->rows;
    p.set_video_mode(state);
    p.set_cursor_position(0, 0);
    g_screen.row = 1;
    g_screen.column = 1;
    draw_key_line();
    p.load_standard_palette();
  }
  // The position is read back from the platform, so it also holds when no video mode was set.
  const VideoState now = p.video_state();
  g_screen.row = now.cursor_row + 1;
  g_screen.column = now.cursor_column + 1;
  sync_bios_cursor();
}

// Works on the display even when output is redirected, and leaves the kept results alone.
[[gnu::noinline]] void clear_screen() {
  note_statement_place(VOLO_CALLER_PLACE());
  clear_window();
  sync_bios_cursor();
}

void screen_put_char(std::uint8_t byte) {
  if (g_screen.output_redirected) {
    put_redirected(byte);
  } else {
    // Kept before display, in its raw form, so cursor codes reach the results as bytes.
    if (keeping_results()) keep(byte);
    put_display_char(byte);
    sync_bios_cursor();
  }
}

void screen_put_text(std::string_view bytes) {
  // From column 71 of 80, ten bytes just fit and end in the pending wrap; one more takes the slow
  // way. Drawing the run at once places the cursor for the next operation once, not after each
  // byte.
  if (!g_screen.output_redirected &&
      g_screen.column - 1 + static_cast<int>(bytes.size()) <= g_screen.mode.columns) {
    bool plain = true;
    // The cast matters where char is signed: glyphs from 0x80 up would otherwise be negative and
    // fail the test.
    for (char c : bytes) plain = plain && static_cast<std::uint8_t>(c) >= 0x20;
    if (plain) {
      // One pass: the run ends within the row and holds no action byte.
      keep_text(bytes);
      remove_cursor();
      for (char c : bytes) draw_glyph_here(static_cast<std::uint8_t>(c));
      sync_bios_cursor();
      return;
    }
  }
  for (char c : bytes) screen_put_char(static_cast<std::uint8_t>(c));
}

// Draws control bytes as glyphs, with CR the one exception, and keeps nothing; screen_keep_entry
// does that for a whole line.
void screen_put_glyph(std::uint8_t byte) {
  if (byte == 0x0D) {
    remove_cursor();
    new_line();
  } else {
    put_glyph_byte(byte);
  }
  sync_bios_cursor();
}

// Counted from 0; in the pending wrap it equals screen_width().
int screen_column() {
  if (g_screen.output_redirected) return g_screen.redirected_column - 1;
  return g_screen.column - 1;
}

int screen_width() { return g_screen.mode.columns; }

// Steps back over a row's start to the end of the row above, and stays put at row 1, column 1.
void screen_cursor_back() {
  if (g_screen.column > 1) {
    --g_screen.column;
  } else if (g_screen.row > 1) {
    --g_screen.row;
    g_screen.column = g_screen.mode.columns;
  }
  sync_bios_cursor();
}

void screen_show_cursor(CursorShape shape) {
  const std::uint8_t glyph = shape == CursorShape::insert ? kLowerHalfBlock : kFullBlock;
  ShownCursor& c = g_screen.cursor;
  // The same glyph in the same cell must not be written again, since a second write takes it away.
  if (c.shown && c.row == g_screen.row && c.column == g_screen.column && c.glyph == glyph) return;
  remove_cursor();
  // In the pending wrap the cursor is drawn on the last column while the text position stays one
  // past it.
  const int column = std::min(g_screen.column, g_screen.mode.columns);
  place_bios_cursor(g_screen.row, column);
  platform().write_glyph(glyph, g_screen.mode.text_colour, true);
  c = ShownCursor{true, g_screen.row, column, glyph};
  sync_bios_cursor();
}

void screen_hide_cursor() {
  remove_cursor();
  sync_bios_cursor();
}

void screen_beep() { platform().direct_console_output(0x07); }

void screen_toggle_key_line() {
  g_screen.key_line_shown = !g_screen.key_line_shown;
  remove_cursor();
  draw_key_line();
  sync_bios_cursor();
}

}  // namespace volo
