#include "platform/posix_keyboard.h"

#include <cstdint>

#include "platform/code_page_437.h"
#include "platform/scan_codes.h"

namespace volo::posix {
namespace {

using namespace std::string_view_literals;

// The codes that the PC's enhanced keyboard services give for one key alone
// and with Shift, Ctrl or Alt.
struct PcKey {
  KeyCode plain, shift, ctrl, alt;
};

// A combination that the PC keyboard gives no key for (Alt with a control
// byte or with a character that has no key of its own).
constexpr KeyCode kNoKey{0xFF, 0xFF};

constexpr KeyCode extended(std::uint8_t scan) { return {0x00, scan}; }
// The grey cursor keys of the enhanced keyboard are marked by E0h.
constexpr KeyCode grey(std::uint8_t scan) { return {0xE0, scan}; }

// Shift does not change a grey key; Ctrl and Alt give codes of their own.
constexpr PcKey grey_key(std::uint8_t scan, std::uint8_t ctrl, std::uint8_t alt) {
  return {grey(scan), grey(scan), grey(ctrl), extended(alt)};
}

// F1 to F12.
constexpr PcKey function_key(int n) {
  if (n <= 10) {
    const auto i = static_cast<std::uint8_t>(n - 1);
    return {extended(scan::f1 + i), extended(scan::shift_f1 + i), extended(scan::ctrl_f1 + i),
            extended(scan::alt_f1 + i)};
  }
  const auto i = static_cast<std::uint8_t>(n - 11);
  return {extended(scan::f11 + i), extended(scan::shift_f11 + i), extended(scan::ctrl_f11 + i),
          extended(scan::alt_f11 + i)};
}

// The Linux console and rxvt send Shift with F3 to F10 as keys F13 to F20 of
// their own.
constexpr PcKey shifted_function_key(int n) {
  PcKey key = function_key(n);
  key.plain = key.shift;
  return key;
}

constexpr PcKey same_codes(KeyCode code, KeyCode alt) { return {code, code, code, alt}; }

constexpr PcKey kUp = grey_key(scan::up, scan::ctrl_up, scan::alt_up);
constexpr PcKey kDown = grey_key(scan::down, scan::ctrl_down, scan::alt_down);
constexpr PcKey kLeft = grey_key(scan::left, scan::ctrl_left, scan::alt_left);
constexpr PcKey kRight = grey_key(scan::right, scan::ctrl_right, scan::alt_right);
constexpr PcKey kHome = grey_key(scan::home, scan::ctrl_home, scan::alt_home);
constexpr PcKey kEnd = grey_key(scan::end, scan::ctrl_end, scan::alt_end);
constexpr PcKey kPageUp = grey_key(scan::page_up, scan::ctrl_page_up, scan::alt_page_up);
constexpr PcKey kPageDown = grey_key(scan::page_down, scan::ctrl_page_down, scan::alt_page_down);
constexpr PcKey kInsert = grey_key(scan::insert, scan::ctrl_insert, scan::alt_insert);
constexpr PcKey kDelete = grey_key(scan::del, scan::ctrl_del, scan::alt_del);
constexpr PcKey kEnter{
    {0x0D, scan::enter}, {0x0D, scan::enter}, {0x0A, scan::enter}, extended(scan::enter)};
constexpr PcKey kEsc = same_codes({0x1B, scan::escape}, extended(scan::escape));
constexpr PcKey kBackspace{{0x08, scan::backspace},
                           {0x08, scan::backspace},
                           {0x7F, scan::backspace},
                           extended(scan::backspace)};
constexpr PcKey kTab{
    {0x09, scan::tab}, extended(scan::tab), extended(scan::ctrl_tab), extended(scan::alt_tab)};
constexpr PcKey kShiftTab{extended(scan::tab), extended(scan::tab), extended(scan::ctrl_tab),
                          extended(scan::alt_tab)};

struct Sequence {
  std::string_view bytes;
  PcKey key;
};

// Every key that a terminal sends as an escape sequence or as a control byte
// of its own, in the form it has without modifiers. A modifier parameter
// ("ESC [ 1 ; 5 A", "ESC [ 3 ; 5 ~", "ESC O 2 P") selects the Shift, Ctrl or
// Alt codes of the same row, and so does an Esc in front of it (Alt).
// Ctrl with a letter and the printable characters are not listed: they are
// their own character codes.
constexpr Sequence kSequences[] = {
    // Cursor keys: xterm's normal and application modes, the Linux console.
    {"\x1b[A", kUp},
    {"\x1bOA", kUp},
    {"\x1b[B", kDown},
    {"\x1bOB", kDown},
    {"\x1b[C", kRight},
    {"\x1bOC", kRight},
    {"\x1b[D", kLeft},
    {"\x1bOD", kLeft},
    {"\x1b[H", kHome},
    {"\x1bOH", kHome},
    {"\x1b[1~", kHome},
    {"\x1b[7~", kHome},
    {"\x1b[F", kEnd},
    {"\x1bOF", kEnd},
    {"\x1b[4~", kEnd},
    {"\x1b[8~", kEnd},
    {"\x1b[2~", kInsert},
    {"\x1b[3~", kDelete},
    {"\x1b[5~", kPageUp},
    {"\x1b[6~", kPageDown},
    // F1 to F4: xterm (with a modifier as "ESC [ 1 ; m P"), the older
    // "ESC [ 11 ~" forms, the Linux console's "ESC [ [ A".
    {"\x1bOP", function_key(1)},
    {"\x1b[P", function_key(1)},
    {"\x1b[11~", function_key(1)},
    {"\x1b[[A", function_key(1)},
    {"\x1bOQ", function_key(2)},
    {"\x1b[Q", function_key(2)},
    {"\x1b[12~", function_key(2)},
    {"\x1b[[B", function_key(2)},
    {"\x1bOR", function_key(3)},
    {"\x1b[R", function_key(3)},
    {"\x1b[13~", function_key(3)},
    {"\x1b[[C", function_key(3)},
    {"\x1bOS", function_key(4)},
    {"\x1b[S", function_key(4)},
    {"\x1b[14~", function_key(4)},
    {"\x1b[[D", function_key(4)},
    {"\x1b[15~", function_key(5)},
    {"\x1b[[E", function_key(5)},
    {"\x1b[17~", function_key(6)},
    {"\x1b[18~", function_key(7)},
    {"\x1b[19~", function_key(8)},
    {"\x1b[20~", function_key(9)},
    {"\x1b[21~", function_key(10)},
    {"\x1b[23~", function_key(11)},
    {"\x1b[24~", function_key(12)},
    {"\x1b[25~", shifted_function_key(3)},
    {"\x1b[26~", shifted_function_key(4)},
    {"\x1b[28~", shifted_function_key(5)},
    {"\x1b[29~", shifted_function_key(6)},
    {"\x1b[31~", shifted_function_key(7)},
    {"\x1b[32~", shifted_function_key(8)},
    {"\x1b[33~", shifted_function_key(9)},
    {"\x1b[34~", shifted_function_key(10)},
    {"\x1b[Z", kShiftTab},
    {"\x1bOM", kEnter},  // the keypad's Enter in application mode
    // Control bytes that are keys of their own.
    {"\r", kEnter},
    {"\t", kTab},
    {"\x1b", kEsc},
    {"\x7f", kBackspace},                                  // the terminal's erase byte
    {"\0"sv, same_codes(extended(scan::ctrl_2), kNoKey)},  // Ctrl+2
    {"\x1c", same_codes({0x1C, 0x2B}, kNoKey)},            // Ctrl+backslash
    {"\x1d", same_codes({0x1D, 0x1B}, kNoKey)},            // Ctrl+]
    {"\x1e", same_codes({0x1E, 0x07}, kNoKey)},            // Ctrl+6
    {"\x1f", same_codes({0x1F, 0x0C}, kNoKey)},            // Ctrl+minus
};

// The scan codes of the US keyboard's keys for the characters 20h to 7Eh.
constexpr std::uint8_t kScanOfCharacter[0x7F - 0x20] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

constexpr std::uint8_t kEscape = 0x1B;

constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// A key found at the start of the bytes, before its modifiers are applied.
struct Parsed {
  KeyMatch match = KeyMatch::need_more;
  std::size_t length = 0;
  PcKey key{};
  int modifiers = 0;
};

Parsed complete(const PcKey& key, std::size_t length) {
  return {KeyMatch::complete, length, key, 0};
}
Parsed no_match(std::size_t length) { return {KeyMatch::no_match, length, {}, 0}; }
Parsed need_more() { return {}; }

// The same key with Alt, one Esc byte longer.
Parsed with_alt(Parsed parsed) {
  parsed.length += 1;
  parsed.modifiers |= kAlt;
  return parsed;
}

bool between(char c, int low, int high) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte >= low && byte <= high;
}

const PcKey* find_sequence(std::string_view bytes) {
  for (const Sequence& sequence : kSequences) {
    if (sequence.bytes == bytes) return &sequence.key;
  }
  return nullptr;
}

// xterm's modifier parameter: 1 plus 1 for Shift, 2 for Alt, 4 for Ctrl and
// 8 for Meta, which counts as Alt.
int modifiers_of_parameter(int parameter) {
  if (parameter < 1) return 0;
  const int bits = parameter - 1;
  return (bits & (kShift | kAlt | kCtrl)) | ((bits & 8) ? kAlt : 0);
}

// A printable character: its own code and its key's scan code. With Alt the
// character code is 00h; the digits, minus and equals then have scan codes
// of their own (78h to 83h), the space bar stays a blank.
PcKey character_key(std::uint8_t c) {
  const std::uint8_t scan = kScanOfCharacter[c - 0x20];
  const KeyCode code{c, scan};
  KeyCode alt = extended(scan);
  // The keys 1 to 9, 0, minus and equals are scan codes 02h to 0Dh.
  if (scan >= 0x02 && scan <= 0x0D) {
    alt = extended(static_cast<std::uint8_t>(scan - 0x02 + scan::alt_1));
  }
  if (c == ' ') alt = code;
  return same_codes(code, alt);
}

// The code page 437 byte of a Unicode character above the ASCII range; 0
// when it has none. The glyphs of the control bytes are not typed
// characters: typing one must not act as a control key.
std::uint8_t code_page_437_byte(char32_t character) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (kCodePage437[byte] == character) return static_cast<std::uint8_t>(byte);
  }
  return 0;
}

// One UTF-8 character; `bytes` begins with a byte of 80h or above.
Parsed parse_utf8(std::string_view bytes, bool more_may_follow) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  std::size_t length = 0;
  char32_t character = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07;
  } else {
    return no_match(1);  // a stray continuation byte, or no UTF-8 at all
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return more_may_follow ? need_more() : no_match(bytes.size());
    const auto next = static_cast<std::uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) return no_match(i);
    character = (character << 6) | (next & 0x3F);
  }
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (character < least || (character >= 0xD800 && character <= 0xDFFF)) return no_match(length);
  const std::uint8_t byte = code_page_437_byte(character);
  if (byte == 0) return no_match(length);  // outside code page 437: ignored
  // A character without a key of its own, as Alt with the number pad gives it.
  return complete(same_codes({byte, 0x00}, kNoKey), length);
}

// A key that is not an escape sequence: a control byte, a printable ASCII
// character or a UTF-8 character.
Parsed parse_character(std::string_view bytes, bool more_may_follow) {
  const auto c = static_cast<std::uint8_t>(bytes[0]);
  if (c < 0x20 || c == 0x7F) {
    if (const PcKey* key = find_sequence(bytes.substr(0, 1))) return complete(*key, 1);
    // Ctrl with a letter, 01h to 1Ah, with the letter's scan code.
    const KeyCode code{c, kScanOfCharacter['a' + c - 1 - 0x20]};
    return complete(same_codes(code, kNoKey), 1);
  }
  if (c < 0x80) return complete(character_key(c), 1);
  return parse_utf8(bytes, more_may_follow);
}

// A CSI ("ESC [") or SS3 ("ESC O") sequence: parameter bytes 30h to 3Fh,
// intermediate bytes 20h to 2Fh, a final byte 40h to 7Eh.
Parsed parse_sequence(std::string_view bytes) {
  const char introducer = bytes[1];
  if (introducer == '[' && bytes.size() >= 3 && bytes[2] == '[') {
    // The Linux console's F1 to F5: one letter after "ESC [ [".
    if (bytes.size() < 4) return need_more();
    const PcKey* key = find_sequence(bytes.substr(0, 4));
    return key != nullptr ? complete(*key, 4) : no_match(4);
  }
  std::size_t i = 2;
  while (i < bytes.size() && between(bytes[i], 0x30, 0x3F)) ++i;
  const std::size_t parameters_end = i;
  while (i < bytes.size() && between(bytes[i], 0x20, 0x2F)) ++i;
  if (i == bytes.size()) return need_more();
  // Broken off by a byte that cannot be in a sequence: what came before is
  // dropped, and the byte is read afresh.
  if (!between(bytes[i], 0x40, 0x7E)) return no_match(i);
  const std::size_t length = i + 1;
  if (parameters_end != i) return no_match(length);  // intermediates: no key of ours
  const char final_byte = bytes[i];

  // At most two numbers, separated by ";"; -1 stands for an empty one.
  int numbers[2] = {-1, -1};
  int count = 0;
  for (std::size_t p = 2; p < parameters_end; ++p) {
    if (count == 0) count = 1;
    const char c = bytes[p];
    if (c == ';') {
      if (++count > 2) return no_match(length);
      continue;
    }
    if (c < '0' || c > '9') return no_match(length);  // private forms (mouse, replies)
    int& n = numbers[count - 1];
    n = (n < 0 ? 0 : n * 10) + (c - '0');
    if (n > 999) return no_match(length);
  }

  // The form without modifiers, as the table has it.
  char form[8];
  std::size_t size = 0;
  form[size++] = static_cast<char>(kEscape);
  form[size++] = introducer;
  int modifier = 1;
  if (introducer == 'O') {
    if (count > 1) return no_match(length);
    if (count == 1) modifier = numbers[0];
  } else if (final_byte == '~') {
    if (numbers[0] < 0) return no_match(length);
    if (numbers[0] >= 100) form[size++] = static_cast<char>('0' + numbers[0] / 100);
    if (numbers[0] >= 10) form[size++] = static_cast<char>('0' + numbers[0] / 10 % 10);
    form[size++] = static_cast<char>('0' + numbers[0] % 10);
    if (count == 2) modifier = numbers[1];
  } else {
    // "ESC [ 1 ; m X" is X with modifier m.
    if (count == 1 || (count == 2 && numbers[0] > 1)) return no_match(length);
    if (count == 2) modifier = numbers[1];
  }
  form[size++] = final_byte;
  const PcKey* key = find_sequence(std::string_view(form, size));
  if (key == nullptr) return no_match(length);
  Parsed parsed = complete(*key, length);
  parsed.modifiers = modifiers_of_parameter(modifier);
  return parsed;
}

bool is_introducer(char c) { return c == '[' || c == 'O'; }

// Bytes that begin with Esc: the Esc key, a sequence, or Alt with a key.
Parsed parse_escape(std::string_view bytes, bool more_may_follow) {
  if (bytes.size() == 1) return more_may_follow ? need_more() : complete(kEsc, 1);
  if (is_introducer(bytes[1])) {
    Parsed parsed = parse_sequence(bytes);
    if (parsed.match != KeyMatch::need_more || more_may_follow) return parsed;
    // Nothing more came: Alt with "[" or "O", or a sequence broken off.
    if (bytes.size() == 2) return with_alt(parse_character(bytes.substr(1), false));
    return no_match(bytes.size());
  }
  if (static_cast<std::uint8_t>(bytes[1]) == kEscape) {
    // Alt with a key that begins with Esc: a sequence, or Esc itself.
    if (bytes.size() == 2) return more_may_follow ? need_more() : with_alt(complete(kEsc, 1));
    if (!is_introducer(bytes[2])) return with_alt(complete(kEsc, 1));
    Parsed parsed = parse_sequence(bytes.substr(1));
    if (parsed.match == KeyMatch::need_more && !more_may_follow) return no_match(bytes.size());
    return with_alt(parsed);
  }
  return with_alt(parse_character(bytes.substr(1), more_may_follow));
}

KeyCode select(const PcKey& key, int modifiers) {
  if (modifiers & kAlt) return key.alt;
  if (modifiers & kCtrl) return key.ctrl;
  if (modifiers & kShift) return key.shift;
  return key.plain;
}

}  // namespace

DecodedKey decode_key(std::string_view bytes, bool more_may_follow) {
  if (bytes.empty()) return {};
  const Parsed parsed = static_cast<std::uint8_t>(bytes[0]) == kEscape
                            ? parse_escape(bytes, more_may_follow)
                            : parse_character(bytes, more_may_follow);
  switch (parsed.match) {
    case KeyMatch::need_more:
      return {};
    case KeyMatch::no_match:
      return {KeyMatch::no_match, {}, parsed.length};
    case KeyMatch::complete:
      break;
  }
  const KeyCode key = select(parsed.key, parsed.modifiers);
  if (key.character == kNoKey.character && key.scan == kNoKey.scan) {
    return {KeyMatch::no_match, {}, parsed.length};
  }
  return {KeyMatch::complete, key, parsed.length};
}

}  // namespace volo::posix
