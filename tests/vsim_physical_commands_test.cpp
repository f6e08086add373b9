// The commands with --model physical where they differ from the volo
// model: its table within 80 columns and its row intervals, a temperature
// spread in kelvin, batch columns of the physical options, fit-drag's held
// delay and its warnings, a drag curve in place of the drag.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "physical/flight.h"
#include "tests/support/c6_files.h"
#include "tests/support/volo_sim_process.h"
#include "volo-sim/models/physical_output.h"

namespace volo::testing {
namespace {

std::vector<std::string> c6(const Files& files, std::vector<std::string> args) {
  args.insert(args.end(), {"--model", "physical", "--motor", files("c6.eng"), "--rocket", "45",
                           "--diameter", "25"});
  return args;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The times of the rows at no event: the cadence of the rows.
std::vector<double> plain_row_times(const nlohmann::json& rows) {
  std::vector<double> times;
  for (const nlohmann::json& row : rows) {
    if (row["event"] == "") times.push_back(row["time_s"].get<double>());
  }
  return times;
}

TEST(PhysicalCommands, TheTableFitsEightyColumnsAndEachFormatHasItsInterval) {
  const Files files;
  const std::vector<std::string> fly =
      c6(files, {"fly", "--drag", ".75", "--chute-diameter", "300"});
  const ProcessResult table = volo_sim(fly);
  ASSERT_EQ(table.status, 0) << table.errors;
  const std::vector<std::string> lines = lines_of(table.output);
  ASSERT_GT(lines.size(), 20u);
  // The rows, up to the empty line before the summary.
  for (const std::string& line : lines) {
    if (line.empty()) break;
    EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_EQ(lines[0].find("mass"), std::string::npos) << "the rest with --wide";
  std::vector<std::string> wide = fly;
  wide.push_back("--wide");
  EXPECT_NE(lines_of(volo_sim(wide).output)[0].find("mass"), std::string::npos);
  // A row every 0.5 s in the table (the first after the events of the start),
  // every 0.1 s in CSV and JSON.
  std::size_t half_seconds = 0;
  for (const std::string& line : lines) {
    if (line.size() > 8 && line.substr(0, 8) == "   0.500") ++half_seconds;
    EXPECT_NE(line.substr(0, 8), "   0.100") << line;
  }
  EXPECT_EQ(half_seconds, 1u) << table.output;
  std::vector<std::string> json = fly;
  json.insert(json.end(), {"--format", "json"});
  const std::vector<double> times =
      plain_row_times(nlohmann::json::parse(volo_sim(json).output)["rows"]);
  ASSERT_GT(times.size(), 100u);
  EXPECT_NEAR(times[1] - times[0], 0.1, 1e-9);
  // --summary-only makes no rows at all.
  json.push_back("--summary-only");
  EXPECT_FALSE(nlohmann::json::parse(volo_sim(json).output).contains("rows"));
}

TEST(PhysicalCommands, ATableRowOfAnyWidthEndsItsLine) {
  physical::Row row{};
  row.altitude_m = 1e300;  // 301 digits before the point
  row.events = physical::event_liftoff | physical::event_apogee;
  std::string out;
  vsim::append_physical_table_row(out, row, vsim::Units::metric, true);
  EXPECT_GT(out.size(), 300u);
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  EXPECT_NE(out.find("liftoff;apogee\n"), std::string::npos);
}

TEST(PhysicalCommands, ATemperatureIsSpreadInKelvinNotInPercent) {
  const Files files;
  const ProcessResult percent =
      volo_sim(c6(files, {"disperse", "--drag", ".75", "--spread", "temperature=5%"}));
  EXPECT_EQ(percent.status, 2);
  EXPECT_NE(percent.errors.find("a percentage of temperature means nothing"), std::string::npos)
      << percent.errors;
  // At 0 degrees Celsius a spread of 5 still spreads: 5 K either way.
  const ProcessResult kelvin = volo_sim(
      c6(files, {"disperse", "--drag", ".75", "--temperature", "0", "--spread", "temperature=5",
                 "--samples", "200", "--format", "json", "--samples-out", files("samples.csv")}));
  ASSERT_EQ(kelvin.status, 0) << kelvin.errors;
  std::ifstream in(files("samples.csv"));
  std::string header, line;
  std::getline(in, header);
  std::vector<std::string> names;
  for (std::istringstream cells(header); std::getline(cells, line, ',');) names.push_back(line);
  const std::size_t column = static_cast<std::size_t>(
      std::find(names.begin(), names.end(), "temperature") - names.begin());
  ASSERT_LT(column, names.size());
  double low = INFINITY, high = -INFINITY;
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    std::string cell;
    for (std::size_t i = 0; i <= column; ++i) std::getline(cells, cell, ',');
    low = std::min(low, std::stod(cell));
    high = std::max(high, std::stod(cell));
  }
  EXPECT_LT(low, -4);
  EXPECT_GT(high, 4);
  EXPECT_GE(low, -5);
  EXPECT_LE(high, 5);
}

TEST(PhysicalCommands, BatchColumnsOfAnotherModelAndItsCommandLinesOptions) {
  const Files files;
  files.write("rows.csv", "id,motor_file,rocket,diameter,drag,wind\nA,c6.eng,45,25,.75,4\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;  // part of the one line on standard error; empty: none
  };
  const Case cases[] = {
      {{"batch", files("rows.csv")},
       2,
       "the column wind is read by --model physical; give it, or rename the column"},
      {{"batch", files("rows.csv"), "--model", "physical", "--rail", "x"},
       2,
       "--rail 'x' is not a number"},
      {{"batch", files("rows.csv"), "--model", "physical", "--rail", "2000"},
       2,
       "--rail '2000' is out of range; expected the rail's length in metres, from 0 to 1000"},
      {{"batch", files("rows.csv"), "--model", "physical"}, 0, "the column id is read by no model"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = volo_sim(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.message << ": " << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line: " << r.errors;
    if (c.status != 0) {
      EXPECT_EQ(r.output, "");
    }
  }
}

TEST(PhysicalCommands, ADragCurveMakesTheDragOptional) {
  const Files files;
  const ProcessResult fly = volo_sim(
      c6(files, {"fly", "--drag-curve", files("curve.csv"), "--summary-only", "--format", "json"}));
  ASSERT_EQ(fly.status, 0) << fly.errors;
  EXPECT_EQ(nlohmann::json::parse(fly.output)["physical_inputs"]["drag_curve"], files("curve.csv"));
  files.write("rows.csv", "motor_file,rocket,diameter,drag_curve\nc6.eng,45,25,curve.csv\n");
  const ProcessResult batch = volo_sim({"batch", files("rows.csv"), "--model", "physical"});
  ASSERT_EQ(batch.status, 0) << batch.errors;
  EXPECT_NE(batch.output.find(",ok,"), std::string::npos) << batch.output;
  const ProcessResult missing = volo_sim(c6(files, {"fly", "--summary-only"}));
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.errors.find("--drag is missing"), std::string::npos) << missing.errors;
}

TEST(PhysicalCommands, FitDragHoldsTheDelayFliesTheSameFlightAndWarns) {
  const Files files;
  struct Case {
    std::vector<std::string> extra;
    const char* note;
  };
  const Case cases[] = {
      {{}, "Delay: 7 s, the recommended delay of a first guess of Cd 0.55"},
      {{"--delay", "3"}, "Delay: 3 s, as given"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> fit =
        c6(files, {"fit-drag", "--chute-diameter", "300", "--wind", "4", "--apogee", "250"});
    fit.insert(fit.end(), c.extra.begin(), c.extra.end());
    const ProcessResult table = volo_sim(fit);
    ASSERT_EQ(table.status, 0) << table.errors;
    EXPECT_NE(table.output.find(c.note), std::string::npos) << table.output;
    fit.insert(fit.end(), {"--format", "json"});
    const nlohmann::json answer = nlohmann::json::parse(volo_sim(fit).output);
    // fly, with the delay held and the Cd found, reaches the answer's apogee.
    const std::string delay = answer["physical_inputs"]["delay"].dump();
    std::vector<std::string> fly =
        c6(files, {"fly", "--chute-diameter", "300", "--wind", "4", "--delay", delay,
                   "--summary-only", "--format", "json"});
    // The Cd flown in binary64 is beyond what a quantity's text gives: the
    // apogee of fly's Cd, a binary32, is near it.
    fly.insert(fly.end(), {"--drag", answer["cd"].dump()});
    const nlohmann::json summary = nlohmann::json::parse(volo_sim(fly).output)["summary"];
    EXPECT_NEAR(summary["apogee_m"].get<double>(), answer["apogee_m"].get<double>(), 0.01);
    EXPECT_NEAR(answer["apogee_m"].get<double>(), 250, 250 * 0.0005);
  }
  // An apogee that takes a Cd no model rocket has: the answer, with a warning.
  const ProcessResult heavy = volo_sim(c6(files, {"fit-drag", "--apogee", "60"}));
  ASSERT_EQ(heavy.status, 0) << heavy.errors;
  EXPECT_NE(heavy.errors.find("lies outside 0.05 to 5"), std::string::npos) << heavy.errors;
  // Below the apogee of the largest Cd searched: an error that says so.
  const ProcessResult low = volo_sim(c6(files, {"fit-drag", "--apogee", "0.001"}));
  EXPECT_EQ(low.status, 2);
  EXPECT_NE(low.errors.find("the apogee of the largest drag coefficient searched"),
            std::string::npos)
      << low.errors;
}

}  // namespace
}  // namespace volo::testing
