// The studies as a user runs them: sweep rows against fly, the two-way grid,
// fit-drag on volo-sim's own flights, disperse's bytes across threads,
// arithmetics and seeds, and the pictures the commands write.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace volo::testing {
namespace {

// Runs the built volo-sim binary as a child process and checks what a user gets: exit status,
// output and error text, and the plot files. Most expected values come from a second run of the
// program, so a sweep row must equal the summary row of fly, and a run on many threads must equal
// the run on one. These quantities are the shared base. They leave out the drag, so a test appends
// its own subcommand and options through with() and hands the list to volo_sim().
const std::vector<std::string> worked_example = {
    "--burn", "1", "--full", "60", "--empty", "50", "--thrust", "5", "--diameter", "25"};

// Fixes the environment so that results do not depend on the shell that starts the tests. LC_ALL
// and LC_CTYPE would take precedence over LANG, so they get no value and LANG alone selects UTF-8.
ProcessResult volo_sim(std::vector<std::string> arguments, bool software = false,
                       std::optional<std::string> columns = std::nullopt) {
  ProcessOptions options;
  options.arguments = std::move(arguments);
  // NO87 is set to an empty string for a software run and has no value otherwise; its presence is
  // what switches, not its content.
  options.environment = {{"NO87", software ? std::optional<std::string>("") : std::nullopt},
                         {"LANG", "C.UTF-8"},
                         {"LC_ALL", std::nullopt},
                         {"LC_CTYPE", std::nullopt},
                         {"COLUMNS", std::move(columns)}};
  return run_process(VOLO_SIM_BINARY, options);
}

// Takes the first list by value, so the caller's list, often the shared worked_example, stays as
// it was. The order is kept, so whatever must come first, such as the subcommand, belongs in the
// first list.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// getline drops the newline and yields no extra entry after a final one, so "a\nb\n" gives two
// lines and an empty text gives none. The size checks below count on this.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// fly's summary row in CSV: the last line of its output.
std::string fly_summary_row(const std::vector<std::string>& quantities) {
  // With --summary-only the CSV is a header and one row, so the last line is the flight. The check
  // is an EXPECT because gtest's ASSERT macros work only in functions returning void.
  const ProcessResult r = volo_sim(with({"fly", "--format", "csv", "--summary-only"}, quantities));
  EXPECT_EQ(r.status, 0) << r.errors;
  return lines(r.output).back();
}

TEST(SweepCommand, RowsAreTheFlightsOfTheSameQuantities) {
  const ProcessResult r =
      volo_sim(with({"sweep", "--vary", "drag=0.3:1.0:0.05", "--format", "csv"}, worked_example));
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> rows = lines(r.output);
  // From 0.3 to 1.0 in steps of 0.05 is 14 steps, so 15 values with both ends included, and the
  // header makes 16 lines.
  ASSERT_EQ(rows.size(), 16u);
  // The header of fly's summary.
  const std::vector<std::string> fly = lines(
      volo_sim(with({"fly", "--format", "csv", "--summary-only", "--drag", "1"}, worked_example))
          .output);
  ASSERT_EQ(fly.size(), 2u);
  EXPECT_EQ(rows[0], fly[0]);
  // The drags are typed here as decimals, the way a user would give them to fly. A sweep that
  // drifted while stepping, and flew something other than 0.35 for its second value, could not
  // count on matching these rows.
  const char* drags[] = {"0.3", "0.35", "0.4", "0.45", "0.5", "0.55", "0.6", "0.65",
                         "0.7", "0.75", "0.8", "0.85", "0.9", "0.95", "1"};
  for (std::size_t i = 0; i < 15; ++i) {
    EXPECT_EQ(rows[i + 1], fly_summary_row(with(worked_example, {"--drag", drags[i]}))) << drags[i];
  }
}

TEST(SweepCommand, ListsAndFailingFlights) {
  // An empty mass of 0 ends the flight with a run-time error: a row like fly's.
  const ProcessResult r = volo_sim(
      {"sweep", "1", "60", "5", "25", ".75", "--vary", "empty=50, 0,&H20", "--format", "csv"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> rows = lines(r.output);
  ASSERT_EQ(rows.size(), 4u);
  const char* empties[] = {"50", "0", "32"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i + 1], fly_summary_row({"1", "60", empties[i], "5", "25", ".75"}));
  }
  // rows[0] is the header, so rows[2] is the flight with an empty mass of 0. The sweep still exits
  // with 0, since a failed flight is a result and not a failure of the command.
  EXPECT_NE(rows[2].find(",error,11,"), std::string::npos) << rows[2];
}

TEST(SweepCommand, TwoQuantitiesMakeAGridOfApogees) {
  // Thrust and drag are both missing because both are varied; giving a varied quantity as well is
  // a usage error.
  const std::vector<std::string> base = {"--burn",  "1",  "--full",     "60",
                                         "--empty", "50", "--diameter", "25"};
  const ProcessResult grid = volo_sim(with(
      {"sweep", "--vary", "thrust=4:5:1", "--vary", "drag=0.5,0.75", "--format", "table"}, base));
  ASSERT_EQ(grid.status, 0) << grid.errors;
  // Each cell is fly's apogee to a tenth of a metre.
  const auto apogee = [&](const char* thrust, const char* drag) {
    const ProcessResult fly =
        volo_sim(with({"fly", "--format", "json", "--thrust", thrust, "--drag", drag}, base));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  nlohmann::json::parse(fly.output)["summary"]["apogee_m"].get<double>());
    return std::string(text);
  };
  // Pads each cell except the last to 14 characters, so columns start at 0, 14 and 28 and no line
  // ends in blanks. A cell may have at most 14 characters, since the subtraction is unsigned;
  // "thrust\drag" has 11 and gets 3 blanks.
  const auto row = [](std::vector<std::string> cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      line += cells[i];
      if (i + 1 < cells.size()) line.append(14 - cells[i].size(), ' ');
    }
    return line;
  };
  const std::vector<std::string> expected = {
      "Apogee in m, thrust (N) down, drag factor across; burn 1 s, full 60 g, empty 50 g, "
      "diameter 25 mm",
      row({"thrust\\drag", "0.5", "0.75"}),
      row({"4", apogee("4", "0.5"), apogee("4", "0.75")}),
      row({"5", apogee("5", "0.5"), apogee("5", "0.75")}),
  };
  EXPECT_EQ(lines(grid.output), expected);
  // Offset 28 is the third cell, the flight with thrust 5 and drag 0.75. The literal pins the grid
  // to a known number, where the comparison above would also pass if fly and sweep changed
  // together.
  EXPECT_EQ(expected[3].substr(28), "178.7");

  // In CSV the first quantity is the outer one.
  const ProcessResult csv = volo_sim(with(
      {"sweep", "--vary", "thrust=4:5:1", "--vary", "drag=0.5,0.75", "--format", "csv"}, base));
  const std::vector<std::string> rows = lines(csv.output);
  // Two thrusts times two drags, plus the header.
  ASSERT_EQ(rows.size(), 5u);
  const char* pairs[][2] = {{"4", "0.5"}, {"4", "0.75"}, {"5", "0.5"}, {"5", "0.75"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i + 1],
              fly_summary_row(with(base, {"--thrust", pairs[i][0], "--drag", pairs[i][1]})));
  }
}

TEST(SweepCommand, UsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message_part;
  };
  // In the case of the huge grid, 0 to 0.9999999 in steps of 0.0000001 is 10,000,000 values for
  // each quantity, so the product is 10^14 flights. The run can end quickly only if the count is
  // worked out from the range limits.
  const Case cases[] = {
      {with({"sweep"}, worked_example), "--vary is required; expected --vary NAME=RANGE"},
      {with({"sweep", "--vary", "drag=0:1:0"}, worked_example), "STEP '0' of a range is zero"},
      {with({"sweep", "--vary", "drag=1,2", "--vary", "drag=3"}, worked_example), "twice"},
      {with({"sweep", "--vary", "drag=1,2", "--drag", "1"}, worked_example),
       "--drag gives the drag factor, which --vary drag varies"},
      // Six values with a varied one: the value is named, not an option never typed.
      {{"sweep", "1", "60", "50", "5", "25", ".75", "--vary", "thrust=4,5"},
       "the 4th value '5' gives the average thrust in newtons, which --vary thrust varies"},
      // Refused on the counts, before 20 million values are made.
      {{"sweep", "--vary", "drag=0:0.9999999:0.0000001", "--vary", "thrust=0:0.9999999:0.0000001"},
       "the sweep gives 100000000000000 flights"},
      {with({"sweep", "--vary", "mass=1,2"}, worked_example), "'mass' cannot be varied"},
      {with({"sweep", "--vary", "drag=1", "--vary", "thrust=1", "--vary", "burn=1"},
            worked_example),
       "one or two"},
      {with({"sweep", "--vary", "drag=1", "--plot", "a.bmp"}, worked_example),
       "must end in .svg, .png or .pdf"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = volo_sim(c.arguments);
    EXPECT_EQ(r.status, 2) << c.message_part;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.errors.rfind("volo-sim: ", 0), 0u) << r.errors;
    EXPECT_NE(r.errors.find(c.message_part), std::string::npos) << r.errors;
    // The first newline must also be the last character, which rules out both a second line and a
    // missing line end.
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line: " << r.errors;
  }
}

TEST(FitDragCommand, FindsTheDragOfAFlownApogee) {
  const ProcessResult fly =
      volo_sim(with({"fly", "--format", "json", "--drag", ".75"}, worked_example));
  const nlohmann::json flown = nlohmann::json::parse(fly.output);
  char apogee[32];
  // Nine significant digits are enough to bring any binary32 value back unchanged. With fewer, the
  // measured apogee could differ from the flown one and the exact comparison below would fail.
  std::snprintf(apogee, sizeof apogee, "%.9g", flown["summary"]["apogee_m"].get<double>());
  // The apogee comes from one fly run without NO87, so the software pass also shows that the two
  // arithmetics agree on the fit.
  for (bool software : {false, true}) {
    const ProcessResult r = volo_sim(
        with({"fit-drag", "--apogee", apogee, "--format", "json"}, worked_example), software);
    ASSERT_EQ(r.status, 0) << r.errors;
    const nlohmann::json fit = nlohmann::json::parse(r.output);
    EXPECT_EQ(fit["apogee_m"], flown["summary"]["apogee_m"]);
    // Rounding lets neighbouring drag factors share one apogee, so the fit need not return 0.75
    // itself. What must hold is that 0.75, which binary32 stores exactly, lies within the reported
    // run.
    EXPECT_LE(fit["same_apogee"]["from"].get<double>(), 0.75f);
    EXPECT_GE(fit["same_apogee"]["to"].get<double>(), 0.75f);
    EXPECT_EQ(fit["inputs"]["drag"], fit["drag"]);
    // The neighbours lie strictly on either side of the answer.
    EXPECT_LT(fit["lower"]["drag"].get<double>(), fit["drag"].get<double>());
    EXPECT_GT(fit["upper"]["drag"].get<double>(), fit["drag"].get<double>());
  }
  // Positional values: the five quantities without the drag.
  const ProcessResult table =
      volo_sim({"fit-drag", "1", "60", "50", "5", "25", "--apogee", apogee});
  ASSERT_EQ(table.status, 0) << table.errors;
  // The table rounds the apogees for reading.
  char rounded[32];
  // Measured and found apogee are equal, so one rounded text serves for both places in the line.
  std::snprintf(rounded, sizeof rounded, "%.1f", flown["summary"]["apogee_m"].get<double>());
  EXPECT_EQ(lines(table.output)[1],
            std::string("Apogee: ") + rounded + " m (measured " + rounded + " m)");
}

// The apogee of the flight without drag gives no drag; --jobs changes nothing.
TEST(FitDragCommand, TheApogeeWithoutDragGivesNoDrag) {
  // 376.18567 m is the drag-free apogee of the worked example, the same limit that the error for
  // 400 m quotes in the next test.
  const std::vector<std::string> a =
      with({"fit-drag", "--apogee", "376.18567", "--format", "json"}, worked_example);
  const ProcessResult one = volo_sim(with(a, {"--jobs", "1"}));
  ASSERT_EQ(one.status, 0) << one.errors;
  const nlohmann::json fit = nlohmann::json::parse(one.output);
  EXPECT_EQ(fit["drag"], 0);
  EXPECT_EQ(fit["same_apogee"]["from"], 0);
  // No drag factor lies below 0, so a run that starts there has no lower neighbour.
  EXPECT_TRUE(fit["lower"].is_null());
  EXPECT_GT(fit["upper"]["drag"].get<double>(), fit["same_apogee"]["to"].get<double>());
  EXPECT_LT(fit["upper"]["apogee_m"].get<double>(), 376.18567);
  // The whole output is compared, so the answer and its neighbours must all be independent of the
  // number of jobs.
  EXPECT_EQ(volo_sim(with(a, {"--jobs", "4"})).output, one.output);
}

TEST(FitDragCommand, ApogeesNoDragReachesAreErrors) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message_part;
  };
  // These cases surround the reachable range: zero and below, above the drag-free apogee of
  // 376.18567 m, and past the largest binary32 value, about 3.4E38. The last two concern the
  // options: a drag given although it is what is sought, and no apogee at all.
  const Case cases[] = {
      {{"--apogee", "0"}, "must be above 0 m"},
      {{"--apogee", "-3"}, "must be above 0 m"},
      {{"--apogee", "400"}, "above the apogee without drag (376.18567 m)"},
      {{"--apogee", "1E39"}, "beyond the binary32 range"},
      {{"--apogee", "170", "--drag", "1"}, "--drag gives the drag factor, which fit-drag finds"},
      {{}, "--apogee is required"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = volo_sim(with(with({"fit-drag"}, worked_example), c.arguments));
    EXPECT_EQ(r.status, 2) << c.message_part;
    EXPECT_NE(r.errors.find(c.message_part), std::string::npos) << r.errors;
  }
}

// Supplies the subcommand and a complete nominal flight, so callers add only spreads and output
// options.
std::vector<std::string> disperse(std::vector<std::string> more) {
  return with(with({"disperse", "--drag", ".75"}, worked_example), more);
}

// The run with one job is the reference for eight jobs and for software arithmetic on three. Sums
// gathered in order of completion, or draws taken from a generator shared by threads, could change
// the last digits and break the equality.
TEST(DisperseCommand, SameBytesForAnyThreadsAndArithmetic) {
  for (bool normal : {false, true}) {
    std::vector<std::string> args = {"--spread", "thrust=5%", "--spread",  "drag=0.1",
                                     "--spread", "burn=2%",   "--samples", "400"};
    if (normal) args.push_back("--normal");
    for (const char* format : {"csv", "json", "table"}) {
      const std::vector<std::string> a = disperse(with(args, {"--format", format}));
      const ProcessResult one = volo_sim(with(a, {"--jobs", "1"}));
      const ProcessResult eight = volo_sim(with(a, {"--jobs", "8"}));
      const ProcessResult software = volo_sim(with(a, {"--jobs", "3"}), true);
      ASSERT_EQ(one.status, 0) << one.errors;
      // Without this, three empty outputs would count as equal.
      EXPECT_FALSE(one.output.empty());
      EXPECT_EQ(one.output, eight.output) << format;
      EXPECT_EQ(one.output, software.output) << format;
    }
  }
}

TEST(DisperseCommand, SeedDecidesTheDraws) {
  const std::vector<std::string> a =
      disperse({"--spread", "thrust=5%", "--samples", "200", "--format", "csv"});
  const ProcessResult seed1 = volo_sim(with(a, {"--seed", "1"}));
  const ProcessResult by_default = volo_sim(a);
  const ProcessResult seed2 = volo_sim(with(a, {"--seed", "2"}));
  // Leaving --seed out must give the same bytes as --seed 1.
  EXPECT_EQ(seed1.output, by_default.output);
  EXPECT_NE(seed1.output, seed2.output);
  // Only the statistics differ: the same figures and statuses are reported.
  EXPECT_EQ(lines(seed1.output).size(), lines(seed2.output).size());
}

// With no spread every sample is the nominal flight, so the statistics have exact expected values
// and need no tolerance. One spread is given as an absolute amount and the other as a percentage
// to cover both forms.
TEST(DisperseCommand, ZeroSpreadIsTheNominalFlight) {
  const ProcessResult fly =
      volo_sim(with({"fly", "--format", "json", "--drag", ".75"}, worked_example));
  const nlohmann::json nominal = nlohmann::json::parse(fly.output)["summary"];
  for (const char* shape : {"", "--normal"}) {
    std::vector<std::string> a = disperse(
        {"--spread", "thrust=0", "--spread", "drag=0%", "--samples", "50", "--format", "json"});
    // The empty shape stands for the default distribution and adds nothing, because an empty
    // string would otherwise reach the program as an argument of its own.
    if (*shape) a.push_back(shape);
    const ProcessResult r = volo_sim(a);
    ASSERT_EQ(r.status, 0) << r.errors;
    const nlohmann::json d = nlohmann::json::parse(r.output);
    // Each figure is looked up under the same name in fly's summary, so the two commands must keep
    // their names in step.
    for (const auto& [name, s] : d["figures"].items()) {
      EXPECT_EQ(s["count"], 50) << name;
      EXPECT_EQ(s["standard_deviation"], 0) << name;
      for (const char* statistic : {"mean", "min", "p5", "p50", "p95", "max"}) {
        EXPECT_EQ(s[statistic], nominal[name]) << name << " " << statistic;
      }
    }
    EXPECT_EQ(d["status"]["ok"]["count"], 50);
    // The share is a fraction, so 1 means all 50 flights.
    EXPECT_EQ(d["status"]["ok"]["share"], 1);
    EXPECT_EQ(d["samples"], 50);
    EXPECT_EQ(d["generator"], "splitmix64");
  }
}

TEST(DisperseCommand, UsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message_part;
  };
  const Case cases[] = {
      {disperse({}), "--spread is required"},
      {disperse({"--spread", "thrust=1", "--spread", "thrust=2"}), "names thrust twice"},
      {disperse({"--spread", "thrust=-1"}), "is not a number of zero or more"},
      {disperse({"--spread", "thrust=1", "--samples", "0"}), "--samples"},
      {disperse({"--spread", "thrust=1", "--chart", "--format", "csv"}), "--format table"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = volo_sim(c.arguments);
    EXPECT_EQ(r.status, 2) << c.message_part;
    EXPECT_NE(r.errors.find(c.message_part), std::string::npos) << r.errors;
  }
}

// Characters on the terminal: UTF-8 lead bytes.
std::size_t columns(const std::string& line) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped, so each character counts once. The
  // corner "└" is the bytes E2 94 94: E2 counts, the two 94 do not. This equals the width on
  // screen as long as every character takes one column.
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(PictureOptions, ChartIsAsWideAsTheTerminalSays) {
  // Without a terminal: COLUMNS, else 80; --width wins.
  struct Case {
    std::optional<std::string> columns_variable;
    std::vector<std::string> width;
    std::size_t expected;
  };
  const Case cases[] = {{std::nullopt, {}, 80}, {"50", {}, 50}, {"50", {"--width", "120"}, 120}};
  for (const Case& c : cases) {
    ProcessOptions options;
    options.arguments = with(
        with({"disperse", "--drag", ".75", "--spread", "thrust=5%", "--samples", "100", "--chart"},
             worked_example),
        c.width);
    options.environment = {{"COLUMNS", c.columns_variable},
                           {"LANG", "C.UTF-8"},
                           {"LC_ALL", std::nullopt},
                           {"LC_CTYPE", std::nullopt}};
    const ProcessResult r = run_process(VOLO_SIM_BINARY, options);
    ASSERT_EQ(r.status, 0) << r.errors;
    std::size_t axis_lines = 0;
    for (const std::string& line : lines(r.output)) {
      // The corner character marks the axis line, which spans the full width; other lines may be
      // shorter and are not measured.
      if (line.find("└") == std::string::npos) continue;
      ++axis_lines;
      EXPECT_EQ(columns(line), c.expected) << line;
    }
    // Makes sure the width check above ran, as it would pass unnoticed if no line held the corner.
    EXPECT_EQ(axis_lines, 1u);
  }
}

TEST(PictureOptions, ChartInAsciiOutsideUtf8Locales) {
  ProcessOptions options;
  options.arguments = with({"fly", "--drag", ".75", "--chart", "--width", "40"}, worked_example);
  // LANG=C selects a locale without UTF-8, and the overriding variables get no value. The width
  // comes from --width, so COLUMNS does not matter here.
  options.environment = {{"LANG", "C"}, {"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}};
  const ProcessResult r = run_process(VOLO_SIM_BINARY, options);
  ASSERT_EQ(r.status, 0) << r.errors;
  // The axis tick is "+" here, where the UTF-8 chart has "┤". The position found is also where the
  // byte check starts, so the text before the chart is not examined.
  const std::size_t chart = r.output.find("height (m)\n178.7 +");
  ASSERT_NE(chart, std::string::npos) << r.output;
  for (std::size_t i = chart; i < r.output.size(); ++i) {
    EXPECT_LT(static_cast<unsigned char>(r.output[i]), 0x80) << "at " << i - chart;
  }
  EXPECT_NE(r.output.find("acceleration (m/s^2)\n"), std::string::npos);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which the callers' content checks then report.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(PictureOptions, CommandsWriteTheirPlotsAndCharts) {
  TemporaryDirectory directory;
  const std::string svg = directory.file("flight.svg");
  const ProcessResult fly = volo_sim(
      with({"fly", "--drag", ".75", "--plot", svg, "--chart", "--width", "50"}, worked_example));
  ASSERT_EQ(fly.status, 0) << fly.errors;
  EXPECT_NE(read_file(svg).find("<svg"), std::string::npos);
  EXPECT_NE(fly.output.find("height (m)\n178.7 ┤"), std::string::npos) << fly.output;

  const std::string png = directory.file("map.png");
  const ProcessResult map =
      volo_sim(with({"sweep", "--vary", "thrust=4,5,6", "--vary", "drag=0.5,1", "--plot", png,
                     "--plot-size", "640x480", "--format", "csv"},
                    {"--burn", "1", "--full", "60", "--empty", "50", "--diameter", "25"}));
  ASSERT_EQ(map.status, 0) << map.errors;
  const std::string bytes = read_file(png);
  // The checks below index up to byte 23, so a short or missing file has to stop the test here.
  ASSERT_GT(bytes.size(), 24u);
  // Byte 0 of the PNG signature is not a letter; the name follows in bytes 1 to 3.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // PNG stores width in bytes 16 to 19 and height in 20 to 23, high byte first. The low two bytes
  // are enough for these sizes: 640 is 2 * 256 + 128 and 480 is 1 * 256 + 224.
  EXPECT_EQ(std::uint8_t(bytes[18]) * 256 + std::uint8_t(bytes[19]), 640);
  EXPECT_EQ(std::uint8_t(bytes[22]) * 256 + std::uint8_t(bytes[23]), 480);

  const std::string pdf = directory.file("apogees.pdf");
  const ProcessResult d = volo_sim(disperse(
      {"--spread", "thrust=5%", "--samples", "300", "--plot", pdf, "--chart", "--width", "40"}));
  ASSERT_EQ(d.status, 0) << d.errors;
  EXPECT_EQ(read_file(pdf).substr(0, 5), "%PDF-");
  EXPECT_NE(d.output.find("Apogees of 300 flights (300 ran)\n"), std::string::npos) << d.output;

  // The path goes through a subdirectory that the test never creates, so the file cannot be
  // opened. This is status 1, apart from the 2 of usage errors, since the command line itself is
  // well formed.
  const ProcessResult unwritable = volo_sim(
      with({"fly", "--drag", ".75", "--plot", directory.file("no/such.svg")}, worked_example));
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_TRUE(unwritable.output.empty()) << "nothing flown before the file is known to be writable";
  EXPECT_NE(unwritable.errors.find("cannot write the plot file"), std::string::npos);
}

TEST(PictureOptions, ChartWidthFromColumnsIsBounded) {
  struct Case {
    const char* columns;
    std::size_t width;
  };
  // Numbers are held between 24 and 1000, so 3 becomes 24 and 1001 becomes 1000. The twenty nines
  // do not fit in 64 bits and must still count as very wide, not as unreadable. A negative number
  // or a word falls back to 80, as if COLUMNS were not set.
  const Case cases[] = {{"2147483647", 1000},
                        {"99999999999999999999", 1000},
                        {"1001", 1000},
                        {"60", 60},
                        {"3", 24},
                        {"-5", 80},
                        {"wide", 80}};
  for (const Case& c : cases) {
    const ProcessResult r =
        volo_sim(with({"fly", "--drag", ".75", "--chart"}, worked_example), false, c.columns);
    ASSERT_EQ(r.status, 0) << c.columns << ": " << r.errors;
    // The time axes, which fill the chart's width.
    std::vector<std::size_t> axes;
    for (const std::string& line : lines(r.output)) {
      if (line.find("└") != std::string::npos) axes.push_back(columns(line));
    }
    // fly draws three charts, each with its own time axis. Comparing with a vector of three equal
    // widths checks the number of axes and every width at once.
    EXPECT_EQ(axes, std::vector<std::size_t>(3, c.width)) << "COLUMNS=" << c.columns;
  }
}

}  // namespace
}  // namespace volo::testing
