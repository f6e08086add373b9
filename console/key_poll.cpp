#include "console/key_poll.h"

#include <array>

#include "console/run.h"
#include "console/text_screen.h"
#include "platform/scan_codes.h"
#include "platform/services.h"

namespace volo {
namespace {

// Scan codes of the extended keys that have a two-byte key text.
constexpr std::array<bool, 256> known_extended_keys() {
  std::array<bool, 256> known{};
  auto mark = [&](int first, int last) {
    for (int scan = first; scan <= last; ++scan) known[static_cast<std::size_t>(scan)] = true;
  };
  mark(scan::f1, scan::f10);
  mark(scan::f11, scan::f12);
  mark(scan::shift_f1, scan::alt_f10);
  mark(scan::shift_f11, scan::alt_f12);
  mark(scan::alt_q, scan::alt_p);
  mark(scan::alt_a, scan::alt_l);
  mark(scan::alt_z, scan::alt_m);
  mark(scan::alt_1, scan::alt_equals);
  mark(scan::home, scan::page_up);  // Home, Up, PgUp
  mark(scan::left, scan::left);
  mark(scan::right, scan::right);
  mark(scan::end, scan::del);                      // End, Down, PgDn, Ins, Del
  mark(scan::ctrl_print_screen, scan::ctrl_home);  // Ctrl with PrtSc, Left, Right, End, PgDn, Home
  mark(scan::ctrl_page_up, scan::ctrl_page_up);
  mark(scan::tab, scan::tab);  // Shift+Tab
  mark(scan::ctrl_2, scan::ctrl_2);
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
