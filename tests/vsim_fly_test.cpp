// volo-sim fly against volo itself: the same flights typed into volo's
// dialogue and given to volo-sim, the table byte for byte, the CSV values'
// floors equal to volo's numbers, on both arithmetics.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace volo::testing {
namespace {

struct Flight {
  const char* name;
  std::vector<std::string> quantities;  // burn full empty thrust diameter drag
};

void PrintTo(const Flight& flight, std::ostream* out) { *out << flight.name; }

const std::vector<Flight>& flights() {
  static const std::vector<Flight> table{
      {"worked_example", {"1", "60", "50", "5", "25", ".75"}},
      {"burn_time_0", {"0", "60", "50", "5", "25", ".75"}},
      {"coast_limit", {"1", "60", "50", "100", "25", "0"}},
      {"no_liftoff", {"1", "60", "50", ".5", "25", ".75"}},
      {"full_equals_empty", {"1", "55", "55", "8", "25", ".85"}},
      {"no_diameter", {"2.5", "120", "95", "6.2", "0", ".85"}},
      {"heavy_long_burn", {"3.45", "1500", "1100", "48", "66", ".6"}},
      {"small_entries", {"1.2E-1", "7.5", "7", "4", "1 8", ".9"}},
      {"negative_diameter", {"1", "60", "50", "5", "-25", ".75"}},
      {"empty_mass_0", {"1", "60", "0", "5", "25", ".75"}},
      {"empty_mass_0_no_drag", {"1", "60", "0", "5", "25", "0"}},
      {"full_mass_0", {"1", "0", "50", "10", "25", ".75"}},
      {"all_zero", {"0", "0", "0", "0", "0", "0"}},
      {"thrust_overflow", {"1", "1", "1", "1E+38", "25", ".75"}},
      {"set_up_overflow", {"1", "60", "50", "5", "1E30", ".75"}},
      {"row_overflow", {"1", "1000", "1000", "1e38", "25", "0"}},
  };
  return table;
}

std::map<std::string, std::optional<std::string>> arithmetic_environment(bool software) {
  return {{"NO87", software ? std::optional<std::string>("") : std::nullopt}};
}

// volo's piped run of a flight.
ProcessResult volo_run(const Flight& flight, bool software) {
  ProcessOptions options;
  for (const std::string& q : flight.quantities) options.input += q + "\r";
  options.input += "n\r\r";
  options.environment = arithmetic_environment(software);
  return run_process(VOLO_BINARY, options);
}

// volo's table from its piped run: the header line up to the line before
// the closing blank line or the error report, with LF line ends.
std::string volo_table(const Flight& flight, bool software) {
  const ProcessResult r = volo_run(flight, software);
  std::string output = r.output;
  std::string lf;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n') continue;
    lf += output[i];
  }
  const std::size_t start = lf.find("tempo {msec}");
  if (start == std::string::npos) return "";  // a fault in the set-up
  std::istringstream lines(lf.substr(start));
  std::string table;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.find(" nel modulo ") != std::string::npos) break;
    table += line + "\n";
  }
  return table;
}

ProcessResult volo_sim(const std::vector<std::string>& arguments, bool software) {
  ProcessOptions options;
  options.arguments = arguments;
  options.close_input = true;
  options.environment = arithmetic_environment(software);
  return run_process(VOLO_SIM_BINARY, options);
}

// The table of fly's table format: what stands before the empty line and the
// warnings and summary.
std::string table_part(const std::string& output) {
  const std::size_t summary = std::min(output.find("\nFlown: "), output.find("\nWarning: "));
  EXPECT_NE(summary, std::string::npos) << output;
  return output.substr(0, summary);
}

std::vector<std::string> fly_arguments(const Flight& flight, std::vector<std::string> extra) {
  std::vector<std::string> arguments{"fly"};
  arguments.insert(arguments.end(), flight.quantities.begin(), flight.quantities.end());
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

class FlyAgainstVolo : public ::testing::TestWithParam<std::tuple<Flight, bool>> {};

TEST_P(FlyAgainstVolo, TableIsVolosTableWithLineFeeds) {
  const auto& [flight, software] = GetParam();
  const ProcessResult r = volo_sim(fly_arguments(flight, {}), software);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(table_part(r.output), volo_table(flight, software));
}

// Each CSV value's floor is the number volo prints, wherever that number is
// written exactly (below ten million).
TEST_P(FlyAgainstVolo, CsvFloorsAreVolosNumbers) {
  const auto& [flight, software] = GetParam();
  const ProcessResult r = volo_sim(fly_arguments(flight, {"--format", "csv"}), software);
  ASSERT_EQ(r.status, 0) << r.errors;
  std::istringstream csv(r.output);
  std::string line;
  std::getline(csv, line);
  ASSERT_EQ(line, "time_ms,mass_g,acceleration_m_s2,velocity_km_h,height_m");
  std::vector<std::vector<double>> rows;
  while (std::getline(csv, line) && !line.empty()) {
    std::vector<double> row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) row.push_back(std::stod(field));
    ASSERT_EQ(row.size(), 5u) << line;
    rows.push_back(row);
  }

  // volo's numbers in order, five to a row (a wide row takes two lines); a
  // row cut short by an error is not in the CSV.
  std::istringstream table(volo_table(flight, software));
  std::getline(table, line);  // the header
  std::vector<double> printed;
  for (double v; table >> v;) printed.push_back(v);
  ASSERT_EQ(printed.size() / 5, rows.size());
  for (std::size_t i = 0; i < rows.size() * 5; ++i) {
    if (std::fabs(printed[i]) >= 1e7) continue;
    EXPECT_EQ(std::floor(rows[i / 5][i % 5]), printed[i]) << "row " << i / 5 << " column " << i % 5;
  }
}

// A CSV value is the nearest binary32 to its column's value, or the binary32
// just below that only where the nearest reaches the next whole number above
// the number the table prints; from 2^64 up, where every value is whole, it
// is the nearest.
TEST(FlyCsvValues, JustBelowTheNextWholeNumberOnlyWhereTheNearestReachesIt) {
  struct Case {
    const char* what;
    Flight flight;
    std::size_t column;
    std::string expected;  // in the first row
  };
  const Case cases[] = {
      {"the nearest, 59, reaches the next whole number above 58",
       {"worked example", {"1", "60", "50", "5", "25", ".75"}},
       1,
       "58.999996"},
      {"an acceleration of 1e38 is the nearest binary32",
       {"huge thrust", {"1", "1000", "1000", "1e38", "0", ".75"}},
       2,
       "1e+38"},
      {"so is the velocity, 3.6 times a value of 1e37",
       {"huge thrust", {"1", "1000", "1000", "1e38", "0", ".75"}},
       3,
       "3.5999971e+37"},
  };
  for (bool software : {false, true}) {
    for (const Case& c : cases) {
      const ProcessResult r = volo_sim(fly_arguments(c.flight, {"--format", "csv"}), software);
      ASSERT_EQ(r.status, 0) << c.what << ": " << r.errors;
      std::istringstream csv(r.output);
      std::string line;
      std::getline(csv, line);  // the header
      std::getline(csv, line);
      std::vector<std::string> fields;
      std::istringstream row(line);
      for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
      ASSERT_EQ(fields.size(), 5u) << line;
      EXPECT_EQ(fields[c.column], c.expected) << c.what << (software ? " (software)" : "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Flights, FlyAgainstVolo,
                         ::testing::Combine(::testing::ValuesIn(flights()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<FlyAgainstVolo::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_software" : "_coprocessor");
                         });

// Flights of random entries, some far out of the usual range: the same
// table, and the flight's error is the one volo ends with (its exit status).
TEST(FlyAgainstVoloRandom, TablesAndErrors) {
  std::mt19937 random(2024);
  const auto entry = [&random](double low, double high) {
    std::uniform_real_distribution<double> value(low, high);
    char text[32];
    switch (random() % 8) {
      case 0:
        std::snprintf(text, sizeof text, "%.3E", value(random) * 1e30);
        break;
      case 1:
        std::snprintf(text, sizeof text, "-%.2f", value(random));
        break;
      case 2:
        return std::string("0");
      default:
        std::snprintf(text, sizeof text, "%.3f", value(random));
    }
    return std::string(text);
  };
  for (int i = 0; i < 24; ++i) {
    const Flight flight{"random",
                        {entry(0, 4), entry(20, 2000), entry(10, 1500), entry(0, 80), entry(0, 100),
                         entry(0, 1.5)}};
    const bool software = i % 2 == 1;
    std::string described;
    for (const std::string& q : flight.quantities) described += q + " ";
    const ProcessResult volo = volo_run(flight, software);
    const ProcessResult r = volo_sim(fly_arguments(flight, {"--format", "json"}), software);
    ASSERT_EQ(r.status, 0) << described << r.errors;
    const auto summary = nlohmann::json::parse(r.output)["summary"];
    if (volo.status == 0) {
      EXPECT_NE(summary["status"], "error") << described;
    } else {
      EXPECT_EQ(summary["status"], "error") << described;
      EXPECT_EQ(summary["error_number"], volo.status) << described;
    }
    const ProcessResult table = volo_sim(fly_arguments(flight, {}), software);
    EXPECT_EQ(table_part(table.output), volo_table(flight, software)) << described;
  }
}

}  // namespace
}  // namespace volo::testing
