// The pictures through PLplot: the device chosen by the format (svg,
// pngcairo, pdfcairo), drawn into a stream in memory, a white page with dark
// axes and grid lines, the labels in PLplot's text escapes (#u..#d for a
// superscript).
#include "volo-sim/pictures/drawing/plot_drawing.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "volo-sim/pictures/drawing/layout.h"

namespace volo::vsim {
namespace {

// Most cells a side of a map, and most points of a line, in SVG or PDF, where
// each is written out as text.
constexpr std::size_t vector_cells = 128;
constexpr std::size_t vector_points = 4000;

// Character heights, as multiples of PLplot's default: labels and the
// title's first line, and the title's further lines.
constexpr double label_scale = 1.15;
constexpr double subtitle_scale = 0.8;

enum Colour : PLINT {
  background = 0,
  ink = 1,
  grid = 2,
  blue = 3,
  orange = 4,
  green = 5,
  red = 6,
  purple = 7,
  body_fill = 8,
  fin_fill = 9,
  motor_fill = 10,
  landing_dot = 11,  // blue, see-through
};

// The markers of a sweep's points, by how their flights ended.
constexpr const char* apogee_marker = "●";
constexpr const char* coast_limit_marker = "▲";
constexpr const char* no_liftoff_marker = "✕";
constexpr const char* missing_marker = "◆";
// The launch pad on a map of landings.
constexpr const char* pad_marker = "▲";

bool device_available(const std::string& device) {
  static const std::vector<std::string> devices = [] {
    int count = 128;  // in: room in the lists; out: the drivers listed
    std::vector<const char*> menus(static_cast<std::size_t>(count));
    std::vector<const char*> names(static_cast<std::size_t>(count));
    const char** menu_list = menus.data();
    const char** name_list = names.data();
    plgDevs(&menu_list, &name_list, &count);
    return std::vector<std::string>(name_list, name_list + count);
  }();
  return std::find(devices.begin(), devices.end(), device) != devices.end();
}

// One picture: PLplot's stream drawing into memory. bytes() ends it and
// gives the file's contents.
class Page {
 public:
  // The page in `rows` subpages, one under another.
  Page(const PictureRequest& request, int rows) {
    const std::string& format = request.format;
    const char* device = format == "svg"   ? "svg"
                         : format == "png" ? "pngcairo"
                         : format == "pdf" ? "pdfcairo"
                                           : nullptr;
    if (device == nullptr) throw DrawingError("no drawing for the format '" + format + "'");
    // PLplot asks on the terminal for a device it does not have: check first.
    if (!device_available(device)) {
      throw DrawingError(std::string("PLplot has no ") + device + " driver here, needed for ." +
                         format + " files (install plplot-driver-cairo)");
    }
    stream_ = open_memstream(&data_, &size_);
    if (stream_ == nullptr) throw DrawingError("no memory for the picture");
    plsstrm(0);
    plsdev(device);
    plsfile(stream_);
    plspage(0, 0, request.size.width, request.size.height, 0, 0);
    plscol0(background, 255, 255, 255);
    plscol0(ink, 20, 20, 20);
    plscol0(grid, 200, 200, 200);
    plscol0(blue, 31, 119, 180);
    plscol0(orange, 214, 96, 12);
    plscol0(green, 44, 140, 44);
    plscol0(red, 200, 30, 30);
    plscol0(purple, 120, 60, 160);
    plscol0(body_fill, 225, 230, 238);
    plscol0(fin_fill, 190, 200, 215);
    plscol0(motor_fill, 240, 190, 140);
    plssub(1, rows);
    plinit();
    plschr(0, label_scale);
  }
  ~Page() {
    if (!ended_) plend();
    std::free(data_);
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // PLplot closes the stream as it ends, which leaves the bytes in data_.
  std::string bytes() {
    plend();
    ended_ = true;
    return std::string(data_, size_);
  }

 private:
  std::FILE* stream_ = nullptr;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  bool ended_ = false;
};

// An axis range with a little room around the data.
void padded_range(double low, double high, double& from, double& to) {
  if (!(high > low)) {
    from = low - 0.5;
    to = high + 0.5;
    return;
  }
  const double room = (high - low) * 0.04;
  from = low - room;
  to = high + room;
}

// The words of `text` in lines of at most `columns` characters (UTF-8 lead
// bytes); a word longer than a line has a line of its own.
std::vector<std::string> wrapped(const std::string& text, std::size_t columns) {
  const auto length = [](const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && length(line) + 1 + length(word) > columns) {
      lines.push_back(line);
      line.clear();
    }
    if (!word.empty()) line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// A character of the sans-serif fonts the drivers use is at most about 0.62
// of its height wide, on average over a line of text.
constexpr double character_width = 0.62;

struct TitleLine {
  std::string text;
  double scale;
};

// The viewport in millimetres, and a default character's height.
struct Measures {
  double left, right, bottom, top;  // the viewport, in normalized device coordinates
  double sub_left, sub_right, sub_bottom, sub_top;  // the subpage, the same
  double mm_x, mm_y;                                // millimetres a unit of those
  double character_mm;
  double width_mm() const { return (right - left) * mm_x; }
};

// Sets the viewport given in normalized device coordinates, in the subpage m has.
void set_viewport(const Measures& m, double left, double right, double bottom, double top) {
  const auto sub = [](double x, double from, double to) { return (x - from) / (to - from); };
  plvpor(sub(left, m.sub_left, m.sub_right), sub(right, m.sub_left, m.sub_right),
         sub(bottom, m.sub_bottom, m.sub_top), sub(top, m.sub_bottom, m.sub_top));
}

// The viewport and its world coordinates are left as they were.
Measures measures() {
  Measures m;
  PLFLT wx0, wx1, wy0, wy1;
  plgvpw(&wx0, &wx1, &wy0, &wy1);
  plgvpd(&m.left, &m.right, &m.bottom, &m.top);
  // The subpage's corners: the viewport that fills it.
  plvpor(0, 1, 0, 1);
  plgvpd(&m.sub_left, &m.sub_right, &m.sub_bottom, &m.sub_top);
  set_viewport(m, m.left, m.right, m.bottom, m.top);
  if (wx1 != wx0 && wy1 != wy0) plwind(wx0, wx1, wy0, wy1);
  PLFLT x0, x1, y0, y1, default_mm, current_mm;
  plgspa(&x0, &x1, &y0, &y1);
  m.mm_x = (x1 - x0) / (m.sub_right - m.sub_left);
  m.mm_y = (y1 - y0) / (m.sub_top - m.sub_bottom);
  plgchr(&default_mm, &current_mm);
  m.character_mm = current_mm / label_scale;
  return m;
}

// The title's lines, each wrapped to the width of the viewport: the first
// paragraph at the labels' size, the rest smaller.
std::vector<TitleLine> title_lines(const std::string& title) {
  std::vector<TitleLine> lines;
  if (title.empty()) return lines;
  const Measures m = measures();
  std::size_t start = 0;
  while (start <= title.size()) {
    std::size_t end = title.find('\n', start);
    if (end == std::string::npos) end = title.size();
    const double scale = start == 0 ? label_scale : subtitle_scale;
    const auto columns = static_cast<std::size_t>(
        std::max(8.0, m.width_mm() / (m.character_mm * scale * character_width)));
    for (std::string& line : wrapped(title.substr(start, end - start), columns)) {
      lines.push_back({std::move(line), scale});
    }
    start = end + 1;
  }
  return lines;
}

// Line distances above the viewport, in default character heights.
constexpr double title_gap = 0.9;
constexpr double title_line_spacing = 1.45;

double title_height(const std::vector<TitleLine>& lines) {
  double height = title_gap;
  for (const TitleLine& line : lines) height += line.scale * title_line_spacing;
  return height;
}

// The top of the viewport lowered where the title needs more room above it
// than the viewport leaves.
void make_room_for_title(const std::vector<TitleLine>& lines) {
  if (lines.empty()) return;
  const Measures m = measures();
  const double needed_mm = (title_height(lines) + 0.6) * m.character_mm;
  const double room_mm = (m.sub_top - m.top) * m.mm_y;
  if (room_mm >= needed_mm) return;
  // At most 70% of the plot's height given up to the title.
  const double top =
      std::max(m.bottom + (m.top - m.bottom) * 0.3, m.top - (needed_mm - room_mm) / m.mm_y);
  set_viewport(m, m.left, m.right, m.bottom, top);
}

// The title's lines above the viewport, the last nearest to it, drawn from
// the top.
// An empty line keeps its room without text (for the headings of columns,
// drawn by each column's panel).
void draw_title(const std::vector<TitleLine>& lines) {
  double offset = title_height(lines);  // default character heights above the box
  for (const TitleLine& line : lines) {
    offset -= line.scale * title_line_spacing;
    if (line.text.empty()) continue;
    plschr(0, line.scale);
    plmtex("t", offset / line.scale, 0.5, 0.5, line.text.c_str());
  }
  plschr(0, label_scale);
}

// The world coordinates, the grid, the axes and their labels in the viewport.
void frame_panel(double x0, double x1, double y0, double y1, const std::string& x_label,
                 const std::string& y_label) {
  plwind(x0, x1, y0, y1);
  plcol0(grid);
  plwidth(0.5);
  plbox("g", 0, 0, "g", 0, 0);
  plcol0(ink);
  plwidth(1);
  plbox("bcnst", 0, 0, "bcnstv", 0, 0);
  pllab(x_label.c_str(), y_label.c_str(), "");
}

void axes(double x0, double x1, double y0, double y1, const std::string& x_label,
          const std::string& y_label, const std::string& title) {
  pladv(0);
  // Measured against the standard viewport, the title wraps to its width.
  plvsta();
  const std::vector<TitleLine> lines = title_lines(title);
  make_room_for_title(lines);
  frame_panel(x0, x1, y0, y1, x_label, y_label);
  draw_title(lines);
}

// A line through the points whose `drawn` is true, with gaps at the others;
// a point between gaps is a dot.
template <class Drawn>
void curve(std::span<const double> x, std::span<const double> y, PLINT colour, Drawn drawn) {
  plcol0(colour);
  plwidth(2);
  std::size_t start = 0;
  while (start < x.size()) {
    while (start < x.size() && !drawn(start)) ++start;
    std::size_t end = start;
    while (end < x.size() && drawn(end)) ++end;
    if (end - start == 1) {
      plpoin(1, &x[start], &y[start], 17);
    } else if (end > start) {
      plline(static_cast<PLINT>(end - start), &x[start], &y[start]);
    }
    start = end;
  }
  plwidth(1);
  plcol0(ink);
}

void curve(std::span<const double> x, std::span<const double> y, PLINT colour) {
  curve(x, y, colour, [&](std::size_t i) { return !std::isnan(y[i]); });
}

void min_max(std::span<const double> v, double& low, double& high) {
  low = INFINITY;
  high = -INFINITY;
  for (double d : v) {
    if (std::isnan(d)) continue;
    low = std::min(low, d);
    high = std::max(high, d);
  }
  if (low > high) low = high = 0;
}

PointStatus status_of(const PictureRequest& r, std::size_t i) {
  if (i >= r.status.size())
    return std::isnan(r.series[0][i]) ? PointStatus::failed : PointStatus::apogee;
  return r.status[i] > PointStatus::missing ? PointStatus::failed : r.status[i];
}

// The axis label of the figure drawn: "apogee (m)", or its name alone.
std::string figure_label(const PlotFigure& figure) {
  return figure.unit.empty() ? figure.name : figure.name + " (" + figure.unit + ")";
}

// A kind of point of a sweep or a map: its marker and its legend entry.
struct PointKind {
  PointStatus status;
  const char* marker;
  PLINT colour;
  std::string legend;
};

std::vector<PointKind> point_kinds(const PlotFigure& figure) {
  return {
      {PointStatus::apogee, apogee_marker, blue, figure.name},
      {PointStatus::coast_limit, coast_limit_marker, orange,
       "still climbing at the coasting limit (end height)"},
      {PointStatus::no_liftoff, no_liftoff_marker, red, "no liftoff"},
      {PointStatus::missing, missing_marker, purple, "no " + figure.name},
  };
}

// Which kinds of points a sweep or a map has.
struct KindsPresent {
  bool of[static_cast<int>(PointStatus::missing) + 1] = {};
  bool operator[](PointStatus s) const { return of[static_cast<int>(s)]; }
  // A legend is needed for points that are not values of the figure.
  bool others() const {
    return (*this)[PointStatus::coast_limit] || (*this)[PointStatus::no_liftoff] ||
           (*this)[PointStatus::missing];
  }
};

KindsPresent kinds_present(const PictureRequest& r, std::size_t count) {
  KindsPresent present;
  for (std::size_t i = 0; i < count; ++i) present.of[static_cast<int>(status_of(r, i))] = true;
  return present;
}

// The legend of the markers, in the top left corner, for the kinds of
// points the picture has besides values of the figure (and those, when
// `with_values` and there are some).
// `position`: the corner, as PLplot's legend position flags.
void sweep_legend(const PictureRequest& r, const KindsPresent& present, bool with_values,
                  PLINT position = PL_POSITION_TOP | PL_POSITION_LEFT) {
  std::vector<const char*> texts, symbols;
  std::vector<PLINT> colours;
  const std::vector<PointKind> kinds = point_kinds(r.figure);
  for (const PointKind& kind : kinds) {
    if (!present[kind.status] || (kind.status == PointStatus::apogee && !with_values)) continue;
    texts.push_back(kind.legend.c_str());
    symbols.push_back(kind.marker);
    colours.push_back(kind.colour);
  }
  const auto n = static_cast<PLINT>(texts.size());
  std::vector<PLINT> options(texts.size(), PL_LEGEND_SYMBOL), text_colours(texts.size(), ink);
  std::vector<PLINT> numbers(texts.size(), 1);
  std::vector<PLFLT> scales(texts.size(), 0.7);
  PLFLT width, height;
  pllegend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
           PL_POSITION_INSIDE | position, 0.02, 0.02, 0.04, background, ink, 1, 0, 0, n,
           options.data(), 0.8, 0.6, 1.8, 0.0, text_colours.data(), texts.data(), nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, colours.data(), scales.data(),
           numbers.data(), symbols.data());
}

// The size of the events' labels, as a multiple of PLplot's default.
constexpr double event_label_scale = 0.8;

// Where the viewport lies on the page, in millimetres, and how world
// coordinates map to them.
struct PanelGeometry {
  Box area;
  double x0, x1, y0, y1;  // the world coordinates of the viewport's edges
  double character_mm;    // a label's character height
  // The room a line of a label takes across: its letters with their
  // ascenders and descenders, which reach past the character height.
  double thickness() const { return 1.5 * character_mm; }
  double mm_x(double x) const {
    return area.left + (x - x0) / (x1 - x0) * (area.right - area.left);
  }
  double mm_y(double y) const {
    return area.bottom + (y - y0) / (y1 - y0) * (area.top - area.bottom);
  }
  double world_x(double mm) const {
    return x0 + (mm - area.left) / (area.right - area.left) * (x1 - x0);
  }
  double world_y(double mm) const {
    return y0 + (mm - area.bottom) / (area.top - area.bottom) * (y1 - y0);
  }
  // An upper bound of a label's length on the page.
  double length(const std::string& text) const {
    std::size_t characters = 0;
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    return (static_cast<double>(characters) * character_width + 0.3) * character_mm;
  }
};

// The current viewport's geometry, with the world coordinates given.
PanelGeometry panel_geometry(double x0, double x1, double y0, double y1) {
  const Measures m = measures();
  PanelGeometry g{{m.left * m.mm_x, m.right * m.mm_x, m.bottom * m.mm_y, m.top * m.mm_y},
                  x0,
                  x1,
                  y0,
                  y1,
                  m.character_mm * event_label_scale};
  return g;
}

// The ground track: the height against the downrange distance, each event
// a dot at the row of its time, named beside it.
void draw_ground_track(const PictureRequest& r) {
  const std::vector<double>& height = r.series[0];
  const std::vector<double>& downrange = r.series[3];
  double x_low, x_high, y_low, y_high, x0, x1, y0, y1;
  min_max(downrange, x_low, x_high);
  min_max(height, y_low, y_high);
  padded_range(std::min(x_low, 0.0), std::max(x_high, 0.0), x0, x1);
  padded_range(std::min(y_low, 0.0), std::max(y_high, 0.0), y0, y1);
  axes(x0, x1, y0, y1, "downrange (m)", "height (m)", "ground track");
  curve(downrange, height, blue);
  const PanelGeometry g = panel_geometry(x0, x1, y0, y1);
  // The dots first: every label keeps off every dot.
  std::vector<std::size_t> rows;
  std::vector<const FlightEvent*> named;
  std::vector<Box> dots;
  for (const FlightEvent& e : r.events) {
    // The first row at or after the event: every event has a row of its own.
    const auto at = std::lower_bound(r.x.begin(), r.x.end(), e.time_s);
    if (at == r.x.end()) continue;
    const auto i = static_cast<std::size_t>(at - r.x.begin());
    if (std::isnan(downrange[i]) || std::isnan(height[i])) continue;
    rows.push_back(i);
    named.push_back(&e);
    const double x = g.mm_x(downrange[i]), y = g.mm_y(height[i]);
    const double dot = g.character_mm * 0.3;
    dots.push_back({x - dot, x + dot, y - dot, y + dot});
  }
  std::vector<std::vector<Box>> places;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::size_t i = rows[k];
    // First on the side with more room.
    const bool left = downrange[i] > (x0 + x1) / 2;
    places.push_back(places_beside_point(g.mm_x(downrange[i]), g.mm_y(height[i]), g.thickness(),
                                         g.length(named[k]->label), left, g.area));
  }
  const std::vector<Box> boxes = place_labels(places, g.area, dots);
  plcol0(ink);
  plschr(0, event_label_scale);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    plpoin(1, &downrange[rows[k]], &height[rows[k]], 17);
    const Box& b = boxes[k];
    plptex(g.world_x(b.left), g.world_y((b.bottom + b.top) / 2), 1, 0, 0, named[k]->label.c_str());
  }
  plschr(0, label_scale);
}

// The indices of the points from the last at or before t0 to the first at
// or after t1 (x ascending): what a panel from t0 to t1 shows.
std::pair<std::size_t, std::size_t> window(std::span<const double> x, double t0, double t1) {
  auto first = std::lower_bound(x.begin(), x.end(), t0);
  if (first != x.begin()) --first;
  auto last = std::upper_bound(x.begin(), x.end(), t1);
  if (last != x.end()) ++last;
  return {static_cast<std::size_t>(first - x.begin()), static_cast<std::size_t>(last - x.begin())};
}

// The events' lines across a time panel, and their labels upright beside
// them, placed so that none covers another.
void draw_event_marks(const PictureRequest& r, const PanelGeometry& g,
                      const std::vector<const FlightEvent*>& named) {
  plcol0(ink);
  pllsty(2);
  std::vector<Box> lines;
  for (const FlightEvent& e : r.events) {
    if (e.time_s < g.x0 || e.time_s > g.x1) continue;
    const PLFLT ex[] = {e.time_s, e.time_s}, ey[] = {g.y0, g.y1};
    plline(2, ex, ey);
    const double x = g.mm_x(e.time_s);
    lines.push_back({x, x, g.area.bottom, g.area.top});
  }
  pllsty(1);
  std::vector<std::vector<Box>> places;
  for (const FlightEvent* e : named) {
    places.push_back(
        places_beside_line(g.mm_x(e->time_s), g.thickness(), g.length(e->label), g.area));
  }
  const std::vector<Box> boxes = place_labels(places, g.area, lines);
  plschr(0, event_label_scale);
  for (std::size_t k = 0; k < named.size(); ++k) {
    const Box& b = boxes[k];
    // Upright, ending at the top of its place, centred across it.
    plptex(g.world_x((b.left + b.right) / 2), g.world_y(b.top), 0, 1, 1.0, named[k]->label.c_str());
  }
  plschr(0, label_scale);
}

// The time panels of one column: the whole flight, or its ascent.
struct TimeColumn {
  double t0, t1;
  const char* heading;                    // above its first panel when there are two columns
  std::vector<const FlightEvent*> named;  // the events named in its first panel
};

// The viewport of column `c` of `count` in the current subpage, each with
// the standard viewport's margins, the top at `top` (normalized device
// coordinates).
void set_column_viewport(std::size_t c, std::size_t count, double top) {
  plvsta();
  const Measures m = measures();
  const double width = (m.sub_right - m.sub_left) / static_cast<double>(count);
  const double left = m.sub_left + width * static_cast<double>(c);
  set_viewport(m, left + (m.left - m.sub_left), left + width - (m.sub_right - m.right), m.bottom,
               top);
}

// Height, velocity and acceleration against time, one panel under another,
// in one column, or in two: the ascent, to a little after the apogee, on the
// left, and the whole flight on the right; then the ground track across the
// page. The events are marked across every panel and named in the first
// panel of the column that shows them best: the ascent's, when it shows them.
std::string draw_flight(const PictureRequest& r) {
  const bool ground_track = r.series.size() == 4;
  if (r.series.size() != 3 && !ground_track) {
    throw DrawingError("a flight's picture needs three series, or four with a ground track");
  }
  for (const std::vector<double>& s : r.series) {
    if (s.size() != r.x.size()) throw DrawingError("a flight's picture needs a value a time");
  }
  const std::optional<double> ascent = ascent_end(r.x, r.series[0]);
  Page page(r, ground_track ? 4 : 3);
  double low, high;
  min_max(r.x, low, high);
  for (const FlightEvent& e : r.events) high = std::max(high, e.time_s);
  const double t0 = std::min(low, 0.0);
  // A little room after the end, where the apogee usually is.
  const double t1 = high > t0 ? high + (high - t0) * 0.03 : t0 + 1;
  std::vector<TimeColumn> columns;
  if (ascent) columns.push_back({t0, *ascent, "ascent", {}});
  columns.push_back({t0, t1, ascent ? "whole flight" : "", {}});
  for (const FlightEvent& e : r.events) {
    columns[ascent && e.time_s > *ascent ? 1 : 0].named.push_back(&e);
  }
  struct Series {
    const std::vector<double>& y;
    const char* label;
    PLINT colour;
  };
  const Series series[] = {
      {r.series[0], "height (m)", blue},
      {r.series[1], "velocity (m/s)", orange},
      {r.series[2], "acceleration (m/s#u2#d)", green},
  };
  for (const Series& s : series) {
    const bool first_row = &s == &series[0];
    pladv(0);
    plvsta();
    double top = measures().top;
    std::vector<TitleLine> lines;
    if (first_row) {
      // The title across the page, and under it room for the columns'
      // headings.
      lines = title_lines(r.title);
      if (columns.size() > 1) lines.push_back({"", subtitle_scale});
      make_room_for_title(lines);
      draw_title(lines);
      top = measures().top;
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const TimeColumn& c = columns[k];
      const auto [first, last] = window(r.x, c.t0, c.t1);
      const std::span<const double> x = std::span(r.x).subspan(first, last - first);
      const std::span<const double> y = std::span(s.y).subspan(first, last - first);
      min_max(y, low, high);
      double y0, y1;
      padded_range(std::min(low, 0.0), std::max(high, 0.0), y0, y1);
      set_column_viewport(k, columns.size(), top);
      frame_panel(c.t0, c.t1, y0, y1, "time (s)", s.label);
      if (first_row && *c.heading != '\0') {
        plschr(0, subtitle_scale);
        plmtex("t", title_gap / subtitle_scale, 0.5, 0.5, c.heading);
        plschr(0, label_scale);
      }
      curve(x, y, s.colour);
      const PanelGeometry g = panel_geometry(c.t0, c.t1, y0, y1);
      draw_event_marks(r, g, first_row ? c.named : std::vector<const FlightEvent*>{});
    }
  }
  if (ground_track) draw_ground_track(r);
  return page.bytes();
}

std::string draw_sweep(const PictureRequest& r) {
  if (r.series.size() != 1 || r.series[0].size() != r.x.size()) {
    throw DrawingError("a sweep's picture needs one value a point");
  }
  const std::vector<double>& v = r.series[0];
  Page page(r, 1);
  double x_low, x_high, y_low, y_high, x0, x1, y0, y1;
  min_max(r.x, x_low, x_high);
  // The values drawn: the figure's, and the end heights of flights still
  // climbing.
  std::vector<double> drawn(v.size(), NAN);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const PointStatus s = status_of(r, i);
    if (s == PointStatus::apogee || s == PointStatus::coast_limit) drawn[i] = v[i];
  }
  min_max(drawn, y_low, y_high);
  const KindsPresent present = kinds_present(r, r.x.size());
  if (present[PointStatus::no_liftoff]) {
    y_low = std::min(y_low, 0.0);
    y_high = std::max(y_high, 0.0);
  }
  padded_range(x_low, x_high, x0, x1);
  padded_range(y_low, y_high, y0, y1);
  axes(x0, x1, y0, y1, r.x_label, figure_label(r.figure), r.title);
  const auto is_value = [&](std::size_t i) { return status_of(r, i) == PointStatus::apogee; };
  if (r.format != "png" && r.x.size() > vector_points) {
    // Evenly spaced values of a long sweep, the first and the last among them.
    std::vector<double> some_x, some_y;
    for (std::size_t k = 0; k < vector_points; ++k) {
      const std::size_t i = k * (r.x.size() - 1) / (vector_points - 1);
      some_x.push_back(r.x[i]);
      some_y.push_back(is_value(i) ? v[i] : NAN);
    }
    curve(some_x, some_y, blue);
  } else {
    curve(r.x, v, blue, is_value);
  }
  // Markers: every point of a short sweep, and the flights without a value
  // of the figure in any sweep: a flight that did not lift off at 0, one
  // without the figure at the foot of the axis.
  const double foot = y0 + (y1 - y0) * 0.03;
  std::vector<double> px, py;
  for (const PointKind& kind : point_kinds(r.figure)) {
    const bool all = kind.status != PointStatus::apogee || r.x.size() <= 60;
    px.clear();
    py.clear();
    for (std::size_t i = 0; all && i < r.x.size(); ++i) {
      if (status_of(r, i) != kind.status) continue;
      px.push_back(r.x[i]);
      py.push_back(kind.status == PointStatus::no_liftoff ? 0.0
                   : kind.status == PointStatus::missing  ? foot
                                                          : v[i]);
    }
    if (px.empty()) continue;
    plcol0(kind.colour);
    plstring(static_cast<PLINT>(px.size()), px.data(), py.data(), kind.marker);
    plcol0(ink);
  }
  if (present.others()) {
    // In the corner with the fewest points: a corner's share of the axes,
    // as wide and high as a legend of a few entries usually is.
    constexpr double corner_width = 0.45, corner_height = 0.3;
    const PLINT corners[] = {
        PL_POSITION_TOP | PL_POSITION_LEFT, PL_POSITION_TOP | PL_POSITION_RIGHT,
        PL_POSITION_BOTTOM | PL_POSITION_LEFT, PL_POSITION_BOTTOM | PL_POSITION_RIGHT};
    std::size_t in_corner[4] = {};
    for (std::size_t i = 0; i < r.x.size(); ++i) {
      const PointStatus st = status_of(r, i);
      const double y = st == PointStatus::no_liftoff ? 0.0
                       : st == PointStatus::missing  ? foot
                                                     : v[i];
      if (std::isnan(y)) continue;
      const double u = (r.x[i] - x0) / (x1 - x0), w = (y - y0) / (y1 - y0);
      const bool left = u<corner_width, right = u> 1 - corner_width;
      const bool top = w > 1 - corner_height, bottom = w < corner_height;
      in_corner[0] += top && left;
      in_corner[1] += top && right;
      in_corner[2] += bottom && left;
      in_corner[3] += bottom && right;
    }
    const std::size_t best =
        static_cast<std::size_t>(std::min_element(in_corner, in_corner + 4) - in_corner);
    sweep_legend(r, present, true, corners[best]);
  }
  return page.bytes();
}

std::string draw_sweep_map(const PictureRequest& r) {
  const std::span<const double> x = r.x, y = r.y;
  if (r.series.size() != 1 || r.series[0].size() != x.size() * y.size() || x.empty() || y.empty()) {
    throw DrawingError("a map needs one value a cell");
  }
  const std::vector<double>& value = r.series[0];
  Page page(r, 1);
  double x_low, x_high, y_low, y_high, z_low, z_high;
  min_max(x, x_low, x_high);
  min_max(y, y_low, y_high);
  // The colour scale spans the figure's values and the heights of the
  // flights still climbing; a flight that did not lift off, or has no value
  // of the figure, is a blank cell with its marker.
  std::vector<double> z(value.size());
  for (std::size_t i = 0; i < z.size(); ++i) {
    const PointStatus s = status_of(r, i);
    z[i] = s == PointStatus::apogee || s == PointStatus::coast_limit ? value[i] : NAN;
  }
  min_max(z, z_low, z_high);
  if (!(z_high > z_low)) z_high = z_low + 1;
  // Cells are centred on the values: half a step beyond the first and last.
  const double dx = x.size() > 1 ? (x_high - x_low) / double(x.size() - 1) : 1;
  const double dy = y.size() > 1 ? (y_high - y_low) / double(y.size() - 1) : 1;
  const double x0 = x_low - dx / 2, x1 = x_high + dx / 2;
  const double y0 = y_low - dy / 2, y1 = y_high + dy / 2;

  // Colour map 1: dark blue through teal and green to yellow.
  PLFLT positions[] = {0.0, 0.35, 0.7, 1.0};
  PLFLT red_[] = {0.19, 0.13, 0.37, 0.99};
  PLFLT green_[] = {0.07, 0.56, 0.79, 0.91};
  PLFLT blue_[] = {0.47, 0.55, 0.38, 0.14};
  plscmap1l(1, 4, positions, red_, green_, blue_, nullptr);

  pladv(0);
  plvpor(0.13, 0.80, 0.12, 0.86);
  const std::vector<TitleLine> lines = title_lines(r.title);
  make_room_for_title(lines);
  plwind(x0, x1, y0, y1);
  const double blank = z_low - (z_high - z_low) - 1;
  // SVG and PDF draw every cell as a shape of its own: a larger grid is drawn
  // as the means of blocks of cells, at most vector_cells a side. A block
  // with a flight still climbing, else one that did not lift off, else one
  // without the figure, has that flight's marker.
  const bool vector_format = r.format != "png";
  const auto cells = [&](std::size_t n) { return vector_format ? std::min(n, vector_cells) : n; };
  const std::size_t nx = cells(x.size());
  const std::size_t ny = cells(y.size());
  std::vector<std::vector<PLFLT>> columns(nx, std::vector<PLFLT>(ny));
  std::vector<PLFLT*> rows(nx);
  const std::vector<PointKind> kinds = point_kinds(r.figure);
  // The markers' places, kind by kind (in the order of `kinds`).
  std::vector<std::vector<double>> marked_x(kinds.size()), marked_y(kinds.size());
  KindsPresent marked;
  for (std::size_t a = 0; a < nx; ++a) {
    for (std::size_t b = 0; b < ny; ++b) {
      double sum = 0;
      std::size_t count = 0;
      KindsPresent in_block;
      for (std::size_t i = a * x.size() / nx; i < (a + 1) * x.size() / nx; ++i) {
        for (std::size_t j = b * y.size() / ny; j < (b + 1) * y.size() / ny; ++j) {
          const std::size_t cell = i * y.size() + j;
          in_block.of[static_cast<int>(status_of(r, cell))] = true;
          if (std::isnan(z[cell])) continue;
          sum += z[cell];
          ++count;
        }
      }
      columns[a][b] = count == 0 ? blank : sum / double(count);
      for (std::size_t k = 0; k < kinds.size(); ++k) {
        const PointStatus s = kinds[k].status;
        if (s == PointStatus::apogee || !in_block[s]) continue;
        marked_x[k].push_back(x0 + (double(a) + 0.5) * (x1 - x0) / double(nx));
        marked_y[k].push_back(y0 + (double(b) + 0.5) * (y1 - y0) / double(ny));
        marked.of[static_cast<int>(s)] = true;
        break;
      }
    }
    rows[a] = columns[a].data();
  }
  plimagefr(rows.data(), static_cast<PLINT>(nx), static_cast<PLINT>(ny), x0, x1, y0, y1, z_low,
            z_high, z_low, z_high, nullptr, nullptr);
  plcol0(ink);
  plbox("bcnst", 0, 0, "bcnstv", 0, 0);
  pllab(r.x_label.c_str(), r.y_label.c_str(), "");
  draw_title(lines);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (marked_x[k].empty()) continue;
    plcol0(kinds[k].colour);
    plstring(static_cast<PLINT>(marked_x[k].size()), marked_x[k].data(), marked_y[k].data(),
             kinds[k].marker);
  }
  plcol0(ink);
  if (marked.others()) sweep_legend(r, marked, false);

  PLFLT bar_width, bar_height;
  PLINT label_options[] = {PL_COLORBAR_LABEL_RIGHT};
  const std::string scale_label = figure_label(r.figure);
  const char* labels[] = {scale_label.c_str()};
  const char* axis_options[] = {"bcvtm"};
  PLFLT ticks[] = {0};
  PLINT sub_ticks[] = {0};
  PLINT value_counts[] = {2};
  PLFLT range[] = {z_low, z_high};
  const PLFLT* values[] = {range};
  plcolorbar(&bar_width, &bar_height, PL_COLORBAR_IMAGE, PL_POSITION_RIGHT, 0.03, 0, 0.04, 0.78,
             background, ink, 0, 0, 0, 0, 0, 1, label_options, labels, 1, axis_options, ticks,
             sub_ticks, value_counts, values);
  return page.bytes();
}

std::string draw_histogram(const PictureRequest& r) {
  const std::span<const double> apogee_m = r.x;
  Page page(r, 1);
  double low, high;
  min_max(apogee_m, low, high);
  if (!(high > low)) {
    low -= 0.5;
    high += 0.5;
  }
  const std::size_t bins = std::clamp<std::size_t>(
      static_cast<std::size_t>(std::sqrt(static_cast<double>(apogee_m.size()))), 10, 80);
  std::vector<double> counts(bins, 0);
  for (double v : apogee_m) {
    if (std::isnan(v)) continue;
    const auto bin = static_cast<std::size_t>((v - low) / (high - low) * double(bins));
    ++counts[std::min(bin, bins - 1)];
  }
  const double most = *std::max_element(counts.begin(), counts.end());
  double x0, x1;
  padded_range(low, high, x0, x1);
  axes(x0, x1, 0, std::max(most, 1.0) * 1.06, r.x_label.empty() ? "apogee (m)" : r.x_label.c_str(),
       "flights", r.title);
  const double width = (high - low) / double(bins);
  for (std::size_t b = 0; b < bins; ++b) {
    if (counts[b] == 0) continue;
    PLFLT bx[] = {low + b * width, low + b * width, low + (b + 1) * width, low + (b + 1) * width};
    PLFLT by[] = {0, counts[b], counts[b], 0};
    plcol0(blue);
    plfill(4, bx, by);
    plcol0(ink);
    plline(4, bx, by);
  }
  return page.bytes();
}

// Most landing points drawn: they lie on one line, and a few thousand show
// how they spread as well as all would (evenly chosen by sample number).
constexpr std::size_t landing_points = 4000;
// The landing points' and the pad's markers, smaller than a label's letters.
constexpr double landing_dot_scale = 0.6;

// "834.8": a length in metres to four significant digits.
std::string metres_text(double metres) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", metres);
  return text;
}

// The wind's arrow in the top left corner, pointing downrange (the way the
// wind blows), with its speed written after it; "calm" without wind.
void draw_wind_arrow(double wind_m_s, double x0, double x1, double y0, double y1) {
  const double length = (x1 - x0) * 0.12;
  const double tail = x0 + (x1 - x0) * 0.04, y = y1 - (y1 - y0) * 0.06;
  plcol0(ink);
  plschr(0, event_label_scale);
  if (!(wind_m_s > 0)) {
    plptex(tail, y, 1, 0, 0, "calm");
    plschr(0, label_scale);
    return;
  }
  const double head = length * 0.25;
  const PLFLT sx[] = {tail, tail + length}, sy[] = {y, y};
  const PLFLT hx[] = {tail + length - head, tail + length, tail + length - head};
  const PLFLT hy[] = {y + head * 0.5, y, y - head * 0.5};
  plwidth(2);
  plline(2, sx, sy);
  plline(3, hx, hy);
  plwidth(1);
  const std::string label = "wind " + metres_text(wind_m_s) + " m/s";
  plptex(tail + length * 1.15, y, 1, 0, 0, label.c_str());
  plschr(0, label_scale);
}

// The landings seen from above, to scale: the pad at the origin, the wind
// along +x (so the points, on the line of the flights' plane, lie downrange
// of it and upwind behind it), the circles around the pad that hold a share
// of the landings, and the wind's arrow.
std::string draw_landings(const PictureRequest& r) {
  double low, high;
  min_max(r.x, low, high);
  double reach = std::max({std::fabs(low), std::fabs(high), 1.0});
  for (const LandingCircle& c : r.circles) reach = std::max(reach, c.radius_m);
  Page page(r, 1);
  pladv(0);
  plvsta();
  const std::vector<TitleLine> lines = title_lines(r.title);
  make_room_for_title(lines);
  // A metre as long across as up: the shorter side of the viewport spans
  // the farthest point or circle with room, the longer one more.
  const Measures m = measures();
  const double width_mm = (m.right - m.left) * m.mm_x;
  const double height_mm = (m.top - m.bottom) * m.mm_y;
  const double half = reach * 1.15;
  const double half_x = width_mm >= height_mm ? half * width_mm / height_mm : half;
  const double half_y = width_mm >= height_mm ? half : half * height_mm / width_mm;
  // Whole metres on the axes, not a common power of ten beside them.
  plsxax(6, 0);
  plsyax(6, 0);
  frame_panel(-half_x, half_x, -half_y, half_y, "downrange, with the wind (m)", "crossrange (m)");
  draw_title(lines);

  // The circles, dashed, each in its colour.
  const PLINT circle_colours[] = {green, orange, purple, red};
  constexpr int circle_points = 180;
  std::vector<std::string> texts;
  std::vector<PLINT> colours, styles;
  for (std::size_t k = 0; k < r.circles.size(); ++k) {
    const LandingCircle& c = r.circles[k];
    std::vector<PLFLT> cx, cy;
    for (int i = 0; i <= circle_points; ++i) {
      const double a = 2 * M_PI * i / circle_points;
      cx.push_back(c.radius_m * std::cos(a));
      cy.push_back(c.radius_m * std::sin(a));
    }
    colours.push_back(circle_colours[k % std::size(circle_colours)]);
    styles.push_back(k % 2 == 0 ? 2 : 3);
    plcol0(colours.back());
    pllsty(styles.back());
    plwidth(1.5);
    plline(static_cast<PLINT>(cx.size()), cx.data(), cy.data());
    texts.push_back(metres_text(c.percent) + "% within " + metres_text(c.radius_m) + " m");
  }
  pllsty(1);
  plwidth(1);

  // The landing points, see-through, so that where they crowd is darker.
  std::vector<PLFLT> px, py;
  const std::size_t drawn = std::min(r.x.size(), landing_points);
  for (std::size_t k = 0; k < drawn; ++k) {
    const std::size_t i = drawn == r.x.size() ? k : k * r.x.size() / drawn;
    if (std::isnan(r.x[i])) continue;
    px.push_back(r.x[i]);
    py.push_back(0);
  }
  plscol0a(landing_dot, 31, 119, 180, 0.3);
  plcol0(landing_dot);
  plschr(0, landing_dot_scale);
  if (!px.empty()) plstring(static_cast<PLINT>(px.size()), px.data(), py.data(), apogee_marker);
  const PLFLT pad_x[] = {0}, pad_y[] = {0};
  plcol0(ink);
  plstring(1, pad_x, pad_y, pad_marker);
  plschr(0, label_scale);
  draw_wind_arrow(r.wind_m_s, -half_x, half_x, -half_y, half_y);

  // The legend: the pad, the landings, then the circles.
  const std::string landings =
      drawn == r.x.size() ? "landings (" + std::to_string(px.size()) + ")"
                          : "landings (" + std::to_string(px.size()) + " of " +
                                std::to_string(r.x.size()) + " drawn)";
  std::vector<const char*> text = {"pad", landings.c_str()};
  for (const std::string& t : texts) text.push_back(t.c_str());
  const std::size_t n = text.size();
  std::vector<PLINT> options(n, PL_LEGEND_LINE), text_colours(n, ink), line_colours(n, ink);
  std::vector<PLINT> line_styles(n, 1), symbol_colours(n, ink), numbers(n, 1);
  std::vector<PLFLT> line_widths(n, 1.5), scales(n, 0.7);
  std::vector<const char*> symbols(n, "");
  options[0] = options[1] = PL_LEGEND_SYMBOL;
  symbols[0] = pad_marker;
  symbols[1] = apogee_marker;
  symbol_colours[1] = blue;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    line_colours[k + 2] = colours[k];
    line_styles[k + 2] = styles[k];
  }
  PLFLT width, height;
  pllegend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
           PL_POSITION_INSIDE | PL_POSITION_TOP | PL_POSITION_RIGHT, 0.02, 0.02, 0.06, background,
           ink, 1, 0, 0, static_cast<PLINT>(n), options.data(), 0.8, 0.6, 1.8, 0.0,
           text_colours.data(), text.data(), nullptr, nullptr, nullptr, nullptr,
           line_colours.data(), line_styles.data(), line_widths.data(), symbol_colours.data(),
           scales.data(), numbers.data(), symbols.data());
  return page.bytes();
}

// The fills of a rocket's parts, lightest for the body, and the marks'.
struct OutlineStyle {
  OutlineKind kind;
  PLINT colour;
};
constexpr OutlineStyle outline_styles[] = {{OutlineKind::body, body_fill},
                                           {OutlineKind::fin, fin_fill},
                                           {OutlineKind::guide, fin_fill},
                                           {OutlineKind::motor, motor_fill}};

PLINT fill_of(OutlineKind kind) {
  for (const OutlineStyle& style : outline_styles) {
    if (style.kind == kind) return style.colour;
  }
  return body_fill;
}

// The CG's symbol, a circle with two opposite quarters filled; the CP's, a
// circle with a dot at its centre. `radius` in world units (millimetres).
void draw_mark(const AxisMark& mark, double radius) {
  constexpr int points = 48;
  const auto arc = [&](double from, double to, bool to_centre) {
    std::vector<PLFLT> x, y;
    if (to_centre) {
      x.push_back(mark.x_mm);
      y.push_back(0);
    }
    for (int i = 0; i <= points; ++i) {
      const double t = from + (to - from) * i / points;
      x.push_back(mark.x_mm + radius * std::cos(t));
      y.push_back(radius * std::sin(t));
    }
    return std::pair{x, y};
  };
  const PLINT colour = mark.kind == MarkKind::cg ? blue : red;
  auto [cx, cy] = arc(0, 2 * M_PI, false);
  plcol0(background);
  plfill(static_cast<PLINT>(cx.size()), cx.data(), cy.data());
  plcol0(colour);
  if (mark.kind == MarkKind::cg) {
    for (double start : {0.0, M_PI}) {
      auto [qx, qy] = arc(start, start + M_PI / 2, true);
      plfill(static_cast<PLINT>(qx.size()), qx.data(), qy.data());
    }
  } else {
    auto [dx, dy] = arc(0, 2 * M_PI, false);
    for (double& x : dx) x = mark.x_mm + (x - mark.x_mm) / 3;
    for (double& y : dy) y /= 3;
    plfill(static_cast<PLINT>(dx.size()), dx.data(), dy.data());
  }
  plwidth(1.5);
  plline(static_cast<PLINT>(cx.size()), cx.data(), cy.data());
  plwidth(1);
}

std::string draw_rocket(const PictureRequest& r) {
  double x_low = 0, x_high = 0, height = 0, body_radius = 0;
  for (const PartOutline& o : r.outlines) {
    if (o.x_mm.size() != o.y_mm.size() || o.x_mm.size() < 3) {
      throw DrawingError("a part of a rocket's view needs three corners or more");
    }
    for (double x : o.x_mm) {
      x_low = std::min(x_low, x);
      x_high = std::max(x_high, x);
    }
    for (double y : o.y_mm) {
      height = std::max(height, std::fabs(y));
      if (o.kind == OutlineKind::body) body_radius = std::max(body_radius, std::fabs(y));
    }
  }
  if (!(x_high > x_low) || !(height > 0)) throw DrawingError("a rocket's view needs its parts");
  Page page(r, 1);
  pladv(0);
  plvsta();
  const std::vector<TitleLine> lines = title_lines(r.title);
  make_room_for_title(lines);
  // To scale: a millimetre as long across as up, the viewport narrowed in
  // one direction to the world's proportions. Room around the rocket for
  // the marks' labels above and below it.
  const double room = (x_high - x_low) * 0.04;
  const double x0 = x_low - room, x1 = x_high + room;
  double y1 = std::max(height * 1.6, (x1 - x0) * 0.06);
  const Measures m = measures();
  const double width_mm = (m.right - m.left) * m.mm_x;
  const double height_mm = (m.top - m.bottom) * m.mm_y;
  const double world_ratio = 2 * y1 / (x1 - x0);
  if (world_ratio < height_mm / width_mm) {
    // Narrower than the viewport: its height shrunk about its middle.
    const double middle = (m.top + m.bottom) / 2;
    const double half = width_mm * world_ratio / 2 / m.mm_y;
    set_viewport(m, m.left, m.right, middle - half, middle + half);
  } else {
    // Taller: its width shrunk about its middle.
    const double middle = (m.left + m.right) / 2;
    const double half = height_mm / world_ratio / 2 / m.mm_x;
    set_viewport(m, middle - half, middle + half, m.bottom, m.top);
  }
  frame_panel(x0, x1, -y1, y1, r.x_label, r.y_label);
  draw_title(lines);
  for (const PartOutline& o : r.outlines) {
    plcol0(fill_of(o.kind));
    plfill(static_cast<PLINT>(o.x_mm.size()), o.x_mm.data(), o.y_mm.data());
    plcol0(ink);
    std::vector<PLFLT> x = o.x_mm, y = o.y_mm;
    x.push_back(x.front());
    y.push_back(y.front());
    plline(static_cast<PLINT>(x.size()), x.data(), y.data());
  }
  // The axis, then the marks on it with their labels, the CG's above the
  // rocket and the CP's below.
  plcol0(grid);
  PLFLT ax[] = {x_low, x_high}, ay[] = {0, 0};
  plline(2, ax, ay);
  // The marks a little narrower than the body, and seen on a long one.
  const double radius = std::max(body_radius * 0.75, (x1 - x0) * 0.006);
  for (const AxisMark& mark : r.marks) {
    draw_mark(mark, radius);
    plcol0(mark.kind == MarkKind::cg ? blue : red);
    plschr(0, event_label_scale);
    const double y = mark.kind == MarkKind::cg ? height * 1.15 : -height * 1.15;
    plptex(mark.x_mm, y, 1, 0, 0.5, mark.label.c_str());
    PLFLT lx[] = {mark.x_mm, mark.x_mm};
    PLFLT ly[] = {mark.kind == MarkKind::cg ? radius : -radius, y * 0.92};
    pllsty(3);
    plline(2, lx, ly);
    pllsty(1);
    plschr(0, label_scale);
  }
  plcol0(ink);
  return page.bytes();
}

}  // namespace

std::string draw_picture(const PictureRequest& request) {
  if (request.size.width < 1 || request.size.height < 1) {
    throw DrawingError("a picture needs a size");
  }
  switch (request.kind) {
    case PictureKind::flight:
      return draw_flight(request);
    case PictureKind::sweep:
      return draw_sweep(request);
    case PictureKind::sweep_map:
      return draw_sweep_map(request);
    case PictureKind::histogram:
      return draw_histogram(request);
    case PictureKind::rocket:
      return draw_rocket(request);
    case PictureKind::landing:
      return draw_landings(request);
  }
  throw DrawingError("no drawing for this kind of picture");
}

}  // namespace volo::vsim
