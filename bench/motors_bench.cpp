// Motors by name: reading a folder of 1000 motor files (800 RASP files of
// two motors, 200 RockSim files of one, a named pipe and a huge file among
// them, passed over unread) in the process, and a flight of a motor found by
// name there as a whole run of volo-sim, beside the same flight of a motor
// file named by its path.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/whole_run.h"
#include "volo-sim/input/motor_catalogue.h"

namespace {

constexpr int rasp_files = 800;
constexpr int rocksim_files = 200;

// A curve of 30 points, as a maker's file has.
std::string curve_rows(bool rocksim) {
  std::string rows;
  for (int i = 1; i <= 30; ++i) {
    const std::string t = std::to_string(i * 0.06);
    const std::string f = std::to_string(i == 30 ? 0.0 : 4.0 + 10.0 / i);
    rows += rocksim ? "<eng-data t=\"" + t + "\" f=\"" + f + "\" m=\"5\" cg=\"35\"/>\n"
                    : t + " " + f + "\n";
  }
  return rows;
}

// A folder made for the process, removed at its end.
struct MadeFolder {
  std::string path;
  ~MadeFolder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
};

// The folder of motor files, made once.
const std::string& motor_folder() {
  static const MadeFolder folder{[] {
    char path[] = "/tmp/volo-bench-motors-XXXXXX";
    const std::string made = ::mkdtemp(path) != nullptr ? path : "";
    if (made.empty()) return made;
    for (int i = 0; i < rasp_files; ++i) {
      std::ofstream(made + "/maker" + std::to_string(i) + ".eng")
          << "; test motors\nC" << i << " 18 70 3-5-7 0.0108 0.0231 ES\n"
          << curve_rows(false) << "D" << i << " 24 70 0-4-6 0.021 0.042 ES\n"
          << curve_rows(false);
    }
    for (int i = 0; i < rocksim_files; ++i) {
      std::ofstream(made + "/maker" + std::to_string(i) + ".rse")
          << "<engine-database><engine-list>\n<engine mfg=\"AeroTech\" code=\"G" << i
          << "\" dia=\"29\" len=\"124\" initWt=\"116\" propWt=\"48\" delays=\"4,7,10\">\n<data>\n"
          << curve_rows(true) << "</data></engine></engine-list></engine-database>\n";
    }
    ::mkfifo((made + "/pipe.eng").c_str(), 0600);
    // A gigabyte, sparse: its size says it all without the bytes.
    std::ofstream(made + "/huge.eng").close();
    std::filesystem::resize_file(made + "/huge.eng", 1L << 30);
    return made;
  }()};
  return folder.path;
}

void scan_thousand_files(benchmark::State& state) {
  const std::vector<std::string> folders{motor_folder()};
  std::size_t motors = 0;
  for (auto _ : state) {
    const volo::vsim::MotorCatalogue catalogue = volo::vsim::scan_motor_folders(folders);
    motors = catalogue.motors.size();
    benchmark::DoNotOptimize(motors);
  }
  if (motors != 2 * rasp_files + rocksim_files) state.SkipWithError("motors missing");
  state.SetItemsProcessed(state.iterations() * (rasp_files + rocksim_files));
}
BENCHMARK(scan_thousand_files)->Unit(benchmark::kMillisecond);

void whole_runs(benchmark::State& state, const std::vector<std::string>& arguments) {
  for (auto _ : state) {
    if (!volo::bench::run_program(VOLO_SIM_BINARY, arguments)) {
      state.SkipWithError("the run did not end in order");
      break;
    }
  }
}

void fly_motor_by_name(benchmark::State& state) {
  whole_runs(state, {"fly", "--motor-dir", motor_folder(), "--motor", "Estes C500-5", "--rocket",
                     "40", "25", ".75"});
}
BENCHMARK(fly_motor_by_name)->Unit(benchmark::kMillisecond)->UseRealTime();

void fly_motor_by_path(benchmark::State& state) {
  whole_runs(state, {"fly", "--motor", motor_folder() + "/maker500.eng:C500", "--rocket", "40",
                     "25", ".75"});
}
BENCHMARK(fly_motor_by_path)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
