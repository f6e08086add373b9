// A dispersion study: N flights with the quantities drawn around the nominal
// ones, and the statistics of their summaries. Each sample is a pure
// function of the set-up and its number, and the statistics are taken in the
// order of the sample numbers, so the result does not depend on how the
// samples were shared out among threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "volo-sim/models/volo_flight.h"
#include "volo-sim/models/volo_summary_format.h"
#include "volo-sim/studies/random.h"
#include "volo-sim/studies/statistics.h"

namespace volo::vsim {

struct DispersionSetup {
  Quantities nominal;
  std::vector<Spread> spreads;
  SpreadShape shape = SpreadShape::uniform;
  std::uint64_t seed = 1;
  std::uint64_t samples = 10000;
};

// A sample: the quantities drawn and the summary of their flight. A drawn
// quantity beyond the binary32 range is the flight's error 6, as the entry
// of such a value would be; the sample has no quantities then.
struct DispersionSample {
  std::uint64_t number = 0;
  std::optional<Quantities> drawn;
  VoloSummary summary;
};

// The flights of a block of samples, flown together, appended to `samples`
// in the order of `numbers`.
void disperse_samples(const DispersionSetup& setup, std::span<const std::uint64_t> numbers,
                      ArithmeticKind kind, std::vector<DispersionSample>& samples);

struct DispersionResult {
  std::uint64_t samples = 0;
  std::array<std::uint64_t, 5> status_counts{};  // by VoloStatus
  // Of the flights that ran (every status but error) and have the figure,
  // as summary_figures(); left_out counts those that ran without it (no
  // apogee: no_liftoff, coast_limit).
  std::array<FigureStatistics, 11> figures;
  std::array<std::uint64_t, 11> left_out{};
  std::vector<Single> apogees_m;  // in sample order, for the pictures
};

// Takes the summaries in the order of the sample numbers.
class DispersionCollector {
 public:
  explicit DispersionCollector(std::uint64_t samples);
  void add(const VoloSummary& summary);
  // The statistics, the figures described on up to `threads` threads.
  DispersionResult finish(unsigned threads);

 private:
  DispersionResult result_;
  std::array<std::vector<Single>, 11> values_;
};

}  // namespace volo::vsim
