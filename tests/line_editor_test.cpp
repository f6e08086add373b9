// The line editor: its verbs on its state, its key table, and whole entries
// typed on the simulated PC with the line, the cursor and the screen rows
// they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/line_editor.h"
#include "console/text_screen.h"
#include "tests/support/simulated_run.h"

namespace volo {
namespace {

// Tables of cases drive loops that run the editor and compare what it leaves. The verb cases work
// on an EditorState alone, with no screen, and the key cases ask editor_action for the meaning of
// a character and scan pair. The entry tests load a SimulatedPc with keys or input bytes, then
// inside run_on set the mode, clear the screen, put the prompt and call edit_line. Screen state is
// read inside the run where edit_line returns, because the end of a run may change the display.
// Each case gets a fresh state or PC, so no case depends on an earlier one.
struct VerbCase {
  const char* name;
  EditorState before;
  LineChange (*verb)(EditorState&);
  EditorState after;
  bool refused = false;
};

// Wraps put_bytes with fixed text so that typing has the one-argument signature that
// VerbCase::verb needs, like the editor's own verbs.
LineChange type_x(EditorState& s) { return put_bytes(s, "x"); }
LineChange type_xyz(EditorState& s) { return put_bytes(s, "xyz"); }

// The cursor is a byte offset from 0 and may equal the line's length, which means it stands behind
// the last byte. The default is overwrite mode. The braces fill EditorState in the order line,
// cursor, insert.
EditorState at(std::string line, std::size_t cursor, bool insert = false) {
  return {std::move(line), cursor, insert};
}

TEST(LineEditorVerbs, ChangeLineAndCursor) {
  // A refused change leaves line, cursor and mode as they were. Words are runs of letters and
  // digits: in "12 ab, cd" they start at offsets 0, 3 and 7, so the comma and the blank after it
  // are passed in one move. Tab goes to the next multiple of 8. In overwrite mode from offset 1 of
  // "abcdefghij" it replaces offsets 1 to 7 with 7 blanks, and "ij" stays.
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
    // The verbs edit the state in place, so each works on a copy and the table stays const.
    EditorState s = c.before;
    LineChange change = c.verb(s);
    EXPECT_EQ(s.line, c.after.line) << c.name;
    EXPECT_EQ(s.cursor, c.after.cursor) << c.name;
    EXPECT_EQ(s.insert, c.after.insert) << c.name;
    // Checked for every case, so the default false also asserts that a key with nothing to do,
    // such as left at 0 or del at the end, is not reported as a refusal.
    EXPECT_EQ(change.refused, c.refused) << c.name;
  }
}

TEST(LineEditorVerbs, ChangesSayWhereToRedraw) {
  EditorState s = at("abcdef", 4);
  // With the cursor at 4 this removes "d" at offset 3 and leaves "abcef". The change therefore
  // begins at 3, and old_length is the length before the deletion. The difference from the new
  // length, 6 - 5 = 1, is the number of cells a redisplay has to blank.
  LineChange change = delete_left(s);
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(change.from, 3u);
  EXPECT_EQ(change.old_length, 6u);
  // Runs on the line already shortened, with the cursor at 3. Moving the cursor alters no byte, so
  // nothing needs drawing.
  EXPECT_FALSE(move_left(s).changed);
}

TEST(LineEditorKeys, Table) {
  struct Case {
    std::uint8_t character, scan;
    EditorAction action;
  };
  // Neither byte decides alone. Scan 0Eh is delete_left with character 08h but a plain character
  // with 7Fh, and scan 0Fh is tab with 09h but a beep with 00h. Extended keys such as 53h are
  // listed with both 00h and E0h where both forms must give the same action.
  const Case cases[] = {
      {0x0D, 0x1C, EditorAction::finish},        {0x08, 0x0E, EditorAction::delete_left},
      {0x00, 0x53, EditorAction::delete_here},   {0xE0, 0x53, EditorAction::delete_here},
      {0x00, 0x4B, EditorAction::move_left},     {0x1D, 0x1B, EditorAction::move_left},
      {0x00, 0x4D, EditorAction::move_right},    {0x1C, 0x2B, EditorAction::move_right},
      {0x00, 0x73, EditorAction::word_left},     {0x02, 0x30, EditorAction::word_left},
      {0x00, 0x74, EditorAction::word_right},    {0x06, 0x21, EditorAction::word_right},
      {0x00, 0x47, EditorAction::home},          {0x0B, 0x25, EditorAction::home},
      {0x00, 0x4F, EditorAction::end},           {0x0E, 0x31, EditorAction::end},
      {0x00, 0x75, EditorAction::delete_to_end}, {0x05, 0x12, EditorAction::delete_to_end},
      {0x1B, 0x01, EditorAction::clear},         {0x15, 0x16, EditorAction::clear},
      {0x00, 0x52, EditorAction::toggle_insert}, {0x12, 0x13, EditorAction::toggle_insert},
      {0x09, 0x0F, EditorAction::tab},           {0x14, 0x14, EditorAction::toggle_key_line},
      {0x0A, 0x24, EditorAction::line_feed},     {0x03, 0x2E, EditorAction::user_break},
      {0x00, 0x00, EditorAction::user_break},    {0x00, 0x3B, EditorAction::ignore},
      {0x00, 0x86, EditorAction::ignore},        {0x00, 0x48, EditorAction::beep},
      {0x00, 0x50, EditorAction::beep},          {0x1E, 0x07, EditorAction::beep},
      {0x1F, 0x0C, EditorAction::beep},          {0x0C, 0x26, EditorAction::beep},
      {0x07, 0x22, EditorAction::beep},          {0x00, 0x77, EditorAction::beep},
      {0x00, 0x76, EditorAction::beep},          {0x00, 0x49, EditorAction::beep},
      {0x00, 0x51, EditorAction::beep},          {0x00, 0x0F, EditorAction::beep},
      {0x00, 0x84, EditorAction::beep},          {0x00, 0x72, EditorAction::beep},
      {0x00, 0x03, EditorAction::beep},          {0x00, 0x2D, EditorAction::beep},
      {0x00, 0x78, EditorAction::beep},          {0x00, 0x54, EditorAction::beep},
      {0x00, 0x8C, EditorAction::beep},          {0x00, 0x01, EditorAction::ignore},
      {'a', 0x1E, EditorAction::character},      {0x01, 0x1E, EditorAction::character},
      {0x1A, 0x2C, EditorAction::character},     {0x7F, 0x0E, EditorAction::character},
      {0xE0, 0x00, EditorAction::ignore},
  };
  for (const Case& c : cases) {
    // The true stands for the enhanced services being present, which makes E0h a prefix. The casts
    // to int in the message print the bytes as hexadecimal numbers instead of raw characters.
    EXPECT_EQ(editor_action(c.character, c.scan, true), c.action)
        << std::hex << int(c.character) << "/" << int(c.scan);
  }
  // Without the enhanced services E0h is a character like any other.
  EXPECT_EQ(editor_action(0xE0, 0x53, false), EditorAction::character);
}

}  // namespace
}  // namespace volo

namespace volo::testing {
namespace {

// Each constant is the character byte followed by the scan byte, the same pair that editor_action
// takes.
constexpr KeyCode kEnter{0x0D, 0x1C};
constexpr KeyCode kBackspace{0x08, 0x0E};
constexpr KeyCode kTab{0x09, 0x0F};
constexpr KeyCode kEsc{0x1B, 0x01};
constexpr KeyCode kCtrlC{0x03, 0x2E};
constexpr KeyCode kCtrlJ{0x0A, 0x24};
constexpr KeyCode kCtrlT{0x14, 0x14};
constexpr KeyCode kCtrlU{0x15, 0x16};
constexpr KeyCode kCtrlG{0x07, 0x22};
// Both bytes are zero, and the key table maps that pair to user_break just as it does Ctrl+C.
constexpr KeyCode kCtrlBreak{0x00, 0x00};
// The grey keys as the enhanced keyboard gives them, Del from the number pad.
constexpr KeyCode kLeft{0xE0, 0x4B};
constexpr KeyCode kRight{0xE0, 0x4D};
constexpr KeyCode kHome{0xE0, 0x47};
constexpr KeyCode kEnd{0xE0, 0x4F};
constexpr KeyCode kIns{0xE0, 0x52};
constexpr KeyCode kDel{0x00, 0x53};
constexpr KeyCode kUp{0xE0, 0x48};
constexpr KeyCode kCtrlLeft{0xE0, 0x73};
constexpr KeyCode kCtrlRight{0xE0, 0x74};
constexpr KeyCode kCtrlEnd{0xE0, 0x75};
constexpr KeyCode kF1{0x00, 0x3B};
constexpr KeyCode kAltX{0x00, 0x2D};

// Typed text or one key.
struct Step {
  // Not explicit, so that text and keys can be mixed in one braced list. Each byte becomes a key
  // with scan code 0. A zero byte in the text would thus become the pair 00h/00h, which is
  // Ctrl+Break, and E0h would be ignored; such bytes need an explicit KeyCode.
  Step(const std::string& text) {
    for (char c : text) keys.push_back({static_cast<std::uint8_t>(c), 0});
  }
  // A string literal would otherwise need two user-defined conversions, to std::string and then to
  // Step, and the language applies just one implicitly.
  Step(const char* text) : Step(std::string(text)) {}
  Step(KeyCode key) : keys{key} {}
  std::vector<KeyCode> keys;
};

// Flattens the steps into one key sequence in the order written. For example, {"ab", kLeft} gives
// three keys.
std::vector<KeyCode> keys(std::initializer_list<Step> steps) {
  std::vector<KeyCode> all;
  for (const Step& step : steps) all.insert(all.end(), step.keys.begin(), step.keys.end());
  return all;
}

// A beep is seen as a BEL byte in the output the run captured, not as anything on the screen.
int count_beeps(const std::string& output) {
  return static_cast<int>(std::count(output.begin(), output.end(), '\a'));
}

// Removes just 20h blanks, so an untouched row becomes "" and the prompt "P> " alone reads "P>".
// Blanks typed at the end of a line vanish here too; the cursor column and the returned line have
// to show them.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// One entry typed after a prompt on a console PC in mode 12, and what it
// left: the line, the screen cursor (1-based) and rows.
struct Entry {
  bool finished = false;  // Enter was pressed; otherwise the run ended
  std::string line;
  int row = 0;
  int column = 0;
  std::vector<std::string> rows;  // rows 1 to 30, blanks at their end removed
  int beeps = 0;
  int status = 0;
};

// Takes the PC by reference so that a caller can prepare it beforehand, as with later_keys, and
// inspect it after the run. Any keys already in pc.keys are replaced.
Entry type_entry(SimulatedPc& pc, const std::vector<KeyCode>& typed, const std::string& prompt) {
  pc.stdin_console = pc.stdout_console = true;
  pc.keys.assign(typed.begin(), typed.end());
  Entry e;
  auto snap = [&] {
    // The video state counts rows and columns from 0, the tests from 1.
    e.row = pc.video.cursor_row + 1;
    e.column = pc.video.cursor_column + 1;
    // Empties the list first so that a snapshot holds exactly 30 rows, with row n at index n - 1.
    e.rows.clear();
    for (int row = 1; row <= 30; ++row) e.rows.push_back(trimmed(pc.row_text(row)));
  };
  RunOutcome r = run_on(pc, [&] {
    set_screen_mode({12});
    clear_screen();
    // The prompt must be on the screen before edit_line is called, since the entry starts where
    // the prompt leaves the cursor.
    screen_put_text(prompt);
    e.line = edit_line();
    // Reached when edit_line returns. If the editor ends the run instead, the flag stays false and
    // the line stays empty.
    e.finished = true;
    snap();
  });
  // A run ended by the editor stops at the key prompt's wait, its screen
  // kept: no key is left for it.
  if (!e.finished) snap();
  e.beeps = count_beeps(r.output);
  e.status = r.status;
  return e;
}

// The PC lives just for this call. That is enough because Entry holds its own copies of everything
// the tests compare.
Entry type_entry(const std::vector<KeyCode>& typed, const std::string& prompt = "P> ") {
  SimulatedPc pc;
  return type_entry(pc, typed, prompt);
}

TEST(LineEditorEntries, KeysGiveTheLineTheCursorAndTheRow) {
  // Exactly the longest line accepted. After the 3-byte prompt it ends at cell 258 = 3 * 80 + 18,
  // so the cursor stands in row 4, column 19.
  const std::string a255(255, 'a');
  // Leaves room for 15 more bytes. Of the 17 "b" typed next, the first 16 would make 256 and are
  // dropped together with one beep; the last one then fits and makes 241.
  const std::string a240(240, 'a');
  // A prompt that leaves 3 cells in an 80-column row, so that "abc" fills the row exactly and a
  // fourth byte goes to the next one.
  const std::string dots(77, '.');
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;  // Enter follows
    std::string line;
    // On the first row the column is the prompt's length plus the cursor offset plus 1: "abc"
    // after "P> " gives 3 + 3 + 1 = 7.
    int row, column;                // where the screen cursor stands at Enter
    std::vector<std::string> rows;  // rows 1, 2, ...
    int beeps = 0;
    std::string prompt = "P> ";
  };
  // In the insert mode case "x" goes in before "abc", giving "xabc" with the cursor at 1. Right
  // moves it to 2 and ends insert mode, so "y" replaces "b" and leaves "xayc". In the word case
  // the cursor goes from 9 to 7 to 3, "X" replaces "a", Ctrl+Right finds 7 and "Y" replaces "c".
  // The literals with \x01 are split because a following "b" would be read as part of the
  // hexadecimal escape.
  const Case cases[] = {
      {"typing", keys({"abc"}), "abc", 1, 7, {"P> abc"}},
      {"overwrite", keys({"abc", kHome, "x"}), "xbc", 1, 5, {"P> xbc"}},
      {"insert", keys({"abc", kHome, kIns, "xy"}), "xyabc", 1, 6, {"P> xyabc"}},
      {"a cursor key ends insert mode",
       keys({"abc", kHome, kIns, "x", kRight, "y"}),
       "xayc",
       1,
       7,
       {"P> xayc"}},
      {"Ctrl+J is ignored and ends insert mode",
       keys({"abc", kHome, kIns, kCtrlJ, "x"}),
       "xbc",
       1,
       5,
       {"P> xbc"}},
      {"Backspace", keys({"abc", kLeft, kBackspace}), "ac", 1, 5, {"P> ac"}},
      {"Backspace at 0 deletes the first byte",
       keys({"abc", kHome, kBackspace}),
       "bc",
       1,
       4,
       {"P> bc"}},
      {"Backspace at 0 of an empty line", keys({kBackspace}), "", 1, 4, {"P>"}},
      {"Del", keys({"abc", kHome, kDel}), "bc", 1, 4, {"P> bc"}},
      {"Del at the end", keys({"abc", kDel}), "abc", 1, 7, {"P> abc"}},
      {"Left at 0", keys({"ab", kHome, kLeft, "x"}), "xb", 1, 5, {"P> xb"}},
      {"Right at the end appends a blank", keys({"abc", kRight}), "abc ", 1, 8, {"P> abc"}},
      {"Ctrl+Left and Ctrl+Right",
       keys({"12 ab, cd", kCtrlLeft, kCtrlLeft, "X", kCtrlRight, "Y"}),
       "12 Xb, Yd",
       1,
       12,
       {"P> 12 Xb, Yd"}},
      {"Home and End", keys({"abc", kHome, kEnd, "d"}), "abcd", 1, 8, {"P> abcd"}},
      {"Ctrl+End", keys({"abcdef", kHome, kRight, kRight, kCtrlEnd}), "ab", 1, 6, {"P> ab"}},
      {"Esc blanks the old text", keys({"abc", kLeft, kEsc, "x"}), "x", 1, 5, {"P> x"}},
      {"Ctrl+U", keys({"abc", kCtrlU, "x"}), "x", 1, 5, {"P> x"}},
      {"Tab at 3 puts 5 blanks", keys({"abc", kTab, "d"}), "abc     d", 1, 13, {"P> abc     d"}},
      {"Tab in insert mode",
       keys({"abcd", kHome, kIns, kTab}),
       "        abcd",
       1,
       12,
       {"P>         abcd"}},
      {"F1 is ignored", keys({"a", kF1, "b"}), "ab", 1, 6, {"P> ab"}, 0},
      {"Up beeps", keys({"a", kUp, "b"}), "ab", 1, 6, {"P> ab"}, 1},
      {"Alt+X beeps", keys({"a", kAltX, "b"}), "ab", 1, 6, {"P> ab"}, 1},
      {"Ctrl+G beeps", keys({kCtrlG}), "", 1, 4, {"P>"}, 1},
      {"Enter in the middle leaves the cursor there",
       keys({"abc", kHome}),
       "abc",
       1,
       4,
       {"P> abc"}},
      {"the 256th byte is refused",
       keys({a255, kEnd, "b"}),
       a255,
       4,
       19,
       {"P> " + std::string(77, 'a'), std::string(80, 'a'), std::string(80, 'a'),
        std::string(18, 'a')},
       1},
      // 16 bytes typed ahead go in as one chunk, and are refused as one.
      {"a chunk that would pass the limit",
       keys({a240, kEnd, std::string(17, 'b')}),
       a240 + "b",
       4,
       5,
       {"P> " + std::string(77, 'a'), std::string(80, 'a'), std::string(80, 'a'), "aaab"},
       1},
      {"the pending wrap shows the cursor on the next row",
       keys({"abc"}),
       "abc",
       2,
       1,
       {dots + "abc", ""},
       0,
       dots},
      {"a byte deleted from the next row",
       keys({"abcd", kBackspace}),
       "abc",
       2,
       1,
       {dots + "abc", ""},
       0,
       dots},
      {"control bytes show their glyphs",
       keys({"a", KeyCode{0x01, 0x1E}, "b"}),
       "a\x01"
       "b",
       1,
       7,
       {"P> a\x01"
        "b"}},
  };
  for (const Case& c : cases) {
    std::vector<KeyCode> typed = c.keys;
    typed.push_back(kEnter);
    const Entry e = type_entry(typed, c.prompt);
    // Stops the test here, because the line is not filled in when the entry never finished.
    ASSERT_TRUE(e.finished) << c.name;
    EXPECT_EQ(e.line, c.line) << c.name;
    EXPECT_EQ(e.row, c.row) << c.name;
    EXPECT_EQ(e.column, c.column) << c.name;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(e.rows[i], c.rows[i]) << c.name << ", row " << i + 1;
    }
    // The row after the listed ones must be blank, which catches glyphs left behind or drawn too
    // far. A case must therefore list fewer than 30 rows.
    EXPECT_EQ(e.rows[c.rows.size()], "") << c.name;
    EXPECT_EQ(e.beeps, c.beeps) << c.name;
  }
}

TEST(LineEditorEntries, CtrlTTogglesTheKeyLine) {
  // The "b" typed after the toggle still joins the line, so showing the key line does not disturb
  // the entry.
  const Entry shown = type_entry(keys({"a", kCtrlT, "b", kEnter}));
  EXPECT_EQ(shown.line, "ab");
  // Index 29 is row 30, the last row of the snapshot. The labels stand 8 columns apart.
  EXPECT_EQ(shown.rows[29],
            "1       2       3       4       5       6       7       8       9       10");
  const Entry hidden = type_entry(keys({"a", kCtrlT, kCtrlT, kEnter}));
  EXPECT_EQ(hidden.rows[29], "");
}

TEST(LineEditorEntries, CtrlCAndCtrlBreakEndTheRunRightAfterTheEntry) {
  for (KeyCode key : {kCtrlC, kCtrlBreak}) {
    // The cursor stands inside the entry; the notice still follows its end.
    const Entry e = type_entry(keys({"12", kLeft, key, "3", kEnter}));
    // edit_line must not return on a break, so the "3" and Enter typed behind it never become part
    // of an entry.
    EXPECT_FALSE(e.finished) << int(key.character);
    EXPECT_EQ(e.rows[0], "P> 12*Interruzione*") << int(key.character);
    EXPECT_EQ(e.rows[1], "Premere un tasto per tornare al sistema") << int(key.character);
  }
  // The keys typed after it do not answer the key prompt.
  SimulatedPc pc;
  // Kept apart from the typed keys so that the test can tell which of them answers the prompt: "2"
  // and "3" were waiting when the break came and must be gone by then.
  pc.later_keys.push_back({'x', 0x2D});
  const Entry e = type_entry(pc, keys({"1", kCtrlC, "2", "3"}), "P> ");
  EXPECT_EQ(e.status, 130);
  // An assertion, because the next line reads the optional and needs it to hold a key.
  ASSERT_TRUE(pc.key_that_answered_wait.has_value());
  EXPECT_EQ(pc.key_that_answered_wait->character, 'x');
}

// The screen is drawn again from the first changed position of the line to
// its end, blanks for lost bytes after it; never the prompt.
TEST(LineEditorEntries, RedisplayStartsAtTheFirstChange) {
  // Records how many glyphs were drawn before each key was read.
  class CountingPc : public SimulatedPc {
   public:
    // Notes the count before handing out the key, so element i tells how much had been drawn when
    // key i was about to be read.
    KeyCode read_key() override {
      drawn_before_key.push_back(glyphs_drawn);
      return SimulatedPc::read_key();
    }
    std::vector<int> drawn_before_key;
  };
  struct Case {
    const char* name;
    std::vector<KeyCode> before;  // typed first
    std::vector<KeyCode> keys;    // the keys whose redisplay is counted
    // Counts each glyph put on the screen, including the blanks that cover lost bytes.
    int glyphs;
  };
  // F1 puts what was typed ahead into the line and draws nothing itself.
  const std::vector<KeyCode> ten = keys({"abcdefghij", kF1});
  // Five moves from offset 0 leave the cursor at 5 of 10. Like F1 above, the cursor keys make the
  // typed text reach the screen before counting starts.
  const std::vector<KeyCode> at_five =
      keys({"abcdefghij", kHome, kRight, kRight, kRight, kRight, kRight});
  // For a changed line the count is the longer of the old and new lengths minus the first changed
  // offset. Backspace at 5 of 10 changes offset 4, so 10 - 4 = 6: five bytes moved left and one
  // blank. The insertion at 1 makes 11 bytes, so 11 - 1 = 10. Moves and refusals draw nothing.
  const Case cases[] = {
      {"a byte at the end", ten, keys({"k"}), 1},
      {"five bytes typed ahead at the end", ten, keys({"klmno"}), 5},
      {"a byte overwritten in the middle", at_five, keys({"x"}), 5},
      {"a byte inserted in the middle", keys({"abcdefghij", kHome, kRight, kIns}), keys({"x"}), 10},
      {"Backspace at the end", ten, keys({kBackspace}), 1},
      {"Backspace in the middle", at_five, keys({kBackspace}), 6},
      {"Ctrl+End in the middle", at_five, keys({kCtrlEnd}), 5},
      {"Esc", ten, keys({kEsc}), 10},
      {"Left", ten, keys({kLeft}), 0},
      {"Home", ten, keys({kHome}), 0},
      {"a refused byte", keys({std::string(255, 'a'), kF1}), keys({"b"}), 0},
  };
  for (const Case& c : cases) {
    CountingPc pc;
    std::vector<KeyCode> typed = c.before;
    typed.insert(typed.end(), c.keys.begin(), c.keys.end());
    typed.push_back(kEnter);
    int at_end = 0;
    pc.stdin_console = pc.stdout_console = true;
    pc.keys.assign(typed.begin(), typed.end());
    run_on(pc, [&] {
      set_screen_mode({12});
      clear_screen();
      screen_put_text("P> ");
      edit_line();
      // Read inside the run, directly after the entry, so that anything drawn while the run ends
      // is not counted.
      at_end = pc.glyphs_drawn;
    });
    // Guards the index below: the first counted key must have been read.
    ASSERT_GT(pc.drawn_before_key.size(), c.before.size()) << c.name;
    // Subtracting the count at the first counted key leaves out the prompt and the text typed
    // before. Enter is included, and the cases with 0 show that it draws nothing.
    EXPECT_EQ(at_end - pc.drawn_before_key[c.before.size()], c.glyphs) << c.name;
  }
}

// From a redirected standard input the bytes mean what they mean typed.
TEST(LineEditorEntries, BytesFromARedirectedStandardInput) {
  struct Case {
    const char* name;
    std::string input;
    std::string line;
    std::string row;  // what the display shows, standard output on the console
  };
  // "abc" followed by two 1Dh bytes moves the cursor from 3 to 1, where "x" replaces "b". The
  // input with 00h gives its length, 4, because a string built from the bare literal would stop at
  // the zero byte. The literal with \x1b is split so that "c" is not taken as a hexadecimal digit.
  const Case cases[] = {
      {"08h deletes", "ab\bc\r", "ac", "P> ac"},
      {"1Bh clears",
       "ab\x1b"
       "c\r",
       "c", "P> c"},
      {"a lone LF ends the entry", "ab\nc", "ab", "P> ab"},
      {"00h enters as FEh", std::string("a\0b\r", 4),
       "a\xFE"
       "b",
       "P> a\xFE"
       "b"},
      {"Ctrl+] and a byte", "abc\x1d\x1dx\r", "axc", "P> axc"},
  };
  for (const Case& c : cases) {
    // The line returned must be the same wherever standard output goes; what differs is whether
    // the text appears on the display or in the captured output.
    for (bool console_output : {true, false}) {
      SimulatedPc pc;
      pc.stdout_console = console_output;
      pc.standard_input = c.input;
      std::string line, row;
      bool finished = false;
      RunOutcome r = run_on(pc, [&] {
        set_screen_mode({12});
        clear_screen();
        screen_put_text("P> ");
        line = edit_line();
        finished = true;
        // Taken inside the run, while the screen still holds the entry.
        row = trimmed(pc.row_text(1));
      });
      ASSERT_TRUE(finished) << c.name;
      EXPECT_EQ(line, c.line) << c.name;
      if (console_output) {
        EXPECT_EQ(row, c.row) << c.name;
        EXPECT_EQ(r.output, "") << c.name;
      } else {
        // Nothing is echoed; the finished line reaches standard output once.
        EXPECT_EQ(r.output, "P> " + c.line) << c.name;
        // With output redirected even the prompt stays off the display.
        EXPECT_EQ(row, "") << c.name;
      }
    }
  }
}

// Lines of a file end with CR LF, CR or LF: each ends one entry, and the LF
// of a pair does not end the next one.
TEST(LineEditorEntries, EachLineEndOfAFileEndsOneEntry) {
  SimulatedPc pc;
  // Gives "a" by CR LF, "b" by LF, "c" by CR and "d" by LF. The next LF follows an LF, not a CR,
  // so it ends an empty entry of its own.
  pc.standard_input = "a\r\nb\nc\rd\n\ne\r\n";
  std::vector<std::string> lines;
  run_on(pc, [&] {
    // Exactly as many calls as there are lines; a further one would meet the end of the input,
    // which is an error.
    for (int i = 0; i < 6; ++i) lines.push_back(edit_line());
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
}

// The end of a redirected standard input is error 62, reported after the
// cursor went to the end of the line: here on the row below the wrapped
// entry's end, not below the row with the cursor.
TEST(LineEditorEntries, TheEndOfARedirectedStandardInputIsError62) {
  // Keeps the grid as the report left it, before the start mode comes back.
  class KeepingPc : public SimulatedPc {
   public:
    // Copies the grid before every mode change, so the last copy wins. The copy made when the test
    // sets mode 12 is replaced by the one made when the mode changes after the report.
    void set_video_mode(const VideoState& mode) override {
      kept = grid;
      SimulatedPc::set_video_mode(mode);
    }
    std::vector<std::vector<Cell>> kept;
  };
  KeepingPc pc;
  pc.stdout_console = true;
  pc.standard_input = "abcd\x0b";  // Ctrl+K: the cursor to the start of the line
  const std::string dots(77, '.');
  RunOutcome r = run_on(pc, [&] {
    set_screen_mode({12});
    clear_screen();
    screen_put_text(dots);
    // Does not return: the input runs out after Ctrl+K, with the cursor back at the start of the
    // line in row 1.
    edit_line();
  });
  EXPECT_EQ(r.status, 62);
  // row_text reads the PC's own grid, so the kept copy is put back before the rows are compared.
  pc.grid = pc.kept;
  // 77 dots and "abc" fill the 80 columns, which pushes "d" to row 2 and the report to row 3. A
  // report placed below the cursor's row would have landed on the "d".
  EXPECT_EQ(trimmed(pc.row_text(1)), dots + "abc");
  EXPECT_EQ(trimmed(pc.row_text(2)), "d");
  // Compares just the first 49 characters, up to the two blanks after the module name; the rest of
  // the row is left open.
  EXPECT_EQ(pc.row_text(3).substr(0, 49), "Input oltre la fine del file nel modulo VOLOMOD  ");
}

}  // namespace
}  // namespace volo::testing
