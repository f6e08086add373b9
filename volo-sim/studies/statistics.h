// The statistics of a dispersion study, defined exactly and computed in the
// double-extended software arithmetic in the order of the sample numbers, so
// they do not depend on how many threads flew the samples.
//
//   mean:               the sum of the values in sample order, divided by n
//   standard deviation: the root of sum((x - mean)^2) / (n - 1); none for one value
//   percentile p:       the nearest rank: the value at rank ceil(p * n / 100)
//                       (counted from 1) of the values sorted ascending
//   minimum, maximum:   the smallest and the greatest value
//
// Each result is stored as binary32.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "console/arithmetic.h"

namespace volo::vsim {

struct FigureStatistics {
  std::size_t count = 0;  // no value: the figures below are all 0
  Single mean;
  std::optional<Single> standard_deviation;  // none for fewer than two values
  Single minimum;
  Single p5;
  Single p50;
  Single p95;
  Single maximum;
};

FigureStatistics describe(std::span<const Single> values);

// The value at the nearest rank ceil(p * n / 100) of values sorted ascending
// (the smallest for p = 0); n > 0.
Single nearest_rank(std::span<const Single> sorted, int percent);

// Ascending by value; -0 before +0.
void sort_values(std::span<Single> values);

// count / total stored as binary32 (total > 0).
Single share(std::size_t count, std::size_t total);

}  // namespace volo::vsim
