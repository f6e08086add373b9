// The terminal behind the standard handles: its settings are saved when the
// run takes it over, it is in raw mode for the run, and it is given back
// exactly once at whatever end the run takes, a crash included.
#pragma once

#include <cstddef>

namespace volo::posix {

// Saves the settings of every standard handle that is a terminal and puts it
// into raw mode: no line editing, no echo, no signal keys.
void take_over_terminal();
// Raw mode again, after the process was stopped and continued.
void set_terminal_raw_again();
// The saved settings for the time the program is suspended; raw mode comes
// back with set_terminal_raw_again.
void lend_terminal();
// The keyboard terminal's suspend character (Ctrl+Z), -1 when it has none.
int suspend_character();
// Gives the display (below) and the saved settings back. Safe to call more
// than once and from a signal handler; only the first call acts.
void give_back_terminal();

// The bytes that give the display back (the normal screen, colours, cursor,
// scroll region), written to `fd` by give_back_display. Armed while the
// display is taken over; at most 255 bytes.
void arm_display_give_back(int fd, const char* bytes, unsigned size);
// Writes the armed bytes with one write() and disarms them: the first call
// after arming acts, every other does nothing. Safe from a signal handler.
void give_back_display();

// Writes all of `bytes`, retrying after interruptions; stops at a failure:
// false, with errno telling why.
bool write_all(int fd, const char* bytes, std::size_t size);

// Opens every standard handle that is closed on /dev/null, so that a closed
// standard input reads as the end of its data, a closed output takes what is
// written, and every descriptor the program opens itself lies above 2.
void open_closed_standard_handles();

// The descriptor the display draws on: standard output if it is a terminal,
// else standard input if it is one; -1 when there is none (headless).
int display_descriptor();
// Both descriptors are the same terminal.
bool same_terminal(int a, int b);
// Standard input is a terminal, read as the keyboard.
bool keyboard_is_terminal();
// The terminal cannot draw the screen (TERM unset or "dumb", or no cursor
// addressing): the run treats both standard handles as redirected, and the
// terminal keeps its own settings.
bool line_mode();

}  // namespace volo::posix
