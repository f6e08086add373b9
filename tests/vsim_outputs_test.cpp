// What volo-sim writes, as a user reads it: flights without an apogee in
// the three formats and in a dispersion, impossible quantities, figures
// rounded for reading and in imperial units, unique JSON member names, and
// the samples of a dispersion written out.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/volo_sim_process.h"

namespace volo::testing {
namespace {

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// A CSV of a header and one row (no quoted fields) as a map of its columns.
std::map<std::string, std::string> csv_row(const std::string& csv) {
  const std::vector<std::string> lines = split(csv, '\n');
  EXPECT_EQ(lines.size(), 3u) << csv;  // the header, the row and the end
  std::map<std::string, std::string> row;
  if (lines.size() < 2) return row;
  const std::vector<std::string> names = split(lines[0], ',');
  const std::vector<std::string> values = split(lines[1], ',');
  EXPECT_EQ(names.size(), values.size()) << csv;
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) row[names[i]] = values[i];
  return row;
}

ProcessResult run(const std::vector<std::string>& arguments) {
  const ProcessResult r = volo_sim(arguments);
  EXPECT_EQ(r.status, 0) << r.errors;
  return r;
}

// Still climbing when the 1000 coasting steps end: no apogee and no delay
// in any format, the end's height and time instead.
TEST(FlightsWithoutAnApogee, CoastLimitInTheThreeFormats) {
  TemporaryDirectory directory;
  const std::string motor = directory.file("k.eng");
  // 100 N for 1 s under a rocket of 45 g: still climbing after 20 s.
  write_file(motor, "K100 24 70 4-6 0.010 0.015 Test\n0.01 100\n1.0 100\n1.01 0\n");
  const std::vector<std::string> fly{"fly", "--motor", motor, "--rocket",
                                     "45",  "25",      "0",   "--summary-only"};
  const std::map<std::string, std::string> csv =
      csv_row(run(with(fly, {"--format", "csv"})).output);
  EXPECT_EQ(csv.at("status"), "coast_limit");
  for (const char* none :
       {"apogee_m", "apogee_time_s", "ejection_delay_s", "recommended_delay_s"}) {
    EXPECT_EQ(csv.at(none), "") << none;
  }
  EXPECT_GT(std::stod(csv.at("end_height_m")), 10000);
  EXPECT_NEAR(std::stod(csv.at("end_time_s")), 21.01, 0.01);

  const auto json = nlohmann::json::parse(run(with(fly, {"--format", "json"})).output)["summary"];
  for (const char* none :
       {"apogee_m", "apogee_time_s", "ejection_delay_s", "recommended_delay_s"}) {
    EXPECT_TRUE(json[none].is_null()) << none;
  }
  EXPECT_EQ(json["end_height_m"].get<double>(), std::stod(csv.at("end_height_m")));

  const std::string table = run(fly).output;
  EXPECT_NE(table.find("Status: coast_limit, still climbing when the coasting limit of 20 s "
                       "ended the flight\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\nApogee: none, still climbing when the coasting limit of 20 s ended "
                       "the flight\nEnd: "),
            std::string::npos)
      << table;
  EXPECT_EQ(table.find("Ejection delay"), std::string::npos) << table;
}

// A dispersion around a flight just at the coasting limit: the flights
// still climbing count in the statuses, are left out of the apogee and the
// delays, and the output says how many.
TEST(FlightsWithoutAnApogee, DisperseLeavesThemOutAndCountsThem) {
  const std::vector<std::string> disperse{
      "disperse", "1", "60", "50", "11.3", "25", "0", "--spread", "thrust=5%", "--samples", "400"};
  const auto d = nlohmann::json::parse(run(with(disperse, {"--format", "json"})).output);
  const int climbing = d["status"]["coast_limit"]["count"];
  const int ok = d["status"]["ok"]["count"];
  ASSERT_GT(climbing, 0);
  ASSERT_GT(ok, 0);
  EXPECT_EQ(climbing + ok, 400);
  for (const char* figure : {"apogee_m", "apogee_time_s", "ejection_delay_s"}) {
    EXPECT_EQ(d["figures"][figure]["count"], ok) << figure;
    EXPECT_EQ(d["figures"][figure]["left_out"], climbing) << figure;
  }
  EXPECT_EQ(d["figures"]["burnout_velocity_m_s"]["count"], 400);
  EXPECT_EQ(d["figures"]["burnout_velocity_m_s"]["left_out"], 0);
  // The highest apogee is below the lowest height where the coasting ended.
  EXPECT_LT(d["figures"]["apogee_m"]["max"].get<double>(),
            d["figures"]["end_height_m"]["max"].get<double>());

  const std::string table = run(with(disperse, {"--format", "table"})).output;
  EXPECT_NE(table.find("the " + std::to_string(climbing) + " without an apogee are left out"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("coast_limit " + std::to_string(climbing) + " ("), std::string::npos)
      << table;
  for (const std::string& line : split(table, '\n')) {
    EXPECT_LE(line.size(), 80u) << line;
  }
}

// The dispersion's table keeps every row in line with its header, also where
// a figure is wider than the column's usual width (-0.001791 m/s here).
TEST(DisperseTable, EveryRowInLineWithTheHeader) {
  const std::string table = run({"disperse", "1", "60", "50", "0.6", "25", ".75", "--spread",
                                 "thrust=20%", "--samples", "50", "--format", "table"})
                                .output;
  ASSERT_NE(table.find("-0.001791"), std::string::npos) << table;
  const std::vector<std::string> lines = split(table, '\n');
  std::size_t header = 0;
  while (header < lines.size() && lines[header].rfind("figure ", 0) != 0) ++header;
  ASSERT_LT(header, lines.size()) << table;
  // Where each column after the unit begins: after a blank, in every row.
  std::vector<std::size_t> starts;
  for (std::size_t at = lines[header].find("mean"); at != std::string::npos;
       at = lines[header].find_first_not_of(' ', lines[header].find(' ', at))) {
    starts.push_back(at);
  }
  ASSERT_EQ(starts.size(), 7u) << lines[header];
  for (std::size_t i = header + 1; i < lines.size() && !lines[i].empty(); ++i) {
    for (std::size_t start : starts) {
      ASSERT_LT(start, lines[i].size()) << lines[i];
      EXPECT_EQ(lines[i][start - 1], ' ') << lines[i];
      EXPECT_NE(lines[i][start], ' ') << lines[i];
    }
  }
}

// Quantities that cannot happen are flown as volo flies them, but their
// status is invalid, never ok, and the warnings say why, before the summary.
TEST(ImpossibleQuantities, StatusInvalidWithTheWarning) {
  struct Case {
    std::vector<std::string> quantities;
    const char* warnings;
    const char* warning_line;
  };
  const Case cases[] = {
      {{"-1", "60", "50", "5", "25", ".75"},
       "nonpositive_burn",
       "Warning: the burn time -1 s is not above 0\n"},
      {{"1", "60", "50", "5", "-25", ".75"},
       "negative_quantity",
       "Warning: diameter -25 is negative, which cannot happen\n"},
      {{"1", "50", "60", "5", "25", ".75"},
       "empty_above_full",
       "Warning: the empty mass is above the full mass\n"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> fly = with({"fly"}, c.quantities);
    const std::map<std::string, std::string> csv =
        csv_row(run(with(fly, {"--format", "csv", "--summary-only"})).output);
    EXPECT_EQ(csv.at("status"), "invalid") << c.warnings;
    EXPECT_EQ(csv.at("warnings"), c.warnings);
    EXPECT_NE(csv.at("burnout_velocity_m_s"), "") << "the figures are kept";
    const std::string table = run(fly).output;
    const std::size_t warning = table.find(c.warning_line);
    EXPECT_NE(warning, std::string::npos) << table;
    EXPECT_LT(warning, table.find("\nFlown: ")) << table;
    EXPECT_NE(table.find("\nStatus: invalid, "), std::string::npos) << table;
  }
}

// The table rounds for reading, in metric or imperial units; CSV and JSON
// keep the exact figures in metric units whatever --units says.
TEST(HumanFigures, RoundedInTheTableInEitherUnits) {
  const std::vector<std::string> fly{"fly", "1", "60", "50", "5", "25", ".75", "--summary-only"};
  const std::string metric = run(fly).output;
  EXPECT_NE(metric.find("\nApogee: 178.7 m at 5.84 s\n"), std::string::npos) << metric;
  EXPECT_NE(metric.find("\nBurnout: at 1 s, height 37.5 m, velocity 73.79 m/s\n"),
            std::string::npos)
      << metric;
  const std::string imperial = run(with(fly, {"--units", "imperial"})).output;
  // 178.66599 m / 0.3048, 73.78884 m/s / 0.3048, 60 g / 28.349523125.
  EXPECT_NE(imperial.find("\nApogee: 586.2 ft at 5.84 s\n"), std::string::npos) << imperial;
  EXPECT_NE(imperial.find("velocity 242.1 ft/s\n"), std::string::npos) << imperial;
  EXPECT_NE(imperial.find("full mass 2.116 oz"), std::string::npos) << imperial;
  EXPECT_NE(imperial.find("Maximum acceleration: 249.6 ft/s^2\n"), std::string::npos) << imperial;
  for (const char* format : {"csv", "json"}) {
    EXPECT_EQ(run(with(fly, {"--format", format, "--units", "imperial"})).output,
              run(with(fly, {"--format", format})).output)
        << format;
  }
  // A table of rows names the imperial units in its columns.
  const std::string sweep = run({"sweep", "1", "60", "50", "5", "25", "--vary", "drag=.75",
                                 "--format", "table", "--units", "imperial"})
                                .output;
  EXPECT_NE(sweep.find("apogee_ft "), std::string::npos) << sweep;
  EXPECT_NE(sweep.find("\n0.75          586.2 "), std::string::npos) << sweep;
}

// A batch's carried columns keep unique JSON names: after bytes that are not
// UTF-8 are replaced, and where a name made for a column meets a real one.
TEST(JsonNames, UniqueAfterEveryChange) {
  const std::string input =
      "burn,full,empty,thrust,diameter,drag,x\xff,x\xfe,note,note,column_10\n"
      "1,60,50,5,25,.75,a,b,c,d,e\n";
  const ProcessResult batch = volo_sim({"batch", "--format", "json"}, input);
  ASSERT_EQ(batch.status, 0) << batch.errors;
  const auto row = nlohmann::json::parse(batch.output).at(0);
  EXPECT_EQ(row["x\xEF\xBF\xBD"], "a");
  EXPECT_EQ(row["column_8"], "b");
  EXPECT_EQ(row["note"], "c");
  EXPECT_EQ(row["column_10_2"], "d");
  EXPECT_EQ(row["column_10"], "e");
  std::size_t members = 0;
  for (auto it = row.begin(); it != row.end(); ++it) ++members;
  // The five carried, inputs, the summary's sixteen and the reason.
  EXPECT_EQ(members, 5u + 1 + 16 + 1) << row.dump();
}

// Every sample's quantities and summary, in sample order, the same bytes for
// any number of threads; each row is the flight of its quantities.
TEST(SamplesOut, EverySampleInOrderTheSameForAnyJobs) {
  TemporaryDirectory directory;
  const std::vector<std::string> disperse{
      "disperse",  "1",        "60",       "50",        "5",   "25",       ".75", "--spread",
      "thrust=5%", "--spread", "drag=10%", "--samples", "300", "--format", "json"};
  std::vector<std::string> files;
  for (const char* jobs : {"1", "4"}) {
    const std::string path = directory.file(std::string("samples-") + jobs + ".csv");
    run(with(disperse, {"--jobs", jobs, "--samples-out", path}));
    files.push_back(read_file(path));
  }
  EXPECT_EQ(files[0], files[1]);
  const std::vector<std::string> lines = split(files[0], '\n');
  ASSERT_EQ(lines.size(), 302u);  // the header, 300 samples, the end
  EXPECT_EQ(lines[0].rfind("sample,burn,full,empty,thrust,diameter,drag,motor,status,", 0), 0u);
  for (std::size_t i = 1; i <= 300; ++i) {
    EXPECT_EQ(split(lines[i], ',')[0], std::to_string(i - 1));
  }
  // Sample 7 flown again by fly.
  const std::vector<std::string> sample = split(lines[8], ',');
  const std::string fly = run({"fly", sample[1], sample[2], sample[3], sample[4], sample[5],
                               sample[6], "--format", "csv", "--summary-only"})
                              .output;
  EXPECT_EQ(lines[8], "7," + split(fly, '\n')[1]);

  const std::string unwritable = directory.file("no/such/folder/samples.csv");
  const ProcessResult r = volo_sim(with(disperse, {"--samples-out", unwritable}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors.rfind("volo-sim: " + unwritable + ": cannot be opened for writing", 0), 0u)
      << r.errors;
  EXPECT_TRUE(r.output.empty());
}

// One flight has no spread: its standard deviations are null.
TEST(SamplesOut, OneSampleHasNoStandardDeviation) {
  const auto d =
      nlohmann::json::parse(run({"disperse", "1", "60", "50", "5", "25", ".75", "--spread",
                                 "thrust=5%", "--samples", "1", "--format", "json"})
                                .output);
  EXPECT_TRUE(d["figures"]["apogee_m"]["standard_deviation"].is_null());
  EXPECT_EQ(d["figures"]["apogee_m"]["count"], 1);
  EXPECT_EQ(d["figures"]["apogee_m"]["min"], d["figures"]["apogee_m"]["max"]);
}

// A spreadsheet's CSV of semicolons and decimal commas is written back in
// its own form: the same separator, decimal commas, the same figures as
// the comma CSV; a row that cannot be read keeps its texts.
TEST(BatchOutput, WrittenWithTheSeparatorItWasReadWith) {
  const ProcessResult semicolons = volo_sim(
      {"batch", "--format", "csv"},
      "id;burn;full;empty;thrust;diameter;drag\nA;1;60;50;5;25;0,75\nB;1;6x;50;5;25;0,75\n");
  EXPECT_EQ(semicolons.status, 1) << "a row was bad_input";
  const ProcessResult commas =
      volo_sim({"batch", "--format", "csv"},
               "id,burn,full,empty,thrust,diameter,drag\nA,1,60,50,5,25,.75\n");
  ASSERT_EQ(commas.status, 0) << commas.errors;
  const std::vector<std::string> lines = split(semicolons.output, '\n');
  ASSERT_EQ(lines.size(), 4u) << semicolons.output;
  std::string expected = split(commas.output, '\n')[1];
  for (char& c : expected) c = c == ',' ? ';' : c == '.' ? ',' : c;
  EXPECT_EQ(lines[1], expected);
  EXPECT_EQ(lines[2].rfind("B;1;6x;50;5;25;0,75;;bad_input;", 0), 0u) << lines[2];
  // Read again, the file gives itself.
  const ProcessResult again =
      volo_sim({"batch", "--format", "csv"}, lines[0] + "\n" + lines[1] + "\n");
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(again.output, lines[0] + "\n" + lines[1] + "\n");
}

}  // namespace
}  // namespace volo::testing
