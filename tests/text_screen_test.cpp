// The text screen on the simulated PC's recorded 80 x 30 grid: wrapping,
// scrolling, the action bytes, the key line, the cursor, and where the
// system's console output (the error report) lands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/key_poll.h"
#include "console/line_input.h"
#include "console/run.h"
#include "console/text_screen.h"
#include "tests/support/simulated_run.h"

namespace volo::testing {
namespace {

using Grid = std::vector<std::vector<SimulatedPc::Cell>>;

// The display as a body left it, before the end of the run gives the start
// mode back.
struct Screen {
  // Cells as [row - 1][column - 1]; the accessors below take the 1-based numbers that the
  // expectations use.
  Grid grid;
  int row = 0;  // the video BIOS's cursor, 1-based
  int column = 0;
  // What screen_column() returned at the same moment. It counts from 0, so it is one less than
  // column, and 80 while a wrap is pending.
  int screen_column = 0;
  std::string output;
  // The run's exit status, or -1 when the run stopped at a key wait with no key left.
  int status = 0;

  // Trailing blanks are cut, so an untouched row and a row of drawn blanks both read as "". Tests
  // that must tell them apart look at the colour through cell(). The row must lie within the grid,
  // since no bounds are checked.
  std::string text(int r) const {
    std::string t;
    for (const SimulatedPc::Cell& cell : grid[r - 1]) t.push_back(static_cast<char>(cell.glyph));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  const SimulatedPc::Cell& cell(int r, int c) const { return grid[r - 1][c - 1]; }
};

SimulatedPc console_pc() {
  SimulatedPc pc;
  pc.stdin_console = pc.stdout_console = true;
  return pc;
}

// Mode 12 and a cleared screen, as the flight program starts, then the body.
// A run that ends at a key wait with no key left keeps its last screen.
Screen screen_after(const std::function<void()>& body, SimulatedPc pc = console_pc()) {
  // The machine is taken by value, so a caller can prepare keys on its own copy and each call
  // starts afresh. The snapshot normally happens inside the run, as the last step after the body,
  // because the end of the run changes the display.
  Screen s;
  bool snapped = false;
  auto snap = [&] {
    s.grid = pc.grid;
    s.row = pc.video.cursor_row + 1;
    s.column = pc.video.cursor_column + 1;
    // This position comes from the text screen itself and not from the simulated machine, which is
    // why it is copied along with the BIOS cursor.
    s.screen_column = screen_column();
    snapped = true;
  };
  RunOutcome r = run_on(pc, [&] {
    set_screen_mode({12});
    clear_screen();
    body();
    snap();
  });
  // A body that raises a run error or breaks off at a key never reaches the snap() inside the run.
  // The flag is then still false and the screen is taken here, as the stopped run left it.
  if (!snapped) snap();
  s.output = r.output;
  s.status = r.status;
  return s;
}

// Moves the cursor to a row and column by new lines and glyphs "x".
void go_to(int row, int column) {
  // Movement is relative: with row 1 no new line is sent and only the column advances. From the
  // home position go_to(5, 10) sends four CRs and nine glyphs, so columns 1 to 9 of row 5 hold "x"
  // and column 10 is untouched. Row 29 is reached without scrolling.
  for (int r = 1; r < row; ++r) screen_put_char('\r');
  for (int c = 1; c < column; ++c) screen_put_char('x');
}

// Feeds the text through the single-byte entry, so its result can be compared with that of
// screen_put_text for the same bytes.
void put_all(std::string_view bytes) {
  for (char c : bytes) screen_put_char(static_cast<std::uint8_t>(c));
}

const std::string k80(80, 'a');

// Filling column 80 does not start a new row; the cursor reports column 81 of the same row until
// another byte arrives. A CR or LF then uses up the pending wrap, so 80 glyphs and a CR end on row
// 2 and not on row 3.
TEST(TextScreenWrap, EightyGlyphsWaitAtColumn81UntilTheNextByte) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string row1, row2;
    int row, column;
  };
  const Case cases[] = {
      {"as a run", [] { screen_put_text(k80); }, k80, "", 1, 81},
      {"byte by byte", [] { put_all(k80); }, k80, "", 1, 81},
      {"then CR", [] { screen_put_text(k80 + "\r"); }, k80, "", 2, 1},
      {"then LF", [] { screen_put_text(k80 + "\n"); }, k80, "", 2, 1},
      {"then a glyph", [] { screen_put_text(k80 + "b"); }, k80, "b", 2, 2},
      {"a run ending in column 80",
       [] {
         // 70 glyphs "x" and the ten digits make exactly 80, so a run that starts in mid-row must
         // also end with the wrap pending.
         go_to(1, 71);
         screen_put_text("0123456789");
       },
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx0123456789", "", 1,
       81},
  };
  for (const Case& c : cases) {
    Screen s = screen_after(c.body);
    EXPECT_EQ(s.text(1), c.row1) << c.name;
    EXPECT_EQ(s.text(2), c.row2) << c.name;
    EXPECT_EQ(s.text(3), "") << c.name << ": no empty row in between";
    EXPECT_EQ(s.row, c.row) << c.name;
    EXPECT_EQ(s.column, c.column) << c.name;
    EXPECT_EQ(s.screen_column, c.column - 1) << c.name;
  }
}

// Tab stops lie eight columns apart: from columns 1 and 5 the next is 9, from 9 it is 17. From 74
// the blanks fill columns 74 to 80 and leave the wrap pending at 81. A TAB handed in that pending
// state wraps first and then draws eight blanks on row 4.
TEST(TextScreenWrap, TabHandsBlanksToTheNextTabStop) {
  struct Case {
    int column;  // where the TAB is handed, on row 3
    int row_after, column_after;
    int first_blank;  // column of the first blank, on row_after
  };
  for (const Case c : {Case{1, 3, 9, 1}, Case{5, 3, 9, 5}, Case{9, 3, 17, 9}, Case{74, 3, 81, 74},
                       Case{81, 4, 9, 1}}) {
    Screen s = screen_after([&] {
      go_to(3, 1);
      if (c.column == 81) {
        screen_put_text(k80);
      } else {
        // The row is already 3, so row 1 here means no further new lines.
        go_to(1, c.column);
      }
      screen_put_char('\t');
    });
    EXPECT_EQ(s.row, c.row_after) << c.column;
    EXPECT_EQ(s.column, c.column_after) << c.column;
    // The blanks are drawn in the text colour, each one through the glyph
    // path; the cell after them is untouched.
    for (int column = c.first_blank; column < c.column_after; ++column) {
      EXPECT_EQ(s.cell(c.row_after, column).glyph, ' ') << c.column << " at " << column;
      EXPECT_EQ(s.cell(c.row_after, column).colour, 15) << c.column << " at " << column;
    }
    // Column 81 has no cell to look at. Elsewhere the cell at the new cursor position must still
    // have colour 0 from the clearing.
    if (c.column_after <= 80) {
      EXPECT_EQ(s.cell(c.row_after, c.column_after).colour, 0) << c.column;
    }
  }
}

TEST(TextScreenScroll, NewLineOnRow29ScrollsTheWindowAndNeverRow30) {
  for (bool key_line : {false, true}) {
    Screen s = screen_after([&] {
      // Shown before the text, so a scroll that took row 30 along would carry the key line away.
      if (key_line) screen_toggle_key_line();
      for (int line = 1; line <= 29; ++line) screen_put_text("line " + std::to_string(line) + "\r");
    });
    EXPECT_EQ(s.text(1), "line 2") << key_line;
    EXPECT_EQ(s.text(28), "line 29") << key_line;
    EXPECT_EQ(s.text(29), "") << key_line;
    EXPECT_EQ(s.row, 29);
    EXPECT_EQ(s.column, 1);
    if (key_line) {
      // The blanks that pad the last field are missing here because text() cuts them.
      EXPECT_EQ(s.text(30),
                "1       2       3       4       5       6       7       8       9       10");
    } else {
      for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(s.cell(30, column).glyph, ' ');
        EXPECT_EQ(s.cell(30, column).colour, 0);
      }
    }
    // The scrolled-in row has the fill colour.
    EXPECT_EQ(s.cell(29, 1).colour, 0);
  }
}

// Cursor moves cross from one row to the next at the side edges but stop at the corners of the
// window, which spans rows 1 to 29. The control bytes 08h, 1Bh and 00h are not actions here and
// draw a glyph like any other byte.
TEST(TextScreenBytes, ActionBytesAndGlyphs) {
  struct Case {
    const char* name;
    int row, column;  // where the byte is handed
    std::uint8_t byte;
    int row_after, column_after;
    int drawn;  // the glyph then in the byte's cell, -1 when the cell keeps "x"
  };
  const Case cases[] = {
      {"BEL does not move", 5, 10, 0x07, 5, 10, -1},
      {"0Bh goes home", 5, 10, 0x0B, 1, 1, -1},
      {"1Ch moves right", 5, 10, 0x1C, 5, 11, -1},
      {"1Ch from column 80 to the next row", 5, 80, 0x1C, 6, 1, -1},
      {"1Ch stays in column 80 on row 29", 29, 80, 0x1C, 29, 80, -1},
      {"1Dh moves left", 5, 10, 0x1D, 5, 9, -1},
      {"1Dh from column 1 to the row above", 5, 1, 0x1D, 4, 80, -1},
      {"1Dh stays in column 1 on row 1", 1, 1, 0x1D, 1, 1, -1},
      {"1Eh moves up", 5, 10, 0x1E, 4, 10, -1},
      {"1Eh stays on row 1", 1, 10, 0x1E, 1, 10, -1},
      {"1Fh moves down", 5, 10, 0x1F, 6, 10, -1},
      {"1Fh stays on row 29", 29, 10, 0x1F, 29, 10, -1},
      {"08h draws its glyph", 5, 10, 0x08, 5, 11, 0x08},
      {"7Fh draws its glyph", 5, 10, 0x7F, 5, 11, 0x7F},
      {"00h draws its glyph", 5, 10, 0x00, 5, 11, 0x00},
      {"1Bh draws its glyph", 5, 10, 0x1B, 5, 11, 0x1B},
  };
  for (const Case& c : cases) {
    Screen s = screen_after([&] {
      go_to(c.row, c.column);
      screen_put_char(c.byte);
    });
    EXPECT_EQ(s.row, c.row_after) << c.name;
    EXPECT_EQ(s.column, c.column_after) << c.name;
    // go_to left an "x" in the cell to the left, which shows that neither 08h nor a move to the
    // left erases. In column 1 there is no such cell.
    if (c.column > 1) {
      EXPECT_EQ(s.cell(c.row, c.column - 1).glyph, 'x') << c.name << ": not erased";
    }
    // Zero is a real glyph in the 00h case, so only a negative value can mean that nothing is
    // drawn.
    if (c.drawn >= 0) {
      EXPECT_EQ(s.cell(c.row, c.column).glyph, c.drawn) << c.name;
      EXPECT_EQ(s.cell(c.row, c.column).colour, 15) << c.name;
    } else {
      EXPECT_EQ(s.cell(c.row, c.column).colour, 0) << c.name << ": nothing drawn";
    }
  }
  Screen bell = screen_after([] { screen_put_char(0x07); });
  EXPECT_EQ(bell.output, "\a") << "the beep is the bell byte to the console";
}

TEST(TextScreenClear, AllThirtyRowsBlackAndTheCursorHome) {
  struct Case {
    const char* name;
    std::function<void()> clear;
  };
  const Case cases[] = {{"clear_screen", [] { clear_screen(); }},
                        {"0Ch", [] { screen_put_char(0x0C); }}};
  for (const Case& c : cases) {
    Screen s = screen_after([&] {
      // The screen was already cleared before the body, so it has to be filled first for the
      // clearing to show. Forty lines also scroll the window and leave the cursor on row 29.
      for (int line = 1; line <= 40; ++line) screen_put_text("some text\r");
      c.clear();
    });
    for (int row = 1; row <= 30; ++row) {
      for (int column = 1; column <= 80; ++column) {
        // ASSERT ends the test at the first wrong cell, where EXPECT could report up to 2400 of
        // them.
        ASSERT_EQ(s.cell(row, column).glyph, ' ') << c.name << " " << row << "," << column;
        ASSERT_EQ(s.cell(row, column).colour, 0) << c.name << " " << row << "," << column;
      }
    }
    EXPECT_EQ(s.row, 1) << c.name;
    EXPECT_EQ(s.column, 1) << c.name;
  }
}

TEST(TextScreenMode, SecondMode12ChangesNothing) {
  // The run is made directly, since screen_after would set mode 12 by itself before the body and
  // hide the first count.
  SimulatedPc pc = console_pc();
  std::size_t sets_before = 0, sets_after = 0;
  run_on(pc, [&] {
    set_screen_mode({12});
    screen_put_text("kept");
    sets_before = pc.mode_sets.size();
    set_screen_mode({12});
    sets_after = pc.mode_sets.size();
    // Checked while the run is still going, because its end gives the start mode back.
    EXPECT_EQ(pc.row_text(1).substr(0, 4), "kept");
    EXPECT_EQ(screen_column(), 4);
  });
  EXPECT_EQ(sets_before, 1u);
  EXPECT_EQ(sets_after, 1u);
  ASSERT_FALSE(pc.mode_sets.empty());
  EXPECT_EQ(pc.mode_sets.front().video_mode, 0x12);
  EXPECT_EQ(pc.mode_sets.front().rows, 30);
  EXPECT_EQ(pc.mode_sets.front().columns, 80);
}

// Ten fields of eight columns fill the row exactly. Every cell is compared, blanks included,
// because the padding must have the text colour too and text() would cut it off.
TEST(TextScreenKeyLine, TenFieldsInTheTextColourThenBlackAgain) {
  const std::string fields =
      "1       2       3       4       5       6       7       8       9       10      ";
  Screen shown = screen_after([] {
    // A position away from home shows that drawing on row 30 puts the cursor back where it was.
    go_to(7, 12);
    screen_toggle_key_line();
  });
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(shown.cell(30, column).glyph, static_cast<std::uint8_t>(fields[column - 1]))
        << column;
    EXPECT_EQ(shown.cell(30, column).colour, 15) << column;
  }
  EXPECT_EQ(shown.row, 7) << "the cursor is kept";
  EXPECT_EQ(shown.column, 12);

  Screen hidden = screen_after([] {
    screen_toggle_key_line();
    screen_toggle_key_line();
  });
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(hidden.cell(30, column).glyph, ' ');
    EXPECT_EQ(hidden.cell(30, column).colour, 0);
  }
}

TEST(TextScreenCursor, ExclusiveOrBlocksShowAndHideIt) {
  struct Case {
    const char* name;
    std::function<void()> body;
    int row, column;  // a cell to look at
    // The mask the simulated display holds for the cell: 0xDB under the normal cursor, 0xDC under
    // the insert cursor, 0 where no cursor stands.
    std::uint8_t inverted;
  };
  const Case cases[] = {
      {"normal",
       [] {
         go_to(2, 5);
         screen_show_cursor(CursorShape::normal);
       },
       2, 5, 0xDB},
      {"insert",
       [] {
         go_to(2, 5);
         screen_show_cursor(CursorShape::insert);
       },
       2, 5, 0xDC},
      {"hidden again",
       [] {
         go_to(2, 5);
         screen_show_cursor(CursorShape::normal);
         screen_hide_cursor();
       },
       2, 5, 0x00},
      {"another shape replaces it",
       [] {
         go_to(2, 5);
         screen_show_cursor(CursorShape::normal);
         // The first block has to be taken away before the second is drawn, so the cell must end
         // with the insert mask alone.
         screen_show_cursor(CursorShape::insert);
       },
       2, 5, 0xDC},
      {"the old cell is restored when it moves",
       [] {
         go_to(2, 5);
         screen_show_cursor(CursorShape::normal);
         screen_cursor_back();
         // The check looks at column 5, where the cursor stood first, and not at the cell where it
         // is shown now.
         screen_show_cursor(CursorShape::normal);
       },
       2, 5, 0x00},
      {"a glyph removes it",
       [] {
         go_to(2, 5);
         screen_show_cursor(CursorShape::normal);
         screen_put_char('z');
       },
       2, 5, 0x00},
      {"in the pending wrap it stands in column 80",
       [] {
         screen_put_text(k80);
         // The logical column is 81, which has no cell, so the block goes on the last glyph of the
         // row.
         screen_show_cursor(CursorShape::normal);
       },
       1, 80, 0xDB},
  };
  for (const Case& c : cases) {
    Screen s = screen_after(c.body);
    EXPECT_EQ(s.cell(c.row, c.column).inverted, c.inverted) << c.name;
  }
}

// The report and the key prompt are written by the system's console output at
// the text screen's cursor; they may use row 30 and scroll the whole screen.
TEST(TextScreenConsoleOutput, TheReportLandsAtTheCursor) {
  const std::string report = "Chiamata di funzione non lecita nel modulo VOLOMOD  all'indirizzo ";
  const std::string prompt = "Premere un tasto per tornare al sistema";
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    std::function<void()> body;
    std::vector<std::pair<int, std::string>> rows;  // row, its text's start
  };
  const Case cases[] = {
      {"below the text",
       {},
       [] {
         screen_put_text("abc");
         // The error leaves the body here. The report starts on the row after "abc", and one empty
         // row separates it from the prompt.
         raise_run_error(5);
       },
       {{1, "abc"}, {2, report}, {3, ""}, {4, prompt}}},
      {"from row 29, over row 30",
       {},
       [] {
         // Unscrolled, the text, report, empty row and prompt would take rows 29 to 32. The screen
         // has 30, so everything moves up by two and the text ends on row 27.
         go_to(29, 1);
         screen_put_text("abc");
         raise_run_error(5);
       },
       {{27, "abc"}, {28, report}, {29, ""}, {30, prompt}}},
      {"the user break right after the typed text",
       {{'1', 0x02}, {'2', 0x03}, {0x03, 0x2E}},
       [] {
         Single value;
         input_number("Prompt = ", value);
       },
       {{1, "Prompt = 12*Interruzione*"}, {2, prompt}, {3, ""}}},
  };
  for (const Case& c : cases) {
    SimulatedPc pc = console_pc();
    for (const KeyCode& k : c.keys) pc.keys.push_back(k);
    // No key is left for the prompt's wait: the run stops there.
    Screen s = screen_after(c.body, pc);
    EXPECT_EQ(s.status, -1) << c.name;
    for (const auto& [row, text] : c.rows) {
      // Only the start of the row is compared, since the report goes on with an address.
      EXPECT_EQ(s.text(row).substr(0, text.size()), text) << c.name << " row " << row;
      // An empty text is the start of any row, so an expected empty row needs this full
      // comparison.
      if (text.empty()) {
        EXPECT_EQ(s.text(row), "") << c.name << " row " << row;
      }
    }
  }
}

}  // namespace
}  // namespace volo::testing
