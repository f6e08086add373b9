// Outputs cut short end at a whole row: a dispersion stopped by a signal
// still gives the statistics of the samples flown, and its samples' file
// ends at a whole row; fly's rows and the samples' file on a full disk (a
// file-size limit) are cut back to their last whole row.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/volo_sim_process.h"

namespace volo::testing {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole lines of a CSV text, each with as many fields as the first.
std::size_t whole_rows(const std::string& text) {
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "ends mid-row";
  std::istringstream in(text);
  std::string header, line;
  std::getline(in, header);
  const auto fields = [](const std::string& l) { return std::count(l.begin(), l.end(), ','); };
  std::size_t rows = 0;
  while (std::getline(in, line)) {
    EXPECT_EQ(fields(line), fields(header)) << line;
    ++rows;
  }
  return rows;
}

TEST(WholeRows, ASignalStopsADispersionWithTheStatisticsOfTheSamplesFlown) {
  for (const int signal : {SIGINT, SIGTERM}) {
    const char* name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    SCOPED_TRACE(name);
    TemporaryDirectory directory;
    ProcessOptions options;
    options.arguments = {"disperse",
                         "1",
                         "60",
                         "50",
                         "5",
                         "25",
                         ".75",
                         "--spread",
                         "thrust=5%",
                         "--samples",
                         "10000000",
                         "--format",
                         "json",
                         "--jobs",
                         "2",
                         "--samples-out",
                         directory.file("samples.csv")};
    // A line on standard input, which disperse does not read, gets the
    // signal sent while it flies.
    options.input = "\n";
    options.signal = ProcessOptions::Signal{"", signal, 500};
    const ProcessResult r = run_process(VOLO_SIM_BINARY, options);
    EXPECT_EQ(r.status, 128 + signal);
    std::smatch said;
    ASSERT_TRUE(std::regex_match(r.errors, said,
                                 std::regex(std::string("volo-sim: stopped by ") + name +
                                            "; ([0-9]+) of 10000000 samples flown\n")))
        << r.errors;
    const std::uint64_t flown = std::stoull(said[1]);
    EXPECT_GT(flown, 0u);
    EXPECT_LT(flown, 10000000u);
    const nlohmann::json out = nlohmann::json::parse(r.output);
    EXPECT_EQ(out["samples"], flown);
    EXPECT_EQ(out["figures"]["apogee_m"]["count"], flown);
    EXPECT_EQ(whole_rows(read_file(directory.file("samples.csv"))), flown);
  }
}

TEST(WholeRows, AFileSizeLimitCutsFlyAndTheSamplesFileBackToWholeRows) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* written;  // the file the message names
  };
  TemporaryDirectory directory;
  const std::string samples = directory.file("samples.csv");
  const Case cases[] = {
      {"fly's rows",
       {"fly", "1", "60", "50", "5", "25", ".75", "--every", "1", "--format", "csv"},
       "standard output"},
      {"the physical model's rows",
       {"fly", "--model", "physical", "1", "60", "50", "5", "25", ".75", "--interval", "0.001",
        "--format", "csv"},
       "standard output"},
      {"the samples' file",
       {"disperse", "1", "60", "50", "5", "25", ".75", "--spread", "drag=10%", "--samples", "20000",
        "--samples-out", samples},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessOptions options;
    options.arguments = c.arguments;
    options.output_path = directory.file("out");
    options.file_size_limit = 20000;
    const ProcessResult r = run_process(VOLO_SIM_BINARY, options);
    EXPECT_EQ(r.status, 1);
    const std::string file = read_file(*c.written ? directory.file("out") : samples);
    EXPECT_LE(file.size(), 20000u);
    EXPECT_GT(file.size(), 19000u);
    const std::string named = *c.written ? c.written : samples;
    EXPECT_EQ(r.errors, "volo-sim: cannot write " + named + ": File too large; " +
                            std::to_string(whole_rows(file)) + " rows written\n");
  }
}

}  // namespace
}  // namespace volo::testing
