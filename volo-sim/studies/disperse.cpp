#include "volo-sim/studies/disperse.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "console/run.h"
#include "volo-sim/models/volo_flight.h"

namespace volo::vsim {

void disperse_samples(const DispersionSetup& setup, std::span<const std::uint64_t> numbers,
                      ArithmeticKind kind, std::vector<DispersionSample>& samples) {
  const std::size_t first = samples.size();
  std::vector<Quantities> flown;
  for (std::uint64_t number : numbers) {
    DispersionSample sample;
    sample.number = number;
    sample.drawn = draw_sample(setup.nominal, setup.spreads, setup.shape, setup.seed, number);
    if (sample.drawn) {
      flown.push_back(*sample.drawn);
    } else {
      sample.summary.status = VoloStatus::error;
      sample.summary.error_number = errors::overflow;
      sample.summary.error_text = flight_error_text(errors::overflow);
    }
    samples.push_back(std::move(sample));
  }
  std::vector<VoloSummary> results(flown.size());
  summarize_flights(flown, kind, results);
  std::size_t next = 0;
  for (std::size_t i = first; i < samples.size(); ++i) {
    if (samples[i].drawn) samples[i].summary = results[next++];
  }
}

DispersionCollector::DispersionCollector(std::uint64_t samples) {
  result_.samples = samples;
  for (std::vector<Single>& v : values_) v.reserve(static_cast<std::size_t>(samples));
}

void DispersionCollector::add(const VoloSummary& summary) {
  ++result_.status_counts[static_cast<std::size_t>(summary.status)];
  if (summary.status == VoloStatus::error) return;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    const std::optional<Single> value = summary_figures()[i].value(summary);
    if (value) {
      values_[i].push_back(*value);
    } else {
      ++result_.left_out[i];
    }
  }
}

DispersionResult DispersionCollector::finish(unsigned threads) {
  // The figures are independent: each described on whichever thread takes it.
  std::atomic<std::size_t> next{0};
  const auto work = [this, &next] {
    for (std::size_t i; (i = next++) < values_.size();) result_.figures[i] = describe(values_[i]);
  };
  const unsigned helpers =
      static_cast<unsigned>(std::min<std::size_t>(values_.size(), std::max(1u, threads))) - 1;
  std::vector<std::thread> started;
  for (unsigned t = 0; t < helpers; ++t) started.emplace_back(work);
  work();
  for (std::thread& t : started) t.join();
  result_.apogees_m = std::move(values_[0]);
  return std::move(result_);
}

}  // namespace volo::vsim
