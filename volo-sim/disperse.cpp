/*
 * Flies samples singly or in blocks and gathers their summaries into statistics. Both sample
 * functions draw the quantities first and turn a failed draw into an error summary without flying
 * it. DispersionCollector then takes one summary at a time through add() and works out the
 * statistics in finish(), which moves its contents out and so ends its use.
 */
#include "volo-sim/disperse.h"

#include <optional>
#include <thread>

#include "console/run.h"
#include "volo-sim/flight_record.h"

namespace volo::vsim {

namespace {

FlightSummary overflowing_draw() {
  FlightSummary failed;
  failed.status = FlightStatus::error;
  failed.error_number = errors::overflow;
  failed.error_text = flight_error_text(errors::overflow);
  return failed;
}

}  // namespace

FlightSummary disperse_sample(const DispersionSetup& setup, std::uint64_t sample,
                              ArithmeticKind kind) {
  const std::optional<Quantities> drawn =
      draw_sample(setup.nominal, setup.spreads, setup.shape, setup.seed, sample);
  if (!drawn) return overflowing_draw();
  return summarize_flight(*drawn, kind);
}

void disperse_samples(const DispersionSetup& setup, std::span<const std::uint64_t> samples,
                      ArithmeticKind kind, std::vector<FlightSummary>& summaries) {
  std::vector<Quantities> flown;
  std::vector<std::size_t> slot;  // where each flown sample's summary goes
  for (std::uint64_t sample : samples) {
    const std::optional<Quantities> drawn =
        draw_sample(setup.nominal, setup.spreads, setup.shape, setup.seed, sample);
    if (drawn) {
      flown.push_back(*drawn);
      // An index is kept because the results come back packed: if the second of three draws fails
      // and summaries began empty, slot holds 0 and 2, and the error stays at 1.
      slot.push_back(summaries.size());
    }
    summaries.push_back(drawn ? FlightSummary{} : overflowing_draw());
  }
  std::vector<FlightSummary> results(flown.size());
  summarize_flights(flown, kind, results);
  for (std::size_t i = 0; i < flown.size(); ++i) summaries[slot[i]] = results[i];
}

DispersionCollector::DispersionCollector(std::uint64_t samples) {
  result_.samples = samples;
  for (std::vector<Single>& v : values_) v.reserve(static_cast<std::size_t>(samples));
}

void DispersionCollector::add(const FlightSummary& summary) {
  ++result_.status_counts[static_cast<std::size_t>(summary.status)];
  // Error flights are counted but give no figures, so values_ can end up shorter than samples.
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
  // The threads work on values_, so all must end before its first entry is moved away. That first
  // figure has to be the apogee.
  for (std::thread& t : threads) t.join();
  result_.apogees_m = std::move(values_[0]);
  return std::move(result_);
}

}  // namespace volo::vsim
