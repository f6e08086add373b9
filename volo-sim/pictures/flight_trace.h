// A flight kept for its pictures: the elapsed time and the values drawn
// against it. The volo model's flight is kept step by step (it has at most
// about two thousand steps); a physical flight's rows are thinned as they
// come, so that a picture of any flight, at any row interval, holds a few
// thousand points and looks as it would with all of them.
#pragma once

#include <cstddef>
#include <vector>

#include "console/arithmetic.h"
#include "sim/flight_model.h"

namespace volo::vsim {

// The values of three columns, or four, against the time, in SI units.
struct FlightTrace {
  std::vector<double> time_s;
  std::vector<double> height_m;
  std::vector<double> velocity_m_s;
  std::vector<double> acceleration_m_s2;
  // The distance flown over the ground, row for row, for a flight that has
  // one (the physical model's); empty otherwise.
  std::vector<double> downrange_m;
};

// The flight of the entered quantities from the launch (at rest at 0 m)
// through every pass to the final row, in the flight's own stored values; a
// flight that ends with a run-time error stops at its last complete pass.
FlightTrace trace_flight(const FlightParameters& entered, ArithmeticKind kind);

// Most points a recorder keeps: a few for every pixel column of the widest
// usual picture, and a few hundred kilobytes.
inline constexpr std::size_t trace_point_budget = 4000;

// A row of a flight offered to a recorder.
struct TracePoint {
  double time_s = 0;
  double height_m = 0;
  double velocity_m_s = 0;
  double acceleration_m_s2 = 0;
  double downrange_m = 0;
};

// Keeps the rows of a flight that a picture needs: the first and the last,
// every row of an event, and between them as few rows as let straight lines
// from kept row to kept row pass within a small tolerance of every row left
// out, in each of the four values (the "swinging door": each dropped row
// narrows the slopes a line from the last kept row may take). The tolerance
// is a fraction of each value's range so far, at first far below a pixel;
// past the budget the rows kept are thinned again with a doubled fraction.
// So turns and steps stay where they are, straight stretches (a steady
// descent under a parachute) cost two rows however long they last, and the
// rows of each value's highest and lowest point are kept as well.
class TraceRecorder {
 public:
  explicit TraceRecorder(bool with_downrange, std::size_t budget = trace_point_budget);

  // Rows come in time order; an event's row is always kept.
  void add(const TracePoint& point, bool event = false);

  // The rows kept, as a trace; the recorder is then empty.
  FlightTrace finish();


 private:
  static constexpr int values = 4;
  struct Kept {
    double time_s;
    double value[values];
    bool event;
  };
  // The swinging door from the last kept row: the band of slopes, value by
  // value, that a line from it may take and still pass near every row since.
  struct Door {
    double low[values];
    double high[values];
    bool open = false;  // no row between the last kept one and the pending one
  };

  void offer(const Kept& row);
  void keep(const Kept& row);
  bool fits(const Kept& row) const;
  void narrow(const Kept& row);
  void thin();
  double tolerance(int k) const { return fraction_ * (high_[k] - low_[k]); }

  // The rows of each value's lowest and highest point so far.
  Kept lowest_[values]{};
  Kept highest_[values]{};
  bool with_downrange_;
  std::size_t budget_;
  double fraction_;
  double low_[values];
  double high_[values];
  std::vector<Kept> kept_;
  Kept pending_row_{};
  bool pending_ = false;
  Door door_;
};

}  // namespace volo::vsim
