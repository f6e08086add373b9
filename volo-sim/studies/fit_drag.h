// The drag factor that makes a flight reach a measured apogee: the binary32
// value, among the drag factors from 0 up, whose apogee is nearest to it.
//
// The apogee falls as the drag factor rises, so the search halves the range
// of bit patterns of the non-negative binary32 values (which order as their
// values do) until it holds the last drag factor whose apogee is at least the
// measured one and the first whose apogee is below it (or whose flight fails,
// as one with an enormous drag does); the nearer of the two gives the nearest
// apogee (of two as near, the smaller drag factor's). Neighbouring drag
// factors often share an apogee: the answer is the middle of the run of drag
// factors that give the nearest apogee (the lower middle), so the drag factor
// of a flight is found back to within half that run, or 0 when the run holds
// 0: the flight without drag.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "console/arithmetic.h"
#include "volo-sim/models/volo_flight.h"

namespace volo::vsim {

// The apogee of the flight with the given drag factor, or nothing when that
// flight ends with a run-time error.
using ApogeeOfDrag = std::function<std::optional<Single>(Single drag_factor)>;

struct DragPoint {
  Single drag_factor;
  std::optional<Single> apogee_m;  // nothing: the flight fails
};

struct DragFit {
  DragPoint best;
  Single run_first;  // the run of drag factors with best's apogee
  Single run_last;
  std::optional<DragPoint> lower;  // the binary32 just below the run (none below 0)
  std::optional<DragPoint> upper;  // the binary32 just above it (none above the largest)
  int flights = 0;                 // how many flights the search flew
};

// A measured apogee the flight cannot reach; what() says why in one line.
class FitDragError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The apogee of the quantities' flight with each drag factor in turn (the
// flight's own drag factor is not used); a flight that ends with a run-time
// error has none.
ApogeeOfDrag apogee_of_drag(const Quantities& quantities, ArithmeticKind kind);

// Throws FitDragError when the measured apogee is not above 0, above the
// apogee without drag (or the flight without drag fails), or below the
// lowest apogee flown before larger drag factors make the flight fail. The
// last flights (the middle of the run, the neighbours) are flown side by side
// on up to `threads` threads; `apogee_of` must then be safe on any thread.
DragFit fit_drag(Single measured_apogee_m, const ApogeeOfDrag& apogee_of, unsigned threads = 1);

}  // namespace volo::vsim
