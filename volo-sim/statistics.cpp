/*
 * Computes the mean, deviation, extremes and percentiles of binary32 values in software extended
 * arithmetic, rounding to binary32 when a result is stored. Sums run in the order given; ranks
 * come from a sorted copy.
 */
#include "volo-sim/statistics.h"

#include <algorithm>
#include <vector>

#include "volo-sim/random.h"

namespace volo::vsim {
namespace {

const ArithmeticOps& ops() { return software_arithmetic(); }

// Orders binary32 bit patterns as their values: negative ones reversed.
std::uint32_t order_key(Single x) {
  // Unsigned comparison of the keys then follows the values: -2 gives 0x3FFFFFFF, -1 gives
  // 0x407FFFFF and 1 gives 0xBF800000. Negative zero sorts just below positive zero.
  const std::uint32_t bits = x.bits();
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

Single store(Extended x) { return Single::from_bits(ops().store(x).bits); }

}  // namespace

void sort_values(std::span<Single> values) {
  std::sort(values.begin(), values.end(),
            [](Single a, Single b) { return order_key(a) < order_key(b); });
}

// Needs a sorted, non-empty span. The rank is percent * n / 100 rounded up: for ten values, 5, 50
// and 95 percent pick the 1st, 5th and 10th.
Single nearest_rank(std::span<const Single> sorted, int percent) {
  const std::size_t n = sorted.size();
  std::size_t rank = (static_cast<std::size_t>(percent) * n + 99) / 100;
  if (rank == 0) rank = 1;
  return sorted[rank - 1];
}

Single share(std::size_t count, std::size_t total) {
  return store(ops().divide(extended_from_integer(static_cast<std::int64_t>(count), 0),
                            extended_from_integer(static_cast<std::int64_t>(total), 0)));
}

FigureStatistics describe(std::span<const Single> values) {
  FigureStatistics s;
  s.count = values.size();
  if (values.empty()) return s;
  const Extended n = extended_from_integer(static_cast<std::int64_t>(values.size()), 0);

  Extended sum{};
  for (Single x : values) sum = ops().add(sum, ops().widen(x.bits()));
  // Kept in extended form for the second pass; the deviations are not taken from the rounded
  // s.mean.
  const Extended mean = ops().divide(sum, n);
  s.mean = store(mean);

  if (values.size() > 1) {
    Extended squares{};
    for (Single x : values) {
      const Extended d = ops().subtract(ops().widen(x.bits()), mean);
      squares = ops().add(squares, ops().multiply(d, d));
    }
    s.standard_deviation = Single{};
    if (!is_zero(squares)) {
      // Divides by n - 1: the values 1, 2, 3 have squares summing to 2, so variance and deviation
      // are 1.
      const Extended variance = ops().divide(
          squares, extended_from_integer(static_cast<std::int64_t>(values.size() - 1), 0));
      s.standard_deviation = store(extended_square_root(variance));
    }
  }

  std::vector<Single> sorted(values.begin(), values.end());
  sort_values(sorted);
  s.minimum = sorted.front();
  s.maximum = sorted.back();
  s.p5 = nearest_rank(sorted, 5);
  s.p50 = nearest_rank(sorted, 50);
  s.p95 = nearest_rank(sorted, 95);
  return s;
}

}  // namespace volo::vsim
