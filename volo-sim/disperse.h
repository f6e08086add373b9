// A dispersion study: N flights with the quantities drawn around the nominal
// ones, and the statistics of their summaries. Each sample is a pure
// function of the set-up and its number, and the statistics are taken in the
// order of the sample numbers, so the result does not depend on how the
// samples were shared out among threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <span>
#include <vector>

#include "volo-sim/random.h"
#include "volo-sim/statistics.h"
#include "volo-sim/summary.h"
#include "volo-sim/summary_format.h"

namespace volo::vsim {

struct DispersionSetup {
  Quantities nominal;
  std::vector<Spread> spreads;
  SpreadShape shape = SpreadShape::uniform;
  std::uint64_t seed = 1;
  std::uint64_t samples = 10000;
};

// The flight of sample `sample`. A drawn quantity beyond the binary32 range
// is the flight's error 6, as the entry of such a value would be.
FlightSummary disperse_sample(const DispersionSetup& setup, std::uint64_t sample,
                              ArithmeticKind kind);

// The flights of a block of samples, flown together, appended to `summaries`
// in the order of `samples`: each as disperse_sample gives it.
void disperse_samples(const DispersionSetup& setup, std::span<const std::uint64_t> samples,
                      ArithmeticKind kind, std::vector<FlightSummary>& summaries);

struct DispersionResult {
  std::uint64_t samples = 0;
  std::array<std::uint64_t, 4> status_counts{};  // by FlightStatus
  // Of the flights that ran (every status but error), as summary_figures().
  std::array<FigureStatistics, 9> figures;
  std::vector<Single> apogees_m;  // in sample order, for the pictures
};

// Takes the summaries in the order of the sample numbers.
class DispersionCollector {
 public:
  explicit DispersionCollector(std::uint64_t samples);
  void add(const FlightSummary& summary);
  DispersionResult finish();

 private:
  DispersionResult result_;
  std::array<std::vector<Single>, 9> values_;
};

}  // namespace volo::vsim
