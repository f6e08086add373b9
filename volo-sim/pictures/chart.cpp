#include "volo-sim/pictures/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace volo::vsim {
namespace {

struct GlyphSet {
  const char* tick;    // the left axis at a labelled row
  const char* axis;    // the left axis elsewhere
  const char* corner;  // where the two axes meet
  const char* rule;    // the time axis
  const char* bar[9];  // a bar's cell filled 0 to 8 eighths
};

constexpr GlyphSet unicode_glyphs = {
    "┤", "│", "└", "─", {" ", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"}};
constexpr GlyphSet ascii_glyphs = {
    "+", "|", "+", "-", {" ", ".", ".", ".", "+", "+", "+", "+", "#"}};

const GlyphSet& glyph_set(ChartGlyphs glyphs) {
  return glyphs == ChartGlyphs::unicode ? unicode_glyphs : ascii_glyphs;
}

// The braille dot of column dx (0, 1) and row dy (0 to 3) of a cell.
constexpr unsigned braille_dot[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

std::string utf8(unsigned code_point) {
  std::string out;
  if (code_point < 0x80) {
    out += char(code_point);
  } else if (code_point < 0x800) {
    out += char(0xC0 | (code_point >> 6));
    out += char(0x80 | (code_point & 0x3F));
  } else {
    out += char(0xE0 | (code_point >> 12));
    out += char(0x80 | ((code_point >> 6) & 0x3F));
    out += char(0x80 | (code_point & 0x3F));
  }
  return out;
}

std::string pad_left(const std::string& text, std::size_t width) {
  if (text.size() >= width) return text;
  std::string padded(width - text.size(), ' ');
  padded += text;
  return padded;
}

// The grid row (0 at the top, rows - 1 at the bottom) of a value.
int grid_row(double value, double low, double high, int rows) {
  const double position = (high - value) / (high - low) * (rows - 1);
  return std::clamp(static_cast<int>(position + 0.5), 0, rows - 1);
}

struct Frame {
  double low;
  double high;
  std::vector<std::string> labels;  // one a plot row, most empty
  std::size_t label_width;
  int plot_width;
};

// `label_width`: the least width of the value labels, so that charts drawn
// one under another can share their columns.
Frame make_frame(double low, double high, int width, int rows, std::size_t label_width = 0) {
  if (!(high > low)) {
    low -= 1;
    high += 1;
  }
  Frame f{low, high, std::vector<std::string>(static_cast<std::size_t>(rows)), 0, 0};
  f.labels.front() = chart_number(high, high - low);
  f.labels.back() = chart_number(low, high - low);
  if (low < 0 && high > 0) {
    std::string& zero = f.labels[static_cast<std::size_t>(grid_row(0, low, high, rows))];
    if (zero.empty()) zero.assign(1, '0');
  }
  f.label_width = label_width;
  for (const std::string& label : f.labels) f.label_width = std::max(f.label_width, label.size());
  f.plot_width = std::max(width, chart_minimum_width) - static_cast<int>(f.label_width) - 2;
  return f;
}

// The row of the left axis and the plot cells.
std::string framed_row(const Frame& f, std::size_t row, const std::string& cells,
                       const GlyphSet& g) {
  const bool labelled = !f.labels[row].empty();
  return pad_left(f.labels[row], f.label_width) + " " + (labelled ? g.tick : g.axis) + cells;
}

void add_x_axis(std::vector<std::string>& lines, const Frame& f, double first, double last,
                std::string_view unit, const GlyphSet& g) {
  std::string axis = std::string(f.label_width + 1, ' ') + g.corner;
  for (int i = 0; i < f.plot_width; ++i) axis += g.rule;
  lines.push_back(axis);
  const std::string left = chart_number(first, last - first);
  std::string right = chart_number(last, last - first);
  if (!unit.empty()) right.append(" ").append(unit);
  std::string under = std::string(f.label_width + 2, ' ') + left;
  const std::size_t total = f.label_width + 2 + static_cast<std::size_t>(f.plot_width);
  if (under.size() + 1 + right.size() <= total) {
    under += std::string(total - under.size() - right.size(), ' ') + right;
  } else {
    under += " " + right;
  }
  lines.push_back(under);
}

}  // namespace

std::string chart_number(double value, double range) {
  // Decimals enough for four digits of the range, at most six.
  int decimals = 0;
  for (double scaled = range; decimals < 6 && !(scaled >= 1000); scaled *= 10) ++decimals;
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  if (out == "-0") out = "0";
  return out;
}

namespace {

// The frame of a line chart of `y`.
Frame line_frame(std::span<const double> y, int width, int rows, std::size_t label_width = 0) {
  const auto [low_it, high_it] = std::minmax_element(y.begin(), y.end());
  return make_frame(*low_it, *high_it, width, rows, label_width);
}

// A plot's cells of braille dots, set one dot at a time.
class DotGrid {
 public:
  DotGrid(int columns, int rows)
      : cells_(static_cast<std::size_t>(rows), std::vector<unsigned>(columns, 0)) {}
  int dot_columns() const { return 2 * static_cast<int>(cells_.front().size()); }
  int dot_rows() const { return 4 * static_cast<int>(cells_.size()); }
  void set(int column, int row) { cells_[row / 4][column / 2] |= braille_dot[column % 2][row % 4]; }
  // The dots from row `from` to row `to` (either above the other) of a column.
  void set_span(int column, int from, int to) {
    for (int r = std::min(from, to); r <= std::max(from, to); ++r) set(column, r);
  }
  // The dots of a straight segment, both ends set, a dot each step along
  // the longer of its two spans.
  void set_segment(int column, int row, int to_column, int to_row) {
    const int steps = std::max(std::abs(to_column - column), std::abs(to_row - row));
    set(column, row);
    for (int s = 1; s <= steps; ++s) {
      const double t = static_cast<double>(s) / steps;
      set(column + static_cast<int>(std::lround(t * (to_column - column))),
          row + static_cast<int>(std::lround(t * (to_row - row))));
    }
  }
  // A row of cells: braille, or '*' for a cell with a dot.
  std::string cells(std::size_t row, ChartGlyphs glyphs) const {
    std::string text;
    for (unsigned bits : cells_[row]) {
      if (glyphs == ChartGlyphs::unicode) {
        text += utf8(0x2800 + bits);
      } else {
        text += bits != 0 ? '*' : ' ';
      }
    }
    return text;
  }
  // The framed rows of the plot.
  void append_rows(std::vector<std::string>& lines, const Frame& f, ChartGlyphs glyphs) const {
    const GlyphSet& g = glyph_set(glyphs);
    for (std::size_t row = 0; row < cells_.size(); ++row) {
      lines.push_back(framed_row(f, row, cells(row, glyphs), g));
    }
  }
  std::size_t rows() const { return cells_.size(); }

 private:
  std::vector<std::vector<unsigned>> cells_;
};

// The value of the line through the points (x ascending) at `at`: between
// the two points around it, or the nearest end's. `k` is where the search
// starts and is left at the point at or before `at`.
double line_value(std::span<const double> x, std::span<const double> y, double at, std::size_t& k) {
  while (k + 1 < x.size() && x[k + 1] <= at) ++k;
  if (k + 1 >= x.size() || !(x[k + 1] > x[k]) || at <= x[k]) return y[k];
  const double t = (at - x[k]) / (x[k + 1] - x[k]);
  return y[k] + t * (y[k + 1] - y[k]);
}

// A chart of braille dots: the title, the frame of y's range, the dots that
// draw(grid, frame) sets, and the x axis from `x_first` to `x_last`.
template <class Draw>
std::vector<std::string> dot_chart(std::string_view title, std::span<const double> y,
                                   double x_first, double x_last, std::string_view x_unit,
                                   int width, int rows, ChartGlyphs glyphs, std::size_t label_width,
                                   Draw draw) {
  std::vector<std::string> lines{std::string(title)};
  if (y.empty()) return lines;
  const Frame f = line_frame(y, width, rows, label_width);
  DotGrid grid(f.plot_width, rows);
  draw(grid, f);
  grid.append_rows(lines, f, glyphs);
  add_x_axis(lines, f, x_first, x_last, x_unit, glyph_set(glyphs));
  return lines;
}

// Each dot column shows the line at the column's centre and every point of
// its stretch of x, from the lowest to the highest of them, so that a peak
// between two columns' centres is drawn at its height; a column is joined
// to the one before by the dots between them.
void draw_line(DotGrid& grid, const Frame& f, std::span<const double> x,
               std::span<const double> y) {
  const int dot_columns = grid.dot_columns();
  const auto row_of = [&](double value) { return grid_row(value, f.low, f.high, grid.dot_rows()); };
  const double x0 = x.front();
  const double x1 = x.back() > x0 ? x.back() : x0 + 1;
  std::size_t k = 0;      // the point at or before the column's centre
  std::size_t next = 0;   // the first point not yet in a column
  int previous_top = -1;  // the rows of the column before (0 at the top)
  int previous_bottom = -1;
  for (int column = 0; column < dot_columns; ++column) {
    const double centre = x0 + (column + 0.5) / dot_columns * (x1 - x0);
    const double edge = x0 + (column + 1.0) / dot_columns * (x1 - x0);
    const double value = line_value(x, y, centre, k);
    double low = value, high = value;
    for (; next < x.size() && (x[next] < edge || column + 1 == dot_columns); ++next) {
      low = std::min(low, y[next]);
      high = std::max(high, y[next]);
    }
    int top = row_of(high), bottom = row_of(low);
    if (previous_top >= 0) {
      top = std::min(top, previous_bottom + 1);
      bottom = std::max(bottom, previous_top - 1);
    }
    grid.set_span(column, top, bottom);
    previous_top = row_of(high);
    previous_bottom = row_of(low);
  }
}

std::vector<std::string> framed_line_chart(std::string_view title, std::span<const double> x,
                                           std::span<const double> y, std::string_view x_unit,
                                           int width, int rows, ChartGlyphs glyphs,
                                           std::size_t label_width) {
  if (x.empty()) return {std::string(title)};
  return dot_chart(title, y, x.front(), x.back(), x_unit, width, rows, glyphs, label_width,
                   [&](DotGrid& grid, const Frame& f) { draw_line(grid, f, x, y); });
}

// The path through the points in their order, whatever way x goes (the
// ground track turns back into the wind): each segment drawn dot by dot.
void draw_path(DotGrid& grid, const Frame& f, std::span<const double> x,
               std::span<const double> y) {
  const auto [x_low_it, x_high_it] = std::minmax_element(x.begin(), x.end());
  const double x_low = *x_low_it;
  const double x_high = *x_high_it > x_low ? *x_high_it : x_low + 1;
  const auto column_of = [&](double value) {
    const double position = (value - x_low) / (x_high - x_low) * (grid.dot_columns() - 1);
    return std::clamp(static_cast<int>(position + 0.5), 0, grid.dot_columns() - 1);
  };
  const auto row_of = [&](double value) { return grid_row(value, f.low, f.high, grid.dot_rows()); };
  int column = column_of(x[0]), row = row_of(y[0]);
  grid.set(column, row);
  for (std::size_t i = 1; i < x.size(); ++i) {
    const int to_column = column_of(x[i]), to_row = row_of(y[i]);
    grid.set_segment(column, row, to_column, to_row);
    column = to_column;
    row = to_row;
  }
}

std::vector<std::string> framed_path_chart(std::string_view title, std::span<const double> x,
                                           std::span<const double> y, std::string_view x_unit,
                                           int width, int rows, ChartGlyphs glyphs,
                                           std::size_t label_width) {
  if (x.empty()) return {std::string(title)};
  const auto [x_low_it, x_high_it] = std::minmax_element(x.begin(), x.end());
  return dot_chart(title, y, *x_low_it, *x_high_it, x_unit, width, rows, glyphs, label_width,
                   [&](DotGrid& grid, const Frame& f) { draw_path(grid, f, x, y); });
}

}  // namespace

std::vector<std::string> line_chart(std::string_view title, std::span<const double> x,
                                    std::span<const double> y, std::string_view x_unit, int width,
                                    int rows, ChartGlyphs glyphs) {
  return framed_line_chart(title, x, y, x_unit, width, rows, glyphs, 0);
}

std::vector<std::string> histogram_chart(std::string_view title, std::span<const double> values,
                                         std::string_view unit, int width, int rows,
                                         ChartGlyphs glyphs) {
  const GlyphSet& g = glyph_set(glyphs);
  std::vector<std::string> lines{std::string(title)};
  if (values.empty()) return lines;
  const auto [low_it, high_it] = std::minmax_element(values.begin(), values.end());
  const double low = *low_it;
  const double high = *high_it > low ? *high_it : low + 1;
  // The count axis is laid out first, for the label width.
  Frame f = make_frame(0, 1, width, rows);
  std::vector<std::size_t> counts(static_cast<std::size_t>(f.plot_width), 0);
  for (double v : values) {
    const auto bin = static_cast<std::size_t>((v - low) / (high - low) * f.plot_width);
    ++counts[std::min(bin, counts.size() - 1)];
  }
  const std::size_t most = *std::max_element(counts.begin(), counts.end());
  f = make_frame(0, static_cast<double>(most), width, rows);
  counts.assign(static_cast<std::size_t>(f.plot_width), 0);
  for (double v : values) {
    const auto bin = static_cast<std::size_t>((v - low) / (high - low) * f.plot_width);
    ++counts[std::min(bin, counts.size() - 1)];
  }
  for (int row = 0; row < rows; ++row) {
    std::string text;
    for (std::size_t count : counts) {
      // Eighths of the whole height, rounded; a bin with values shows at least one.
      long filled = static_cast<long>(
          static_cast<double>(count) / static_cast<double>(most) * (8.0 * rows) + 0.5);
      if (count > 0 && filled == 0) filled = 1;
      const long below = 8L * (rows - 1 - row);
      text += g.bar[std::clamp(filled - below, 0L, 8L)];
    }
    lines.push_back(framed_row(f, static_cast<std::size_t>(row), text, g));
  }
  add_x_axis(lines, f, low, *high_it, unit, g);
  return lines;
}

std::vector<std::string> outline_chart(std::span<const PartOutline> outlines,
                                       std::span<const AxisMark> marks, double length,
                                       double height, int width, int most_rows,
                                       ChartGlyphs glyphs) {
  const int columns = std::max(width, chart_minimum_width);
  if (!(length > 0) || !(height > 0)) return {};
  // Dots as wide as they are high: the length across every dot column, and
  // rows enough for the height above and below the axis, unless that is
  // more than the rows allowed.
  double dots_per_unit = (2.0 * columns - 1) / length;
  int rows = static_cast<int>(std::ceil((2 * height * dots_per_unit + 1) / 4));
  if (rows > most_rows) {
    rows = most_rows;
    dots_per_unit = (4.0 * rows - 1) / (2 * height);
  }
  DotGrid grid(columns, rows);
  const auto column_of = [&](double x) {
    return std::clamp(static_cast<int>(std::lround(x * dots_per_unit)), 0, grid.dot_columns() - 1);
  };
  // The axis lies on the middle dot row.
  const double axis_row = (grid.dot_rows() - 1) / 2.0;
  const auto row_of = [&](double y) {
    return std::clamp(static_cast<int>(std::lround(axis_row - y * dots_per_unit)), 0,
                      grid.dot_rows() - 1);
  };
  for (const PartOutline& outline : outlines) {
    const std::size_t n = std::min(outline.x_mm.size(), outline.y_mm.size());
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;  // closed: the last point joins the first
      grid.set_segment(column_of(outline.x_mm[i]), row_of(outline.y_mm[i]),
                       column_of(outline.x_mm[j]), row_of(outline.y_mm[j]));
    }
  }
  std::vector<std::string> lines;
  for (std::size_t row = 0; row < grid.rows(); ++row) lines.push_back(grid.cells(row, glyphs));
  // Under the view, a caret under each mark and its label beside it: after
  // the caret, or before it where the line ends first or another label is
  // there.
  std::string under(static_cast<std::size_t>(columns), ' ');
  for (const AxisMark& mark : marks) {
    const auto at = static_cast<std::size_t>(column_of(mark.x_mm) / 2);
    under[at] = '^';
    const std::size_t size = mark.label.size();
    const bool after_fits =
        at + 2 + size <= under.size() && under.find_first_not_of(' ', at + 1) >= at + 2 + size;
    if (after_fits) {
      under.replace(at + 2, size, mark.label);
    } else if (at >= size + 1) {
      under.replace(at - size - 1, size, mark.label);
    }
  }
  while (!under.empty() && under.back() == ' ') under.pop_back();
  lines.push_back(under);
  return lines;
}

void append_chart(std::string& out, const std::vector<std::string>& chart) {
  out += '\n';
  for (const std::string& line : chart) {
    out += line;
    out += '\n';
  }
}

std::vector<std::string> flight_chart(const FlightTrace& trace, int width, ChartGlyphs glyphs) {
  constexpr int rows = 8;
  // The widest value labels of the three set the left margin of all (and of
  // the ground track's), so that a time falls in the same column in every
  // chart.
  std::size_t label_width = 0;
  if (!trace.time_s.empty()) {
    for (const std::vector<double>* y :
         {&trace.height_m, &trace.velocity_m_s, &trace.acceleration_m_s2}) {
      label_width = std::max(label_width, line_frame(*y, width, rows).label_width);
    }
  }
  std::vector<std::string> lines;
  const auto add = [&](std::string_view title, const std::vector<double>& y) {
    const std::vector<std::string> chart =
        framed_line_chart(title, trace.time_s, y, "s", width, rows, glyphs, label_width);
    lines.insert(lines.end(), chart.begin(), chart.end());
  };
  add("height (m)", trace.height_m);
  add("velocity (m/s)", trace.velocity_m_s);
  add(glyphs == ChartGlyphs::unicode ? "acceleration (m/s²)" : "acceleration (m/s^2)",
      trace.acceleration_m_s2);
  if (!trace.downrange_m.empty() && trace.downrange_m.size() == trace.height_m.size()) {
    const std::vector<std::string> chart =
        framed_path_chart("ground track: height (m) by downrange distance", trace.downrange_m,
                          trace.height_m, "m", width, rows, glyphs, label_width);
    lines.insert(lines.end(), chart.begin(), chart.end());
  }
  return lines;
}

}  // namespace volo::vsim
