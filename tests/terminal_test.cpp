// The built program on a pseudo-terminal: how its runs end, and that the
// terminal always comes back as it was.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/terminal_screen.h"

namespace volo::testing {
namespace {

PtyOptions plain_options() {
  PtyOptions options;
  options.environment["LPT1"] = std::nullopt;
  options.environment["NO87"] = std::nullopt;
  return options;
}

// Waits until the program has taken the terminal over (raw mode, no echo).
bool wait_for_raw_mode(PtyProcess& p) {
  for (int i = 0; i < 300; ++i) {
    if (!(p.settings().c_lflag & ECHO)) return true;
    sleep_ms(10);
  }
  return false;
}

TEST(TerminalEnds, TerminatingSignalsAtAPromptGiveTheTerminalBack) {
  struct Case {
    int signal;
    int status;
  };
  for (const Case c :
       {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGQUIT, 131}, Case{SIGSEGV, 139}}) {
    PtyProcess p(VOLO_BINARY, plain_options());
    const termios before = p.initial_settings();
    ASSERT_TRUE(wait_for_raw_mode(p)) << c.signal;
    EXPECT_FALSE(p.settings().c_lflag & ISIG);
    p.send("12");  // half an entry
    sleep_ms(50);
    p.signal(c.signal);
    std::string output;
    EXPECT_EQ(p.wait(5000, &output), c.status) << c.signal;
    EXPECT_TRUE(same_settings(before, p.settings())) << c.signal;
    // The screen too, once: the normal screen and a visible cursor.
    TerminalScreen screen(30, 80);
    screen.feed(output);
    EXPECT_FALSE(screen.alternate_screen()) << c.signal;
    EXPECT_TRUE(screen.cursor_visible()) << c.signal;
    std::size_t left = 0;
    for (std::size_t at = output.find("\x1b[?1049l"); at != std::string::npos;
         at = output.find("\x1b[?1049l", at + 1)) {
      ++left;
    }
    EXPECT_EQ(left, 1u) << c.signal;
  }
}

TEST(TerminalEnds, RawModeComesBackAfterTheProcessIsContinued) {
  PtyProcess p(VOLO_BINARY, plain_options());
  const termios before = p.initial_settings();
  ASSERT_TRUE(wait_for_raw_mode(p));
  p.signal(SIGSTOP);
  sleep_ms(50);
  // A shell gives the terminal its own settings while the job is stopped.
  p.set_settings(before);
  ASSERT_TRUE(p.settings().c_lflag & ECHO);
  p.signal(SIGCONT);
  EXPECT_TRUE(wait_for_raw_mode(p)) << "raw mode again after SIGCONT";
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(5000), 143);
  EXPECT_TRUE(same_settings(before, p.settings()));
}

// The keyboard on a terminal of the test's own, standard output in a file.
struct KeyboardToFile {
  TemporaryDirectory dir;
  PtyProcess process{VOLO_BINARY, [this] {
                       PtyOptions options = plain_options();
                       options.output_file = dir.file("out.txt");
                       return options;
                     }()};
  std::string output() const { return read_file(dir.file("out.txt")); }
  bool terminal_as_before() const {
    return same_settings(process.initial_settings(), process.settings());
  }
};

TEST(TerminalEnds, AnErrorWithRedirectedOutputLandsInTheFileAndNothingWaits) {
  KeyboardToFile run;
  ASSERT_TRUE(wait_for_raw_mode(run.process));
  run.process.send("1\r0\r50\r5\r25\r.75\rn\r");
  EXPECT_EQ(run.process.wait(5000), 11);
  const std::string out = run.output();
  EXPECT_NE(out.find("\r\nDivisione per zero nel modulo VOLOMOD  all'indirizzo "),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Premere un tasto"), std::string::npos);
  EXPECT_TRUE(run.terminal_as_before());
}

TEST(TerminalEnds, AnOrderlyEndFromTheKeyboard) {
  KeyboardToFile run;
  ASSERT_TRUE(wait_for_raw_mode(run.process));
  run.process.send("1\r60\r50\r5\r25\r.75\rn\r");
  EXPECT_EQ(run.process.wait(300), std::nullopt) << "the final key wait waits for a key";
  run.process.send("x");
  EXPECT_EQ(run.process.wait(5000), 0);
  EXPECT_NE(run.output().find("premere un tasto\r\n"), std::string::npos);
  EXPECT_TRUE(run.terminal_as_before());
}

// With standard output in a file the entries typed at the keyboard are
// echoed on the terminal, each on a row of its own; the file gets the dialogue.
TEST(TerminalEnds, WithOutputRedirectedTheEntriesAreEchoedRowByRow) {
  TemporaryDirectory dir;
  PtyOptions options = plain_options();
  options.output_file = dir.file("out.txt");
  PtyProcess p(VOLO_BINARY, options);
  ASSERT_TRUE(wait_for_raw_mode(p));
  p.send("1\r60\r50\r5\r25\r.75\rn\r");
  const std::vector<std::string> entries = {"1", "60", "50", "5", "25", ".75", "n"};
  TerminalScreen screen(30, 80);
  auto echoed = [&] {
    for (int row = 1; row <= 7; ++row) {
      if (screen.row_text(row) != entries[row - 1]) return false;
    }
    return true;
  };
  for (int waited = 0; waited < 5000 && !echoed(); waited += 20) screen.feed(p.read_for(20));
  EXPECT_TRUE(echoed()) << screen.text();
  p.send("x");
  EXPECT_EQ(p.wait(5000), 0);
  const std::string out = read_file(dir.file("out.txt"));
  EXPECT_NE(out.find("Tempo motore in seccondi           = 1\r\n"
                     "Peso con motore pieno in grammi    = 60\r\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace volo::testing

namespace volo::testing {
namespace {

// A terminal that cannot draw the screen gets no escape sequences: the run
// writes as to a redirected output, and each entry is a line read with the
// terminal's own line editing and echo.
TEST(LineMode, TerminalsThatCannotDrawGetTheDialogueLineByLine) {
  TemporaryDirectory dir;
  // A terminal description without cursor addressing, compiled for the test.
  const std::string source = dir.file("nocup.ti");
  write_file(source,
             "nocup|a terminal without cursor addressing,\n\tam, cols#80, lines#24,\n"
             "\tbel=^G, cr=\\r, cud1=\\n, ind=\\n,\n");
  const std::string database = dir.file("terminfo");
  const std::string compile = "tic -o " + database + " " + source + " 2>/dev/null";
  ASSERT_EQ(std::system(compile.c_str()), 0) << "tic is part of ncurses-bin";

  struct Case {
    const char* name;
    std::map<std::string, std::optional<std::string>> environment;
  };
  const Case cases[] = {
      {"TERM=dumb", {{"TERM", "dumb"}}},
      {"TERM unset", {{"TERM", std::nullopt}}},
      {"no cursor addressing", {{"TERM", "nocup"}, {"TERMINFO", database}}},
  };
  const std::vector<std::string> entries = {"1", "60", "50", "5", "25", ".75", "n"};
  for (const Case& c : cases) {
    PtyOptions options = plain_options();
    for (const auto& [name, value] : c.environment) options.environment[name] = value;
    PtyProcess p(VOLO_BINARY, options);
    const termios before = p.initial_settings();
    std::string output;
    for (const std::string& entry : entries) {
      // Each line once its prompt is there, as a user would type it.
      auto prompted = [&] { return output.size() >= 2 && output.rfind("= ") == output.size() - 2; };
      for (int waited = 0; waited < 5000 && !prompted(); waited += 20) output += p.read_for(20);
      p.send(entry + "\r");
      output += p.read_for(20);
    }
    for (int waited = 0; waited < 5000 && output.find("premere un tasto") == std::string::npos;
         waited += 20) {
      output += p.read_for(20);
    }
    EXPECT_TRUE(same_settings(before, p.settings())) << c.name << ": the terminal's own settings";
    p.send("\r");  // the final key: a line
    EXPECT_EQ(p.wait(5000, &output), 0) << c.name;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << c.name << ": no escape sequence";
    TerminalScreen screen(30, 80);
    screen.feed(output);
    EXPECT_EQ(screen.row_text(1), "Tempo motore in seccondi           = 1") << c.name;
    EXPECT_EQ(screen.row_text(7), "Stampa s/n                         = n") << c.name;
    EXPECT_EQ(screen.row_text(8), "") << c.name;
    EXPECT_EQ(screen.row_text(9).substr(0, 12), "tempo {msec}") << c.name;
    EXPECT_EQ(screen.row_text(22), " 5839          50           -10           -1             178")
        << c.name;
    EXPECT_EQ(screen.row_text(24), "premere un tasto") << c.name;
    EXPECT_TRUE(same_settings(before, p.settings())) << c.name;
  }
}

// Ctrl+C is the terminal's own interrupt there: the user break.
TEST(LineMode, CtrlCIsTheUserBreak) {
  PtyOptions options = plain_options();
  options.environment["TERM"] = "dumb";
  PtyProcess p(VOLO_BINARY, options);
  std::string output;
  for (int waited = 0; waited < 5000 && output.find("= ") == std::string::npos; waited += 20) {
    output += p.read_for(20);
  }
  p.send("12\x03");
  EXPECT_EQ(p.wait(5000, &output), 130);
  EXPECT_NE(output.find("*Interruzione*"), std::string::npos) << output;
}

}  // namespace
}  // namespace volo::testing
