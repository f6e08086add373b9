// Start-up, the error report and the ends of a run, on the simulated PC.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "console/arithmetic.h"
#include "console/key_poll.h"
#include "console/line_editor.h"
#include "console/print_statements.h"
#include "console/run.h"
#include "console/text_screen.h"
#include "tests/support/simulated_run.h"

namespace volo::testing {
namespace {

constexpr Single kZero = Single::from_bits(0x00000000);
constexpr Single kOne = Single::from_bits(0x3F800000);
// This is the largest finite IEEE single, with exponent field 0xFE and a full mantissa. Adding it
// to itself or multiplying it by itself must leave the range, and the overflow cases rely on that.
constexpr Single kLargest = Single::from_bits(0x7F7FFFFF);

// Four upper-case hex digits, a colon and four more, as in 1A2B:00FF. The exact digits depend on
// the build, so tests either read the place out of the output or replace it before comparing.
const std::regex kPlace("[0-9A-F]{4}:[0-9A-F]{4}");

// Builds the whole expected report, so a comparison also pins the line breaks around it and the
// two blanks after VOLOMOD.
std::string report(const std::string& message, const std::string& place) {
  return "\r\n" + message + " nel modulo VOLOMOD  all'indirizzo " + place + "\r\n";
}

// The place written in a report.
std::string place_in(const std::string& output) {
  std::smatch m;
  // Without a place the result is an empty text, so a run that reported nothing fails the caller's
  // comparison instead of stopping the test program.
  if (!std::regex_search(output, m, kPlace)) return "";
  return m.str();
}

// Each case spoils one start-up condition. The body must then never run, the status is 1 and the
// display mode is left alone.
TEST(StartUp, FailuresBeforeTheProgram) {
  struct Case {
    const char* name;
    std::function<void(SimulatedPc&)> setup;
    std::string output;
  };
  const Case cases[] = {
      {"DOS 1.x ends without a word",
       [](SimulatedPc& pc) {
         // The pair is major and minor version. Here even the complaint about the version is
         // missing, while 2.00 and 2.09 below do get one.
         pc.version = {1, 10};
       },
       ""},
      {"DOS 2.00",
       [](SimulatedPc& pc) {
         pc.version = {2, 0};
       },
       "\r\nE' necessaria una versione DOS 2.10 o successiva\r\n"},
      {"DOS 2.09",
       [](SimulatedPc& pc) {
         // The minor number counts in hundredths, so 9 means 2.09 and lies just below the limit of
         // 2.10.
         pc.version = {2, 9};
       },
       "\r\nE' necessaria una versione DOS 2.10 o successiva\r\n"},
      {"memory", [](SimulatedPc& pc) { pc.memory_fits = false; }, "\r\nMemoria esaurita\r\n"},
  };
  for (const Case& c : cases) {
    SimulatedPc pc;
    // With both handles on the console a run-time error would ask for a key. The zero key waits
    // expected below therefore show that start-up failures skip that prompt.
    pc.stdin_console = pc.stdout_console = true;
    c.setup(pc);
    bool ran = false;
    RunOutcome r = run_on(pc, [&] { ran = true; });
    EXPECT_FALSE(ran) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
    EXPECT_TRUE(pc.mode_sets.empty()) << c.name;
    EXPECT_EQ(pc.key_waits, 0) << c.name;
  }
}

// The lower edge of the accepted versions: together with the refused 2.09 above it fixes the limit
// at exactly 2.10.
TEST(StartUp, DosVersion210Runs) {
  SimulatedPc pc;
  pc.version = {2, 10};
  bool ran = false;
  RunOutcome r = run_on(pc, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
}

TEST(StartUp, No87SelectsTheSoftwareArithmeticAndEchoesItsText) {
  struct Case {
    // No value leaves NO87 out of the environment, which differs from a value of blanks: being set
    // at all selects the software arithmetic, whatever the text. The echo drops leading blanks,
    // keeps trailing ones and adds a line end, but blanks alone echo nothing.
    std::optional<std::string> value;
    std::string echo;
    ArithmeticKind kind;
  };
  const Case cases[] = {
      {std::nullopt, "", ArithmeticKind::coprocessor},
      {"", "", ArithmeticKind::software},
      {"   ", "", ArithmeticKind::software},
      {"  no coprocessor ", "no coprocessor \r\n", ArithmeticKind::software},
  };
  for (const Case& c : cases) {
    // The coprocessor case can only hold where coprocessor_available() says so; the software cases
    // run everywhere.
    if (!coprocessor_available() && c.kind == ArithmeticKind::coprocessor) continue;
    SimulatedPc pc;
    if (c.value) pc.environment_entries["NO87"] = *c.value;
    ArithmeticKind kind{};
    RunOutcome r = run_on(pc, [&] { kind = selected_arithmetic(); });
    EXPECT_EQ(r.output, c.echo);
    EXPECT_EQ(kind, c.kind);
  }
}

// NO87 is not set here, so the missing coprocessor alone has to bring about the choice.
TEST(StartUp, NoCoprocessorMeansSoftware) {
  SimulatedPc pc;
  pc.coprocessor = false;
  ArithmeticKind kind{};
  run_on(pc, [&] { kind = selected_arithmetic(); });
  EXPECT_EQ(kind, ArithmeticKind::software);
}

TEST(StartUp, CtrlBreakCheckingIsOffForTheRunAndGivenBack) {
  SimulatedPc pc;
  pc.ctrl_break = true;
  // Starts as true so that the false expected below can only come from the body having run and
  // seen the checking switched off.
  bool during = true;
  run_on(pc, [&] { during = pc.ctrl_break; });
  EXPECT_FALSE(during);
  EXPECT_TRUE(pc.ctrl_break);
}

// Arithmetic faults, each at the place of its operation.
[[gnu::noinline]] void divide_by_zero() {
  // Keeping the function out of line gives the operation code of its own, so the four faults can
  // be told apart by their places.
  Single x = kOne / kZero;
  (void)x;
}
// Zero by zero is reported as an overflow with status 6, not as a division by zero with status 11.
[[gnu::noinline]] void zero_by_zero() {
  Single x = kZero / kZero;
  (void)x;
}
// The sum needs a larger exponent than a single has, so the fault belongs to the addition and its
// result.
[[gnu::noinline]] void store_overflow() {
  Single x = kLargest + kLargest;
  (void)x;
}
// The product overflows inside the argument of a print statement. The expected output is the
// report alone, so no number may be printed before the fault is noticed.
[[gnu::noinline]] void floor_overflow() {
  print_number(floor_value(kLargest * kLargest), PrintSeparator::end_of_line);
}

TEST(RunTimeErrors, ArithmeticFaultsReportTheirMessageAndPlace) {
  struct Case {
    void (*body)();
    const char* message;
    int status;
  };
  const Case cases[] = {
      {divide_by_zero, "Divisione per zero", 11},
      {zero_by_zero, "Overflow", 6},
      {store_overflow, "Overflow", 6},
      {floor_overflow, "Overflow", 6},
  };
  // Holds the places found with the first arithmetic tried, as the reference for the second.
  std::set<std::string> places;
  for (ArithmeticKind kind : {ArithmeticKind::coprocessor, ArithmeticKind::software}) {
    if (kind == ArithmeticKind::coprocessor && !coprocessor_available()) continue;
    std::set<std::string> places_of_kind;
    for (const Case& c : cases) {
      SimulatedPc pc;
      // Setting the variable is enough to select the software arithmetic for this run.
      if (kind == ArithmeticKind::software) pc.environment_entries["NO87"] = "";
      RunOutcome r = run_on(pc, c.body);
      const std::string place = place_in(r.output);
      EXPECT_EQ(r.status, c.status) << c.message;
      // The place is taken from the output itself, so this checks the text around it. Whether the
      // places are right is checked by the set comparisons after the loop.
      EXPECT_EQ(r.output, report(c.message, place));
      places_of_kind.insert(place);
    }
    // A set drops duplicates, so four entries for four cases mean that no two faults reported the
    // same place.
    EXPECT_EQ(places_of_kind.size(), std::size(cases));
    // On the first pass the reference is still empty and takes this pass's places. If the
    // coprocessor pass was skipped, the software places are compared with themselves.
    if (places.empty()) places = places_of_kind;
    EXPECT_EQ(places, places_of_kind) << "the same places with either arithmetic";
  }
}

TEST(RunTimeErrors, TheReportIsSixtyTwoBytesForADivisionByZero) {
  SimulatedPc pc;
  RunOutcome r = run_on(pc, divide_by_zero);
  // The size is unsigned, so subtracting 4 from a shorter output would wrap round to a huge
  // number.
  ASSERT_GE(r.output.size(), 4u);
  // The 4 bytes taken off are the line breaks before and after. The rest is 18 for the message, 35
  // for the fixed text with its blanks and 9 for the place, which makes 62.
  EXPECT_EQ(r.output.size() - 4, 62u);
}

// A number without a message of its own gets the fallback text, but the run still ends with that
// number as its status.
TEST(RunTimeErrors, UnknownNumbersUseTheLastEntry) {
  EXPECT_EQ(message_text(MessageKind::numbered_error, 99), "Errore non visualizzabile");
  SimulatedPc pc;
  RunOutcome r = run_on(pc, [] { raise_run_error(99); });
  EXPECT_EQ(r.status, 99);
  EXPECT_NE(r.output.find("Errore non visualizzabile nel modulo VOLOMOD "), std::string::npos);
}

TEST(RunTimeErrors, KeyPromptOnlyWhenBothHandlesAreTheConsole) {
  // Goes through all four combinations of handles; only the one with both on the console may
  // prompt.
  for (bool in : {false, true}) {
    for (bool out : {false, true}) {
      SimulatedPc pc;
      pc.stdin_console = in;
      pc.stdout_console = out;
      pc.keys.push_back({'a', 0x1E});        // typed before the prompt
      pc.later_keys.push_back({'x', 0x2D});  // typed at the prompt
      RunOutcome r = run_on(pc, divide_by_zero);
      const bool prompt = in && out;
      const std::string tail = "\r\nPremere un tasto per tornare al sistema\r\n";
      // The size is checked first because the start position for compare would wrap round if the
      // output were shorter than the tail.
      EXPECT_EQ(r.output.size() >= tail.size() &&
                    r.output.compare(r.output.size() - tail.size(), tail.size(), tail) == 0,
                prompt)
          << in << out;
      EXPECT_EQ(pc.key_waits, prompt ? 1 : 0);
      if (prompt) {
        // The answer must be the later 'x': the 'a' typed ahead may not dismiss the prompt before
        // the user has read the report.
        EXPECT_EQ(pc.key_that_answered_wait->character, 'x');
      }
      EXPECT_EQ(r.status, 11);
    }
  }
}

// The first print reaches the printer before the second one faults, so "a" stays there without a
// line end, and no part of the failed statement follows it.
TEST(RunTimeErrors, TheStatementInProgressIsAbandoned) {
  SimulatedPc pc;
  RunOutcome r = run_on(pc, [] {
    select_printer();
    print_text("a", PrintSeparator::adjacent);
    print_number(floor_value(kLargest * kLargest), PrintSeparator::end_of_line);
  });
  EXPECT_EQ(r.printer, "a");
  // Read after the run is over: the fault must not leave the printer selected.
  EXPECT_EQ(current_print_channel(), PrintChannel::screen);
  EXPECT_EQ(r.status, 6);
}

TEST(Ends, OrderlyEndWritesNothing) {
  SimulatedPc pc;
  // Both handles are the console, so the missing prompt is due to the orderly end and not to a
  // redirection.
  pc.stdin_console = pc.stdout_console = true;
  RunOutcome r = run_on(pc, [] { end_program(); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(pc.key_waits, 0);
}

TEST(Ends, UserBreakWritesItsNoticeAndEndsWith130) {
  SimulatedPc pc;
  RunOutcome r = run_on(pc, [] { break_run(); });
  // 130 is 128 + 2, the usual status of a program ended by an interrupt. The notice has no line
  // break before or after it.
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.output, "*Interruzione*");
}

// Texts are equal only if length and every character agree: case, a trailing blank and a zero
// character all count. The zero needs an explicit length, since a plain literal would end before
// it.
TEST(TextValues, Equality) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"s", "S", false},
      {"", "", true},
      {"s", "s ", false},
      {"S", "S", true},
      {std::string("\0", 1), "", false},
      {"si", "s", false},
  };
  for (const Case& c : cases) EXPECT_EQ(text_equal(c.a, c.b), c.equal) << c.a << "|" << c.b;
}

// An ordinary key gives its one character. An extended key gives two, a zero and its scan code,
// and the prefix 0xE0 is turned into the same zero, so both Up keys read alike. The two-character
// texts need explicit lengths because they begin with a zero.
TEST(KeyPoll, KeyTexts) {
  struct Case {
    KeyCode key;
    std::string text;
  };
  const Case cases[] = {
      {{'a', 0x1E}, "a"},
      {{'A', 0x1E}, "A"},
      {{0x0D, 0x1C}, "\r"},
      {{0x1B, 0x01}, "\x1B"},
      {{0x03, 0x2E}, "\x03"},                    // Ctrl+C is an ordinary key here
      {{0x00, 0x3B}, std::string("\0\x3B", 2)},  // F1
      {{0x00, 0x48}, std::string("\0\x48", 2)},  // Up
      {{0xE0, 0x48}, std::string("\0\x48", 2)},  // grey Up
      {{0x00, 0x2D}, std::string("\0\x2D", 2)},  // Alt+X
      {{0x00, 0x86}, std::string("\0\x86", 2)},  // F12
      {{0x00, 0x00}, ""},                        // Ctrl+Break
      {{0x00, 0x01}, ""},                        // an extended key nobody knows
  };
  for (const Case& c : cases) {
    SimulatedPc pc;
    pc.stdin_console = pc.stdout_console = true;
    pc.keys.push_back(c.key);
    TextValue first, second;
    run_on(pc, [&] {
      first = poll_key();
      // The second poll finds the queue empty and must return an empty text at once, which also
      // shows that the first poll removed the key.
      second = poll_key();
    });
    EXPECT_EQ(first, c.text) << int(c.key.character) << "/" << int(c.key.scan);
    EXPECT_EQ(second, "");
  }
}

}  // namespace
}  // namespace volo::testing

namespace volo::testing {
namespace {

TEST(Signals, ATerminationRequestEndsTheRunWithoutPrompt) {
  for (int signal : {15, 1, 3}) {
    SimulatedPc pc;
    pc.stdin_console = pc.stdout_console = true;
    // A key is ready for the prompt, yet the run must end without ever asking for it.
    pc.later_keys.push_back({'x', 0x2D});
    bool after = false;
    RunOutcome r = run_on(pc, [&] {
      select_printer();
      print_text("printed", PrintSeparator::end_of_line);
      // The request arrives in the middle of the body and is noticed by the next service call,
      // here poll_key, which does not return. That is why `after` stays false.
      pc.termination_signal = signal;
      poll_key();
      after = true;
    });
    // The status is 128 plus the signal: 143 for 15, 129 for 1 and 131 for 3.
    EXPECT_EQ(r.status, 128 + signal);
    EXPECT_FALSE(after);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(pc.key_waits, 0);
    // What was printed before the request is kept, and the printer is closed exactly once although
    // the body was cut short.
    EXPECT_EQ(pc.printer_closes, 1);
    EXPECT_EQ(r.printer, "printed\r\n");
  }
}

TEST(Signals, ARequestWhileTheKeyPromptWaitsEndsAtOnce) {
  SimulatedPc pc;
  pc.stdin_console = pc.stdout_console = true;
  pc.termination_signal = 15;  // delivered at the prompt's first service call
  RunOutcome r = run_on(pc, [] { raise_run_error(11); });
  // 143 is 128 + 15: the request replaces the error's own status 11, which the run would otherwise
  // have ended with.
  EXPECT_EQ(r.status, 143);
}

// The second and third cases have the same fault and differ only in the DOS version. The sharing
// violation is known from the extended error, which exists from DOS 3 on, so under 2.10 the fault
// stays a plain 24.
TEST(CriticalErrors, WriteProtectionResetsTheDisksAndSharingViolationsArePermissionErrors) {
  struct Case {
    const char* name;
    DosVersion version;
    int code;
    bool sharing;
    int status;
    int resets;
  };
  const Case cases[] = {
      {"write-protected", {5, 0}, 0x00, false, 70, 1},
      {"sharing violation on DOS 3", {3, 0}, 0x02, true, 70, 0},
      {"no extended error before DOS 3", {2, 10}, 0x02, true, 24, 0},
      {"not ready", {5, 0}, 0x02, false, 24, 0},
  };
  for (const Case& c : cases) {
    SimulatedPc pc;
    pc.version = c.version;
    pc.sharing_violation = c.sharing;
    pc.printer_fault_at = 0;
    pc.printer_fault = {PrinterWrite::Status::critical_error, c.code, false};
    RunOutcome r = run_on(pc, [] {
      select_printer();
      print_text("x", PrintSeparator::end_of_line);
    });
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(pc.disk_resets, c.resets) << c.name;
  }
}

TEST(Display, TheStartModeComesBackAtTheEnd) {
  SimulatedPc pc;
  pc.video = {3, 80, 25, 4, 0};
  // Seven entries, each closed by Enter, and then a single key. They carry the program through to
  // its normal end.
  RunOutcome r = run_flight_program(pc, "1\r60\r50\r5\r25\r.75\rn\rx");
  EXPECT_EQ(r.status, 0);
  // Stops the test here if a mode set is missing, since the next lines index both.
  ASSERT_EQ(pc.mode_sets.size(), 2u);
  EXPECT_EQ(pc.mode_sets[0].video_mode, 0x12);
  EXPECT_EQ(pc.mode_sets[1].video_mode, 3);
}

TEST(Display, NoMode12IsError5AndTheDisplayStaysAsItWas) {
  SimulatedPc pc;
  pc.mode_12_available = false;
  pc.stdin_console = pc.stdout_console = true;
  pc.later_keys.push_back({'x', 0x2D});
  RunOutcome r = run_on(pc, [] { set_screen_mode({12}); });
  EXPECT_EQ(r.status, 5);
  // Finding the text at position 0, with the search limited to that position, checks how the
  // output begins. The place and the key prompt that follow are left open.
  EXPECT_EQ(
      r.output.rfind("\r\nChiamata di funzione non lecita nel modulo VOLOMOD  all'indirizzo ", 0),
      0u);
  EXPECT_TRUE(pc.mode_sets.empty());
  EXPECT_EQ(pc.key_waits, 1);
}

TEST(Display, ModeStatementArgumentsAreChecked) {
  // Both the count and the values are covered: no argument, five arguments, numbers outside a
  // byte, modes that are refused, and mode 12 with further arguments it does not take.
  const std::vector<std::vector<int>> refused = {{},  {12, 0, 0, 0, 0}, {256},        {-1}, {14},
                                                 {5}, {12, 0, 1},       {12, 0, 0, 1}};
  for (const auto& arguments : refused) {
    SimulatedPc pc;
    RunOutcome r = run_on(pc, [&] {
      // A braced list has its length fixed when compiled, so each count needs a call of its own.
      switch (arguments.size()) {
        case 0:
          set_screen_mode({});
          break;
        case 1:
          set_screen_mode({arguments[0]});
          break;
        case 3:
          set_screen_mode({arguments[0], arguments[1], arguments[2]});
          break;
        case 4:
          set_screen_mode({arguments[0], arguments[1], arguments[2], arguments[3]});
          break;
        // Reads five arguments. The table has lists of 0, 1, 3, 4 and 5, so a list of any other
        // length needs its own case, or this would read past its end.
        default:
          set_screen_mode({arguments[0], arguments[1], arguments[2], arguments[3], arguments[4]});
      }
    });
    EXPECT_EQ(r.status, 5) << ::testing::PrintToString(arguments);
  }
  SimulatedPc twice;
  run_on(twice, [] {
    set_screen_mode({12});
    set_screen_mode({12});
  });
  // One set comes from the first call and one from the restoring at the end; a repeated mode 12
  // must not add a third.
  EXPECT_EQ(twice.mode_sets.size(), 2u) << "the second call changes nothing; the end restores";
}

}  // namespace
}  // namespace volo::testing

namespace volo::testing {
namespace {

// What the run showed on the display is handed over once the start-up mode
// is back, as a redirected output would have had it: without the editing,
// the closing paragraph that asks for the key, or the key prompt.
TEST(Results, TheLinesTheRunShowedAreHandedOverAtTheEnd) {
  struct Case {
    const char* name;
    bool console_output;
    std::function<void()> body;
    std::string results;  // "@" stands for the place of the report
  };
  const Case cases[] = {
      {"orderly end", true,
       [] {
         set_screen_mode({12});
         clear_screen();
         // The next zone starts at column 15, so "row one" with its 7 characters is followed by 7
         // blanks in the results.
         print_text("row one", PrintSeparator::next_zone);
         print_text("zone", PrintSeparator::end_of_line);
         // The empty line opens the closing paragraph, and neither it nor the request for a key
         // after it may appear in the results.
         print_text("", PrintSeparator::end_of_line);
         print_text("premere un tasto", PrintSeparator::end_of_line);
         // Waits by polling; the '1' at the front of the queue ends the loop.
         while (poll_key().empty()) {
         }
       },
       "row one       zone\r\n"},
      {"run-time error", true,
       [] {
         set_screen_mode({12});
         print_text("row", PrintSeparator::end_of_line);
         // The report is handed over after the rows, but the prompt that both console handles
         // bring about is left out.
         raise_run_error(errors::division_by_zero);
       },
       "row\r\n" + report("Divisione per zero", "@")},
      {"user break in an entry", true,
       [] {
         set_screen_mode({12});
         print_text("P? ", PrintSeparator::adjacent);
         // The entry takes '1' and '2' and is then broken off by Ctrl+C. The results keep the
         // typed digits and the notice on one line and close it with a line end.
         edit_line();
       },
       "P? 12*Interruzione*\r\n"},
      {"output redirected", false,
       [] {
         // The rows already went to the redirected output, so handing them over as well would give
         // them twice.
         set_screen_mode({12});
         print_text("row", PrintSeparator::end_of_line);
       },
       ""},
      {"no mode switch", true, [] { print_text("row", PrintSeparator::end_of_line); }, ""},
  };
  for (const Case& c : cases) {
    SimulatedPc pc;
    pc.stdin_console = true;
    pc.stdout_console = c.console_output;
    pc.keys = {{'1', 0x02}, {'2', 0x03}, {0x03, 0x2E}};  // Ctrl+C last
    pc.later_keys.push_back({'x', 0x2D});
    run_on(pc, c.body);
    // The place varies with the build, so it is replaced by the "@" that the table expects.
    const std::string results = std::regex_replace(pc.results_left, kPlace, "@");
    EXPECT_EQ(results, c.results) << c.name;
  }
}

}  // namespace
}  // namespace volo::testing

namespace volo::testing {
namespace {

// A run starts with every console service afresh, whatever an earlier run
// in the same process left behind.
TEST(StartUp, ARunStartsWithTheConsoleAfresh) {
  SimulatedPc first;
  run_on(first, [] {
    select_printer();  // the run ends with the printer channel selected
    end_program();
  });
  SimulatedPc second;
  RunOutcome r = run_on(second, [] { print_text("screen", PrintSeparator::end_of_line); });
  EXPECT_EQ(r.output, "screen\r\n");
  EXPECT_EQ(r.printer, "");
  // The second run must not even open the printer; checking only its text could miss a channel
  // left over from the first run.
  EXPECT_EQ(second.printer_opens, 0);
}

}  // namespace
}  // namespace volo::testing
