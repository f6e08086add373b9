#include "volo-sim/disperse.h"

#include <optional>
#include <thread>

#include "volo-sim/flight_record.h"

namespace volo::vsim {

FlightSummary disperse_sample(const DispersionSetup& setup, std::uint64_t sample,
                              ArithmeticKind kind) {
  const std::optional<FlightParameters> drawn =
      draw_sample(setup.nominal.entered, setup.spreads, setup.shape, setup.seed, sample);
  if (!drawn) {
    FlightSummary failed;
    failed.status = FlightStatus::error;
    failed.error_number = 6;
    failed.error_text = flight_error_text(6);
    return failed;
  }
  Quantities quantities = setup.nominal;
  quantities.entered = *drawn;
  return summarize_flight(quantities, kind);
}

DispersionCollector::DispersionCollector(std::uint64_t samples) {
  result_.samples = samples;
  for (std::vector<Single>& v : values_) v.reserve(static_cast<std::size_t>(samples));
}

void DispersionCollector::add(const FlightSummary& summary) {
  ++result_.status_counts[static_cast<std::size_t>(summary.status)];
  if (summary.status == FlightStatus::error) return;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    values_[i].push_back(summary.*(summary_figures()[i].field));
  }
}

DispersionResult DispersionCollector::finish() {
  // The figures are independent: each described on a thread of its own.
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    threads.emplace_back([this, i] { result_.figures[i] = describe(values_[i]); });
  }
  for (std::thread& t : threads) t.join();
  result_.apogees_m = std::move(values_[0]);
  return std::move(result_);
}

}  // namespace volo::vsim
