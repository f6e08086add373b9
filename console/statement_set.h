// The operations through which the flight simulation uses the display, the
// keyboard, the printer and the arithmetic. It calls nothing else.
#pragma once

#include "console/arithmetic.h"        // Single, Extended, floor_value, compare_numbers
#include "console/key_poll.h"          // TextValue, poll_key, text_equal
#include "console/line_input.h"        // input_number, input_text
#include "console/print_statements.h"  // select_printer, print_text, print_number
#include "console/run.h"               // end_program
#include "console/text_screen.h"       // set_screen_mode, clear_screen
