// The terminal display on a pseudo-terminal of the test's own, read back
// through a terminal emulator: glyphs, colours, the cursor, the gathering of
// output, the locale.
#include "platform/posix_display.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tests/support/terminal_screen.h"

namespace volo::testing {
namespace {

constexpr VideoState kMode12{0x12, 80, 30, 0, 0};

// A display drawing on a fresh pseudo-terminal, 80 x 30 unless told.
class DisplayOnPty {
 public:
  explicit DisplayOnPty(bool utf8, int rows = 30) : screen_(rows, 80) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    resize(rows, 80);
    display_.emplace(slave_, utf8);
  }
  ~DisplayOnPty() {
    display_.reset();
    close(slave_);
    close(master_);
  }

  posix::Display& display() { return *display_; }

  // The terminal's window takes a new size; the display is told, as SIGWINCH
  // would tell it.
  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
    screen_.resize(rows, columns);
    if (display_) display_->resized();
  }

  // What reached the terminal so far.
  std::string written() {
    std::string bytes;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 20) > 0) {
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  // Flushes and shows the screen; `bytes` gets what was written for it.
  TerminalScreen& screen(std::string* bytes = nullptr) {
    display_->flush();
    const std::string got = written();
    if (bytes != nullptr) *bytes = got;
    screen_.feed(got);
    return screen_;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::optional<posix::Display> display_;
  TerminalScreen screen_;
};

void put(posix::Display& d, int row, int column, std::uint8_t glyph) {
  d.set_cursor_position(row, column);
  d.write_glyph(glyph, 15, false);
}

TEST(TerminalDisplay, CodePage437BytesAreTheirUnicodeGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t utf8;
    char32_t ascii;  // in a locale without UTF-8
  };
  const Case cases[] = {
      {0x00, U' ', U' '},      {0x01, U'\u263A', U'?'}, {0x07, U'\u2022', U'?'},
      {0x08, U'\u25D8', U'?'}, {0x0A, U'\u25D9', U'?'}, {0x0D, U'\u266A', U'?'},
      {0x1B, U'\u2190', U'?'}, {0x1F, U'\u25BC', U'?'}, {0x41, U'A', U'A'},
      {0x7E, U'~', U'~'},      {0x7F, U'\u2302', U'?'}, {0x82, U'\u00E9', U'?'},
      {0x8A, U'\u00E8', U'?'}, {0x9E, U'\u20A7', U'?'}, {0xB3, U'\u2502', U'?'},
      {0xC9, U'\u2554', U'?'}, {0xDB, U'\u2588', U'?'}, {0xE3, U'\u03C0', U'?'},
      {0xF8, U'\u00B0', U'?'}, {0xFE, U'\u25A0', U'?'}, {0xFF, U'\u00A0', U'?'},
  };
  for (bool utf8 : {true, false}) {
    DisplayOnPty pty(utf8);
    posix::Display& d = pty.display();
    d.set_video_mode(kMode12);
    // All 256 bytes, 64 to a row: none of them acts on the terminal.
    for (int byte = 0; byte < 256; ++byte)
      put(d, 2 + byte / 64, byte % 64, static_cast<std::uint8_t>(byte));
    TerminalScreen& s = pty.screen();
    for (const Case& c : cases) {
      const TerminalScreen::Cell cell = s.cell(3 + c.byte / 64, 1 + c.byte % 64);
      EXPECT_EQ(cell.character, utf8 ? c.utf8 : c.ascii)
          << std::hex << int(c.byte) << " utf8 " << utf8;
    }
    EXPECT_EQ(s.row_text(1), "");
    EXPECT_EQ(s.row_text(7), "");
    EXPECT_EQ(s.cursor_row(), 6) << "nothing moved the cursor but the drawing";
  }
}

TEST(TerminalDisplay, Mode12IsBrightWhiteOnBlackWithoutACursor) {
  DisplayOnPty pty(true);
  posix::Display& d = pty.display();
  d.set_video_mode(kMode12);
  put(d, 0, 0, 'A');
  d.set_cursor_position(29, 0);
  d.write_glyph(' ', 0, false);
  TerminalScreen& s = pty.screen();
  EXPECT_TRUE(s.alternate_screen());
  EXPECT_FALSE(s.cursor_visible());
  EXPECT_EQ(s.cell(1, 1).foreground, 15);
  EXPECT_EQ(s.cell(1, 1).background, 0);
  EXPECT_EQ(s.cell(30, 1).background, 0);
  EXPECT_EQ(s.cell(15, 40).background, 0) << "the whole screen is cleared to black";
}

TEST(TerminalDisplay, OutputWaitsForTheFlush) {
  DisplayOnPty pty(true);
  posix::Display& d = pty.display();
  d.set_video_mode(kMode12);
  for (int column = 0; column < 80; ++column) put(d, 3, column, 'x');
  d.console_output(0x07);
  EXPECT_EQ(pty.written(), "");
  d.flush();
  const std::string bytes = pty.written();
  EXPECT_NE(bytes.find(std::string(80, 'x')), std::string::npos) << "a row is one run of glyphs";
  EXPECT_NE(bytes.find('\a'), std::string::npos);
}

TEST(TerminalDisplay, TheBlocksDrawnWithExclusiveOrAreTheTerminalsCursor) {
  struct Case {
    std::uint8_t glyph;
    int shape;
  };
  for (const Case c : {Case{0xDB, 1}, Case{0xDC, 2}}) {
    DisplayOnPty pty(true);
    posix::Display& d = pty.display();
    d.set_video_mode(kMode12);
    put(d, 4, 9, 'q');
    d.set_cursor_position(4, 10);
    d.write_glyph(c.glyph, 15, true);
    TerminalScreen& s = pty.screen();
    EXPECT_TRUE(s.cursor_visible()) << int(c.glyph);
    EXPECT_EQ(s.cursor_shape(), c.shape) << int(c.glyph);
    EXPECT_FALSE(s.cursor_blinking()) << int(c.glyph);
    EXPECT_EQ(s.cursor_row(), 5);
    EXPECT_EQ(s.cursor_column(), 11);
    EXPECT_EQ(s.cell(5, 11).character, U' ') << "the cell itself is not drawn on";

    d.write_glyph(c.glyph, 15, true);
    EXPECT_FALSE(pty.screen().cursor_visible()) << int(c.glyph);
    EXPECT_EQ(pty.screen().row_text(5), "         q");
  }
}

// The line editor hides the cursor while it handles a key and shows it
// again after the echo: when the hiding was not written in between, the
// terminal gets the echo alone. A hiding with nothing after it is kept back
// by one short wait, never longer.
TEST(TerminalDisplay, ACursorShownAgainBeforeItsHidingWasWrittenIsNeverHidden) {
  DisplayOnPty pty(true);
  posix::Display& d = pty.display();
  d.set_video_mode(kMode12);
  d.set_cursor_position(4, 10);
  d.write_glyph(0xDB, 15, true);
  pty.screen();
  d.write_glyph(0xDB, 15, true);
  d.flush_before_short_wait();
  EXPECT_EQ(pty.written(), "") << "the hiding is kept back";
  put(d, 4, 10, 'a');
  d.set_cursor_position(4, 11);
  d.write_glyph(0xDB, 15, true);
  std::string bytes;
  TerminalScreen& s = pty.screen(&bytes);
  EXPECT_EQ(bytes, "a");
  EXPECT_EQ(s.row_text(5), "          a");
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.cursor_column(), 12);

  d.write_glyph(0xDB, 15, true);
  d.flush_before_short_wait();
  d.flush_before_short_wait();
  EXPECT_FALSE(pty.screen().cursor_visible()) << "the second wait writes it";
}

TEST(TerminalDisplay, ScrollingMovesTheWindowOnly) {
  DisplayOnPty pty(true);
  posix::Display& d = pty.display();
  d.set_video_mode(kMode12);
  put(d, 0, 0, '1');
  put(d, 28, 0, '9');
  put(d, 29, 0, 'K');
  d.scroll_up(0, 0, 28, 79, 1, 0);
  TerminalScreen& s = pty.screen();
  EXPECT_EQ(s.row_text(1), "");
  EXPECT_EQ(s.row_text(28), "9");
  EXPECT_EQ(s.row_text(29), "");
  EXPECT_EQ(s.row_text(30), "K");
  d.scroll_up(0, 0, 28, 79, 0, 0);
  EXPECT_EQ(pty.screen().row_text(28), "");
  EXPECT_EQ(pty.screen().row_text(30), "K");
}

// The teletype writes at the cursor over the whole grid: row 30 too, and a
// line feed there scrolls all 30 rows.
TEST(TerminalDisplay, ConsoleOutputUsesTheWholeGrid) {
  DisplayOnPty pty(true);
  posix::Display& d = pty.display();
  d.set_video_mode(kMode12);
  put(d, 0, 0, 'T');
  d.set_cursor_position(28, 3);
  for (char c : std::string("\r\nreport\r\nnext")) d.console_output(static_cast<std::uint8_t>(c));
  TerminalScreen& s = pty.screen();
  EXPECT_EQ(s.row_text(1), "") << "row 1 scrolled away";
  EXPECT_EQ(s.row_text(29), "report");
  EXPECT_EQ(s.row_text(30), "next");
  EXPECT_EQ(s.cursor_row(), 30);
  EXPECT_EQ(s.cursor_column(), 5);
}

// The grid is kept: a terminal of fewer rows shows the rows around the
// cursor, and the whole screen can be drawn again, after a resize or after
// the terminal was lent to the shell.
TEST(TerminalDisplay, TheKeptGridIsShownThroughAWindowAndDrawnAgain) {
  DisplayOnPty pty(true, 24);
  posix::Display& d = pty.display();
  d.set_video_mode(kMode12);
  for (int row = 0; row < 29; ++row) put(d, row, 0, static_cast<std::uint8_t>('A' + row % 26));
  d.set_cursor_position(10, 1);
  d.write_glyph(0xDB, 15, true);  // the cursor, a block
  TerminalScreen& s = pty.screen();
  EXPECT_EQ(s.row_text(1), "A") << "the cursor's row is in view from the top";
  EXPECT_EQ(s.cursor_row(), 11);
  EXPECT_EQ(s.cursor_column(), 2);

  d.write_glyph(0xDB, 15, true);
  d.set_cursor_position(28, 1);
  d.write_glyph(0xDC, 15, true);  // an underline cursor on the text window's last row
  pty.screen();
  EXPECT_EQ(s.row_text(1), "G") << "the window follows the cursor down to the key line";
  EXPECT_EQ(s.row_text(23), "C");
  EXPECT_EQ(s.row_text(24), "");
  EXPECT_EQ(s.cursor_row(), 23);
  EXPECT_EQ(s.cursor_shape(), 2);
  const std::string window = s.text();

  d.suspend();
  pty.screen();
  EXPECT_FALSE(s.alternate_screen());
  EXPECT_TRUE(s.cursor_visible());
  d.resume();
  pty.screen();
  EXPECT_TRUE(s.alternate_screen());
  EXPECT_EQ(s.text(), window);
  EXPECT_EQ(s.cursor_row(), 23);
  EXPECT_EQ(s.cursor_shape(), 2);

  pty.resize(30, 80);
  pty.screen();
  EXPECT_EQ(s.row_text(1), "A");
  EXPECT_EQ(s.row_text(29), "C");
  EXPECT_EQ(s.cursor_row(), 29);

  pty.resize(20, 80);
  EXPECT_FALSE(d.flush()) << "too small: the caller waits";
  EXPECT_EQ(pty.screen().row_text(1),
            "volo: please make the window at least 80 x 24 (it is 80 x 20)");
}

TEST(TerminalDisplay, LocaleDecidesUtf8) {
  struct Case {
    const char* lc_all;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {"C.UTF-8", nullptr, true},     {"C", "C.UTF-8", false}, {nullptr, "POSIX", false},
      {nullptr, "xx_YY.UTF-8", true},  // not installed: judged by its name
      {nullptr, nullptr, false},
  };
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto lc_all = saved("LC_ALL"), lc_ctype = saved("LC_CTYPE"), lang = saved("LANG");
  auto set = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    set("LC_ALL", c.lc_all);
    set("LC_CTYPE", nullptr);
    set("LANG", c.lang);
    EXPECT_EQ(posix::locale_is_utf8(), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " / " << (c.lang ? c.lang : "-");
  }
  set("LC_ALL", lc_all ? lc_all->c_str() : nullptr);
  set("LC_CTYPE", lc_ctype ? lc_ctype->c_str() : nullptr);
  set("LANG", lang ? lang->c_str() : nullptr);
}

}  // namespace
}  // namespace volo::testing
