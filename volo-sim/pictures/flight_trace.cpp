#include "volo-sim/pictures/flight_trace.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "sim/flight_observer.h"

namespace volo::vsim {
namespace {

double as_double(Single x) { return std::bit_cast<float>(x.bits()); }

struct TraceObserver {
  FlightTrace& trace;
  // The launch: at rest at 0 m, with the acceleration of the first pass.
  void setup(const FlightParameters&, const FlightState&) {
    trace.time_s.push_back(0);
    trace.height_m.push_back(0);
    trace.velocity_m_s.push_back(0);
    trace.acceleration_m_s2.push_back(0);
  }
  void step(FlightPhase, int, const FlightParameters&, const FlightState& s) {
    if (trace.time_s.size() == 1) trace.acceleration_m_s2[0] = as_double(s.acceleration);
    trace.time_s.push_back(as_double(s.elapsed));
    trace.height_m.push_back(as_double(s.height));
    trace.velocity_m_s.push_back(as_double(s.velocity));
    trace.acceleration_m_s2.push_back(as_double(s.acceleration));
  }
  void final_row(const FlightParameters& p, const FlightState& s) {
    // The exit pass of the coasting phase: its height and velocity at the
    // time of the pass before, as the final row shows them.
    if (!trace.time_s.empty() && trace.time_s.back() == as_double(s.elapsed) &&
        trace.height_m.back() == as_double(s.height)) {
      return;
    }
    step(FlightPhase::coasting, 0, p, s);
  }
};

// The first tolerance, as a fraction of a value's range: a hundredth of a
// pixel on the tallest panel of the largest picture (--plot-size up to 20000
// pixels), so that a picture of the rows kept is the picture of all rows.
constexpr double first_fraction = 1e-5;
// The loosest tolerance the budget may force, a sixteenth of the range; a
// flight that would need more (values that jump about from row to row) is
// thinned by dropping every other row instead.
constexpr double last_fraction = 1.0 / 16;

}  // namespace

FlightTrace trace_flight(const FlightParameters& entered, ArithmeticKind kind) {
  FlightTrace trace;
  TraceObserver observer{trace};
  simulate_flight(entered, kind, observer);
  return trace;
}

TraceRecorder::TraceRecorder(bool with_downrange, std::size_t budget)
    : with_downrange_(with_downrange), budget_(budget < 4 ? 4 : budget), fraction_(first_fraction) {
  for (int k = 0; k < values; ++k) {
    low_[k] = 0;
    high_[k] = 0;
  }
}

void TraceRecorder::add(const TracePoint& point, bool event) {
  const Kept row{point.time_s,
                 {point.height_m, point.velocity_m_s, point.acceleration_m_s2,
                  with_downrange_ ? point.downrange_m : 0.0},
                 event};
  const bool first = kept_.empty() && !pending_;
  for (int k = 0; k < values; ++k) {
    const double v = row.value[k];
    if (first || v < low_[k]) {
      low_[k] = v;
      lowest_[k] = row;
    }
    if (first || v > high_[k]) {
      high_[k] = v;
      highest_[k] = row;
    }
  }
  offer(row);
  if (kept_.size() > budget_) thin();
}

void TraceRecorder::offer(const Kept& row) {
  if (kept_.empty()) {
    keep(row);
    return;
  }
  const Kept& anchor = kept_.back();
  // An event, or a row at the time of the last kept one (a step in a
  // value), is kept with the row before it.
  if (row.event || !(row.time_s > anchor.time_s)) {
    if (pending_) keep(pending_row_);
    pending_ = false;
    keep(row);
    return;
  }
  if (pending_ && !fits(row)) {
    keep(pending_row_);
    pending_ = false;
  }
  narrow(row);
  pending_row_ = row;
  pending_ = true;
}

// Whether the line from the last kept row to `row` passes within the
// tolerance of every row since.
bool TraceRecorder::fits(const Kept& row) const {
  const Kept& anchor = kept_.back();
  const double dt = row.time_s - anchor.time_s;
  for (int k = 0; k < (with_downrange_ ? 4 : 3); ++k) {
    const double slope = (row.value[k] - anchor.value[k]) / dt;
    if (!(slope >= door_.low[k] && slope <= door_.high[k])) return false;
  }
  return true;
}

// The door narrowed to the slopes that also pass near `row`.
void TraceRecorder::narrow(const Kept& row) {
  const Kept& anchor = kept_.back();
  const double dt = row.time_s - anchor.time_s;
  for (int k = 0; k < values; ++k) {
    const double low = (row.value[k] - tolerance(k) - anchor.value[k]) / dt;
    const double high = (row.value[k] + tolerance(k) - anchor.value[k]) / dt;
    if (!door_.open) {
      door_.low[k] = low;
      door_.high[k] = high;
    } else {
      if (low > door_.low[k]) door_.low[k] = low;
      if (high < door_.high[k]) door_.high[k] = high;
    }
  }
  door_.open = true;
}

void TraceRecorder::keep(const Kept& row) {
  kept_.push_back(row);
  door_.open = false;
}

// The rows kept so far offered again with a doubled tolerance, until half
// the budget is left free (the lines between them then pass within the sum
// of the tolerances, at most twice the last, of every row ever offered).
void TraceRecorder::thin() {
  // The row waiting to be kept waits on, after the thinned rows.
  const bool had_pending = pending_;
  const Kept waiting = pending_row_;
  while (kept_.size() > budget_ / 2 && fraction_ < last_fraction) {
    fraction_ *= 2;
    std::vector<Kept> rows = std::move(kept_);
    kept_.clear();
    pending_ = false;
    for (const Kept& row : rows) offer(row);
    // The last of them was kept before: it stays kept.
    if (pending_) keep(pending_row_);
  }
  if (kept_.size() > budget_ / 2) {
    // Every other row that is neither an event nor the first or the last.
    std::vector<Kept> rows = std::move(kept_);
    kept_.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i % 2 == 0 || rows[i].event || i + 1 == rows.size()) kept_.push_back(rows[i]);
    }
  }
  door_.open = false;
  pending_ = had_pending;
  pending_row_ = waiting;
  if (pending_) narrow(pending_row_);
}

FlightTrace TraceRecorder::finish() {
  if (pending_) kept_.push_back(pending_row_);
  pending_ = false;
  // The extremes, each in its place by time, unless kept already.
  if (!kept_.empty()) {
    for (int k = 0; k < (with_downrange_ ? 4 : 3); ++k) {
      for (const Kept* extreme : {&lowest_[k], &highest_[k]}) {
        const auto at =
            std::lower_bound(kept_.begin(), kept_.end(), extreme->time_s,
                             [](const Kept& row, double time_s) { return row.time_s < time_s; });
        bool kept = false;
        for (auto same = at; same != kept_.end() && same->time_s == extreme->time_s; ++same) {
          kept = kept || same->value[k] == extreme->value[k];
        }
        if (!kept) kept_.insert(at, *extreme);
      }
    }
  }
  FlightTrace trace;
  for (const Kept& row : kept_) {
    trace.time_s.push_back(row.time_s);
    trace.height_m.push_back(row.value[0]);
    trace.velocity_m_s.push_back(row.value[1]);
    trace.acceleration_m_s2.push_back(row.value[2]);
    if (with_downrange_) trace.downrange_m.push_back(row.value[3]);
  }
  kept_.clear();
  return trace;
}

}  // namespace volo::vsim
