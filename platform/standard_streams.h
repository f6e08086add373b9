// What a command-line program needs to know of its standard streams.
#pragma once

namespace volo {

bool standard_input_is_terminal();
bool standard_output_is_terminal();
bool standard_error_is_terminal();
// Columns of the terminal on standard error, 0 when unknown.
int standard_error_columns();
// Columns of the terminal on standard output, 0 when unknown.
int standard_output_columns();

}  // namespace volo
