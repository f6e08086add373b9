// The printer of the built program: a device or a file named by LPT1, or the
// print spooler's lp command when LPT1 is unset; and how failed writes are
// reported.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "console/run.h"
#include "platform/posix_printer.h"
#include "tests/support/process.h"

namespace volo::testing {
namespace {

const std::string kEntries = "1\r60\r50\r5\r25\r.75\r";
const std::string kPrintPrompt = "Stampa s/n                         = ";
const std::string kClosing = "\r\npremere un tasto\r\n";

ProcessResult run_volo(ProcessOptions options) {
  for (const char* name : {"LPT1", "NO87"}) {
    if (!options.environment.count(name)) options.environment[name] = std::nullopt;
  }
  return run_process(VOLO_BINARY, options);
}

// The bytes that a run with these entries and the answer "s" prints, as a
// printer file receives them.
std::string printed_bytes(const std::string& entries) {
  TemporaryDirectory dir;
  const std::string file = dir.file("lpt1.txt");
  std::string input = entries;
  input += "s\r";
  ProcessResult r = run_volo({.input = input, .environment = {{"LPT1", file}}});
  EXPECT_EQ(r.status, 0) << r.output;
  return read_file(file);
}

// A stand-in for the spooler's lp command, first on the program's PATH. It
// copies its standard input to `job`, takes a moment as a spooler would,
// then writes `done`. It talks on its standard output and error, which the
// program must silence.
class StandInSpooler {
 public:
  StandInSpooler() {
    const std::string script = dir_.file("lp");
    write_file(script,
               "#!/bin/sh\n"
               "echo 'request id is stand-in-1'\n"
               "echo 'stand-in on standard error' >&2\n"
               "cat > '" +
                   dir_.file("job") +
                   "'\n"
                   "sleep 0.2\n"
                   ": > '" +
                   dir_.file("done") + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  std::optional<std::string> path() const {
    const char* path = std::getenv("PATH");
    return dir_.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  }
  bool started() const { return file_exists(dir_.file("job")); }
  bool done() const { return file_exists(dir_.file("done")); }
  std::string job() const { return read_file(dir_.file("job")); }

 private:
  TemporaryDirectory dir_;
};

// The report line of a numbered error, with the place matched loosely.
std::regex report(const std::string& message) {
  return std::regex("\r\n" + message +
                    " nel modulo VOLOMOD  all'indirizzo [0-9A-F]{4}:[0-9A-F]{4}\r\n");
}

TEST(Printer, FaultsEndTheRunAtTheFirstEchoByte) {
  TemporaryDirectory dir;
  TemporaryDirectory empty;
  make_fifo(dir.file("unread"));
  struct Case {
    const char* name;
    std::map<std::string, std::optional<std::string>> environment;
    std::string message;
    int status;
  };
  const Case cases[] = {
      {"a full device", {{"LPT1", "/dev/full"}}, "Carta esaurita", 27},
      {"a missing directory",
       {{"LPT1", dir.file("missing/lpt1.txt")}},
       "Periferica non disponibile",
       68},
      {"a directory", {{"LPT1", dir.path()}}, "Periferica non disponibile", 68},
      {"a named pipe that nobody reads",
       {{"LPT1", dir.file("unread")}},
       "Periferica non disponibile",
       68},
      {"no lp command on PATH", {{"PATH", empty.path()}}, "Periferica non disponibile", 68},
  };
  for (const Case& c : cases) {
    ProcessResult r = run_volo({.input = kEntries + "s\r", .environment = c.environment});
    EXPECT_EQ(r.status, c.status) << c.name;
    // The dialogue, then the report and nothing else: no table follows.
    const std::size_t answered = r.output.find(kPrintPrompt + "s\r\n");
    ASSERT_NE(answered, std::string::npos) << c.name << ": " << r.output;
    const std::string rest = r.output.substr(answered + kPrintPrompt.size() + 3);
    EXPECT_TRUE(std::regex_match(rest, report(c.message))) << c.name << ": " << rest;
  }
  EXPECT_FALSE(file_exists(dir.file("missing")));
}

TEST(Printer, OtherAnswersNeverOpenIt) {
  for (const std::string answer : {"n", "si", ""}) {
    StandInSpooler spooler;
    TemporaryDirectory dir;
    for (const std::optional<std::string>& lpt1 :
         {std::optional<std::string>(), std::optional<std::string>("/dev/full"),
          std::optional<std::string>(dir.file("missing/lpt1.txt"))}) {
      ProcessResult r = run_volo({.input = kEntries + answer + "\r",
                                  .environment = {{"LPT1", lpt1}, {"PATH", spooler.path()}}});
      EXPECT_EQ(r.status, 0) << "answer '" << answer << "', LPT1 " << lpt1.value_or("unset");
    }
    EXPECT_FALSE(spooler.started()) << "answer '" << answer << "'";
  }
}

TEST(Spooler, GetsEveryPrinterByteAndIsWaitedFor) {
  const std::string expected = printed_bytes(kEntries);
  StandInSpooler spooler;
  ProcessResult r =
      run_volo({.input = kEntries + "s\r", .environment = {{"PATH", spooler.path()}}});
  EXPECT_EQ(r.status, 0) << r.output;
  // The program ended only after lp had taken the whole job and ended.
  EXPECT_TRUE(spooler.done());
  EXPECT_EQ(spooler.job(), expected);
  // lp's own words go nowhere.
  EXPECT_EQ(r.output.find("stand-in"), std::string::npos);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.output.substr(r.output.size() - kClosing.size()), kClosing);
}

TEST(Spooler, ATerminationRequestAfterPrintingStillHandsOverTheJob) {
  const std::string expected = printed_bytes(kEntries);
  StandInSpooler spooler;
  // The program waits for its closing key on an input that stays open.
  ProcessResult r = run_volo({.input = kEntries + "s\r",
                              .environment = {{"PATH", spooler.path()}},
                              .signal = ProcessOptions::Signal{.after_output = kClosing}});
  EXPECT_EQ(r.status, 128 + 15);
  EXPECT_TRUE(spooler.done());
  EXPECT_EQ(spooler.job(), expected);
  EXPECT_EQ(r.output.substr(r.output.size() - kClosing.size()), kClosing);
}

TEST(Printer, ATerminationRequestEndsAWriteThatWaits) {
  TemporaryDirectory dir;
  FullPipe printer(dir.file("busy"));
  // The signal comes while the first echo byte waits for the full pipe.
  ProcessResult r =
      run_volo({.input = kEntries + "s\r",
                .environment = {{"LPT1", dir.file("busy")}},
                .signal = ProcessOptions::Signal{.after_output = kPrintPrompt, .delay_ms = 300}});
  EXPECT_EQ(r.status, 128 + 15);
  EXPECT_EQ(printer.bytes_after_filling(), "");
  const std::string answered = kPrintPrompt + "s\r\n";
  EXPECT_EQ(r.output.substr(r.output.size() - answered.size()), answered);
}

TEST(PrinterWriteFailure, ErrnoGivesTheNumberedError) {
  struct Case {
    int error;
    int device_number;  // on a character device
    int other_number;   // on a file or the spooler's pipe
  };
  const Case cases[] = {
      {ENOSPC, 27, 27}, {EAGAIN, 24, 71}, {EBUSY, 24, 71},  {ETIMEDOUT, 24, 71},
      {EIO, 25, 25},    {ENXIO, 68, 68},  {ENODEV, 68, 68}, {EROFS, 70, 70},
      {EACCES, 70, 70}, {EPERM, 70, 70},  {EFBIG, 57, 57},  {EPIPE, 68, 68},
  };
  auto number = [](const PrinterWrite& w) {
    // A failed write without a critical error is error 68.
    return w.status == PrinterWrite::Status::failed
               ? 68
               : critical_error_number(w.critical_code, w.disk_error);
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number(posix::printer_write_failure(c.error, true)), c.device_number) << c.error;
    EXPECT_EQ(number(posix::printer_write_failure(c.error, false)), c.other_number) << c.error;
  }
  EXPECT_EQ(posix::printer_write_failure(EPIPE, true).status, PrinterWrite::Status::failed);
}

}  // namespace
}  // namespace volo::testing
