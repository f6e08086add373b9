// A simulated PC for the tests: every service answers from settable fields
// and records what it was asked to do. terminate() throws SimulatedExit.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/services.h"

namespace volo {

struct SimulatedExit {
  int status = 0;
};

class SimulatedPc : public Platform {
 public:
  // --- settings ---
  DosVersion version{5, 0};
  bool memory_fits = true;
  bool coprocessor = true;
  bool enhanced = true;
  bool stdin_console = false;
  bool stdout_console = false;
  std::map<std::string, std::string, std::less<>> environment_entries;
  std::string standard_input;      // bytes of a redirected standard input
  std::deque<KeyCode> keys;        // the keyboard queue
  std::deque<KeyCode> later_keys;  // typed while the program waits, after any flush
  bool mode_12_available = true;
  bool printer_present = true;  // "LPT1" opens
  bool printer_character_device = true;
  bool printer_remote = false;
  std::uint16_t port_address = 0x378;
  // Printer faults: the write of the byte with this index (0-based, counted
  // over the run) fails like this; further writes fail the same way.
  std::optional<std::size_t> printer_fault_at;
  PrinterWrite printer_fault;
  bool sharing_violation = false;  // the extended error of a critical error
  // A request to end the process, delivered at the next service call.
  std::optional<int> termination_signal;

  // --- records ---
  std::string standard_output;  // handle 1 and direct console output
  std::string printer;          // bytes the printer received
  int printer_opens = 0;
  int printer_closes = 0;
  bool ctrl_break = true;
  std::vector<VideoState> mode_sets;
  int keyboard_flushes = 0;
  int key_waits = 0;
  std::optional<KeyCode> key_that_answered_wait;
  int disk_resets = 0;

  // --- the services ---
  DosVersion dos_version() override { return version; }
  bool resize_memory(std::size_t) override { return memory_fits; }
  bool ctrl_break_checking() override { return ctrl_break; }
  void set_ctrl_break_checking(bool on) override { ctrl_break = on; }
  bool handle_is_console(int handle) override {
    return handle == 0 ? stdin_console : stdout_console;
  }
  void write_standard_output(std::string_view bytes) override {
    deliver_termination();
    standard_output.append(bytes);
  }
  std::optional<std::uint8_t> read_standard_input() override;
  // Recorded; with standard output on the console it is also drawn on the
  // grid at the cursor, as the video BIOS's teletype draws it.
  void direct_console_output(std::uint8_t byte) override;
  void flush_keyboard() override;
  void flush_keyboard_and_wait_key() override;
  std::optional<std::string> environment(std::string_view name) override;
  [[noreturn]] void terminate(int exit_status) override;
  void disk_reset() override { ++disk_resets; }
  bool extended_error_is_sharing_violation() override { return sharing_violation; }
  void set_termination_handler(TerminationHandler handler) override { handler_ = handler; }

  bool open_printer() override;
  bool printer_is_character_device() override { return printer_character_device; }
  void set_printer_raw() override {}
  bool printer_is_remote() override { return printer_remote; }
  void write_printer(std::uint8_t byte, PrinterWrite& result) override;
  void close_printer() override { ++printer_closes; }

  bool has_coprocessor() override { return coprocessor; }
  bool enhanced_keyboard() override { return enhanced; }
  bool key_available() override;
  KeyCode read_key() override;
  std::uint16_t parallel_port_address() override { return port_address; }

  VideoState video_state() override { return video; }
  bool video_mode_12_available() override { return mode_12_available; }
  void explain_missing_video_mode() override {}
  void set_video_mode(const VideoState& mode) override;
  // Recorded only: the PC's screen stays as the mode switch left it.
  void leave_results(std::string_view lines) override { results_left.append(lines); }
  void load_standard_palette() override { ++palette_loads; }
  void set_cursor_position(int row, int column) override;
  void scroll_up(int top, int left, int bottom, int right, int count,
                 std::uint8_t fill_colour) override;
  void write_glyph(std::uint8_t glyph, std::uint8_t colour, bool exclusive_or) override;
  void flush_output() override {}
  void pause() override {}

  // --- the display ---
  struct Cell {
    std::uint8_t glyph = ' ';
    std::uint8_t colour = 0;
    std::uint8_t inverted = 0;  // exclusive-or drawings on the cell (cursor)
  };
  VideoState video;  // current mode and cursor
  int palette_loads = 0;
  std::string results_left;             // handed over after the start-up mode came back
  int glyphs_drawn = 0;                 // glyphs written without exclusive or
  std::vector<std::vector<Cell>> grid;  // rows x columns of the current mode
  // The text of one grid row (1-based), glyphs as bytes.
  std::string row_text(int row) const;

 private:
  // Hands a pending termination request to the run's handler.
  void deliver_termination();
  void teletype(std::uint8_t byte);
  void teletype_line_feed();
  TerminationHandler handler_ = nullptr;
  std::size_t standard_input_position_ = 0;
  std::size_t printer_bytes_ = 0;
};

}  // namespace volo
