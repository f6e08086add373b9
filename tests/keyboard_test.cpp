// The terminal's bytes decoded into PC keys: one row per key of the key
// poll's list and of the line editor's table, with the bytes that xterm
// sends and, where they differ, those of the Linux console.
#include "platform/posix_keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace volo::posix {
namespace {

using namespace std::string_literals;

// One expectation of the decoder: the bytes a terminal sends for a key and the character and scan
// code that must come out. Two tests walk the same rows, one decoding the whole sequences and one
// their beginnings, so a new row is checked in both ways.
struct KeyRow {
  const char* name;
  std::string xterm;
  std::string linux_console;  // empty: the same bytes, or no form of its own
  // Compared field by field. For an extended key the character is only the prefix, 0x00 or 0xE0,
  // and the scan code tells which key it is. The code page 437 rows carry a scan code of 0.
  KeyCode key;
};

// An extended key with the prefix 0x00, so F1 is ext(0x3B), the pair 0x00 0x3B. The Alt
// combinations in the table use this form too, with a character of 0 even where the key has a
// letter.
constexpr KeyCode ext(std::uint8_t scan) { return {0x00, scan}; }
// An extended key with the prefix 0xE0, used for the cursor block: Up is grey(0x48). Shift leaves
// the pair unchanged, Ctrl+Left has a scan code of its own, 0x73, and Alt+Up moves to the other
// prefix as ext(0x98).
constexpr KeyCode grey(std::uint8_t scan) { return {0xE0, scan}; }

// The table is a function static, built at the first call and then shared, so the reference stays
// valid for as long as the tests run.
const std::vector<KeyRow>& key_rows() {
  // A hex escape takes in all hex digits that follow it, so Esc before a digit or a letter from a
  // to f must be written as two adjacent literals; in one literal, Esc and e would be read as the
  // single escape 1be. The NUL of Ctrl+2 needs the s suffix, because a string made from a plain
  // literal would end before it, and an empty string is skipped by the loops. A lone Esc cannot be
  // a row: followed by x it is Alt+X.
  static const std::vector<KeyRow> rows = {
      // Characters and control keys.
      {"a", "a", "", {'a', 0x1E}},
      {"Shift+A", "A", "", {'A', 0x1E}},
      {"1", "1", "", {'1', 0x02}},
      {"space", " ", "", {' ', 0x39}},
      {"Enter, Ctrl+M", "\r", "", {0x0D, 0x1C}},
      {"Enter on the keypad", "\x1bOM", "", {0x0D, 0x1C}},
      {"Backspace (the erase byte)", "\x7f", "", {0x08, 0x0E}},
      {"Ctrl+H", "\x08", "", {0x08, 0x23}},
      {"Tab, Ctrl+I", "\t", "", {0x09, 0x0F}},
      {"Shift+Tab", "\x1b[Z", "", ext(0x0F)},
      {"Ctrl+A", "\x01", "", {0x01, 0x1E}},
      {"Ctrl+B", "\x02", "", {0x02, 0x30}},
      {"Ctrl+C", "\x03", "", {0x03, 0x2E}},
      {"Ctrl+E", "\x05", "", {0x05, 0x12}},
      {"Ctrl+F", "\x06", "", {0x06, 0x21}},
      {"Ctrl+G", "\x07", "", {0x07, 0x22}},
      {"Ctrl+J", "\n", "", {0x0A, 0x24}},
      {"Ctrl+K", "\x0b", "", {0x0B, 0x25}},
      {"Ctrl+L", "\x0c", "", {0x0C, 0x26}},
      {"Ctrl+N", "\x0e", "", {0x0E, 0x31}},
      {"Ctrl+R", "\x12", "", {0x12, 0x13}},
      {"Ctrl+T", "\x14", "", {0x14, 0x14}},
      {"Ctrl+U", "\x15", "", {0x15, 0x16}},
      {"Ctrl+Z", "\x1a", "", {0x1A, 0x2C}},
      {"Ctrl+backslash", "\x1c", "", {0x1C, 0x2B}},
      {"Ctrl+]", "\x1d", "", {0x1D, 0x1B}},
      {"Ctrl+6", "\x1e", "", {0x1E, 0x07}},
      {"Ctrl+minus", "\x1f", "", {0x1F, 0x0C}},
      {"Ctrl+2", "\0"s, "", ext(0x03)},
      // Cursor keys.
      {"Up", "\x1b[A", "", grey(0x48)},
      {"Down", "\x1b[B", "", grey(0x50)},
      {"Right", "\x1b[C", "", grey(0x4D)},
      {"Left", "\x1b[D", "", grey(0x4B)},
      {"Home", "\x1b[H", "\x1b[1~", grey(0x47)},
      {"End", "\x1b[F", "\x1b[4~", grey(0x4F)},
      {"Up in application mode", "\x1bOA", "", grey(0x48)},
      {"Home in application mode", "\x1bOH", "", grey(0x47)},
      {"End in application mode", "\x1bOF", "", grey(0x4F)},
      {"PgUp", "\x1b[5~", "", grey(0x49)},
      {"PgDn", "\x1b[6~", "", grey(0x51)},
      {"Ins", "\x1b[2~", "", grey(0x52)},
      {"Del", "\x1b[3~", "", grey(0x53)},
      {"Shift+Up", "\x1b[1;2A", "", grey(0x48)},
      {"Ctrl+Left", "\x1b[1;5D", "", grey(0x73)},
      {"Ctrl+Right", "\x1b[1;5C", "", grey(0x74)},
      {"Ctrl+End", "\x1b[1;5F", "", grey(0x75)},
      {"Ctrl+PgDn", "\x1b[6;5~", "", grey(0x76)},
      {"Ctrl+Home", "\x1b[1;5H", "", grey(0x77)},
      {"Ctrl+PgUp", "\x1b[5;5~", "", grey(0x84)},
      {"Ctrl+Del", "\x1b[3;5~", "", grey(0x93)},
      {"Alt+Up", "\x1b[1;3A", "\x1b\x1b[A", ext(0x98)},
      // Function keys.
      {"F1", "\x1bOP", "\x1b[[A", ext(0x3B)},
      {"F2", "\x1bOQ", "\x1b[[B", ext(0x3C)},
      {"F3", "\x1bOR", "\x1b[[C", ext(0x3D)},
      {"F4", "\x1bOS", "\x1b[[D", ext(0x3E)},
      {"F5", "\x1b[15~", "\x1b[[E", ext(0x3F)},
      {"F6", "\x1b[17~", "", ext(0x40)},
      {"F7", "\x1b[18~", "", ext(0x41)},
      {"F8", "\x1b[19~", "", ext(0x42)},
      {"F9", "\x1b[20~", "", ext(0x43)},
      {"F10", "\x1b[21~", "", ext(0x44)},
      {"F11", "\x1b[23~", "", ext(0x85)},
      {"F12", "\x1b[24~", "", ext(0x86)},
      // The Linux console sends Shift+F1 and Shift+F2 as F11 and F12.
      {"Shift+F1", "\x1b[1;2P", "", ext(0x54)},
      {"Shift+F2", "\x1b[1;2Q", "", ext(0x55)},
      {"Shift+F3", "\x1b[1;2R", "\x1b[25~", ext(0x56)},
      {"Shift+F4", "\x1b[1;2S", "\x1b[26~", ext(0x57)},
      {"Shift+F5", "\x1b[15;2~", "\x1b[28~", ext(0x58)},
      {"Shift+F6", "\x1b[17;2~", "\x1b[29~", ext(0x59)},
      {"Shift+F7", "\x1b[18;2~", "\x1b[31~", ext(0x5A)},
      {"Shift+F8", "\x1b[19;2~", "\x1b[32~", ext(0x5B)},
      {"Shift+F9", "\x1b[20;2~", "\x1b[33~", ext(0x5C)},
      {"Shift+F10", "\x1b[21;2~", "\x1b[34~", ext(0x5D)},
      {"Ctrl+F1", "\x1b[1;5P", "", ext(0x5E)},
      {"Ctrl+F2", "\x1b[1;5Q", "", ext(0x5F)},
      {"Ctrl+F3", "\x1b[1;5R", "", ext(0x60)},
      {"Ctrl+F4", "\x1b[1;5S", "", ext(0x61)},
      {"Ctrl+F5", "\x1b[15;5~", "", ext(0x62)},
      {"Ctrl+F6", "\x1b[17;5~", "", ext(0x63)},
      {"Ctrl+F7", "\x1b[18;5~", "", ext(0x64)},
      {"Ctrl+F8", "\x1b[19;5~", "", ext(0x65)},
      {"Ctrl+F9", "\x1b[20;5~", "", ext(0x66)},
      {"Ctrl+F10", "\x1b[21;5~", "", ext(0x67)},
      {"Alt+F1", "\x1b[1;3P", "", ext(0x68)},
      {"Alt+F2", "\x1b[1;3Q", "", ext(0x69)},
      {"Alt+F3", "\x1b[1;3R", "", ext(0x6A)},
      {"Alt+F4", "\x1b[1;3S", "", ext(0x6B)},
      {"Alt+F5", "\x1b[15;3~", "", ext(0x6C)},
      {"Alt+F6", "\x1b[17;3~", "", ext(0x6D)},
      {"Alt+F7", "\x1b[18;3~", "", ext(0x6E)},
      {"Alt+F8", "\x1b[19;3~", "", ext(0x6F)},
      {"Alt+F9", "\x1b[20;3~", "", ext(0x70)},
      {"Alt+F10", "\x1b[21;3~", "", ext(0x71)},
      {"Shift+F11", "\x1b[23;2~", "", ext(0x87)},
      {"Shift+F12", "\x1b[24;2~", "", ext(0x88)},
      {"Ctrl+F11", "\x1b[23;5~", "", ext(0x89)},
      {"Ctrl+F12", "\x1b[24;5~", "", ext(0x8A)},
      {"Alt+F11", "\x1b[23;3~", "", ext(0x8B)},
      {"Alt+F12", "\x1b[24;3~", "", ext(0x8C)},
      {"Meta+F12 counts as Alt", "\x1b[24;9~", "", ext(0x8C)},
      // Alt is an Esc in front of the key.
      {"Alt+Q", "\x1bq", "", ext(0x10)},
      {"Alt+W", "\x1bw", "", ext(0x11)},
      {"Alt+E",
       "\x1b"
       "e",
       "", ext(0x12)},
      {"Alt+R", "\x1br", "", ext(0x13)},
      {"Alt+T", "\x1bt", "", ext(0x14)},
      {"Alt+Y", "\x1by", "", ext(0x15)},
      {"Alt+U", "\x1bu", "", ext(0x16)},
      {"Alt+I", "\x1bi", "", ext(0x17)},
      {"Alt+O", "\x1bo", "", ext(0x18)},
      {"Alt+P", "\x1bp", "", ext(0x19)},
      {"Alt+A",
       "\x1b"
       "a",
       "", ext(0x1E)},
      {"Alt+S", "\x1bs", "", ext(0x1F)},
      {"Alt+D",
       "\x1b"
       "d",
       "", ext(0x20)},
      {"Alt+F",
       "\x1b"
       "f",
       "", ext(0x21)},
      {"Alt+G", "\x1bg", "", ext(0x22)},
      {"Alt+H", "\x1bh", "", ext(0x23)},
      {"Alt+J", "\x1bj", "", ext(0x24)},
      {"Alt+K", "\x1bk", "", ext(0x25)},
      {"Alt+L", "\x1bl", "", ext(0x26)},
      {"Alt+Z", "\x1bz", "", ext(0x2C)},
      {"Alt+X", "\x1bx", "", ext(0x2D)},
      {"Alt+C",
       "\x1b"
       "c",
       "", ext(0x2E)},
      {"Alt+V", "\x1bv", "", ext(0x2F)},
      {"Alt+B",
       "\x1b"
       "b",
       "", ext(0x30)},
      {"Alt+N", "\x1bn", "", ext(0x31)},
      {"Alt+M", "\x1bm", "", ext(0x32)},
      {"Alt+Shift+A",
       "\x1b"
       "A",
       "", ext(0x1E)},
      {"Alt+1",
       "\x1b"
       "1",
       "", ext(0x78)},
      {"Alt+2",
       "\x1b"
       "2",
       "", ext(0x79)},
      {"Alt+3",
       "\x1b"
       "3",
       "", ext(0x7A)},
      {"Alt+4",
       "\x1b"
       "4",
       "", ext(0x7B)},
      {"Alt+5",
       "\x1b"
       "5",
       "", ext(0x7C)},
      {"Alt+6",
       "\x1b"
       "6",
       "", ext(0x7D)},
      {"Alt+7",
       "\x1b"
       "7",
       "", ext(0x7E)},
      {"Alt+8",
       "\x1b"
       "8",
       "", ext(0x7F)},
      {"Alt+9",
       "\x1b"
       "9",
       "", ext(0x80)},
      {"Alt+0",
       "\x1b"
       "0",
       "", ext(0x81)},
      {"Alt+minus", "\x1b-", "", ext(0x82)},
      {"Alt+equals", "\x1b=", "", ext(0x83)},
      {"Alt+;", "\x1b;", "", ext(0x27)},
      {"Alt+Backspace", "\x1b\x7f", "", ext(0x0E)},
      {"Alt+Enter", "\x1b\r", "", ext(0x1C)},
      // UTF-8 characters are their code page 437 bytes.
      {"é", "\xc3\xa9", "", {0x82, 0x00}},
      {"à", "\xc3\xa0", "", {0x85, 0x00}},
      {"è", "\xc3\xa8", "", {0x8A, 0x00}},
      {"ì", "\xc3\xac", "", {0x8D, 0x00}},
      {"ò", "\xc3\xb2", "", {0x95, 0x00}},
      {"ù", "\xc3\xb9", "", {0x97, 0x00}},
      {"£", "\xc2\xa3", "", {0x9C, 0x00}},
      {"°", "\xc2\xb0", "", {0xF8, 0x00}},
      {"no-break space", "\xc2\xa0", "", {0xFF, 0x00}},
      {"▒", "\xe2\x96\x92", "", {0xB1, 0x00}},
  };
  return rows;
}

// Makes unprintable sequences readable in failure messages: the three bytes of Up come out as 1B
// 5B 41, with a space after each byte.
std::string hex(const std::string& bytes) {
  std::string text;
  // Room for two hex digits, the space and the terminating NUL, which is exactly what one byte
  // needs.
  char digits[4];
  // The unsigned type matters: where char is signed, 0xC3 would reach the format as a negative
  // int, print as FFFFFFC3 and be cut off by the buffer.
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02X ", c);
    text += digits;
  }
  return text;
}

// Each form alone and followed by more typing: the key, and only its bytes.
TEST(KeyDecoding, EveryKeyOfTheTables) {
  for (const KeyRow& row : key_rows()) {
    for (const std::string& bytes : {row.xterm, row.linux_console}) {
      // An empty Linux console form means there is nothing further to check. Decoded, it would
      // give need_more and fail the row.
      if (bytes.empty()) continue;
      // The two suffixes are an ordinary character and the start of a new sequence, so a decoder
      // that reads past the end of its key is caught in either case. Ctrl+Left followed by Up is 9
      // bytes, of which 6 must be taken.
      for (const std::string& followed : {bytes, bytes + "x", bytes + "\x1b[A"}) {
        // A sequence that could go on is decided once the pause has passed.
        const bool last = followed == bytes;
        // The second argument says whether more bytes may still arrive. It is false only for the
        // bare key; with typing behind it, the key has to be complete while input is still open.
        const DecodedKey d = decode_key(followed, !last);
        EXPECT_EQ(d.match, KeyMatch::complete) << row.name << ": " << hex(followed);
        // The length counts bytes, not characters, and tells where the next key starts: 3 for the
        // shaded block in UTF-8, although it is one character.
        EXPECT_EQ(d.length, bytes.size()) << row.name << ": " << hex(followed);
        EXPECT_EQ(d.key.character, row.key.character) << row.name << ": " << hex(followed);
        EXPECT_EQ(d.key.scan, row.key.scan) << row.name << ": " << hex(followed);
      }
    }
  }
}

// Tries each proper prefix of the sequences, as when a read returns only part of a key. Taking one
// as finished would turn the beginning of an arrow key into Esc and leave its remaining bytes to
// appear as typed text.
TEST(KeyDecoding, TheStartOfASequenceWaitsForItsRest) {
  for (const KeyRow& row : key_rows()) {
    for (const std::string& bytes : {row.xterm, row.linux_console}) {
      // Starts at one byte and stops one short of the whole, so the 6 bytes of Ctrl+Left give 5
      // prefixes, while a key of one byte, or an empty form, gives none.
      for (std::size_t size = 1; size < bytes.size(); ++size) {
        EXPECT_EQ(decode_key(bytes.substr(0, size)).match, KeyMatch::need_more)
            << row.name << ": " << hex(bytes.substr(0, size));
      }
    }
  }
  // With no bytes there is nothing to decide, so the answer is need_more whether or not more input
  // may come; the end of the pause does not turn it into no_match.
  EXPECT_EQ(decode_key("").match, KeyMatch::need_more);
  EXPECT_EQ(decode_key("", false).match, KeyMatch::need_more);
}

// After the pause the bytes are decided as they stand.
TEST(KeyDecoding, AfterThePauseABegunSequenceIsDecided) {
  // The expected result once no more input is coming. The key counts only where the match is
  // complete, so the broken sequences leave it empty.
  struct Case {
    const char* name;
    std::string bytes;
    KeyMatch match;
    std::size_t length;
    KeyCode key;
  };
  // Esc [ and Esc O begin sequences but also stand for Alt with a character, so the pause makes
  // them keys of 2 bytes. With parameters behind it, as in Esc [ 1 ; 5, the beginning has no such
  // reading, and all 5 bytes are dropped together so that the 1 and the 5 do not show up as
  // typing.
  const Case cases[] = {
      {"a lone Esc is Esc", "\x1b", KeyMatch::complete, 1, {0x1B, 0x01}},
      {"Esc Esc is Alt+Esc", "\x1b\x1b", KeyMatch::complete, 2, ext(0x01)},
      {"Esc [ is Alt+[", "\x1b[", KeyMatch::complete, 2, ext(0x1A)},
      {"Esc O is Alt+O", "\x1bO", KeyMatch::complete, 2, ext(0x18)},
      {"a sequence broken off", "\x1b[1;5", KeyMatch::no_match, 5, {}},
      {"the console's function key broken off", "\x1b[[", KeyMatch::no_match, 3, {}},
      {"half a UTF-8 character", "\xc3", KeyMatch::no_match, 1, {}},
      {"two thirds of one", "\xe2\x96", KeyMatch::no_match, 2, {}},
  };
  for (const Case& c : cases) {
    // The same bytes are decoded twice, first with input still open and then closed, which shows
    // that the flag alone settles them.
    EXPECT_EQ(decode_key(c.bytes).match, KeyMatch::need_more) << c.name;
    const DecodedKey d = decode_key(c.bytes, false);
    EXPECT_EQ(d.match, c.match) << c.name;
    EXPECT_EQ(d.length, c.length) << c.name;
    if (c.match == KeyMatch::complete) {
      EXPECT_EQ(d.key.character, c.key.character) << c.name;
      EXPECT_EQ(d.key.scan, c.key.scan) << c.name;
    }
  }
}

// Sequences and characters that are no key are dropped whole, and the byte
// after them is read afresh.
TEST(KeyDecoding, WhatIsNoKeyIsDroppedWhole) {
  // No expected match is stored, since each case must give no_match; what differs is how many
  // bytes are dropped.
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t length;
  };
  // The length is the point where reading resumes. A sequence cut by a carriage return loses 3
  // bytes and leaves the return to be read as Enter; a lead byte followed by a parenthesis loses
  // only itself. The overlong form also drops 1 byte, leaving its second to be judged alone,
  // whereas the encoded surrogate goes as a unit of 3.
  const Case cases[] = {
      {"an unknown CSI sequence", "\x1b[200~", 6},
      {"an unknown final byte", "\x1b[G", 3},
      {"a terminal's reply", "\x1b[?1;2c", 7},
      {"a mouse report", "\x1b[<0;10;5M", 10},
      {"three parameters", "\x1b[27;5;9~", 9},
      {"intermediate bytes", "\x1b[1 q", 5},
      {"an unknown SS3 key", "\x1bOx", 3},
      {"an unknown Linux console key", "\x1b[[Z", 4},
      {"a sequence broken off by a control byte", "\x1b[1\r", 3},
      {"Alt with a control byte", "\x1b\x01", 2},
      {"Alt with a character outside ASCII", "\x1b\xc3\xa9", 3},
      {"a character outside code page 437", "\xe2\x82\xac", 3},
      {"the glyph of a control byte", "\xe2\x99\xa5", 3},
      {"a character of four bytes", "\xf0\x9f\x98\x80", 4},
      {"a stray continuation byte", "\x80", 1},
      {"a byte that UTF-8 never has", "\xff", 1},
      {"an overlong form", "\xc0\xaf", 1},
      {"an encoded surrogate", "\xed\xa0\x80", 3},
      {"a lead byte without its continuation", "\xc3(", 1},
  };
  for (const Case& c : cases) {
    // These bytes can be judged without waiting, so the answer must be the same before and after
    // the pause.
    for (bool more : {true, false}) {
      // The added letter is a key in its own right and must stay outside the length: the euro sign
      // drops 3 of 4 bytes. A new case has to be finished without it, because a letter can also
      // end a CSI sequence and would then be counted.
      const DecodedKey d = decode_key(c.bytes + "a", more);
      EXPECT_EQ(d.match, KeyMatch::no_match) << c.name;
      EXPECT_EQ(d.length, c.length) << c.name;
    }
  }
}

}  // namespace
}  // namespace volo::posix
