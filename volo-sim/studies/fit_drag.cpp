#include "volo-sim/studies/fit_drag.h"

#include <bit>
#include <string>
#include <thread>
#include <vector>

#include "console/arithmetic.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/record_writer.h"

namespace volo::vsim {
namespace {

const ArithmeticOps& ops() { return software_arithmetic(); }

// The values searched, by their bit patterns: the non-negative finite ones
// of binary32 or binary64, which order as their values do.
struct Domain {
  bool binary32;
  std::uint64_t largest() const { return binary32 ? 0x7F7FFFFFu : 0x7FEFFFFFFFFFFFFFull; }
  double value(std::uint64_t bits) const {
    return binary32 ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)))
                    : std::bit_cast<double>(bits);
  }
  std::uint64_t bits(double value) const {
    return binary32 ? std::bit_cast<std::uint32_t>(static_cast<float>(value))
                    : std::bit_cast<std::uint64_t>(value);
  }
};

// Apogees compared exactly in double-extended (every binary64 widens exactly).
Extended widened(double x) { return extended_from_double(x); }

Comparison compare(double a, double b) { return ops().compare(widened(a), widened(b)); }

// |a - m| compared with |b - m|, in double-extended: less when a is nearer.
Comparison compare_distance(double a, double b, double m) {
  const auto distance = [&](double x) {
    Extended d = ops().subtract(widened(x), widened(m));
    d.sign_exponent &= 0x7FFF;
    return d;
  };
  return ops().compare(distance(a), distance(b));
}

}  // namespace

std::string fit_number_text(double value, bool binary32) {
  if (binary32) return number_string(from_float(static_cast<float>(value)));
  std::string text;
  append_real(text, value);
  return text;
}

DragFit fit_drag(double measured, const ApogeeOfDrag& apogee_of, bool binary32, unsigned threads,
                 std::optional<double> highest) {
  const Domain domain{binary32};
  const std::uint64_t largest_finite = highest ? domain.bits(*highest) : domain.largest();
  DragFit fit;
  const auto fly = [&](std::uint64_t bits) {
    ++fit.flights;
    return DragPoint{domain.value(bits), apogee_of(domain.value(bits))};
  };
  const auto text = [binary32](double v) { return fit_number_text(v, binary32); };
  if (compare(measured, 0) != Comparison::greater) {
    throw FitDragError("the measured apogee must be above 0 m");
  }
  const DragPoint no_drag = fly(0);
  if (!no_drag.apogee_m) {
    throw FitDragError(
        "the flight without drag ends with a run-time error, so no drag factor "
        "reaches an apogee");
  }
  if (compare(measured, *no_drag.apogee_m) == Comparison::greater) {
    throw FitDragError("the measured apogee is above the apogee without drag (" +
                       text(*no_drag.apogee_m) + " m), which no drag factor exceeds");
  }
  // reaches(p): the flight of p reaches the measured apogee. True at 0; the
  // search keeps reaches(low) and !reaches(high), high one past the largest
  // finite value when every finite drag factor reaches it.
  const auto reaches = [&](const DragPoint& p) {
    return p.apogee_m && compare(*p.apogee_m, measured) != Comparison::less;
  };
  std::uint64_t low = 0;
  DragPoint low_point = no_drag;
  std::uint64_t high = largest_finite + 1;
  std::optional<DragPoint> high_point;
  while (high - low > 1) {
    const std::uint64_t middle = low + (high - low) / 2;
    DragPoint p = fly(middle);
    if (reaches(p)) {
      low = middle;
      low_point = p;
    } else {
      high = middle;
      high_point = p;
    }
  }
  // Below every apogee the flights reach before the larger drag factors end
  // them with a run-time error, the nearest apogee would be one whose
  // neighbour fails.
  if (high_point && !high_point->apogee_m &&
      compare(measured, *low_point.apogee_m) == Comparison::less) {
    throw FitDragError("the measured apogee is below " + text(*low_point.apogee_m) +
                       " m, the lowest apogee flown before larger drag factors end the flight "
                       "with a run-time error");
  }
  // The nearer of the two; an equal distance keeps the smaller drag factor.
  const bool take_high =
      high_point && high_point->apogee_m &&
      compare_distance(*high_point->apogee_m, *low_point.apogee_m, measured) == Comparison::less;
  const DragPoint nearest = take_high ? *high_point : low_point;
  const double apogee = *nearest.apogee_m;

  // The run of drag factors with that apogee: below `low` when it is low's,
  // above `high` when it is high's.
  std::uint64_t first = domain.bits(nearest.drag_factor);
  std::uint64_t last = first;
  const auto above = [&](const DragPoint& p) {
    return p.apogee_m && compare(*p.apogee_m, apogee) == Comparison::greater;
  };
  const auto not_below = [&](const DragPoint& p) {
    return p.apogee_m && compare(*p.apogee_m, apogee) != Comparison::less;
  };
  if (!take_high && first > 0 && !above(no_drag)) {
    first = 0;
  } else if (!take_high && first > 0) {
    std::uint64_t a = 0;  // above(a), !above(first)
    while (first - a > 1) {
      const std::uint64_t middle = a + (first - a) / 2;
      (above(fly(middle)) ? a : first) = middle;
    }
  } else if (take_high) {
    std::uint64_t b = largest_finite + 1;  // not_below(last), !not_below(b)
    while (b - last > 1) {
      const std::uint64_t middle = last + (b - last) / 2;
      (not_below(fly(middle)) ? last : b) = middle;
    }
  }
  fit.run_first = domain.value(first);
  fit.run_last = domain.value(last);
  // The answer: the middle of the run, or 0 when the run holds the flight
  // without drag; the neighbours: the drag factors just outside the run.
  // These flights are independent of each other: side by side on threads.
  fit.best = first == 0 ? no_drag : nearest;
  std::vector<std::uint64_t> wanted;
  const bool middle_wanted = first != 0 && last != first;
  if (middle_wanted) wanted.push_back(first + (last - first) / 2);
  if (first > 0) wanted.push_back(first - 1);
  if (last < largest_finite) wanted.push_back(last + 1);
  std::vector<DragPoint> flown(wanted.size());
  const auto fly_one = [&](std::size_t i) {
    flown[i] = DragPoint{domain.value(wanted[i]), apogee_of(domain.value(wanted[i]))};
  };
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < wanted.size() && threads > 1; ++i) helpers.emplace_back(fly_one, i);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (i == 0 || helpers.empty()) fly_one(i);
  }
  for (std::thread& helper : helpers) helper.join();
  fit.flights += static_cast<int>(wanted.size());
  std::size_t next = 0;
  if (middle_wanted) {
    const DragPoint& middle = flown[next++];
    // A flight whose apogee is not monotonic in the drag keeps the bound found.
    if (middle.apogee_m && compare(*middle.apogee_m, apogee) == Comparison::equal) {
      fit.best = middle;
    }
  }
  if (first > 0) fit.lower = flown[next++];
  if (last < largest_finite) fit.upper = flown[next++];
  return fit;
}

}  // namespace volo::vsim
