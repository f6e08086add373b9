// The printer channel: bytes to "LPT1", one write each, with the print
// head's column counted and the line ends added.
#pragma once

#include <cstdint>
#include <string_view>

namespace volo {

struct PrinterState {
  bool opened = false;
  std::uint8_t column = 0;
  std::uint8_t line_width = 80;
};

// Back to the state of the start of a run.
void reset_printer();

int printer_column();
int printer_width();
void printer_put_byte(std::uint8_t byte);
void printer_put_text(std::string_view bytes);
void printer_put_blanks(int count);
// The explicit line end: exactly CR LF (the CR brings its LF).
void printer_end_line();
// Closes the device if it was opened; sends nothing.
void close_printer_channel();

}  // namespace volo
