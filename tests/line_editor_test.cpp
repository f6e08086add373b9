// The line editor's verbs on its state, and its key table.
#include <gtest/gtest.h>

#include "console/line_editor.h"

namespace volo {
namespace {

struct VerbCase {
  const char* name;
  EditorState before;
  LineChange (*verb)(EditorState&);
  EditorState after;
  bool refused = false;
};

LineChange type_x(EditorState& s) { return put_bytes(s, "x"); }
LineChange type_xyz(EditorState& s) { return put_bytes(s, "xyz"); }

EditorState at(std::string line, std::size_t cursor, bool insert = false) {
  return {std::move(line), cursor, insert};
}

TEST(LineEditorVerbs, ChangeLineAndCursor) {
  const VerbCase cases[] = {
      {"type at the end", at("ab", 2), type_x, at("abx", 3)},
      {"overwrite in the middle", at("abcd", 1), type_xyz, at("axyz", 4)},
      {"overwrite past the end extends", at("abc", 2), type_xyz, at("abxyz", 5)},
      {"insert in the middle", at("abcd", 1, true), type_xyz, at("axyzbcd", 4, true)},
      {"the 256th byte is refused", at(std::string(255, 'a'), 255), type_x,
       at(std::string(255, 'a'), 255), true},
      {"overwriting a full line is fine", at(std::string(255, 'a'), 0), type_x,
       at("x" + std::string(254, 'a'), 1)},
      {"inserting into a full line is refused", at(std::string(255, 'a'), 0, true), type_x,
       at(std::string(255, 'a'), 0, true), true},
      {"backspace", at("abc", 2), delete_left, at("ac", 1)},
      {"backspace at 0 deletes the first byte", at("abc", 0), delete_left, at("bc", 0)},
      {"backspace at 0 of an empty line", at("", 0), delete_left, at("", 0)},
      {"del", at("abc", 1), delete_here, at("ac", 1)},
      {"del at the end", at("abc", 3), delete_here, at("abc", 3)},
      {"left", at("abc", 2), move_left, at("abc", 1)},
      {"left at 0", at("abc", 0), move_left, at("abc", 0)},
      {"right", at("abc", 1), move_right, at("abc", 2)},
      {"right at the end appends a blank", at("abc", 3), move_right, at("abc ", 4)},
      {"ctrl+left", at("12 ab, cd", 8), word_left, at("12 ab, cd", 7)},
      {"ctrl+left from a word start", at("12 ab, cd", 7), word_left, at("12 ab, cd", 3)},
      {"ctrl+left to 0", at("ab", 1), word_left, at("ab", 0)},
      {"ctrl+right", at("12 ab, cd", 0), word_right, at("12 ab, cd", 3)},
      {"ctrl+right over punctuation", at("12 ab, cd", 3), word_right, at("12 ab, cd", 7)},
      {"ctrl+right to the end", at("12 ab", 3), word_right, at("12 ab", 5)},
      {"home", at("abc", 2), move_home, at("abc", 0)},
      {"end", at("abc", 1), move_end, at("abc", 3)},
      {"ctrl+end", at("abcdef", 2), delete_to_end, at("ab", 2)},
      {"esc", at("abcdef", 2), clear_line, at("", 0)},
      {"ins", at("abc", 1), toggle_insert, at("abc", 1, true)},
      {"tab at 3 puts 5 blanks", at("abc", 3), put_tab, at("abc     ", 8)},
      {"tab at 8 puts 8 blanks", at("abcdefgh", 8), put_tab, at("abcdefgh        ", 16)},
      {"tab in overwrite mode", at("abcdefghij", 1), put_tab, at("a       ij", 8)},
  };
  for (const VerbCase& c : cases) {
    EditorState s = c.before;
    LineChange change = c.verb(s);
    EXPECT_EQ(s.line, c.after.line) << c.name;
    EXPECT_EQ(s.cursor, c.after.cursor) << c.name;
    EXPECT_EQ(s.insert, c.after.insert) << c.name;
    EXPECT_EQ(change.refused, c.refused) << c.name;
  }
}

TEST(LineEditorVerbs, ChangesSayWhereToRedraw) {
  EditorState s = at("abcdef", 4);
  LineChange change = delete_left(s);
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(change.from, 3u);
  EXPECT_EQ(change.old_length, 6u);
  EXPECT_FALSE(move_left(s).changed);
}

TEST(LineEditorKeys, Table) {
  struct Case {
    std::uint8_t character, scan;
    EditorAction action;
  };
  const Case cases[] = {
      {0x0D, 0x1C, EditorAction::finish},         {0x08, 0x0E, EditorAction::delete_left},
      {0x00, 0x53, EditorAction::delete_here},    {0xE0, 0x53, EditorAction::delete_here},
      {0x00, 0x4B, EditorAction::move_left},      {0x1D, 0x1B, EditorAction::move_left},
      {0x00, 0x4D, EditorAction::move_right},     {0x1C, 0x2B, EditorAction::move_right},
      {0x00, 0x73, EditorAction::word_left},      {0x02, 0x30, EditorAction::word_left},
      {0x00, 0x74, EditorAction::word_right},     {0x06, 0x21, EditorAction::word_right},
      {0x00, 0x47, EditorAction::home},           {0x0B, 0x25, EditorAction::home},
      {0x00, 0x4F, EditorAction::end},            {0x0E, 0x31, EditorAction::end},
      {0x00, 0x75, EditorAction::delete_to_end},  {0x05, 0x12, EditorAction::delete_to_end},
      {0x1B, 0x01, EditorAction::clear},          {0x15, 0x16, EditorAction::clear},
      {0x00, 0x52, EditorAction::toggle_insert},  {0x12, 0x13, EditorAction::toggle_insert},
      {0x09, 0x0F, EditorAction::tab},            {0x14, 0x14, EditorAction::toggle_key_line},
      {0x0A, 0x24, EditorAction::line_feed},      {0x03, 0x2E, EditorAction::user_break},
      {0x00, 0x00, EditorAction::user_break},     {0x00, 0x3B, EditorAction::ignore},
      {0x00, 0x86, EditorAction::ignore},         {0x00, 0x48, EditorAction::beep},
      {0x00, 0x50, EditorAction::beep},           {0x1E, 0x07, EditorAction::beep},
      {0x1F, 0x0C, EditorAction::beep},           {0x0C, 0x26, EditorAction::beep},
      {0x07, 0x22, EditorAction::beep},           {0x00, 0x77, EditorAction::beep},
      {0x00, 0x76, EditorAction::beep},           {0x00, 0x49, EditorAction::beep},
      {0x00, 0x51, EditorAction::beep},           {0x00, 0x0F, EditorAction::beep},
      {0x00, 0x84, EditorAction::beep},           {0x00, 0x72, EditorAction::beep},
      {0x00, 0x03, EditorAction::beep},           {0x00, 0x2D, EditorAction::beep},
      {0x00, 0x78, EditorAction::beep},           {0x00, 0x54, EditorAction::beep},
      {0x00, 0x8C, EditorAction::beep},           {0x00, 0x01, EditorAction::ignore},
      {'a', 0x1E, EditorAction::character},       {0x01, 0x1E, EditorAction::character},
      {0x1A, 0x2C, EditorAction::character},      {0x7F, 0x0E, EditorAction::character},
      {0xE0, 0x00, EditorAction::ignore},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor_action(c.character, c.scan, true), c.action)
        << std::hex << int(c.character) << "/" << int(c.scan);
  }
  // Without the enhanced services E0h is a character like any other.
  EXPECT_EQ(editor_action(0xE0, 0x53, false), EditorAction::character);
}

}  // namespace
}  // namespace volo
