// The geometry of the pictures, apart from drawing them: how far a flight's
// ascent panels reach, and where the event labels go so that none covers
// another. Millimetres on the page, x to the right and y upwards; nothing
// here draws, so that the rules can be tried on the geometry alone.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace volo::vsim {

struct Box {
  double left = 0, right = 0, bottom = 0, top = 0;
};

// Whether the two share more than an edge (a line of no width inside the
// other overlaps it).
bool overlap(const Box& a, const Box& b);
bool inside(const Box& inner, const Box& outer);

// The label placement rule. Each label has its places, best first; in the
// order the labels come, each takes the first of its places that lies in
// `area` and overlaps neither a label placed before it nor any of `marks`
// (the other events' lines and dots); failing that, the first in `area`
// that overlaps no label placed before it (it crosses a line but covers no
// text); failing that, its first place. The places below offer a label
// enough room, stacked and offset, that the last case needs a crowd of
// labels larger than the area holds.
std::vector<Box> place_labels(std::span<const std::vector<Box>> places, const Box& area,
                              std::span<const Box> marks);

// A label written upwards beside the line of its event at `x`, hanging from
// the top of `area`: `thickness` across, `length` along. Best first: left of
// the line, then right of it; then each a label's length lower, down to
// the bottom; then a label's thickness further from the line each time.
std::vector<Box> places_beside_line(double x, double thickness, double length, const Box& area);

// A label written across beside a dot at (x, y): `height` high, `length`
// long. Best first: on the side `left_first` says, then the other; then a
// line lower, a line higher, two lines lower, ..., within the area.
std::vector<Box> places_beside_point(double x, double y, double height, double length,
                                     bool left_first, const Box& area);

// The time a flight's ascent panels end: a little after the apogee (the
// highest point), so that the ascent, which under a parachute is a tenth of
// the flight or less, is drawn on a time axis of its own. None when the
// ascent takes a large part of the flight anyway (a flight that ends at the
// apogee, or falls without a parachute).
std::optional<double> ascent_end(std::span<const double> time_s, std::span<const double> height_m);

}  // namespace volo::vsim
