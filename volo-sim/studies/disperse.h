// A dispersion study: N flights with the variables drawn around the nominal
// flight's, and the statistics of their summaries' figures. Each sample is
// a pure function of the set-up and its number, and the statistics are
// taken in the order of the sample numbers, so the result does not depend on
// how the samples were shared out among threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/arithmetic.h"
#include "volo-sim/models/descriptions.h"
#include "volo-sim/studies/statistics.h"

namespace volo::vsim {

struct DispersionResult {
  std::uint64_t samples = 0;                 // the samples flown
  std::vector<std::uint64_t> status_counts;  // by the model's statuses
  // The summary's fields in the statistics (their indices), and for each
  // the statistics of the flights that ran and have it; left_out counts
  // those that ran without it (no apogee: no_liftoff, coast_limit).
  std::vector<std::size_t> fields;
  std::vector<FigureStatistics> figures;
  std::vector<std::uint64_t> left_out;
  std::vector<std::vector<Single>> values;  // each figure's values, for the pictures
};

// Takes the samples' outcomes in the order of the sample numbers.
class DispersionCollector {
 public:
  DispersionCollector(const ModelInfo& model, std::uint64_t samples);
  // The summary's fields taken, by their indices.
  std::span<const std::size_t> fields() const { return result_.fields; }
  // A sample's status (an index into the model's statuses) and, when its
  // flight ran, the value of each field taken, by its place among them
  // (none where the flight lacks it).
  template <class Figure>
  void add(std::size_t status, bool ran, Figure figure) {
    ++result_.samples;
    ++result_.status_counts[status];
    if (!ran) return;
    for (std::size_t i = 0; i < result_.fields.size(); ++i) {
      const std::optional<double> value = figure(i);
      if (value) {
        result_.values[i].push_back(from_double(*value));
      } else {
        ++result_.left_out[i];
      }
    }
  }
  // The statistics, the figures described on up to `threads` threads.
  DispersionResult finish(unsigned threads);

 private:
  static Single from_double(double value);
  DispersionResult result_;
};

}  // namespace volo::vsim
