// The batch's goal in the process: rows of realistic quantity texts read as
// entries, flown, summed up and written as CSV text on 1 and on 15 threads
// through the job runner, one flight at a time (batch_rows) and a block at a
// time as batch flies them (batch_blocks), without the file reading and
// writing around them (tools/measure-batch times the whole program).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "volo-sim/commands/command_line.h"
#include "volo-sim/input/quantities.h"
#include "volo-sim/models/volo_flight.h"
#include "volo-sim/models/volo_summary_format.h"
#include "volo-sim/studies/job_runner.h"

namespace {

// The flights' arithmetic as volo-sim chooses it, selected for the process.
volo::ArithmeticKind flights_arithmetic() {
  const volo::ArithmeticKind kind = volo::vsim::arithmetic_from_environment();
  volo::select_arithmetic(kind);
  return kind;
}

using Row = std::array<std::string, 6>;

// Burn 0.5 to 3.5 s, empty mass 30 to 500 g with 5 to 65 g of propellant,
// thrust 3 to 43 N, common diameters, drag factor 0.5 to 1.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = [] {
    std::mt19937 random(7);
    auto between = [&](double low, double high) {
      return std::uniform_real_distribution<double>(low, high)(random);
    };
    const int diameters[] = {18, 24, 25, 29, 33, 41, 54, 66};
    auto text = [](const char* format, double value) {
      char out[32];
      std::snprintf(out, sizeof out, format, value);
      return std::string(out);
    };
    std::vector<Row> all;
    for (int i = 0; i < 4096; ++i) {
      const double empty = between(30, 500);
      all.push_back({text("%.2f", between(0.5, 3.5)), text("%.1f", empty + between(5, 65)),
                     text("%.1f", empty), text("%.1f", between(3, 43)),
                     text("%.0f", diameters[random() % 8]), text("%.2f", between(0.5, 1))});
    }
    return all;
  }();
  return table;
}

volo::vsim::Quantities read_row(const Row& row) {
  using namespace volo::vsim;
  Quantities quantities;
  for (const QuantityInfo& info : quantity_infos()) {
    quantities.entered.*info.field = *read_entry(row[static_cast<std::size_t>(info.name)]).value;
  }
  return quantities;
}

std::string csv_text(const volo::vsim::Quantities& quantities,
                     const volo::vsim::VoloSummary& summary) {
  using namespace volo::vsim;
  static const std::unique_ptr<RecordWriter> writer = make_writer(OutputFormat::csv);
  Record record;
  add_quantity_fields(record, &quantities);
  add_summary_fields(record, &summary);
  std::string out;
  writer->format(out, record);
  return out;
}

std::string summary_row(const Row& row, volo::ArithmeticKind kind) {
  const volo::vsim::Quantities quantities = read_row(row);
  return csv_text(quantities, volo::vsim::summarize_flight(quantities, kind));
}

using NextJob = std::function<std::optional<std::size_t>()>;
using Deliver = std::function<void(std::string&)>;

// Times `run`, which takes the jobs 0 to 99,999 from its `next`, hands each
// row's text to its `deliver`, on state.range(0) threads.
template <class Run>
void time_rows(benchmark::State& state, Run run) {
  const std::size_t count = 100000;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::size_t taken = 0;
    volo::vsim::JobRunOptions options;
    options.threads = static_cast<unsigned>(state.range(0));
    const NextJob next = [&]() -> std::optional<std::size_t> {
      if (taken == count) return std::nullopt;
      return taken++;
    };
    const Deliver deliver = [&](std::string& text) { bytes += text.size(); };
    run(next, deliver, options);
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void batch_rows(benchmark::State& state) {
  const volo::ArithmeticKind kind = flights_arithmetic();
  time_rows(state, [&](const NextJob& next, const Deliver& deliver,
                       const volo::vsim::JobRunOptions& options) {
    volo::vsim::run_jobs<std::size_t, std::string>(
        next, [&](std::size_t& i) { return summary_row(rows()[i % rows().size()], kind); }, deliver,
        options);
  });
}
BENCHMARK(batch_rows)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The same rows as batch flies them: a block at a time, side by side.
void batch_blocks(benchmark::State& state) {
  const volo::ArithmeticKind kind = flights_arithmetic();
  time_rows(state, [&](const NextJob& next, const Deliver& deliver,
                       const volo::vsim::JobRunOptions& options) {
    volo::vsim::run_job_blocks<std::size_t, std::string>(
        next,
        [&](std::span<std::size_t> block, std::vector<std::string>& texts) {
          std::vector<volo::vsim::Quantities> quantities;
          for (std::size_t i : block) quantities.push_back(read_row(rows()[i % rows().size()]));
          std::vector<volo::vsim::VoloSummary> summaries(quantities.size());
          volo::vsim::summarize_flights(quantities, kind, summaries);
          for (std::size_t k = 0; k < quantities.size(); ++k) {
            texts.push_back(csv_text(quantities[k], summaries[k]));
          }
        },
        deliver, options);
  });
}
BENCHMARK(batch_blocks)
    ->Arg(1)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// A row's quantities read as batch reads them (read_quantities, with its
// messages ready for a bad row) against the entries read alone: what the
// shared reading costs a row.
void row_reading(benchmark::State& state) {
  using namespace volo::vsim;
  flights_arithmetic();
  const bool shared = state.range(0) != 0;
  for (auto _ : state) {
    for (const Row& row : rows()) {
      if (shared) {
        QuantityTexts texts;
        for (std::size_t i = 0; i < row.size(); ++i) texts.named[i] = row[i];
        benchmark::DoNotOptimize(read_quantities(texts, QuantitySource::batch_row));
      } else {
        benchmark::DoNotOptimize(read_row(row));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows().size()));
}
BENCHMARK(row_reading)->ArgName("shared")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
