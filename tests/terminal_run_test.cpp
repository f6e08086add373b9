// Whole runs of the built program on a pseudo-terminal, its output read by a
// terminal emulator: the screen the user sees during the run, and the
// terminal given back at its end.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/terminal_screen.h"

namespace volo::testing {
namespace {

const std::vector<std::string> kPrompts = {
    "Tempo motore in seccondi           = ", "Peso con motore pieno in grammi    = ",
    "Peso con motore vuoto in grammi    = ", "Impulso medio in newton            = ",
    "Diametro in milimetri              = ", "fattore attrito aerodinamico (.85) = ",
    "Stampa s/n                         = "};
const std::vector<std::string> kEntries = {"1", "60", "50", "5", "25", ".75", "n"};

const std::vector<std::string> kTable = {
    "tempo {msec}  peso {gr}     acc. {m/s2}   vel. {K/h}    dis. {m}",
    " 100           58            74            26            0",
    " 200           58            75            53            1",
    " 299           56            76            81            3",
    " 399           55            76            108           6",
    " 499           54            75            135           9",
    " 599           53            74            162           13",
    " 699           52            73            189           18",
    " 799           51            71            215           24",
    " 899           51            69            241           30",
    " 999           50            67            265           37",
    " 2999          50           -15            114           136",
    " 4999          50           -11            30            175",
    " 5839          50           -10           -1             178",
};

const std::string kKeyPrompt = "Premere un tasto per tornare al sistema";
// What the user's terminal showed before the run.
const std::string kShellScreen = "user$ ls\r\nfile\r\nuser$ volo\r\n";

// The lines of the worked example's dialogue and table, as the screen shows
// them after the closing prompt.
std::vector<std::string> worked_example_lines() {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < kPrompts.size(); ++i) lines.push_back(kPrompts[i] + kEntries[i]);
  lines.push_back("");
  lines.insert(lines.end(), kTable.begin(), kTable.end());
  lines.push_back("");
  lines.push_back("premere un tasto");
  return lines;
}

std::string keys_of(const std::vector<std::string>& entries) {
  std::string keys;
  for (const std::string& e : entries) keys += e + "\r";
  return keys;
}

// A bad entry at the first prompt takes three rows.
std::vector<std::string> bad_entry_lines() {
  return {kPrompts[0] + "x", "", "Ricominciare da capo"};
}

// The program on a terminal of the given size, and the screen it draws.
class Session {
 public:
  explicit Session(int rows = 30, int columns = 80, bool as_job = false)
      : process_(VOLO_BINARY, options(rows, columns, as_job)), screen_(rows, columns) {
    screen_.feed(kShellScreen);
  }

  static PtyOptions options(int rows, int columns, bool as_job) {
    PtyOptions o;
    o.rows = rows;
    o.columns = columns;
    o.as_job = as_job;
    o.environment["LPT1"] = std::nullopt;
    o.environment["NO87"] = std::nullopt;
    o.environment["LC_ALL"] = "C.UTF-8";
    return o;
  }

  // Reads until the screen satisfies `done`, for at most five seconds.
  bool until(const std::function<bool(const TerminalScreen&)>& done) {
    for (int waited = 0; waited < 5000; waited += 20) {
      take(process_.read_for(20));
      if (done(screen_)) return true;
    }
    return false;
  }
  // The row reads `text`, blanks at its end aside.
  bool until_row(int row, std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return until([&](const TerminalScreen& s) { return s.row_text(row) == text; });
  }

  // Keys typed before the key prompt's pause is over are discarded: a key
  // is typed again until the run has ended, however late the pause ends.
  void answer_key_prompt() {
    sleep_ms(300);
    for (int i = 0; i < 15; ++i) {
      type("x");
      if (end(300)) return;
    }
  }

  void type(const std::string& keys) { process_.send(keys); }
  // The terminal's window is resized, as its user would.
  void resize(int rows, int columns) {
    screen_.resize(rows, columns);
    process_.resize(rows, columns);
  }

  std::optional<int> end(int ms = 5000) {
    std::string rest;
    std::optional<int> status = process_.wait(ms, &rest);
    take(rest);
    return status;
  }

  PtyProcess& process() { return process_; }
  TerminalScreen& screen() { return screen_; }
  const std::string& bytes() const { return bytes_; }

  std::size_t count(const std::string& sequence) const {
    std::size_t n = 0;
    for (std::size_t at = bytes_.find(sequence); at != std::string::npos;
         at = bytes_.find(sequence, at + 1)) {
      ++n;
    }
    return n;
  }

 private:
  void take(const std::string& got) {
    bytes_ += got;
    screen_.feed(got);
  }

  PtyProcess process_;
  TerminalScreen screen_;
  std::string bytes_;
};

// The rows 1 to 30 that the lines leave on the 80 x 30 screen, the cursor on
// the row after the last line: the window keeps the last 28 lines and the
// cursor's row, and row 30 stays blank.
std::string grid_after(const std::vector<std::string>& lines) {
  std::vector<std::string> rows(lines.end() - std::min<std::size_t>(lines.size(), 28), lines.end());
  while (rows.size() < 30) rows.push_back("");
  std::string text;
  for (const std::string& r : rows) text += r + "\n";
  return text;
}

// The results that a worked example leaves on the shell screen: its lines
// up to the table's last, without the closing prompt.
std::vector<std::string> worked_example_results() {
  std::vector<std::string> lines = worked_example_lines();
  lines.resize(lines.size() - 2);
  return lines;
}

// The terminal is the user's again: normal screen, cursor, colours, scroll
// region and settings as before the run, and below the shell's lines the
// results of the run (each matched at the start of its row; an empty one
// stands for an empty row), the cursor on the row after them.
void expect_given_back(Session& s, const termios& before, const std::vector<std::string>& results) {
  TerminalScreen& screen = s.screen();
  EXPECT_FALSE(screen.alternate_screen());
  EXPECT_TRUE(screen.cursor_visible());
  std::vector<std::string> lines = {"user$ ls", "file", "user$ volo"};
  lines.insert(lines.end(), results.begin(), results.end());
  const std::size_t kept = std::min<std::size_t>(lines.size(), screen.rows() - 1);
  const std::vector<std::string> shown(lines.end() - kept, lines.end());
  for (int row = 1; row <= screen.rows(); ++row) {
    const std::string expected = row <= static_cast<int>(kept) ? shown[row - 1] : "";
    const std::string text = screen.row_text(row);
    EXPECT_TRUE(expected.empty() ? text.empty() : text.rfind(expected, 0) == 0)
        << "row " << row << "\n"
        << screen.text();
  }
  EXPECT_EQ(screen.cursor_row(), static_cast<int>(kept) + 1);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_TRUE(same_settings(before, s.process().settings()));
  EXPECT_EQ(s.count("\x1b[?1049l"), s.count("\x1b[?1049h")) << "left as often as entered";
  // This emulator brings cursor visibility and shape back with the saved
  // cursor; other terminals need them sent: shown and default last.
  // Where a sequence was last sent, 0 when never.
  auto last = [&](const char* sequence) {
    const std::size_t at = s.bytes().rfind(sequence);
    return at == std::string::npos ? 0 : at + 1;
  };
  EXPECT_GT(last("\x1b[?25h"), last("\x1b[?25l"));
  const std::size_t shape_set = std::max(last("\x1b[2 q"), last("\x1b[4 q"));
  if (shape_set > 0) {
    EXPECT_GT(last("\x1b[0 q"), shape_set);
  }
  // A line feed on the last row scrolls the whole screen, and new text has
  // the terminal's own colours.
  const std::string second_row = screen.row_text(2);
  screen.feed("\x1b[" + std::to_string(screen.rows()) + "H\nZ");
  EXPECT_EQ(screen.row_text(1), second_row) << "no scroll region is left behind";
  EXPECT_EQ(screen.cell(screen.rows(), 1).foreground, -1);
  EXPECT_EQ(screen.cell(screen.rows(), 1).background, -1);
}

TEST(TerminalRun, WorkedExampleFillsTheGridAndTheEndGivesTheTerminalBack) {
  Session s;
  const termios before = s.process().initial_settings();
  ASSERT_TRUE(s.until_row(1, kPrompts[0])) << s.screen().text();
  EXPECT_TRUE(s.screen().alternate_screen());
  EXPECT_TRUE(s.screen().cursor_visible()) << "the line editor waits";
  EXPECT_EQ(s.screen().cursor_column(), 38);
  EXPECT_EQ(s.screen().cursor_shape(), 1);

  s.type(keys_of(kEntries));
  ASSERT_TRUE(s.until_row(24, "premere un tasto")) << s.screen().text();
  EXPECT_EQ(s.screen().text(), grid_after(worked_example_lines()));
  for (int row = 1; row <= 7; ++row) {
    EXPECT_EQ(s.screen().cell(row, 37).character, U' ') << row;
    EXPECT_NE(s.screen().cell(row, 38).character, U' ') << "entries start in column 38";
  }
  // The table's numbers start their print zones of 14 columns: a sign
  // position, blank or "-", then the digits.
  for (int zone : {1, 15, 29, 43, 57}) {
    EXPECT_EQ(s.screen().cell(10, zone).character, U' ') << zone;
    EXPECT_NE(s.screen().cell(10, zone + 1).character, U' ') << zone;
  }
  EXPECT_EQ(s.screen().cell(21, 29).character, U'-');
  EXPECT_EQ(s.screen().cell(9, 1).foreground, 15);
  EXPECT_EQ(s.screen().cell(9, 1).background, 0);
  EXPECT_EQ(s.screen().cell(30, 80).background, 0);
  EXPECT_FALSE(s.screen().cursor_visible()) << "no cursor while the final key is awaited";
  EXPECT_EQ(s.end(300), std::nullopt) << "the final key wait waits for a key";

  s.type("x");
  EXPECT_EQ(s.end(), 0);
  expect_given_back(s, before, worked_example_results());
}

TEST(TerminalRun, ALongDialogueScrollsRowsOneTo29AndRow30StaysBlank) {
  Session s;
  const termios before = s.process().initial_settings();
  ASSERT_TRUE(s.until_row(1, kPrompts[0]));
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i) {
    s.type("x\r");
    for (const std::string& line : bad_entry_lines()) lines.push_back(line);
  }
  s.type(keys_of(kEntries));
  for (const std::string& line : worked_example_lines()) lines.push_back(line);
  ASSERT_TRUE(s.until_row(28, "premere un tasto")) << s.screen().text();
  EXPECT_EQ(s.screen().text(), grid_after(lines));
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(s.screen().cell(30, column).background, 0) << column;
  }
  s.type("x");
  EXPECT_EQ(s.end(), 0);
  expect_given_back(s, before, std::vector<std::string>(lines.begin(), lines.end() - 2));
}

// The report and the key prompt are written at the cursor, over the whole
// screen: from the last row of the window they go on into row 30 and scroll
// everything up.
TEST(TerminalRun, TheReportAndTheKeyPromptLandAtTheCursor) {
  const std::string report = "Divisione per zero nel modulo VOLOMOD  all'indirizzo ";
  struct Case {
    const char* name;
    int bad_entries;
    std::string keys;
    std::vector<std::pair<int, std::string>> rows;  // row, the start of its text
    int status;
    std::vector<std::string> results;  // left on the shell screen
  };
  std::vector<std::string> dialogue;
  for (std::size_t i = 0; i < kPrompts.size(); ++i) {
    dialogue.push_back(kPrompts[i] + (i == 1 ? "0" : kEntries[i]));
  }
  dialogue.insert(dialogue.end(), {"", kTable[0], "", report});
  std::vector<std::string> after_bad_entries;
  for (int i = 0; i < 7; ++i) {
    for (const std::string& line : bad_entry_lines()) after_bad_entries.push_back(line);
  }
  after_bad_entries.insert(after_bad_entries.end(), dialogue.begin(), dialogue.end());
  const Case cases[] = {
      {"user break while typing",
       0,
       "12\x03",
       {{1, kPrompts[0] + "12*Interruzione*"}, {2, kKeyPrompt}, {3, ""}},
       130,
       {kPrompts[0] + "12*Interruzione*"}},
      {"user break with the cursor inside the entry",
       0,
       "123\x1b[D\x1b[D\x03",
       {{1, kPrompts[0] + "123*Interruzione*"}, {2, kKeyPrompt}, {3, ""}},
       130,
       {kPrompts[0] + "123*Interruzione*"}},
      {"division by zero below the header",
       0,
       "1\r0\r50\r5\r25\r.75\rn\r",
       {{9, kTable[0]}, {10, ""}, {11, report}, {12, ""}, {13, kKeyPrompt}},
       11,
       dialogue},
      {"division by zero at the bottom",
       7,
       "1\r0\r50\r5\r25\r.75\rn\r",
       {{26, kTable[0]}, {27, ""}, {28, report}, {29, ""}, {30, kKeyPrompt}},
       11,
       after_bad_entries},
  };
  for (const Case& c : cases) {
    Session s;
    const termios before = s.process().initial_settings();
    ASSERT_TRUE(s.until_row(1, kPrompts[0])) << c.name;
    for (int i = 0; i < c.bad_entries; ++i) s.type("x\r");
    s.type(c.keys);
    ASSERT_TRUE(s.until([&](const TerminalScreen& screen) {
      for (int row = 1; row <= 30; ++row) {
        if (screen.row_text(row) == kKeyPrompt) return true;
      }
      return false;
    })) << c.name
        << "\n"
        << s.screen().text();
    for (const auto& [row, text] : c.rows) {
      const std::string shown = s.screen().row_text(row);
      if (text.empty()) {
        EXPECT_EQ(shown, "") << c.name << " row " << row << "\n" << s.screen().text();
      } else {
        EXPECT_EQ(shown.substr(0, text.size()), text) << c.name << " row " << row << "\n"
                                                      << s.screen().text();
      }
    }
    s.answer_key_prompt();
    EXPECT_EQ(s.end(), c.status) << c.name;
    expect_given_back(s, before, c.results);
  }
}

// Keys as xterm sends them.
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[F";
const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kDel = "\x1b[3~";
const std::string kIns = "\x1b[2~";
const std::string kCtrlLeft = "\x1b[1;5D";
const std::string kCtrlRight = "\x1b[1;5C";
const std::string kBackspace = "\x7f";
const std::string kUp = "\x1b[A";

// Rows `first` to `first + count - 1` (1-based) of a screen's text.
std::string rows_of(const std::string& text, int first, int count) {
  std::istringstream in(text);
  std::string line, out;
  for (int row = 1; std::getline(in, line); ++row) {
    if (row >= first && row < first + count) out += line + "\n";
  }
  return out;
}

// A terminal of fewer than 30 rows shows a window onto the grid: the rows
// that hold the cursor.
TEST(TerminalSize, TheWorkedExampleOnAnEightyByTwentyFourTerminal) {
  Session s(24, 80);
  const termios before = s.process().initial_settings();
  ASSERT_TRUE(s.until_row(1, kPrompts[0])) << s.screen().text();
  EXPECT_TRUE(s.screen().alternate_screen());
  EXPECT_EQ(s.count("\x1b[8;"), 0u) << "the terminal is not asked to resize";
  s.type(keys_of(kEntries));
  // The 24 lines fill grid rows 1 to 24; the cursor stands on row 25, the
  // window's last.
  const std::string grid = grid_after(worked_example_lines());
  ASSERT_TRUE(s.until_row(23, "premere un tasto")) << s.screen().text();
  EXPECT_EQ(s.screen().text(), rows_of(grid, 2, 24));
  s.type("x");
  EXPECT_EQ(s.end(), 0);
  expect_given_back(s, before, worked_example_results());
}

// Smaller than 80 x 24 at the start: error 5, one line on standard error
// saying the size needed, and the terminal as it was.
TEST(TerminalSize, TooSmallAtTheStartIsError5) {
  for (const auto& [rows, columns] : {std::pair{30, 79}, std::pair{23, 80}}) {
    Session s(rows, columns);
    const termios before = s.process().initial_settings();
    ASSERT_TRUE(s.until([&](const TerminalScreen& screen) {
      return screen.text().find(kKeyPrompt) != std::string::npos;
    })) << s.screen().text();
    EXPECT_EQ(s.count("\x1b[?1049h"), 0u) << "the screen is never taken over";
    const std::string text = s.screen().text();
    EXPECT_NE(text.find("volo: the terminal must be at least 80 x 24; this one is " +
                        std::to_string(columns) + " x " + std::to_string(rows)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nChiamata di funzione non lecita nel modulo VOLOMOD  all'indirizzo "),
              std::string::npos)
        << text;
    s.answer_key_prompt();
    EXPECT_EQ(s.end(), 5);
    EXPECT_FALSE(s.screen().alternate_screen());
    EXPECT_TRUE(s.screen().cursor_visible());
    EXPECT_TRUE(same_settings(before, s.process().settings()));
  }
}

// A resize draws the screen again at the new size; too small, one line asks
// for a larger window and the run waits until the size fits.
TEST(TerminalSize, AResizeDrawsTheScreenAgain) {
  Session s(30, 80);
  const termios before = s.process().initial_settings();
  ASSERT_TRUE(s.until_row(1, kPrompts[0]));
  s.type("1\r60\r5");
  ASSERT_TRUE(s.until_row(3, kPrompts[2] + "5"));
  s.resize(20, 70);
  ASSERT_TRUE(s.until_row(1, "volo: please make the window at least 80 x 24 (it is 70 x 20)"))
      << s.screen().text();
  EXPECT_EQ(s.screen().row_text(2), "");
  s.type("0\r5\r");  // typed while too small: taken once the size fits
  sleep_ms(200);
  EXPECT_EQ(s.screen().row_text(2), "") << "nothing is drawn while the window is too small";

  s.resize(24, 80);
  ASSERT_TRUE(s.until_row(5, kPrompts[4])) << s.screen().text();
  EXPECT_EQ(s.screen().row_text(3), kPrompts[2] + "50");
  EXPECT_EQ(s.screen().cursor_row(), 5);
  EXPECT_EQ(s.screen().cursor_column(), 38);

  s.resize(30, 100);
  sleep_ms(100);
  ASSERT_TRUE(s.until_row(5, kPrompts[4])) << s.screen().text();
  s.type("25\r.75\rn\r");
  ASSERT_TRUE(s.until_row(24, "premere un tasto")) << s.screen().text();
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(s.screen().row_text(row), worked_example_lines()[static_cast<std::size_t>(row - 1)])
        << row;
  }
  EXPECT_EQ(s.screen().cell(10, 100).background, 0) << "the columns beyond 80 are black";
  s.type("x");
  EXPECT_EQ(s.end(), 0);
  expect_given_back(s, before, worked_example_results());
}

// What the user sees: the screen's characters and colours, and the cursor.
std::string seen(const TerminalScreen& screen) {
  std::string text = screen.text();
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      const TerminalScreen::Cell c = screen.cell(row, column);
      text += std::to_string(c.foreground) + "/" + std::to_string(c.background) + " ";
    }
  }
  return text + "cursor " + std::to_string(screen.cursor_row()) + "," +
         std::to_string(screen.cursor_column()) + (screen.cursor_visible() ? " shown" : " hidden") +
         " shape " + std::to_string(screen.cursor_shape()) +
         (screen.alternate_screen() ? " alternate" : " normal");
}

// Ctrl+Z at the keyboard, or a SIGTSTP, suspends the run with the terminal
// given back; continued (as `fg` does), the screen is drawn again exactly as
// it was and the entry goes on.
TEST(JobControl, SuspendedAndContinuedTheRunGoesOn) {
  for (bool from_keyboard : {true, false}) {
    const char* how = from_keyboard ? "Ctrl+Z" : "SIGTSTP";
    Session s(30, 80, true);
    const termios before = s.process().initial_settings();
    ASSERT_TRUE(s.until_row(1, kPrompts[0])) << how;
    s.type("1\r6" + kIns);
    ASSERT_TRUE(s.until([](const TerminalScreen& screen) { return screen.cursor_shape() == 2; }))
        << how;
    const std::string shown = seen(s.screen());

    if (from_keyboard) {
      s.type("\x1a");
    } else {
      s.process().signal(SIGTSTP);
    }
    ASSERT_TRUE(s.until([&](const TerminalScreen&) { return s.process().stopped(); })) << how;
    s.until([](const TerminalScreen& screen) { return !screen.alternate_screen(); });
    EXPECT_FALSE(s.screen().alternate_screen()) << how;
    EXPECT_TRUE(s.screen().cursor_visible()) << how;
    EXPECT_EQ(s.screen().row_text(1), "user$ ls") << how;
    EXPECT_TRUE(same_settings(before, s.process().settings())) << how;

    s.process().signal(SIGCONT);
    EXPECT_TRUE(s.until([&](const TerminalScreen& screen) { return seen(screen) == shown; }))
        << how << "\n"
        << s.screen().text();
    s.type("0\r50\r5\r25\r.75\rn\r");
    ASSERT_TRUE(s.until_row(24, "premere un tasto")) << how << "\n" << s.screen().text();
    EXPECT_EQ(s.screen().text(), grid_after(worked_example_lines())) << how;
    s.type("x");
    EXPECT_EQ(s.end(), 0) << how;
    expect_given_back(s, before, worked_example_results());
  }
}

TEST(TerminalRun, EntriesAreEditedWithTheTerminalsKeys) {
  Session s;
  ASSERT_TRUE(s.until_row(1, kPrompts[0]));
  // Each entry ends as the worked example's, and its row shows only that:
  // lost bytes are blanked.
  s.type("21" + kHome + kDel + "\r");
  ASSERT_TRUE(s.until_row(2, kPrompts[1])) << s.screen().text();
  EXPECT_EQ(s.screen().row_text(1), kPrompts[0] + "1");

  s.type("0" + kHome + kIns);
  ASSERT_TRUE(s.until([](const TerminalScreen& t) { return t.cursor_shape() == 2; }))
      << "insert mode shows the underline cursor";
  EXPECT_EQ(s.screen().cursor_column(), 38);
  s.type("6" + kRight + "\r");
  ASSERT_TRUE(s.until_row(3, kPrompts[2])) << s.screen().text();
  EXPECT_EQ(s.screen().cursor_shape(), 1) << "a new entry starts in overwrite mode";

  s.type("5x0" + kLeft + kLeft + kDel + "\r");
  ASSERT_TRUE(s.until_row(4, kPrompts[3])) << s.screen().text();
  s.type("1 5" + kCtrlLeft + kBackspace + kBackspace + "\r");
  ASSERT_TRUE(s.until_row(5, kPrompts[4])) << s.screen().text();
  s.type("ab 25" + kHome + kCtrlRight + kBackspace + kHome + kDel + kDel + "\r");
  ASSERT_TRUE(s.until_row(6, kPrompts[5])) << s.screen().text();

  // A lone Esc is the Esc key once nothing follows it.
  s.type("99");
  ASSERT_TRUE(s.until_row(6, kPrompts[5] + "99")) << s.screen().text();
  s.type("\x1b");
  ASSERT_TRUE(s.until_row(6, kPrompts[5])) << s.screen().text();
  EXPECT_EQ(s.screen().cursor_column(), 38);
  s.type(".75" + kHome + kEnd + "\r");
  ASSERT_TRUE(s.until_row(7, kPrompts[6])) << s.screen().text();
  s.type("n\r");

  ASSERT_TRUE(s.until_row(24, "premere un tasto")) << s.screen().text();
  EXPECT_EQ(s.screen().text(), grid_after(worked_example_lines()));
  s.type("x");
  EXPECT_EQ(s.end(), 0);
}

TEST(TerminalRun, FunctionKeysAreIgnoredAndUpBeeps) {
  Session s;
  ASSERT_TRUE(s.until_row(1, kPrompts[0]));
  s.type("1\x1bOP\x1b[[A\x1b[24~2");  // F1 as xterm and the Linux console send it, F12
  ASSERT_TRUE(s.until_row(1, kPrompts[0] + "12")) << s.screen().text();
  EXPECT_EQ(s.count("\a"), 0u);
  s.type(kUp);
  ASSERT_TRUE(s.until([&](const TerminalScreen&) { return s.count("\a") == 1; }));
  s.type("3");
  ASSERT_TRUE(s.until_row(1, kPrompts[0] + "123")) << s.screen().text();
  EXPECT_EQ(s.count("\a"), 1u);
}

// The processor time the process has used, in clock ticks, from /proc.
std::optional<long> cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return std::nullopt;
  // The fields after the command name, which ends with the last ")".
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stol(field);
    if (i == 15) system = std::stol(field);
  }
  return user + system;
}

TEST(TerminalRun, TheFinalKeyWaitSleepsIgnoresCtrlBreakAndEndsOnCtrlC) {
  Session s;
  const termios before = s.process().initial_settings();
  ASSERT_TRUE(s.until_row(1, kPrompts[0]));
  s.type(keys_of(kEntries));
  ASSERT_TRUE(s.until_row(24, "premere un tasto")) << s.screen().text();

  // The wait polls the keyboard without keeping a processor busy.
  if (const std::optional<long> start = cpu_ticks(s.process().pid())) {
    sleep_ms(1000);
    const long used = cpu_ticks(s.process().pid()).value_or(*start) - *start;
    const double share = static_cast<double>(used) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::cout << "the final key wait used " << share * 100 << "% of a processor\n";
    EXPECT_LT(share, 0.05);
  }

  // Ctrl+Break (a SIGINT) is no key for the wait.
  s.process().signal(SIGINT);
  EXPECT_EQ(s.end(300), std::nullopt);
  EXPECT_EQ(s.screen().text(), grid_after(worked_example_lines()));
  // Ctrl+C is a key like any other there: an orderly end.
  s.type("\x03");
  EXPECT_EQ(s.end(), 0);
  EXPECT_EQ(s.count("*Interruzione*"), 0u);
  expect_given_back(s, before, worked_example_results());
}

// What reaches the terminal for each byte typed at the end of the entry.
TEST(TerminalRun, ATypedByteAtTheEndOfTheEntryCostsAFewBytes) {
  Session s;
  ASSERT_TRUE(s.until_row(1, kPrompts[0]));
  s.end(100);  // everything written so far is read
  const std::size_t start = s.bytes().size();
  // To the end of the row: the last one leaves the pending wrap.
  const std::string typed = "1234567890123456789012345678901234567890123";
  for (std::size_t i = 0; i < typed.size(); ++i) {
    s.type(typed.substr(i, 1));
    ASSERT_TRUE(s.until_row(1, kPrompts[0] + typed.substr(0, i + 1))) << s.screen().text();
  }
  s.end(100);
  const double per_byte =
      static_cast<double>(s.bytes().size() - start) / static_cast<double>(typed.size());
  std::cout << "bytes written to the terminal per typed byte: " << per_byte << "\n";
  EXPECT_EQ(s.screen().cursor_row(), 2) << "the pending wrap: the cursor on the next row";
  EXPECT_EQ(s.screen().cursor_column(), 1);
  EXPECT_LE(per_byte, 2.0) << "the echo alone, no cursor hidden and shown";
}

}  // namespace
}  // namespace volo::testing
