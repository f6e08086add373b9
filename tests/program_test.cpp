// Whole runs of the built program with standard input and output on pipes,
// compared byte for byte.
#include <gtest/gtest.h>

#include <signal.h>

#include <regex>
#include <string>

#include "tests/support/process.h"

namespace volo::testing {
namespace {

const std::string kWorkedExampleInput = "1\r60\r50\r5\r25\r.75\r";

const std::string kPrompts[] = {
    "Tempo motore in seccondi           = ", "Peso con motore pieno in grammi    = ",
    "Peso con motore vuoto in grammi    = ", "Impulso medio in newton            = ",
    "Diametro in milimetri              = ", "fattore attrito aerodinamico (.85) = ",
    "Stampa s/n                         = "};

const std::string kHeader = "tempo {msec}  peso {gr}     acc. {m/s2}   vel. {K/h}    dis. {m}\r\n";

const std::string kWorkedExampleTable =
    kHeader +
    " 100           58            74            26            0 \r\n"
    " 200           58            75            53            1 \r\n"
    " 299           56            76            81            3 \r\n"
    " 399           55            76            108           6 \r\n"
    " 499           54            75            135           9 \r\n"
    " 599           53            74            162           13 \r\n"
    " 699           52            73            189           18 \r\n"
    " 799           51            71            215           24 \r\n"
    " 899           51            69            241           30 \r\n"
    " 999           50            67            265           37 \r\n"
    " 2999          50           -15            114           136 \r\n"
    " 4999          50           -11            30            175 \r\n"
    " 5839          50           -10           -1             178 \r\n";

// The dialogue as a redirected run writes it: each prompt with its entry.
std::string dialogue(const std::string& answer) {
  const std::string entries[] = {"1", "60", "50", "5", "25", ".75", answer};
  std::string text;
  for (int i = 0; i < 7; ++i) text += kPrompts[i] + entries[i] + "\r\n";
  return text;
}

const std::string kClosing = "\r\npremere un tasto\r\n";

ProcessResult run_volo(ProcessOptions options) {
  if (!options.environment.count("LPT1")) options.environment["LPT1"] = std::nullopt;
  if (!options.environment.count("NO87")) options.environment["NO87"] = std::nullopt;
  return run_process(VOLO_BINARY, options);
}

// The report line of a numbered error, with the place matched loosely.
std::string report_pattern(const std::string& message) {
  return "\r\n" + message + " nel modulo VOLOMOD  all'indirizzo [0-9A-F]{4}:[0-9A-F]{4}\r\n";
}

TEST(RedirectedRun, WorkedExampleWithoutPrinter) {
  ProcessResult r = run_volo({.input = kWorkedExampleInput + "n\r"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, dialogue("n") + "\r\n" + kWorkedExampleTable + kClosing);
  EXPECT_EQ(r.errors, "");
}

TEST(RedirectedRun, KeyWaitTakesOneByteAndTheRestIsLeft) {
  ProcessResult r = run_volo({.input = kWorkedExampleInput + "n\rxyz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, dialogue("n") + "\r\n" + kWorkedExampleTable + kClosing);
}

TEST(RedirectedRun, WorkedExampleOnThePrinterFile) {
  TemporaryDirectory dir;
  const std::string printer = dir.file("lpt1.txt");
  write_file(printer, "earlier\r\n");
  ProcessResult r =
      run_volo({.input = kWorkedExampleInput + "s\r", .environment = {{"LPT1", printer}}});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, dialogue("s") + "\r\n" + kWorkedExampleTable + kClosing);
  const std::string echo = kPrompts[0] + " 1 \r\n" + kPrompts[1] + " 60 \r\n" + kPrompts[2] +
                           " 50 \r\n" + kPrompts[3] + " 5 \r\n" + kPrompts[4] + " 25 \r\n" +
                           kPrompts[5] + " .75 \r\n" + kPrompts[6] + "s\r\n";
  EXPECT_EQ(read_file(printer), "earlier\r\n" + echo + "\r\n" + kWorkedExampleTable);
}

TEST(RedirectedRun, OnlyTheExactAnswersPrint) {
  for (const std::string answer : {"n", "si", "", " s", "y"}) {
    TemporaryDirectory dir;
    const std::string printer = dir.file("lpt1.txt");
    ProcessResult r = run_volo(
        {.input = kWorkedExampleInput + answer + "\r", .environment = {{"LPT1", printer}}});
    EXPECT_EQ(r.status, 0) << "answer '" << answer << "'";
    // " s" is taken as "s": blanks before a text item are skipped.
    EXPECT_EQ(file_exists(printer), answer == " s") << "answer '" << answer << "'";
  }
}

TEST(RedirectedRun, SameTableWithTheSoftwareArithmetic) {
  for (const std::string value : {"", "   ", "  software arithmetic"}) {
    ProcessResult r =
        run_volo({.input = kWorkedExampleInput + "n\r", .environment = {{"NO87", value}}});
    EXPECT_EQ(r.status, 0);
    const std::string echo = value.find_first_not_of(' ') == std::string::npos
                                 ? ""
                                 : value.substr(value.find_first_not_of(' ')) + "\r\n";
    EXPECT_EQ(r.output, echo + dialogue("n") + "\r\n" + kWorkedExampleTable + kClosing)
        << "NO87='" << value << "'";
  }
}

TEST(RedirectedRun, RunTimeErrorsEndWithTheirReportAndNumber) {
  struct Case {
    std::string input;
    std::string message;
    int status;
  };
  const Case cases[] = {
      // Full mass 0: the first powered step divides by zero.
      {"1\r0\r50\r5\r25\r.75\rn\r", "Divisione per zero", 11},
      // Full mass 0 and thrust 0: zero divided by zero.
      {"1\r0\r50\r0\r25\r.75\rn\r", "Overflow", 6},
      // Every entry empty.
      {"\r\r\r\r\r\r\r", "Overflow", 6},
      // The input ends inside a prompt.
      {"1\r60\r", "Input oltre la fine del file", 62},
  };
  for (const Case& c : cases) {
    for (const char* no87 : {static_cast<const char*>(nullptr), ""}) {
      ProcessOptions options{.input = c.input};
      if (no87) options.environment["NO87"] = no87;
      ProcessResult r = run_volo(options);
      EXPECT_EQ(r.status, c.status) << c.message;
      EXPECT_TRUE(std::regex_search(r.output, std::regex(report_pattern(c.message) + "$")))
          << r.output;
    }
  }
}

TEST(RedirectedRun, DivisionByZeroAfterTheHeader) {
  ProcessResult r = run_volo({.input = "1\r0\r50\r5\r25\r.75\rn\r"});
  const std::string before =
      dialogue("n").replace(dialogue("n").find("= 60"), 4, "= 0") + "\r\n" + kHeader;
  ASSERT_GE(r.output.size(), before.size());
  EXPECT_EQ(r.output.substr(0, before.size()), before);
  const std::string report = r.output.substr(before.size());
  EXPECT_EQ(report.size(), 2u + 62u + 2u) << report;
}

TEST(RedirectedRun, ErrorPlacesDifferByPlaceAndRepeatByPlace) {
  auto place_of = [](const std::string& input) {
    ProcessResult r = run_volo({.input = input});
    std::smatch m;
    std::regex_search(r.output, m, std::regex("all'indirizzo ([0-9A-F:]{9})"));
    return m.str(1);
  };
  const std::string powered = place_of("1\r0\r50\r5\r25\r.75\rn\r");
  const std::string coasting = place_of("1\r60\r0\r5\r25\r.75\rn\r");
  EXPECT_FALSE(powered.empty());
  EXPECT_NE(powered, coasting);
  EXPECT_EQ(powered, place_of("2\r0\r40\r7\r20\r.5\rn\r"));
}

TEST(RedirectedRun, BadEntriesAreAskedAgain) {
  ProcessResult r = run_volo({.input = "12abc\r1E39\r1\r60\r50\r5\r25\r.75\rn\r"});
  EXPECT_EQ(r.status, 0);
  const std::string redo = "\r\nRicominciare da capo\r\n";
  const std::string expected = kPrompts[0] + "12abc\r\n" + redo + kPrompts[0] + "1E39\r\n" +
                               "\r\nOverflow" + redo + dialogue("n") + "\r\n" +
                               kWorkedExampleTable + kClosing;
  EXPECT_EQ(r.output, expected);
}

TEST(RedirectedRun, LinesEndedByCrLfOrLfAndZeroBytesEnterAsFE) {
  ProcessResult r = run_volo({.input = "1\r\n60\r\n50\r\n5\r\n25\r\n.75\r\nn\r\n"});
  EXPECT_EQ(r.status, 0);
  // The LF after the answer is the key that ends the wait.
  EXPECT_EQ(r.output, dialogue("n") + "\r\n" + kWorkedExampleTable + kClosing);

  // A file written on this system, as a here-document gives it.
  ProcessResult lf = run_volo({.input = "1\n60\n50\n5\n25\n.75\nn\n"});
  EXPECT_EQ(lf.status, 0) << lf.output;
  EXPECT_EQ(lf.output, dialogue("n") + "\r\n" + kWorkedExampleTable + kClosing);

  ProcessResult z = run_volo({.input = kWorkedExampleInput + std::string("n\0", 2) + "\r"});
  const std::string with_fe = dialogue("n\xFE");
  EXPECT_EQ(z.output.substr(0, with_fe.size()), with_fe);
}

// Bytes of a redirected standard input mean what they mean typed; with
// standard output redirected too nothing of the editing is written, only
// each finished line.
TEST(RedirectedRun, ControlBytesEditTheEntries) {
  // 1Bh clears, 08h deletes, 0Bh (Ctrl+K) goes to the start of the line.
  ProcessResult edited = run_volo({.input = "21\x1b"
                                            "1\r6x\b0\rx0\x0b"
                                            "5\r5\r25\r.75\rn\r"});
  EXPECT_EQ(edited.status, 0);
  EXPECT_EQ(edited.output, dialogue("n") + "\r\n" + kWorkedExampleTable + kClosing);

  // 03h is Ctrl+C: the user break, right after the prompt, as nothing of
  // the unfinished line was written.
  ProcessResult broken = run_volo({.input = "12\x03"
                                            "1\r"});
  EXPECT_EQ(broken.status, 130);
  EXPECT_EQ(broken.output, kPrompts[0] + "*Interruzione*");
}

// A closed standard input (<&-) is an input at its end.
TEST(StandardHandles, NoStandardInputAtAll) {
  ProcessResult r = run_volo({.close_input = true});
  EXPECT_EQ(r.status, 62);
  EXPECT_TRUE(std::regex_search(
      r.output,
      std::regex("^" + kPrompts[0] + report_pattern("Input oltre la fine del file") + "$")))
      << r.output;
}

// Closed output handles take what is written; the program's own descriptors
// (here the printer file) lie above them.
TEST(StandardHandles, ClosedOutputsTakeWhatIsWritten) {
  TemporaryDirectory dir;
  const std::string printer = dir.file("lpt1.txt");
  ProcessResult r = run_volo({.input = kWorkedExampleInput + "s\r",
                              .close_outputs = true,
                              .environment = {{"LPT1", printer}}});
  EXPECT_EQ(r.status, 0);
  const std::string printed = read_file(printer);
  ASSERT_GE(printed.size(), kWorkedExampleTable.size());
  EXPECT_EQ(printed.substr(printed.size() - kWorkedExampleTable.size()), kWorkedExampleTable);
}

// A write to standard output that fails ends the run with 57 and one line
// on standard error; a reader that went away ends it quietly with 141.
TEST(StandardHandles, AFailedWriteEndsTheRun) {
  TemporaryDirectory dir;
  const std::string input = kWorkedExampleInput + "n\r";
  ProcessResult full = run_volo({.input = input, .output_path = "/dev/full"});
  EXPECT_EQ(full.status, 57);
  EXPECT_EQ(full.errors, "volo: cannot write to standard output: No space left on device\n");

  // A file-size limit is a failed write, not the end of the process.
  ProcessResult limited =
      run_volo({.input = input, .output_path = dir.file("out"), .file_size_limit = 100});
  EXPECT_EQ(limited.status, 57);
  EXPECT_EQ(limited.errors, "volo: cannot write to standard output: File too large\n");

  ProcessResult head = run_volo({.input = input, .output_limit = 10});
  EXPECT_EQ(head.status, 141);
  EXPECT_EQ(head.output, kPrompts[0].substr(0, 10));
  EXPECT_EQ(head.errors, "");
}

// With no keyboard to read, a SIGINT while the run waits for its input is
// the user break.
TEST(StandardHandles, AnInterruptWhileWaitingForInputIsAUserBreak) {
  ProcessResult r = run_volo({.input = "1\r6",
                              .signal = ProcessOptions::Signal{
                                  .after_output = kPrompts[1], .signal = SIGINT, .delay_ms = 100}});
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.output, kPrompts[0] + "1\r\n" + kPrompts[1] + "*Interruzione*");
}

TEST(RedirectedRun, EndOfInputAtTheKeyWaitIsAnOrderlyEnd) {
  ProcessResult r = run_volo({.input = kWorkedExampleInput + "n\r"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.substr(r.output.size() - kClosing.size()), kClosing);
}

}  // namespace
}  // namespace volo::testing
