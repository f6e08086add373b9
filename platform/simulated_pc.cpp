/*
 * Plays the PC's keyboard, printer, standard input and text screen from plain fields. Keys are
 * taken from keys, which is refilled one at a time from later_keys whenever it has run empty.
 * Reading standard input, polling for a key and reading a key first hand over a pending
 * termination request, before any input is consumed. Teletype output, scrolling and glyph drawing
 * share grid and the zero-based cursor in video; grid has no rows until set_video_mode sizes it,
 * so a mode must be set before anything shows.
 */
#include "platform/simulated_pc.h"

namespace volo {

void SimulatedPc::deliver_termination() {
  // With no handler set the request stays pending.
  if (!termination_signal || handler_ == nullptr) return;
  const int signal = *termination_signal;
  // Cleared before the call, so that a handler which uses another service, or leaves by an
  // exception, does not meet the same request again.
  termination_signal.reset();
  // The shell's convention for a process ended by a signal: signal 2 gives 130.
  handler_(128 + signal);
}

std::optional<std::uint8_t> SimulatedPc::read_standard_input() {
  deliver_termination();
  if (standard_input_position_ >= standard_input.size()) return std::nullopt;
  return static_cast<std::uint8_t>(standard_input[standard_input_position_++]);
}

void SimulatedPc::direct_console_output(std::uint8_t byte) {
  standard_output.push_back(static_cast<char>(byte));
  if (stdout_console && !grid.empty()) teletype(byte);
}

void SimulatedPc::teletype_line_feed() {
  // In 25 rows, row 23 steps to 24; a feed on row 24 leaves the cursor there and moves the text up
  // instead.
  if (video.cursor_row + 1 < video.rows) {
    ++video.cursor_row;
  } else {
    scroll_up(0, 0, video.rows - 1, video.columns - 1, 1, 0);
  }
}

// Bell, backspace, CR and LF act; every other byte is drawn in colour 15.
// After the last column the cursor goes to the next row, and from the last
// row the whole screen scrolls.
void SimulatedPc::teletype(std::uint8_t byte) {
  switch (byte) {
    case 0x07:
      return;
    case 0x08:
      if (video.cursor_column > 0) --video.cursor_column;
      return;
    case 0x0D:
      video.cursor_column = 0;
      return;
    case 0x0A:
      teletype_line_feed();
      return;
    default:
      // The wrap below keeps the column inside the row, so this catches a cursor placed past the
      // edge by set_cursor_position, which takes any value.
      if (video.cursor_column >= video.columns) {
        video.cursor_column = 0;
        teletype_line_feed();
      }
      write_glyph(byte, 15, false);
      // The wrap comes at once: in 80 columns a byte drawn at column 79 leaves the cursor at
      // column 0 of the next row, and a CR LF after it leaves an empty row.
      if (++video.cursor_column >= video.columns) {
        video.cursor_column = 0;
        teletype_line_feed();
      }
  }
}

void SimulatedPc::flush_keyboard() {
  ++keyboard_flushes;
  // later_keys survives, which is how a test supplies the answer to a wait that flushes first.
  keys.clear();
}

void SimulatedPc::flush_keyboard_and_wait_key() {
  flush_keyboard();
  ++key_waits;
  key_that_answered_wait = read_key();
}

bool SimulatedPc::key_available() {
  deliver_termination();
  // A poll can move a key over, and a flush before the next read_key then discards it.
  if (keys.empty() && !later_keys.empty()) {
    keys.push_back(later_keys.front());
    later_keys.pop_front();
  }
  return !keys.empty();
}

std::optional<std::string> SimulatedPc::environment(std::string_view name) {
  auto found = environment_entries.find(name);
  if (found == environment_entries.end()) return std::nullopt;
  return found->second;
}

void SimulatedPc::terminate(int exit_status) { throw SimulatedExit{exit_status}; }

bool SimulatedPc::open_printer() {
  if (!printer_present) return false;
  ++printer_opens;
  return true;
}

void SimulatedPc::write_printer(std::uint8_t byte, PrinterWrite& result) {
  result = {};
  // Only successful writes are counted, so the count stops at the fault and each later write fails
  // too: with 2, two bytes arrive and the third fails.
  if (printer_fault_at && printer_bytes_ >= *printer_fault_at) {
    result = printer_fault;
    return;
  }
  ++printer_bytes_;
  printer.push_back(static_cast<char>(byte));
}

KeyCode SimulatedPc::read_key() {
  deliver_termination();
  if (keys.empty() && !later_keys.empty()) {
    keys.push_back(later_keys.front());
    later_keys.pop_front();
  }
  // A test that runs out of keys ends its run here.
  if (keys.empty()) throw SimulatedExit{-1};
  KeyCode key = keys.front();
  keys.pop_front();
  return key;
}

void SimulatedPc::set_video_mode(const VideoState& mode) {
  mode_sets.push_back(mode);
  video = mode;
  video.cursor_row = 0;
  video.cursor_column = 0;
  grid.assign(static_cast<std::size_t>(mode.rows),
              std::vector<Cell>(static_cast<std::size_t>(mode.columns)));
}

void SimulatedPc::set_cursor_position(int row, int column) {
  video.cursor_row = row;
  video.cursor_column = column;
}

void SimulatedPc::scroll_up(int top, int left, int bottom, int right, int count,
                            std::uint8_t fill_colour) {
  if (grid.empty()) return;
  int height = bottom - top + 1;
  // As in the video BIOS, a count of 0 clears the whole window.
  if (count <= 0 || count > height) count = height;
  // Top down, since each row reads one further below that has not been overwritten yet. The
  // corners are inclusive and must lie inside the grid.
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      int from = row + count;
      Cell cell{' ', fill_colour, 0};
      if (from <= bottom) cell = grid[from][column];
      grid[row][column] = cell;
    }
  }
}

void SimulatedPc::write_glyph(std::uint8_t glyph, std::uint8_t colour, bool exclusive_or) {
  if (video.cursor_row < 0 || video.cursor_row >= static_cast<int>(grid.size()) ||
      video.cursor_column < 0 || video.cursor_column >= video.columns) {
    return;  // outside the screen: nothing is drawn
  }
  Cell& cell = grid[video.cursor_row][video.cursor_column];
  if (exclusive_or) {
    // Drawing the same glyph twice restores the cell, and the text beneath stays untouched.
    cell.inverted ^= glyph;
  } else {
    cell = {glyph, colour, 0};
    ++glyphs_drawn;
  }
}

std::string SimulatedPc::row_text(int row) const {
  std::string text;
  if (row < 1 || row > static_cast<int>(grid.size())) return text;
  for (const Cell& cell : grid[row - 1]) text.push_back(static_cast<char>(cell.glyph));
  return text;
}

}  // namespace volo
