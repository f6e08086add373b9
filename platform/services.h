// The DOS and PC BIOS services that the console services call, at the level
// of their effects. Two implementations: the POSIX platform of the program and
// the simulated PC of the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace volo {

struct DosVersion {
  int major = 5;
  int minor = 0;
};

// A key from the keyboard BIOS: character code and scan code. Ctrl+Break
// comes as both codes 00h.
struct KeyCode {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};

// The display state that the run finds and gives back at its end.
struct VideoState {
  int video_mode = 3;
  int columns = 80;
  int rows = 25;
  int cursor_row = 0;  // 0-based, as the video BIOS counts
  int cursor_column = 0;
};

// Outcome of one byte written to the printer handle.
struct PrinterWrite {
  enum class Status { written, failed, critical_error } status = Status::written;
  int critical_code = 0;    // DOS critical-error code
  bool disk_error = false;  // the error is to be taken from the disk column
};

// Called by the platform, at its next service call, when the run must end
// for a cause from outside the program: a terminating signal (exit status
// 128 plus the signal) or a failed write to standard output. It ends the run
// without a report or a key prompt, with that exit status, and does not return.
using TerminationHandler = void (*)(int exit_status);

class Platform {
 public:
  virtual ~Platform() = default;

  // --- DOS ---
  virtual DosVersion dos_version() = 0;
  // Gives memory beyond the run's data area back; false when the data area
  // does not fit in what DOS gave the program.
  virtual bool resize_memory(std::size_t data_area_bytes) = 0;
  virtual bool ctrl_break_checking() = 0;
  virtual void set_ctrl_break_checking(bool on) = 0;
  // Device information: the handle (0 or 1) is the console device.
  virtual bool handle_is_console(int handle) = 0;
  // Handle 1; a failure is ignored by every caller.
  virtual void write_standard_output(std::string_view bytes) = 0;
  // Handle 0, one byte; nothing at the end of the data.
  virtual std::optional<std::uint8_t> read_standard_input() = 0;
  // Direct console output of one byte to standard output: on the console it
  // is drawn at the video BIOS's cursor, which it moves on, over the whole
  // screen (the last row included, scrolling all rows).
  virtual void direct_console_output(std::uint8_t byte) = 0;
  // Keyboard flush, alone, or followed by one key waited for without echo.
  virtual void flush_keyboard() = 0;
  virtual void flush_keyboard_and_wait_key() = 0;
  // The value of the first environment entry whose name is `name`.
  virtual std::optional<std::string> environment(std::string_view name) = 0;
  // Ends the process.
  [[noreturn]] virtual void terminate(int exit_status) = 0;
  // Inside the critical-error handler: DOS disk reset (a critical error in
  // it is ignored), and whether DOS 3's extended error is a sharing or lock
  // violation.
  virtual void disk_reset() = 0;
  virtual bool extended_error_is_sharing_violation() = 0;
  // Requests to end the process go to this handler from now on.
  virtual void set_termination_handler(TerminationHandler handler) = 0;

  // The printer device "LPT1".
  virtual bool open_printer() = 0;
  virtual bool printer_is_character_device() = 0;
  virtual void set_printer_raw() = 0;
  virtual bool printer_is_remote() = 0;
  virtual void write_printer(std::uint8_t byte, PrinterWrite& result) = 0;
  virtual void close_printer() = 0;

  // --- PC BIOS ---
  virtual bool has_coprocessor() = 0;
  virtual bool enhanced_keyboard() = 0;
  virtual bool key_available() = 0;
  virtual KeyCode read_key() = 0;
  // Word at 0040:0008: the first parallel port's address, 0 when none.
  virtual std::uint16_t parallel_port_address() = 0;

  // Video BIOS. Rows and columns 0-based.
  virtual VideoState video_state() = 0;
  // Functionality query: a VGA-class BIOS that can show video mode 12h on
  // the attached display. Only asks; changes nothing.
  virtual bool video_mode_12_available() = 0;
  // Mode 12 is not available: a display that can tell why (a terminal that
  // is too small) says so on its own channel; the PC's says nothing.
  virtual void explain_missing_video_mode() = 0;
  virtual void set_video_mode(const VideoState& mode) = 0;
  // Right after the start-up mode is back: the lines the run showed, in code
  // page 437 with CR LF line ends. A display that gives a screen of its own
  // back (a terminal's) writes them there, so that they stay; a mode switch
  // of the PC's display has cleared them for good.
  virtual void leave_results(std::string_view lines) = 0;
  virtual void load_standard_palette() = 0;
  // The column may be one past the last one: the text screen's pending
  // wrap, from which direct console output starts on the next row.
  virtual void set_cursor_position(int row, int column) = 0;
  // Rows top..bottom, columns left..right move up by `count` rows (0 blanks
  // the rectangle); freed cells take the fill colour.
  virtual void scroll_up(int top, int left, int bottom, int right, int count,
                         std::uint8_t fill_colour) = 0;
  // Draws the glyph at the cursor cell; with exclusive or, the glyph's pixels
  // are combined with the colour and the rest of the cell is left.
  virtual void write_glyph(std::uint8_t glyph, std::uint8_t colour, bool exclusive_or) = 0;
  // Written before the program waits for input or ends, so that output may be
  // gathered until then.
  virtual void flush_output() = 0;
  // A short pause (before the key prompt's wait).
  virtual void pause() = 0;
};

}  // namespace volo
