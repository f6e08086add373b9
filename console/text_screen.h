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

// True when standard output, or standard input, was not the console at the
// start of the run.
bool screen_output_redirected();
bool screen_input_redirected();
// The display's cursor stands one column past the last one.
bool screen_pending_wrap();

}  // namespace volo
