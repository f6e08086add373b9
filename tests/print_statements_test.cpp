// Print statements on the screen (redirected standard output) and on the
// printer, run on the simulated PC.
#include <gtest/gtest.h>

#include <cstring>

#include "console/print_statements.h"
#include "console/printer_channel.h"
#include "tests/support/simulated_run.h"
#include "tests/support/values.h"

namespace volo::testing {
namespace {

// Runs print statements against a simulated PC and compares the exact bytes that reach the screen
// and the printer. Most tests are tables whose rows pair a lambda of print calls with the expected
// text; the loop below each table gives each row a new SimulatedPc, so no column or printer state
// carries over. This helper serves tests that need just the outcome. Tests that set faults or read
// the open and close counters hold the PC themselves and call run_on directly.
RunOutcome run_statements(std::function<void()> body) {
  SimulatedPc pc;
  return run_on(pc, std::move(body));
}

// The text of 12345678: fourteen bytes, a whole zone.
const std::string kBig = " 1.234568E+07 ";
// The parentheses matter: with braces the initializer-list constructor would win and give a
// two-character string.
const std::string kZoneOfBlanks(14, ' ');

// Lets literals and std::string constants mix in one expected value; the views are read only
// during the call, and the result owns its bytes.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

TEST(PrintZones, ItemsLandOnZoneStarts) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string output;
  };
  const Case cases[] = {
      {"numbers in zones",
       [] {
         // " 1 " ends at column 3, so 11 blanks lead to column 14; "-10 " ends at 18 and 10 blanks
         // lead to 28.
         print_number(single(1), PrintSeparator::next_zone);
         print_number(single(-10), PrintSeparator::next_zone);
         print_number(single(0.5f), PrintSeparator::end_of_line);
       },
       " 1            -10            .5 \r\n"},
      {"a 14-byte item moves a whole zone on",
       [] {
         // The number ends exactly on the zone start at column 14, yet the separator still pads on
         // to column 28.
         print_number(single(12345678), PrintSeparator::next_zone);
         print_text("x", PrintSeparator::end_of_line);
       },
       joined({kBig, kZoneOfBlanks, "x\r\n"})},
      {"next zone from column 56 ends the line",
       [] {
         // Another zone would start at column 70 and leave 10 of the 80 columns, less than a zone,
         // so a line end is written instead of blanks.
         print_text(std::string(56, 'a'), PrintSeparator::next_zone);
         print_text("b", PrintSeparator::end_of_line);
       },
       std::string(56, 'a') + "\r\nb\r\n"},
      {"an item that does not fit starts a new line",
       [] {
         print_text(std::string(76, 'a'), PrintSeparator::adjacent);
         // " 100 " takes 5 bytes, and 76 + 5 passes column 80, so the line end comes before the
         // number.
         print_number(single(100), PrintSeparator::end_of_line);
       },
       std::string(76, 'a') + "\r\n 100 \r\n"},
      {"an empty item never breaks the line",
       [] {
         // The line is full at column 80, but the one line end expected is that of the last
         // statement.
         print_text(std::string(80, 'a'), PrintSeparator::adjacent);
         print_text("", PrintSeparator::adjacent);
         print_text("", PrintSeparator::end_of_line);
       },
       std::string(80, 'a') + "\r\n"},
      {"an item longer than the line at column 0 is not preceded by a line end",
       [] { print_text(std::string(90, 'a'), PrintSeparator::end_of_line); },
       std::string(90, 'a') + "\r\n"},
      {"all-14-byte rows wrap to the next line",
       [] {
         // The numbers start at columns 0, 28 and 56; the third ends at 70, where the separator
         // ends the line, so the fourth starts again at 0.
         for (int i = 0; i < 4; ++i) print_number(single(12345678), PrintSeparator::next_zone);
         print_number(single(12345678), PrintSeparator::end_of_line);
       },
       joined({kBig, kZoneOfBlanks, kBig, kZoneOfBlanks, kBig, "\r\n", kBig, kZoneOfBlanks, kBig,
               "\r\n"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_statements(c.body).output, c.output) << c.name;
  }
}

TEST(PrintZones, TheRoutingToThePrinterEndsWithTheStatement) {
  RunOutcome r = run_statements([] {
    // The routing holds up to the item printed with end_of_line; the second text has no
    // select_printer of its own and goes to the screen.
    select_printer();
    print_text("to printer", PrintSeparator::end_of_line);
    print_text("to screen", PrintSeparator::end_of_line);
  });
  EXPECT_EQ(r.printer, "to printer\r\n");
  EXPECT_EQ(r.output, "to screen\r\n");
}

TEST(PrinterBytes, ColumnAndLineEnds) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string printer;
  };
  const Case cases[] = {
      {"80 printable bytes then a line end give an empty line",
       [] {
         select_printer();
         // The 80th byte brings its own line end and the statement adds a second. On the screen,
         // 80 bytes and end_of_line give just one.
         print_text(std::string(80, 'p'), PrintSeparator::end_of_line);
       },
       std::string(80, 'p') + "\r\n\r\n"},
      {"the 80th byte ends the line by itself",
       [] {
         select_printer();
         // Unlike the 90-byte text on the screen, a long text is broken inside the item here.
         print_text(std::string(85, 'p'), PrintSeparator::end_of_line);
       },
       std::string(80, 'p') + "\r\n" + std::string(5, 'p') + "\r\n"},
      {"an LF inside a text goes as it is, also after a CR",
       [] {
         select_printer();
         // The CR goes out as CR LF, and the LF that follows it in the text is still sent, hence
         // "\r\n\n".
         print_text("a\nb\r\nc", PrintSeparator::end_of_line);
       },
       "a\nb\r\n\nc\r\n"},
      {"backspace at column 0 keeps the column at 0",
       [] {
         select_printer();
         // If the column dropped to -1, the 80 bytes that follow would stop at 79 and only one
         // line end would appear. The adjacent separator also keeps the printer selected for the
         // next call.
         print_text("\b", PrintSeparator::adjacent);
         print_text(std::string(80, 'p'), PrintSeparator::end_of_line);
       },
       "\b" + std::string(80, 'p') + "\r\n\r\n"},
      {"zones on the printer",
       [] {
         select_printer();
         print_number(single(1), PrintSeparator::next_zone);
         print_number(single(2), PrintSeparator::end_of_line);
       },
       " 1 " + std::string(11, ' ') + " 2 \r\n"},
  };
  for (const Case& c : cases) {
    RunOutcome r = run_statements(c.body);
    EXPECT_EQ(r.printer, c.printer) << c.name;
    EXPECT_EQ(r.output, "") << c.name;
  }
}

TEST(PrinterBytes, OpenedAtTheFirstByteOnlyAndClosedAtTheEnd) {
  SimulatedPc pc;
  run_on(pc, [] {
    select_printer();
    // An empty text sends no byte, so selecting the printer alone must not open it.
    print_text("", PrintSeparator::adjacent);
  });
  EXPECT_EQ(pc.printer_opens, 0);

  SimulatedPc printing;
  run_on(printing, [] {
    select_printer();
    print_text("x", PrintSeparator::end_of_line);
  });
  EXPECT_EQ(printing.printer_opens, 1);
  EXPECT_EQ(printing.printer_closes, 1);
}

TEST(PrinterBytes, FaultsEndTheRunWithTheirNumber) {
  struct Case {
    const char* name;
    std::function<void(SimulatedPc&)> setup;
    int status;
    std::string printed;
  };
  auto fault = [](PrinterWrite::Status status, int code, bool disk) {
    // Captures by value because the returned lambda runs in the loop below, after the parameters
    // of fault are gone.
    return [=](SimulatedPc& pc) {
      // The position counts from 0: "a" and "b" get through and the third byte of "abcd" fails,
      // which is why these rows expect "ab".
      pc.printer_fault_at = 2;
      pc.printer_fault = {status, code, disk};
    };
  };
  const Case cases[] = {
      {"no LPT1", [](SimulatedPc& pc) { pc.printer_present = false; }, 68, ""},
      {"not a character device", [](SimulatedPc& pc) { pc.printer_character_device = false; }, 68,
       ""},
      {"no port address", [](SimulatedPc& pc) { pc.port_address = 0; }, 68, ""},
      {"failed write", fault(PrinterWrite::Status::failed, 0, false), 68, "ab"},
      {"out of paper", fault(PrinterWrite::Status::critical_error, 9, false), 27, "ab"},
      {"not ready", fault(PrinterWrite::Status::critical_error, 2, false), 24, "ab"},
      {"not ready, disk", fault(PrinterWrite::Status::critical_error, 2, true), 71, "ab"},
      {"write fault", fault(PrinterWrite::Status::critical_error, 0x0A, false), 25, "ab"},
      {"write-protected", fault(PrinterWrite::Status::critical_error, 0, false), 70, "ab"},
      {"unknown unit", fault(PrinterWrite::Status::critical_error, 1, false), 68, "ab"},
      {"unknown media", fault(PrinterWrite::Status::critical_error, 7, false), 57, "ab"},
      {"unknown media, disk", fault(PrinterWrite::Status::critical_error, 7, true), 72, "ab"},
      {"other", fault(PrinterWrite::Status::critical_error, 0x0C, false), 57, "ab"},
  };
  for (const Case& c : cases) {
    SimulatedPc pc;
    c.setup(pc);
    RunOutcome r = run_on(pc, [] {
      select_printer();
      print_text("abcd", PrintSeparator::end_of_line);
      // Reached only if the fault failed to end the run; its text would then show up in the screen
      // output.
      print_text("never", PrintSeparator::end_of_line);
    });
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.printer, c.printed) << c.name;
    // The report goes to standard output and nothing else follows it.
    EXPECT_EQ(r.output.find("never"), std::string::npos) << c.name;
    // rfind with position 0 can match only at the start, so this checks that the report begins
    // with a line end.
    EXPECT_EQ(r.output.rfind("\r\n", 0), 0u) << c.name;
  }
}

}  // namespace
}  // namespace volo::testing
