// volo-sim as a script sees it: quantities read as the dialogue reads an
// entry, exit statuses and one-line errors, help and version, the formats.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/volo_sim_process.h"
#include "volo-sim/commands/command_descriptions.h"
#include "volo-sim/input/quantities.h"

namespace volo::testing {
namespace {

// One line on standard error beginning "volo-sim: ".
void expect_one_line_error(const ProcessResult& r, const std::string& part) {
  // Passing position 0 to rfind makes it try a match at the very start and nowhere else, so this
  // is a prefix test.
  EXPECT_EQ(r.errors.rfind("volo-sim: ", 0), 0u) << r.errors;
  // An empty text would slip through the next check: find would return npos, and size() - 1 would
  // wrap around to the same value. ASSERT leaves this helper alone; the calling test goes on.
  ASSERT_FALSE(r.errors.empty());
  // The first line end must also be the last byte, which rules out both a second line and a
  // missing line end.
  EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors;
  EXPECT_NE(r.errors.find(part), std::string::npos) << r.errors;
}

// Calls the reader directly instead of running the program, so each accepted or refused spelling
// is checked down to its bits or its problem text.
TEST(Entries, ReadAsTheDialogueReadsThem) {
  struct Case {
    const char* text;
    float value;
  };
  // Blanks are dropped even inside a number, so "2 . 5" gives 2.5 and "1 000" gives 1000. D serves
  // as an exponent letter like E, and an exponent without digits counts as zero. &H is hexadecimal
  // read as a signed 16-bit number, hence &HFFFF is -1; a plain & is octal, so &17 is 8 + 7 = 15.
  // A lone sign reads as 0, and 1e-50, too small for binary32, becomes 0 and is not refused.
  const std::vector<Case> accepted{
      {"2.5", 2.5f},   {" 2.5 ", 2.5f}, {"+2.5", 2.5f},  {"25E-1", 2.5f},
      {"25d-1", 2.5f}, {"2.5!", 2.5f},  {"2 . 5", 2.5f}, {".85", 0.85f},
      {"&H10", 16},    {"&HFFFF", -1},  {"&17", 15},     {"15%", 15},
      {"1 000", 1000}, {"5E", 5},       {"-", 0},        {"1e-50", 0},
  };
  for (const Case& c : accepted) {
    const vsim::EntryReading reading = vsim::read_entry(c.text);
    // ASSERT, because the next line dereferences the value.
    ASSERT_TRUE(reading.value) << c.text << ": " << reading.problem;
    // Bits are compared, not floats: == would take -0 for 0, while "-" and "1e-50" have to give a
    // zero with its sign bit clear.
    EXPECT_EQ(reading.value->bits(), std::bit_cast<std::uint32_t>(c.value)) << c.text;
  }
  struct Refused {
    const char* text;
    const char* problem;
  };
  // The other side of the accepted list: % fits the whole number 15 but not 1.5, and 1E39 lies
  // above the largest binary32 value, about 3.4E38, so overflow is refused although underflow is
  // not.
  const std::vector<Refused> refused{
      {"12abc", "is not a number"},
      {"1.2.3", "is not a number"},
      {"5,", "is not a number"},
      {"5 6x", "is not a number"},
      {"1E39", "is beyond the binary32 range"},
      {"1.5%", "has a type suffix that does not fit"},
      {"", "is empty"},
      {"  ", "is empty"},
  };
  for (const Refused& c : refused) {
    const vsim::EntryReading reading = vsim::read_entry(c.text);
    EXPECT_FALSE(reading.value) << c.text;
    // Matched as a prefix, so the reader may add detail after these words.
    EXPECT_EQ(reading.problem.rfind(c.problem, 0), 0u) << c.text << ": " << reading.problem;
  }
}

// Status 2 stands for a command line that cannot be used, status 1 for a well-formed one whose
// work fails, here a file that cannot be opened. In both cases standard output stays empty, so a
// script never takes an error for results.
TEST(CommandLine, ExitStatusesAndOneLineErrors) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* part;
  };
  // The part is looked for anywhere in the line, so these rows fix the status and the telling
  // words; the exact wording is fixed by the next test.
  const std::vector<Case> cases{
      {{}, 2, "expected a command"},
      {{"soar"}, 2, "soar"},
      {{"fly", "--bogus", "1"}, 2, "--bogus"},
      {{"fly", "1", "60", "50", "5", "25"}, 2, "expected the six quantities"},
      {{"fly", "--burn", "1", "--full", "60", "--empty", "50", "--thrust", "5", "--diameter", "25"},
       2,
       "--drag is missing; expected the drag factor"},
      {{"fly", "1", "60", "50", "5", "25", "12abc"},
       2,
       "the 6th value '12abc' is not a number; expected the drag factor"},
      {{"fly", "1", "60", "50", "5", "25", "1E39"}, 2, "beyond the binary32 range"},
      {{"fly", "1", "60", "50", "5", "25", ".75", "--burn", "2"},
       2,
       "the 1st value '1' and --burn both give the burn time"},
      {{"fly", "1", "60", "50", "5", "25", ".75", "--format", "xml"}, 2, "xml"},
      {{"fly", "1", "60", "50", "5", "25", ".75", "--every", "0"}, 2, "--every"},
      {{"fly", "--rocket", "30", "1", "60", "50", "5", "25", ".75"}, 2, "--rocket needs --motor"},
      {{"batch", "/nonexistent/rows.csv"}, 1, "/nonexistent/rows.csv: cannot be opened"},
      {{"batch", "--jobs", "0", "-"}, 2, "--jobs"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = volo_sim(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.part << ": " << r.errors;
    expect_one_line_error(r, c.part);
    EXPECT_TRUE(r.output.empty()) << c.part;
    // Without arguments there is no command to name, so the hint has to be the program's own help.
    // Otherwise the shorter ending fits both "volo-sim --help)" and "volo-sim fly --help)". A
    // status 1 error is not checked for a hint.
    if (c.status == 2) {
      EXPECT_NE(r.errors.find(c.arguments.empty() ? " (see volo-sim --help)\n" : " --help)\n"),
                std::string::npos)
          << r.errors;
    }
  }
}

// Every usage error ends by naming the help of the command it was made in;
// a mistyped command is answered with the nearest one.
TEST(CommandLine, UsageErrorsNameTheHelp) {
  struct Case {
    std::vector<std::string> arguments;
    const char* line;
  };
  // Each line is compared whole, so a changed message, choice list or limit has to be changed here
  // too. The numeric cases sit around the limits: 99999999999999999999 does not fit in 64 bits and
  // must still be reported as above 100000000, and 18446744073709551616 is one more than the
  // largest seed.
  const std::vector<Case> cases{
      {{"flt", "1", "60", "50", "5", "25", ".75"},
       "volo-sim: unknown command 'flt'; did you mean 'fly'? (see volo-sim --help)\n"},
      {{"fit_drag"},
       "volo-sim: unknown command 'fit_drag'; did you mean 'fit-drag'? "
       "(see volo-sim --help)\n"},
      {{"launch"},
       "volo-sim: unknown command 'launch'; expected fly, batch, sweep, fit-drag, "
       "disperse, motors or design (see volo-sim --help)\n"},
      {{"fly", "--bogus"}, "volo-sim: unknown option '--bogus' (see volo-sim fly --help)\n"},
      {{"--bogus"}, "volo-sim: unknown option '--bogus' (see volo-sim --help)\n"},
      {{"batch", "a.csv", "b.csv"},
       "volo-sim: unexpected value 'b.csv'; expected volo-sim batch "
       "[OPTIONS] [FILE|-] (see volo-sim batch --help)\n"},
      {{"fly", "1", "60", "50", "5", "25", ".75", "--format", "xml"},
       "volo-sim: --format 'xml' is not one of its choices; expected table, csv or json "
       "(see volo-sim fly --help)\n"},
      {{"batch", "--separator", "|", "-"},
       "volo-sim: --separator '|' is not one of its choices; expected ',' or ';' "
       "(see volo-sim batch --help)\n"},
      {{"fly", "1", "60", "50", "5", "25", ".75", "--jobs", "0"},
       "volo-sim: --jobs '0' is below 1; expected a whole number from 1 to 4096 "
       "(see volo-sim fly --help)\n"},
      {{"disperse", "1", "60", "50", "5", "25", ".75", "--spread", "drag=1", "--samples", "x"},
       "volo-sim: --samples 'x' is not a whole number; expected a whole number from 1 to "
       "100000000 (see volo-sim disperse --help)\n"},
      {{"disperse", "1", "60", "50", "5", "25", ".75", "--spread", "drag=1", "--samples",
        "99999999999999999999"},
       "volo-sim: --samples '99999999999999999999' is above 100000000; expected a whole number "
       "from 1 to 100000000 (see volo-sim disperse --help)\n"},
      {{"sweep", "1", "60", "50", "5", "25", "--vary"},
       "volo-sim: --vary is given without its value; expected --vary NAME=RANGE "
       "(see volo-sim sweep --help)\n"},
      {{"fly", "1", "60", "50", "5\x01x", "25", ".75"},
       "volo-sim: the 4th value '5\\x01x' is not a number; expected the average thrust in "
       "newtons (see volo-sim fly --help)\n"},
      {{"sweep", "--vary", "drag=1", "1", "60", "50", "5"},
       "volo-sim: expected the quantities burn full empty thrust diameter as values, got 4 "
       "(see volo-sim sweep --help)\n"},
      {{"disperse", "1", "60", "50", "5", "25", ".75", "--spread", "drag=1", "--seed", "-1"},
       "volo-sim: --seed '-1' is negative; expected a whole number from 0 to "
       "18446744073709551615 (see volo-sim disperse --help)\n"},
      {{"disperse", "1", "60", "50", "5", "25", ".75", "--spread", "drag=1", "--seed",
        "18446744073709551616"},
       "volo-sim: --seed '18446744073709551616' is beyond 2^64 - 1; expected a whole number "
       "from 0 to 18446744073709551615 (see volo-sim disperse --help)\n"},
      {{"disperse", "1", "60", "50", "5", "25", ".75", "--spread", "drag=1", "--seed", "1e3"},
       "volo-sim: --seed '1e3' is not a whole number; expected a whole number from 0 to "
       "18446744073709551615 (see volo-sim disperse --help)\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = volo_sim(c.arguments);
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(r.errors, c.line);
  }
  // The counterpart of the refused seeds above: 2^64 - 1 itself is accepted and comes back in the
  // output. One sample keeps the run short.
  const ProcessResult largest =
      volo_sim({"disperse", "1", "60", "50", "5", "25", ".75", "--spread", "drag=1", "--samples",
                "1", "--seed", "18446744073709551615", "--format", "json"});
  ASSERT_EQ(largest.status, 0) << largest.errors;
  EXPECT_EQ(nlohmann::json::parse(largest.output)["seed"], 18446744073709551615ull);
}

// Each command's help lists each of its options once, with the help text of
// its description, and no option that is not described.
TEST(CommandLine, HelpListsEachDescribedOptionOnce) {
  // Blanks and line ends as one blank: the help fills its texts into lines.
  const auto words = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      // Skips a blank at the start or after another blank, so "a\n    b" becomes "a b". One blank
      // at the end survives, which lets the search for " help " below match the last text of the
      // output too.
      if ((c == ' ' || c == '\n') && (out.empty() || out.back() == ' ')) continue;
      out += c == '\n' ? ' ' : c;
    }
    return out;
  };
  const auto count = [](const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches would be counted as
    // well.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  };
  for (const vsim::CommandInfo& command : vsim::command_infos()) {
    const ProcessResult r = volo_sim({std::string(command.name), "--help"});
    ASSERT_EQ(r.status, 0) << command.name;
    std::size_t listed = 0;
    for (const vsim::OptionInfo& option : vsim::option_infos()) {
      // Options of other commands are passed over here; if the help listed one of them, the count
      // of lines below would come out too high.
      if (!option.commands.has(command.command)) continue;
      ++listed;
      // Rebuilds the start of the option's line as the help prints it: two blanks, the flag, then
      // the value's name if it takes one.
      std::string line = "  " + vsim::option_flag(option);
      if (!option.value.empty()) (line += ' ') += option.value;
      const std::string help = words(vsim::option_help(option));
      // A long option has its help on the next line.
      EXPECT_EQ(count(r.output, "\n" + line + " ") + count(r.output, "\n" + line + "\n"), 1u)
          << command.name << ": " << line;
      // Exactly one match means that two options of a command cannot share a help text, nor can
      // one option's text appear as whole words within another's.
      EXPECT_EQ(count(words(r.output), " " + help + " "), 1u)
          << command.name << ": " << option.name;
    }
    // Every listed option is one of those.
    std::size_t lines = 0;
    // Counts the lines indented by exactly two blanks that start with an option or one of the
    // positional names; at + 3 steps over the line end and the blanks. Continuation lines are
    // indented further and do not match. A positional with a new name has to be added to this
    // list, or the count falls short of the described options.
    for (std::size_t at = r.output.find("\n  "); at != std::string::npos;
         at = r.output.find("\n  ", at + 1)) {
      if (r.output.compare(at + 3, 2, "--") == 0 ||
          r.output.compare(at + 3, 10, "quantities") == 0 ||
          r.output.compare(at + 3, 5, "file ") == 0 || r.output.compare(at + 3, 6, "query ") == 0 ||
          r.output.compare(at + 3, 12, "design-file ") == 0) {
        ++lines;
      }
    }
    EXPECT_EQ(lines, listed) << r.output;
    // The first example must end its line, so it is shown whole and not broken up; front() needs
    // each command to have at least one.
    EXPECT_NE(r.output.find(std::string(command.examples.front()) + "\n"), std::string::npos);
  }
}

// The manual page in docs/ is the one the program makes from its
// descriptions (regenerate it with the target volo-sim-manual).
TEST(CommandLine, ManualPageIsGenerated) {
  const ProcessResult r = volo_sim({"--manual"});
  ASSERT_EQ(r.status, 0) << r.errors;
  // Binary mode keeps the bytes as they are in the file. If the page cannot be opened, it reads as
  // empty and the comparison fails.
  std::ifstream in(std::string(VOLO_SOURCE_DIR) + "/docs/volo-sim.1", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(r.output, page) << "docs/volo-sim.1 differs from what volo-sim --manual makes";
  for (const vsim::OptionInfo& option : vsim::option_infos()) {
    if (option.positional) continue;
    std::string roff_name = "\\-\\-";
    // In roff a hyphen meant literally is written \-, so a name a-b is looked for as \-\-a\-b.
    for (char c : option.name) roff_name += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(page.find(roff_name), std::string::npos) << option.name;
  }
}

// -5 begins like an option but has to be taken as the fourth quantity.
TEST(CommandLine, NegativeValuesAsPositionalQuantities) {
  const ProcessResult r = volo_sim({"fly", "1", "60", "50", "-5", "25", ".75", "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const auto json = nlohmann::json::parse(r.output);
  EXPECT_EQ(json["inputs"]["thrust"], -5);
  // A negative thrust cannot happen: flown, but not a flight like the others.
  EXPECT_EQ(json["summary"]["status"], "invalid");
  // JSON arrays compare element by element, so the order of the warnings is fixed here as well.
  EXPECT_EQ(json["summary"]["warnings"],
            nlohmann::json::parse(R"(["low_thrust_to_weight","negative_quantity"])"));
}

TEST(CommandLine, HelpWithExamplesAndVersion) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"}, {"fly", "--help"}, {"batch", "--help"}}) {
    const ProcessResult r = volo_sim(arguments);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("Usage:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Examples:\n  volo-sim "), std::string::npos) << r.output;
    EXPECT_TRUE(r.errors.empty());
  }
  const ProcessResult fly_help = volo_sim({"fly", "--help"});
  EXPECT_NE(fly_help.output.find("--every"), std::string::npos);
  EXPECT_NE(fly_help.output.find("--motor"), std::string::npos);
  const ProcessResult version = volo_sim({"--version"});
  EXPECT_EQ(version.status, 0);
  // A prefix, so that a new version number does not break the test.
  EXPECT_EQ(version.output.rfind("volo-sim ", 0), 0u);
}

// Every format records what produced it; JSON parses; CSV is one table, the
// rows, or with --summary-only the summary's header and row; the table's
// figures are rounded for reading.
TEST(Fly, FormatsRecordTheQuantities) {
  const std::vector<std::string> flight{"fly", "1", "60", "50", "5", "25", ".75"};
  std::vector<std::string> json_arguments = flight;
  // The long form, one row per step, is what makes the row count below exact.
  json_arguments.insert(json_arguments.end(), {"--format", "json", "--every", "1"});
  const ProcessResult json = volo_sim(json_arguments);
  ASSERT_EQ(json.status, 0) << json.errors;
  const auto document = nlohmann::json::parse(json.output);
  EXPECT_EQ(document["inputs"]["drag"], 0.75);  // shortest text of the binary32 0.75
  EXPECT_TRUE(document["inputs"]["motor"].is_null());
  // Coasting ends at its pass 243: 1000 + 242 steps and the final row.
  EXPECT_EQ(document["rows"].size(), 1243u);
  EXPECT_EQ(document["summary"]["status"], "ok");
  EXPECT_TRUE(document["summary"]["warnings"].empty());

  std::vector<std::string> csv_arguments = flight;
  csv_arguments.insert(csv_arguments.end(), {"--format", "csv"});
  const ProcessResult csv = volo_sim(csv_arguments);
  ASSERT_EQ(csv.status, 0);
  std::istringstream lines(csv.output);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "time_ms,mass_g,acceleration_m_s2,velocity_km_h,height_m");
  std::size_t rows = 0;
  while (std::getline(lines, line)) {
    // Four commas make five fields, as in the header; the count works because no field here holds
    // a comma.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 4) << "row " << rows << ": " << line;
    ++rows;
  }
  // The same number as a cadence of 100 gives: 1242 steps / 100 = 12 rows, plus the final one.
  EXPECT_EQ(rows, 13u);  // volo's 12 rows and the final one

  csv_arguments.push_back("--summary-only");
  const ProcessResult summary = volo_sim(csv_arguments);
  ASSERT_EQ(summary.status, 0) << summary.errors;
  const std::size_t header_end = summary.output.find('\n');
  // The lengths 51 and 34 are those of the expected texts; change them together.
  EXPECT_EQ(summary.output.substr(0, 51), "burn,full,empty,thrust,diameter,drag,motor,status,e");
  // The empty field before ok is the motor, as none was named. The two after it stay empty because
  // the flight did not fail; a failed one has its error number and message there.
  EXPECT_EQ(summary.output.substr(header_end + 1, 34), "1,60,50,5,25,0.75,,ok,,,178.66599,");
  // The first line end after the header is the last byte, so exactly one row follows.
  EXPECT_EQ(summary.output.find('\n', header_end + 1), summary.output.size() - 1);

  const ProcessResult table = volo_sim(flight);
  EXPECT_NE(table.output.find("\nFlown: burn time 1 s, full mass 60 g, empty mass 50 g, thrust "
                              "5 N, diameter 25 mm, drag factor 0.75\n"),
            std::string::npos)
      << table.output;
  // The table rounds the 178.66599 of the summary row to 178.7.
  EXPECT_NE(table.output.find("\nApogee: 178.7 m at 5.84 s\n"), std::string::npos) << table.output;
}

// The final row repeats the last step when coasting runs into its limit, and differs from it when
// coasting ends earlier.
TEST(Fly, EveryStepEndsWithTheFinalRowTwiceOnlyAtTheCoastLimit) {
  const auto rows = [](std::vector<std::string> quantities) {
    std::vector<std::string> arguments{"fly"};
    arguments.insert(arguments.end(), quantities.begin(), quantities.end());
    arguments.insert(arguments.end(), {"--every", "1", "--format", "json"});
    const ProcessResult r = volo_sim(arguments);
    // EXPECT, since ASSERT returns without a value and cannot be used in a lambda that returns the
    // rows.
    EXPECT_EQ(r.status, 0) << r.errors;
    return nlohmann::json::parse(r.output)["rows"];
  };
  const auto limit = rows({"1", "60", "50", "100", "25", "0"});
  // Without drag and with a thrust of 100 the rocket is still climbing at the limit: 1000 steps of
  // burning, 1000 of coasting and the final row.
  ASSERT_EQ(limit.size(), 2001u);
  EXPECT_EQ(limit[1999], limit[2000]);
  const auto example = rows({"1", "60", "50", "5", "25", ".75"});
  // Of the 1243 rows, index 1241 is the last step and 1242 the final row.
  EXPECT_NE(example[1241], example[1242]);
}

// A cadence of N: the rows after steps N, 2N, ... of all steps counted on
// across both phases, then the final row; the same rows as every step's.
TEST(Fly, EveryNthStepIsASubsetOfEveryStep) {
  const auto rows = [](const std::string& every) {
    const ProcessResult r =
        volo_sim({"fly", "1", "60", "50", "5", "25", ".75", "--every", every, "--format", "json"});
    EXPECT_EQ(r.status, 0) << r.errors;
    return nlohmann::json::parse(r.output)["rows"];
  };
  const auto all = rows("1");
  ASSERT_EQ(all.size(), 1243u);  // 1242 steps and the final row
  // 7 does not divide the 1242 steps, 100 and 250 give a few rows, and 5000 exceeds them all,
  // leaving just the final row.
  for (int every : {7, 100, 250, 5000}) {
    const auto some = rows(std::to_string(every));
    const std::size_t steps = all.size() - 1;
    // Whole division drops the incomplete last stretch: for 7, 1242 / 7 = 177 and one more makes
    // 178. ASSERT, because the loop below indexes by this size.
    ASSERT_EQ(some.size(), steps / every + 1) << every;
    for (std::size_t k = 0; k + 1 < some.size(); ++k) {
      // Row k follows step (k + 1) * N, and step s is at index s - 1: with N = 100, row 0 is
      // all[99]. The final row is left out of the loop since it need not fall on a multiple of N.
      EXPECT_EQ(some[k], all[(k + 1) * every - 1]) << every << " row " << k;
    }
    EXPECT_EQ(some.back(), all.back()) << every;
  }
}

// With two threads fly draws its chart's trace beside the rows: the same bytes.
TEST(Fly, JobsChangeNothing) {
  const std::vector<std::string> a{"fly", "1",   "60",      "50",      "5",
                                   "25",  ".75", "--chart", "--width", "60"};
  std::vector<std::string> one = a, two = a;
  one.insert(one.end(), {"--jobs", "1"});
  two.insert(two.end(), {"--jobs", "2"});
  const ProcessResult r1 = volo_sim(one);
  ASSERT_EQ(r1.status, 0) << r1.errors;
  // Makes sure that a real table was written, so the comparison below is not one of two empty
  // outputs.
  EXPECT_NE(r1.output.find("Apogee: "), std::string::npos);
  EXPECT_EQ(volo_sim(two).output, r1.output);
}

}  // namespace
}  // namespace volo::testing
