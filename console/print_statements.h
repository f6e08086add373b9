// Print statements: items in 14-column zones on the screen or the printer.
#pragma once

#include <string_view>

#include "console/arithmetic.h"
#include "console/print_layout.h"

namespace volo {

enum class PrintChannel { screen, printer };

// Console operations.
void select_printer();
void print_text(std::string_view text, PrintSeparator separator);
void print_number(Single value, PrintSeparator separator);

PrintChannel current_print_channel();
// Drops the statement in progress: the screen is current again.
void abandon_print_statement();

}  // namespace volo
