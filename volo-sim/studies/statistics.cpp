#include "volo-sim/studies/statistics.h"

#include <algorithm>
#include <vector>

#include "volo-sim/studies/random.h"

namespace volo::vsim {
namespace {

const ArithmeticOps& ops() { return software_arithmetic(); }

// Orders binary32 bit patterns as their values: negative ones reversed.
std::uint32_t order_key(Single x) {
  const std::uint32_t bits = x.bits();
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

Single store(Extended x) { return Single::from_bits(ops().store(x).bits); }

// The index in the sorted values of the nearest rank ceil(p * n / 100),
// counted from 1 (the first for p = 0); n > 0.
std::size_t rank_index(std::size_t n, int percent) {
  const std::size_t rank = (static_cast<std::size_t>(percent) * n + 99) / 100;
  return rank == 0 ? 0 : rank - 1;
}

}  // namespace

void sort_values(std::span<Single> values) {
  std::sort(values.begin(), values.end(),
            [](Single a, Single b) { return order_key(a) < order_key(b); });
}

Single nearest_rank(std::span<const Single> sorted, int percent) {
  return sorted[rank_index(sorted.size(), percent)];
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
      const Extended variance = ops().divide(
          squares, extended_from_integer(static_cast<std::int64_t>(values.size() - 1), 0));
      s.standard_deviation = store(extended_square_root(variance));
    }
  }

  // The values at the ranks, each placed where a sort would put it: a
  // selection leaves the values below its rank before it and the others
  // after, so the next one searches only the part after it.
  std::vector<Single> ordered(values.begin(), values.end());
  const auto before = [](Single a, Single b) { return order_key(a) < order_key(b); };
  const auto start = [&ordered](std::size_t index) {
    return ordered.begin() + static_cast<std::ptrdiff_t>(index);
  };
  // The index of a rank at or after that of `placed`, whose value is in place.
  const auto at_rank = [&](std::size_t placed, int percent) {
    const std::size_t index = rank_index(ordered.size(), percent);
    if (index != placed) std::nth_element(start(placed + 1), start(index), ordered.end(), before);
    return index;
  };
  const std::size_t p5 = rank_index(ordered.size(), 5);
  std::nth_element(start(0), start(p5), ordered.end(), before);
  const std::size_t p50 = at_rank(p5, 50);
  const std::size_t p95 = at_rank(p50, 95);
  s.p5 = ordered[p5];
  s.p50 = ordered[p50];
  s.p95 = ordered[p95];
  s.minimum = *std::min_element(start(0), start(p5 + 1), before);
  s.maximum = *std::max_element(start(p95), ordered.end(), before);
  return s;
}

}  // namespace volo::vsim
