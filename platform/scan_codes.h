// The scan codes of the PC keyboard's keys, as the enhanced keyboard services
// give them with an extended key (character code 00h or E0h): the terminal's
// keyboard decoder makes them, the line editor and the key poll read them.
#pragma once

#include <cstdint>

namespace volo::scan {

inline constexpr std::uint8_t escape = 0x01;
inline constexpr std::uint8_t ctrl_2 = 0x03;
inline constexpr std::uint8_t backspace = 0x0E;
inline constexpr std::uint8_t tab = 0x0F;  // extended: Shift+Tab
inline constexpr std::uint8_t enter = 0x1C;
// Alt with a letter gives the letter key's scan code: three rows of keys.
inline constexpr std::uint8_t alt_q = 0x10;  // Q W E R T Y U I O P
inline constexpr std::uint8_t alt_p = 0x19;
inline constexpr std::uint8_t alt_a = 0x1E;  // A S D F G H J K L
inline constexpr std::uint8_t alt_l = 0x26;
inline constexpr std::uint8_t alt_z = 0x2C;  // Z X C V B N M
inline constexpr std::uint8_t alt_m = 0x32;
inline constexpr std::uint8_t f1 = 0x3B;  // F1 to F10 follow one another
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t page_up = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t page_down = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
// Shift, Ctrl and Alt with F1 to F10: ten codes each, in that order.
inline constexpr std::uint8_t shift_f1 = 0x54;
inline constexpr std::uint8_t ctrl_f1 = 0x5E;
inline constexpr std::uint8_t alt_f1 = 0x68;
inline constexpr std::uint8_t alt_f10 = 0x71;
inline constexpr std::uint8_t ctrl_print_screen = 0x72;
inline constexpr std::uint8_t ctrl_left = 0x73;
inline constexpr std::uint8_t ctrl_right = 0x74;
inline constexpr std::uint8_t ctrl_end = 0x75;
inline constexpr std::uint8_t ctrl_page_down = 0x76;
inline constexpr std::uint8_t ctrl_home = 0x77;
// Alt with 1 to 9, 0, minus and equals.
inline constexpr std::uint8_t alt_1 = 0x78;
inline constexpr std::uint8_t alt_equals = 0x83;
inline constexpr std::uint8_t ctrl_page_up = 0x84;
inline constexpr std::uint8_t f11 = 0x85;
inline constexpr std::uint8_t f12 = 0x86;
// Shift, Ctrl and Alt with F11 and F12: two codes each, in that order.
inline constexpr std::uint8_t shift_f11 = 0x87;
inline constexpr std::uint8_t ctrl_f11 = 0x89;
inline constexpr std::uint8_t alt_f11 = 0x8B;
inline constexpr std::uint8_t alt_f12 = 0x8C;
inline constexpr std::uint8_t ctrl_up = 0x8D;
inline constexpr std::uint8_t ctrl_down = 0x91;
inline constexpr std::uint8_t ctrl_insert = 0x92;
inline constexpr std::uint8_t ctrl_del = 0x93;
inline constexpr std::uint8_t ctrl_tab = 0x94;
inline constexpr std::uint8_t alt_home = 0x97;
inline constexpr std::uint8_t alt_up = 0x98;
inline constexpr std::uint8_t alt_page_up = 0x99;
inline constexpr std::uint8_t alt_left = 0x9B;
inline constexpr std::uint8_t alt_right = 0x9D;
inline constexpr std::uint8_t alt_end = 0x9F;
inline constexpr std::uint8_t alt_down = 0xA0;
inline constexpr std::uint8_t alt_page_down = 0xA1;
inline constexpr std::uint8_t alt_insert = 0xA2;
inline constexpr std::uint8_t alt_del = 0xA3;
inline constexpr std::uint8_t alt_tab = 0xA5;

}  // namespace volo::scan
