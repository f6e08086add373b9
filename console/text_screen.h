// The display as the console statements see it: mode 12's 80 x 30 grid with
// the text window over rows 1 to 29 and the key line on row 30, or standard
// output when that is redirected.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace volo {

enum class CursorShape { normal, insert };

// Takes over the display state at the start of the run.
void start_text_screen();
// Gives the start-up display mode back at the end of the run, when the mode
// statement has run.
void restore_text_screen();

// Console operations.
void set_screen_mode(std::initializer_list<int> arguments);
void clear_screen();

void screen_put_char(std::uint8_t byte);
void screen_put_text(std::string_view bytes);
void screen_put_glyph(std::uint8_t byte);
int screen_column();  // 0-based, 0 to 80; 80 is the pending wrap
int screen_width();
void screen_cursor_back();
void screen_show_cursor(CursorShape shape);
void screen_hide_cursor();
void screen_beep();
void screen_toggle_key_line();

// The results: what the run showed on the display, from the mode switch on,
// kept as a redirected standard output would have taken it, so that the
// screen given back at the end can hold them. Kept: the output of the print
// and input statements, each finished entry, the report of an error or a
// break; not the editing, beeps or the key prompts.
void screen_keep_entry(std::string_view line);
void screen_keep_console_output(std::string_view bytes);
// The final key wait begins: the closing paragraph that asks for the key is
// dropped from the results, and nothing after it is kept.
void screen_close_results();

// True when standard output, or standard input, was not the console at the
// start of the run.
bool screen_output_redirected();
bool screen_input_redirected();
// The display's cursor stands one column past the last one.
bool screen_pending_wrap();

}  // namespace volo
