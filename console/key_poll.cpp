#include "console/key_poll.h"

#include <array>

#include "console/run.h"
#include "console/text_screen.h"
#include "platform/services.h"

namespace volo {
namespace {

// Scan codes of the extended keys that have a two-byte key text.
constexpr std::array<bool, 256> known_extended_keys() {
  std::array<bool, 256> known{};
  auto mark = [&](int first, int last) {
    for (int scan = first; scan <= last; ++scan) known[static_cast<std::size_t>(scan)] = true;
  };
  mark(0x3B, 0x44);  // F1 to F10
  mark(0x85, 0x86);  // F11, F12
  mark(0x54, 0x71);  // Shift, Ctrl, Alt with F1 to F10
  mark(0x87, 0x8C);  // Shift, Ctrl, Alt with F11, F12
  mark(0x10, 0x19);  // Alt with Q to P
  mark(0x1E, 0x26);  // Alt with A to L
  mark(0x2C, 0x32);  // Alt with Z to M
  mark(0x78, 0x83);  // Alt with 1 to 9, 0, minus, equals
  mark(0x47, 0x49);  // Home, Up, PgUp
  mark(0x4B, 0x4B);  // Left
  mark(0x4D, 0x4D);  // Right
  mark(0x4F, 0x53);  // End, Down, PgDn, Ins, Del
  mark(0x72, 0x77);  // Ctrl with PrtSc, Left, Right, End, PgDn, Home
  mark(0x84, 0x84);  // Ctrl+PgUp
  mark(0x0F, 0x0F);  // Shift+Tab
  mark(0x03, 0x03);  // Ctrl+2
  return known;
}

constexpr std::array<bool, 256> kKnownExtendedKeys = known_extended_keys();

}  // namespace

bool is_extended_key(std::uint8_t character, bool enhanced) {
  return character == 0x00 || (enhanced && (character == 0xE0 || character == 0xF0));
}

bool text_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

[[gnu::noinline]] TextValue poll_key() {
  note_statement_place(VOLO_CALLER_PLACE());
  screen_close_results();
  Platform& p = platform();
  if (screen_input_redirected()) {
    // A redirected standard input: its next byte is the key; at its end the
    // run ends in order.
    std::optional<std::uint8_t> byte = p.read_standard_input();
    if (!byte) end_program();
    return TextValue(1, static_cast<char>(*byte));
  }
  if (!p.key_available()) return TextValue();
  const KeyCode key = p.read_key();
  if (!is_extended_key(key.character, p.enhanced_keyboard())) {
    return TextValue(1, static_cast<char>(key.character));
  }
  // Ctrl+Break (both codes 0) and unknown extended keys give no text.
  if (key.scan == 0 || !kKnownExtendedKeys[key.scan]) return TextValue();
  TextValue text(2, '\0');
  text[1] = static_cast<char>(key.scan);
  return text;
}

}  // namespace volo
