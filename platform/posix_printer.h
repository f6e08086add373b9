// "LPT1" on a POSIX system. When the environment entry LPT1 is set, it names
// the character device or the file that gets the printer's bytes, opened for
// appending. When it is unset, the bytes go through a pipe to the print
// spooler's `lp` command, and the job is submitted when the pipe is closed.
#pragma once

#include <cstdint>

#include "platform/services.h"

namespace volo::posix {

// Opens the printer; false when there is none to open: a path that cannot be
// opened for writing, a directory, a named pipe without a reader, or no `lp`
// command on PATH.
bool open_printer();

// Writes one byte. Returns false, with nothing written, when a signal comes
// first (`wake_fd` becomes readable, or a blocked write is interrupted): the
// caller acts on the signal and calls again.
bool write_printer(std::uint8_t byte, PrinterWrite& result, int wake_fd);

// The printer takes a byte now, without waiting.
bool printer_ready();

// Closes the printer; for the spooler, waits for `lp` to take the job and
// end. Safe to call when it is not open, more than once, and from a signal
// handler.
void close_printer();

// How a write that failed with `error` is reported: a failed write when the
// reader of the pipe went away, else a critical error with its DOS code, from
// the device column for a character device and the disk column otherwise.
PrinterWrite printer_write_failure(int error, bool character_device);

}  // namespace volo::posix
