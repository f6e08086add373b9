// Reading a design of some 200 KB of XML, zipped as the design program
// saves it, with its stored simulation's time series: the file opened,
// unpacked, parsed, laid out, and its masses with and without the motors;
// and `volo-sim design` of it as a whole run, whose goal is 20 ms; and a
// dispersion of a design's flights as a whole run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/whole_run.h"

#include "../tests/support/design_fixtures.h"
#include "design/configuration.h"
#include "design/mass.h"
#include "design/read.h"

namespace {

using namespace volo::design;

// Every kind of part, and a stored flight of 1400 rows of 20 columns.
std::string design_of_200_kilobytes() {
  std::string rows;
  for (int i = 0; i < 1400; ++i) {
    rows += "<datapoint>" + std::to_string(i * 0.01);
    for (int column = 1; column < 20; ++column) rows += ",0.0" + std::to_string(column);
    rows += "</datapoint>\n";
  }
  const std::string simulation =
      "<simulation><name>Flight</name><conditions><configid>c6</configid></conditions>"
      "<flightdata maxaltitude=\"300\"><databranch name=\"Sustainer\" types=\"Time,Mass\">" +
      rows + "</databranch></flightdata></simulation>";
  return fixtures::rocket_xml(fixtures::every_part_xml(), fixtures::every_stage_part_xml(), "",
                              simulation);
}

void read_a_zipped_design(benchmark::State& state) {
  fixtures::TempFolder folder;
  const std::string xml = design_of_200_kilobytes();
  const std::string path = fixtures::write_zip(folder.file("design.ork"), {{"rocket.ork", xml}});
  const Motor c6{"Estes", "C6", 0.018, 0.07, 0.0231, 0.0108, 1.86, {}, {}};
  for (auto _ : state) {
    const Design design = read_design(path);
    const std::vector<MotorPlace> places = motor_places(design, default_configuration(design)->id);
    const MassSummary masses = mass_summary(design, places, std::vector<Motor>(places.size(), c6));
    benchmark::DoNotOptimize(masses.loaded.cg_m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}

BENCHMARK(read_a_zipped_design)->Unit(benchmark::kMillisecond);

#ifdef VOLO_SIM_BINARY
// The whole description, from the program's start to its end: the design
// read, its motors found in a folder, its masses, CP, margins and drag table.
void describe_a_zipped_design_whole_run(benchmark::State& state) {
  fixtures::TempFolder folder;
  const std::string path = fixtures::write_zip(folder.file("design.ork"),
                                               {{"rocket.ork", design_of_200_kilobytes()}});
  fixtures::write_file(folder.file("estes.eng"),
                       "C6 18 70 0-3-5-7 0.0108 0.0231 Estes\n0.05 2\n0.2 14\n1.86 0\n"
                       "A8 18 70 3-5 0.00312 0.0162 Estes\n0.05 2\n0.25 9\n0.73 0\n");
  for (auto _ : state) {
    if (!volo::bench::run_program(VOLO_SIM_BINARY, {"design", path, "--motor-dir",
                                                    folder.file(""), "--format", "json"})) {
      state.SkipWithError("the run did not end in order");
      break;
    }
  }
}
BENCHMARK(describe_a_zipped_design_whole_run)->Unit(benchmark::kMillisecond)->UseRealTime();

// A dispersion of 100,000 flights of the README's design on 15 threads as a
// whole run, whose goal is 2 s: its drag factor, dry mass and a 3 m/s wind
// spread, the rocket turning (as a design flies by default) or flown as the
// point mass.
void disperse_design_whole_run(benchmark::State& state, const char* rotation) {
  const std::string docs = std::string(VOLO_SOURCE_DIR) + "/docs/";
  for (auto _ : state) {
    if (!volo::bench::run_program(
            VOLO_SIM_BINARY,
            {"disperse", "--model", "physical", "--design", docs + "small-3fin.toml", "--motor",
             docs + "c6-like.eng", "--wind", "3", "--rotation", rotation, "--spread",
             "cd_factor=5%", "--spread", "dry_mass=3%", "--spread", "wind=1", "--samples",
             "100000", "--jobs", "15", "--format", "csv"})) {
      state.SkipWithError("the run did not end in order");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK_CAPTURE(disperse_design_whole_run, turning, "on")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(disperse_design_whole_run, point_mass, "off")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
#endif

}  // namespace
