// Start-up, the error report and the ends of a run, on the simulated PC.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "console/arithmetic.h"
#include "console/key_poll.h"
#include "console/print_statements.h"
#include "console/run.h"
#include "tests/support/simulated_run.h"

namespace volo::testing {
namespace {

constexpr Single kZero = Single::from_bits(0x00000000);
constexpr Single kOne = Single::from_bits(0x3F800000);
constexpr Single kLargest = Single::from_bits(0x7F7FFFFF);

const std::regex kPlace("[0-9A-F]{4}:[0-9A-F]{4}");

std::string report(const std::string& message, const std::string& place) {
  return "\r\n" + message + " nel modulo VOLOMOD  all'indirizzo " + place + "\r\n";
}

// The place written in a report.
std::string place_in(const std::string& output) {
  std::smatch m;
  if (!std::regex_search(output, m, kPlace)) return "";
  return m.str();
}

TEST(StartUp, FailuresBeforeTheProgram) {
  struct Case {
    const char* name;
    std::function<void(SimulatedPc&)> setup;
    std::string output;
  };
  const Case cases[] = {
      {"DOS 1.x ends without a word", [](SimulatedPc& pc) { pc.version = {1, 10}; }, ""},
      {"DOS 2.00", [](SimulatedPc& pc) { pc.version = {2, 0}; },
       "\r\nE' necessaria una versione DOS 2.10 o successiva\r\n"},
      {"DOS 2.09", [](SimulatedPc& pc) { pc.version = {2, 9}; },
       "\r\nE' necessaria una versione DOS 2.10 o successiva\r\n"},
      {"memory", [](SimulatedPc& pc) { pc.memory_fits = false; }, "\r\nMemoria esaurita\r\n"},
  };
  for (const Case& c : cases) {
    SimulatedPc pc;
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
    if (!coprocessor_available() && c.kind == ArithmeticKind::coprocessor) continue;
    SimulatedPc pc;
    if (c.value) pc.environment_entries["NO87"] = *c.value;
    ArithmeticKind kind{};
    RunOutcome r = run_on(pc, [&] { kind = selected_arithmetic(); });
    EXPECT_EQ(r.output, c.echo);
    EXPECT_EQ(kind, c.kind);
  }
}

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
  bool during = true;
  run_on(pc, [&] { during = pc.ctrl_break; });
  EXPECT_FALSE(during);
  EXPECT_TRUE(pc.ctrl_break);
}

// Arithmetic faults, each at the place of its operation.
[[gnu::noinline]] void divide_by_zero() { Single x = kOne / kZero; (void)x; }
[[gnu::noinline]] void zero_by_zero() { Single x = kZero / kZero; (void)x; }
[[gnu::noinline]] void store_overflow() { Single x = kLargest + kLargest; (void)x; }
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
  std::set<std::string> places;
  for (ArithmeticKind kind : {ArithmeticKind::coprocessor, ArithmeticKind::software}) {
    if (kind == ArithmeticKind::coprocessor && !coprocessor_available()) continue;
    std::set<std::string> places_of_kind;
    for (const Case& c : cases) {
      SimulatedPc pc;
      if (kind == ArithmeticKind::software) pc.environment_entries["NO87"] = "";
      RunOutcome r = run_on(pc, c.body);
      const std::string place = place_in(r.output);
      EXPECT_EQ(r.status, c.status) << c.message;
      EXPECT_EQ(r.output, report(c.message, place));
      places_of_kind.insert(place);
    }
    EXPECT_EQ(places_of_kind.size(), std::size(cases));
    if (places.empty()) places = places_of_kind;
    EXPECT_EQ(places, places_of_kind) << "the same places with either arithmetic";
  }
}

TEST(RunTimeErrors, TheReportIsSixtyTwoBytesForADivisionByZero) {
  SimulatedPc pc;
  RunOutcome r = run_on(pc, divide_by_zero);
  ASSERT_GE(r.output.size(), 4u);
  EXPECT_EQ(r.output.size() - 4, 62u);
}

TEST(RunTimeErrors, UnknownNumbersUseTheLastEntry) {
  EXPECT_EQ(message_text(MessageKind::numbered_error, 99), "Errore non visualizzabile");
  SimulatedPc pc;
  RunOutcome r = run_on(pc, [] { raise_run_error(99); });
  EXPECT_EQ(r.status, 99);
  EXPECT_NE(r.output.find("Errore non visualizzabile nel modulo VOLOMOD "), std::string::npos);
}

TEST(RunTimeErrors, KeyPromptOnlyWhenBothHandlesAreTheConsole) {
  for (bool in : {false, true}) {
    for (bool out : {false, true}) {
      SimulatedPc pc;
      pc.stdin_console = in;
      pc.stdout_console = out;
      pc.keys.push_back({'x', 0x2D});
      RunOutcome r = run_on(pc, divide_by_zero);
      const bool prompt = in && out;
      const std::string tail = "\r\nPremere un tasto per tornare al sistema\r\n";
      EXPECT_EQ(r.output.size() >= tail.size() &&
                    r.output.compare(r.output.size() - tail.size(), tail.size(), tail) == 0,
                prompt)
          << in << out;
      EXPECT_EQ(pc.key_waits, prompt ? 1 : 0);
      EXPECT_EQ(r.status, 11);
    }
  }
}

TEST(RunTimeErrors, TheStatementInProgressIsAbandoned) {
  SimulatedPc pc;
  RunOutcome r = run_on(pc, [] {
    select_printer();
    print_text("a", PrintSeparator::adjacent);
    print_number(floor_value(kLargest * kLargest), PrintSeparator::end_of_line);
  });
  EXPECT_EQ(r.printer, "a");
  EXPECT_EQ(current_print_channel(), PrintChannel::screen);
  EXPECT_EQ(r.status, 6);
}

TEST(Ends, OrderlyEndWritesNothing) {
  SimulatedPc pc;
  pc.stdin_console = pc.stdout_console = true;
  RunOutcome r = run_on(pc, [] { end_program(); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(pc.key_waits, 0);
}

TEST(Ends, UserBreakWritesItsNoticeAndEndsWith130) {
  SimulatedPc pc;
  RunOutcome r = run_on(pc, [] { break_run(); });
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.output, "*Interruzione*");
}

TEST(TextValues, Equality) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"s", "S", false}, {"", "", true}, {"s", "s ", false}, {"S", "S", true},
      {std::string("\0", 1), "", false}, {"si", "s", false},
  };
  for (const Case& c : cases) EXPECT_EQ(text_equal(c.a, c.b), c.equal) << c.a << "|" << c.b;
}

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
      {{0x03, 0x2E}, "\x03"},                        // Ctrl+C is an ordinary key here
      {{0x00, 0x3B}, std::string("\0\x3B", 2)},      // F1
      {{0x00, 0x48}, std::string("\0\x48", 2)},      // Up
      {{0xE0, 0x48}, std::string("\0\x48", 2)},      // grey Up
      {{0x00, 0x2D}, std::string("\0\x2D", 2)},      // Alt+X
      {{0x00, 0x86}, std::string("\0\x86", 2)},      // F12
      {{0x00, 0x00}, ""},                            // Ctrl+Break
      {{0x00, 0x01}, ""},                            // an extended key nobody knows
  };
  for (const Case& c : cases) {
    SimulatedPc pc;
    pc.stdin_console = pc.stdout_console = true;
    pc.keys.push_back(c.key);
    TextValue first, second;
    run_on(pc, [&] {
      first = poll_key();
      second = poll_key();
    });
    EXPECT_EQ(first, c.text) << int(c.key.character) << "/" << int(c.key.scan);
    EXPECT_EQ(second, "");
  }
}

}  // namespace
}  // namespace volo::testing
