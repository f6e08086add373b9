// Pictures in the terminal: a line chart drawn with braille dots (2 x 4 dots a
// character cell) and a histogram of block glyphs (eighths of a cell), each a
// list of UTF-8 lines that fills the given width. Pure functions of the data
// and the width, so a picture can be compared as text.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "volo-sim/pictures/flight_trace.h"
#include "volo-sim/pictures/plot_request.h"

namespace volo::vsim {

// The characters of a picture: Unicode braille, blocks and box lines, or
// for a terminal whose locale is not UTF-8, ASCII ('*' for a cell with a dot
// of the line, '#', '+' and '.' for a full, half and low part of a bar).
enum class ChartGlyphs { unicode, ascii };

// Narrowest picture drawn; a smaller width is taken as this.
inline constexpr int chart_minimum_width = 24;
// Widest picture drawn (--width's bound, and the terminal's).
inline constexpr int chart_maximum_width = 1000;

// `title` on the first line, then `rows` rows of the plot with the highest and
// lowest value (and 0, when it lies between) on the left, the time axis and
// the first and last x under it. x ascends. Each column of dots spans the
// line's lowest to highest value over its stretch of x, so that every peak
// and dip is drawn at its height, however many points fall in a column.
std::vector<std::string> line_chart(std::string_view title, std::span<const double> x,
                                    std::span<const double> y, std::string_view x_unit, int width,
                                    int rows, ChartGlyphs glyphs = ChartGlyphs::unicode);

// One bin per character column between the lowest and the highest value.
std::vector<std::string> histogram_chart(std::string_view title, std::span<const double> values,
                                         std::string_view unit, int width, int rows,
                                         ChartGlyphs glyphs = ChartGlyphs::unicode);

// Height, velocity and acceleration against time, one chart under another;
// for a trace with a downrange distance, the ground track under them: the
// height against the distance, along the path flown.
std::vector<std::string> flight_chart(const FlightTrace& trace, int width,
                                      ChartGlyphs glyphs = ChartGlyphs::unicode);

// A rocket's side view (outlines from the nose tip at x = 0 to `length`,
// within `height` above and below the axis) to scale, dots as wide as they
// are high, `width` columns wide and at most `most_rows` rows high; under it
// the marks' columns, each with its label.
std::vector<std::string> outline_chart(std::span<const PartOutline> outlines,
                                       std::span<const AxisMark> marks, double length,
                                       double height, int width, int most_rows,
                                       ChartGlyphs glyphs = ChartGlyphs::unicode);

// A chart under a text: an empty line, then each of its lines with a line end.
void append_chart(std::string& out, const std::vector<std::string>& chart);

// A label with the decimals that show four digits of `range` (at most six).
std::string chart_number(double value, double range);

}  // namespace volo::vsim
