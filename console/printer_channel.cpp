/*
 * Writes to the printer byte by byte, opening the device at the first byte and keeping the column
 * that the print layout reads. Text, blanks and line ends all pass through printer_put_byte, which
 * counts, sends and ends a full line. A failed open or write does not return to the caller but
 * raises a run error.
 */
#include "console/printer_channel.h"

#include "console/run.h"
#include "platform/services.h"

namespace volo {
namespace {

PrinterState g_printer;

// Opens "LPT1" at its first byte; every way it can fail is error 68.
void open_printer() {
  Platform& p = platform();
  if (!p.open_printer()) raise_run_error(errors::device_unavailable);
  if (!p.printer_is_character_device()) {
    p.close_printer();
    raise_run_error(errors::device_unavailable);
  }
  p.set_printer_raw();
  const bool remote = p.dos_version().major >= 3 && p.printer_is_remote();
  // The port address is required only of a printer not found to be remote.
  if (!remote && p.parallel_port_address() == 0) {
    p.close_printer();
    raise_run_error(errors::device_unavailable);
  }
  // Set after the last check, so a failed open leaves nothing for close_printer_channel to close
  // again.
  g_printer.opened = true;
}

// One byte, one write: nothing is held back, so a fault shows at the byte
// that meets it.
void send(std::uint8_t byte) {
  PrinterWrite result;
  platform().write_printer(byte, result);
  switch (result.status) {
    case PrinterWrite::Status::written:
      return;
    case PrinterWrite::Status::failed:
      raise_run_error(errors::device_unavailable);
    case PrinterWrite::Status::critical_error:
      raise_critical_error(result.critical_code, result.disk_error);
  }
}

}  // namespace

void reset_printer() { g_printer = PrinterState{}; }

int printer_column() { return g_printer.column; }
int printer_width() { return g_printer.line_width; }

void printer_put_byte(std::uint8_t byte) {
  if (!g_printer.opened) open_printer();

  if (byte >= 0x20) {
    ++g_printer.column;
  } else if (byte == 0x0D) {
    // A backspace at column 0 is sent but not counted, as the unsigned column would wrap to 255.
    g_printer.column = 0;
  } else if (byte == 0x08 && g_printer.column > 0) {
    --g_printer.column;
  }

  send(byte);
  if (byte == 0x0D) send(0x0A);
  // At width 80 the 80th printable byte brings CR LF at once and the column returns to 0; the
  // nested call goes no deeper, since 0x0D is below 0x20.
  if (byte >= 0x20 && g_printer.column >= g_printer.line_width) printer_put_byte(0x0D);
}

void printer_put_text(std::string_view bytes) {
  for (char c : bytes) printer_put_byte(static_cast<std::uint8_t>(c));
}

void printer_put_blanks(int count) {
  for (int i = 0; i < count; ++i) printer_put_byte(' ');
}

void printer_end_line() { printer_put_byte(0x0D); }

void close_printer_channel() {
  if (!g_printer.opened) return;
  g_printer.opened = false;
  platform().close_printer();
}

}  // namespace volo
