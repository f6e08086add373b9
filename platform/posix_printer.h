// "LPT1" on a POSIX system: the file or character device that the
// environment entry LPT1 names, opened for appending.
#pragma once

#include <cstdint>

#include "platform/services.h"

namespace volo::posix {

bool open_printer();
void write_printer(std::uint8_t byte, PrinterWrite& result);
// Closes the printer; safe to call when it is not open and from a signal
// handler.
void close_printer();

}  // namespace volo::posix
