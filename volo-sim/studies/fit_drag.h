// The drag factor that makes a flight reach a measured apogee: the value of
// the model's precision (binary32 for the volo model, binary64 for the
// physical model's Cd), among the drag factors from 0 up, whose apogee is
// nearest to it.
//
// The apogee falls as the drag factor rises, so the search halves the range
// of bit patterns of the non-negative values (which order as their values
// do) until it holds the last drag factor whose apogee is at least the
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

#include <string>

namespace volo::vsim {

// The apogee of the flight with the given drag factor, or nothing when that
// flight ends without one (a run-time error).
using ApogeeOfDrag = std::function<std::optional<double>(double drag_factor)>;

struct DragPoint {
  double drag_factor = 0;
  std::optional<double> apogee_m;  // nothing: the flight fails
};

struct DragFit {
  DragPoint best;
  double run_first = 0;  // the run of drag factors with best's apogee
  double run_last = 0;
  std::optional<DragPoint> lower;  // the value just below the run (none below 0)
  std::optional<DragPoint> upper;  // the value just above it (none above the largest)
  int flights = 0;                 // how many flights the search flew
};

// A measured apogee the flight cannot reach; what() says why in one line.
class FitDragError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws FitDragError when the measured apogee is not above 0, above the
// apogee without drag (or the flight without drag fails), or below the
// lowest apogee flown before larger drag factors make the flight fail. The
// last flights (the middle of the run, the neighbours) are flown side by side
// on up to `threads` threads; `apogee_of` must then be safe on any thread.
// `binary32`: the drag factors searched are binary32 values, else binary64.
// With `highest`, the search goes no further than that value.
DragFit fit_drag(double measured_apogee_m, const ApogeeOfDrag& apogee_of, bool binary32,
                 unsigned threads = 1, std::optional<double> highest = std::nullopt);

// The shortest text of a drag factor or an apogee in the search's precision.
std::string fit_number_text(double value, bool binary32);

}  // namespace volo::vsim
