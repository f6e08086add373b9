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
#include <span>
#include <vector>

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

enum Colour : PLINT { background = 0, ink = 1, grid = 2, blue = 3, orange = 4, green = 5, red = 6 };

// The markers of a sweep's points, by how their flights ended.
constexpr const char* apogee_marker = "●";
constexpr const char* coast_limit_marker = "▲";
constexpr const char* no_liftoff_marker = "✕";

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
  Page(const PictureRequest& request, int panels) {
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
    plssub(1, panels);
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

Measures measures() {
  Measures m;
  plgvpd(&m.left, &m.right, &m.bottom, &m.top);
  // The subpage's corners: the viewport that fills it.
  plvpor(0, 1, 0, 1);
  plgvpd(&m.sub_left, &m.sub_right, &m.sub_bottom, &m.sub_top);
  set_viewport(m, m.left, m.right, m.bottom, m.top);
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
  // A character of the sans-serif fonts the drivers use is at most about
  // 0.62 of its height wide, on average over a line of text.
  constexpr double character_width = 0.62;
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
void draw_title(const std::vector<TitleLine>& lines) {
  double offset = title_height(lines);  // default character heights above the box
  for (const TitleLine& line : lines) {
    offset -= line.scale * title_line_spacing;
    plschr(0, line.scale);
    plmtex("t", offset / line.scale, 0.5, 0.5, line.text.c_str());
  }
  plschr(0, label_scale);
}

void axes(double x0, double x1, double y0, double y1, const std::string& x_label,
          const std::string& y_label, const std::string& title) {
  pladv(0);
  // Measured against the standard viewport, the title wraps to its width.
  plvsta();
  const std::vector<TitleLine> lines = title_lines(title);
  make_room_for_title(lines);
  plwind(x0, x1, y0, y1);
  plcol0(grid);
  plwidth(0.5);
  plbox("g", 0, 0, "g", 0, 0);
  plcol0(ink);
  plwidth(1);
  plbox("bcnst", 0, 0, "bcnstv", 0, 0);
  pllab(x_label.c_str(), y_label.c_str(), "");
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
  return r.status[i] > PointStatus::failed ? PointStatus::failed : r.status[i];
}

// The legend of the markers of a sweep, in the top left corner, for the
// kinds of points the picture has besides apogees.
void sweep_legend(bool coast_limit, bool no_liftoff, bool with_apogee) {
  std::vector<const char*> texts, symbols;
  std::vector<PLINT> colours;
  if (with_apogee) {
    texts.push_back("apogee");
    symbols.push_back(apogee_marker);
    colours.push_back(blue);
  }
  if (coast_limit) {
    texts.push_back("still climbing at the coasting limit (end height)");
    symbols.push_back(coast_limit_marker);
    colours.push_back(orange);
  }
  if (no_liftoff) {
    texts.push_back("no liftoff");
    symbols.push_back(no_liftoff_marker);
    colours.push_back(red);
  }
  const auto n = static_cast<PLINT>(texts.size());
  std::vector<PLINT> options(texts.size(), PL_LEGEND_SYMBOL), text_colours(texts.size(), ink);
  std::vector<PLINT> numbers(texts.size(), 1);
  std::vector<PLFLT> scales(texts.size(), 0.7);
  PLFLT width, height;
  pllegend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
           PL_POSITION_INSIDE | PL_POSITION_TOP | PL_POSITION_LEFT, 0.02, 0.02, 0.04, background,
           ink, 1, 0, 0, n, options.data(), 0.8, 0.6, 1.8, 0.0, text_colours.data(), texts.data(),
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, colours.data(),
           scales.data(), numbers.data(), symbols.data());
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
  plschr(0, 0.8);
  // A label near one already written (events close in time) goes a line lower.
  const double line = (y1 - y0) * 0.07;
  std::vector<std::pair<double, double>> written;
  for (const FlightEvent& e : r.events) {
    // The first row at or after the event: every event has a row of its own.
    const auto at = std::lower_bound(r.x.begin(), r.x.end(), e.time_s);
    if (at == r.x.end()) continue;
    const auto i = static_cast<std::size_t>(at - r.x.begin());
    if (std::isnan(downrange[i]) || std::isnan(height[i])) continue;
    plcol0(ink);
    plpoin(1, &downrange[i], &height[i], 17);
    // Beside the dot, on the side with more room.
    const bool left = downrange[i] > (x0 + x1) / 2;
    const double lx = downrange[i] + (x1 - x0) * (left ? -0.01 : 0.01);
    double ly = height[i];
    for (bool moved = true; moved;) {
      moved = false;
      for (const auto& [wx, wy] : written) {
        if (std::abs(wx - lx) < (x1 - x0) * 0.08 && std::abs(wy - ly) < line) {
          ly -= line;
          moved = true;
        }
      }
    }
    written.emplace_back(lx, ly);
    plptex(lx, ly, 1, 0, left ? 1 : 0, e.label.c_str());
  }
  plschr(0, label_scale);
}

std::string draw_flight(const PictureRequest& r) {
  const bool ground_track = r.series.size() == 4;
  if (r.series.size() != 3 && !ground_track) {
    throw DrawingError("a flight's picture needs three series, or four with a ground track");
  }
  if (ground_track && (r.series[0].size() != r.x.size() || r.series[3].size() != r.x.size())) {
    throw DrawingError("a ground track needs a height and a distance a time");
  }
  Page page(r, ground_track ? 4 : 3);
  double low, high;
  min_max(r.x, low, high);
  for (const FlightEvent& e : r.events) high = std::max(high, e.time_s);
  const double t0 = std::min(low, 0.0);
  // A little room after the end, where the apogee usually is.
  const double t1 = high > t0 ? high + (high - t0) * 0.03 : t0 + 1;
  struct Panel {
    const std::vector<double>& y;
    const char* label;
    const std::string title;
    PLINT colour;
  };
  const Panel panels[] = {
      {r.series[0], "height (m)", r.title, blue},
      {r.series[1], "velocity (m/s)", "", orange},
      {r.series[2], "acceleration (m/s#u2#d)", "", green},
  };
  for (const Panel& p : panels) {
    min_max(p.y, low, high);
    double y0, y1;
    padded_range(std::min(low, 0.0), std::max(high, 0.0), y0, y1);
    axes(t0, t1, y0, y1, "time (s)", p.label, p.title);
    curve(r.x, p.y, p.colour);
    // The events: a dashed line across every panel, named in the first.
    plcol0(ink);
    pllsty(2);
    for (const FlightEvent& e : r.events) {
      const PLFLT ex[] = {e.time_s, e.time_s}, ey[] = {y0, y1};
      plline(2, ex, ey);
    }
    pllsty(1);
    if (&p == &panels[0]) {
      plschr(0, 0.8);
      const double room = (t1 - t0) * 0.008;
      for (const FlightEvent& e : r.events) {
        // Upright beside the line, ending a little below the top.
        plptex(e.time_s - room, y1 - (y1 - y0) * 0.03, 0, 1, 1.0, e.label.c_str());
      }
      plschr(0, label_scale);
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
  min_max(v, y_low, y_high);
  bool any_coast_limit = false, any_no_liftoff = false, any_apogee = false;
  for (std::size_t i = 0; i < r.x.size(); ++i) {
    const PointStatus s = status_of(r, i);
    any_coast_limit = any_coast_limit || s == PointStatus::coast_limit;
    any_no_liftoff = any_no_liftoff || s == PointStatus::no_liftoff;
    any_apogee = any_apogee || s == PointStatus::apogee;
  }
  if (any_no_liftoff) {
    y_low = std::min(y_low, 0.0);
    y_high = std::max(y_high, 0.0);
  }
  padded_range(x_low, x_high, x0, x1);
  padded_range(y_low, y_high, y0, y1);
  axes(x0, x1, y0, y1, r.x_label, "apogee (m)", r.title);
  const auto is_apogee = [&](std::size_t i) { return status_of(r, i) == PointStatus::apogee; };
  if (r.format != "png" && r.x.size() > vector_points) {
    // Evenly spaced values of a long sweep, the first and the last among them.
    std::vector<double> some_x, some_y;
    for (std::size_t k = 0; k < vector_points; ++k) {
      const std::size_t i = k * (r.x.size() - 1) / (vector_points - 1);
      some_x.push_back(r.x[i]);
      some_y.push_back(is_apogee(i) ? v[i] : NAN);
    }
    curve(some_x, some_y, blue);
  } else {
    curve(r.x, v, blue, is_apogee);
  }
  // Markers: every point of a short sweep, and the flights that have no
  // apogee in any sweep.
  std::vector<double> px, py;
  const auto mark = [&](PointStatus status, PLINT colour, const char* marker, bool all) {
    px.clear();
    py.clear();
    for (std::size_t i = 0; i < r.x.size(); ++i) {
      if (status_of(r, i) != status || !(all || r.x.size() <= 60)) continue;
      px.push_back(r.x[i]);
      py.push_back(status == PointStatus::no_liftoff ? 0.0 : v[i]);
    }
    if (px.empty()) return;
    plcol0(colour);
    plstring(static_cast<PLINT>(px.size()), px.data(), py.data(), marker);
    plcol0(ink);
  };
  mark(PointStatus::apogee, blue, apogee_marker, false);
  mark(PointStatus::coast_limit, orange, coast_limit_marker, true);
  mark(PointStatus::no_liftoff, red, no_liftoff_marker, true);
  if (any_coast_limit || any_no_liftoff) sweep_legend(any_coast_limit, any_no_liftoff, any_apogee);
  return page.bytes();
}

std::string draw_sweep_map(const PictureRequest& r) {
  const std::span<const double> x = r.x, y = r.y;
  if (r.series.size() != 1 || r.series[0].size() != x.size() * y.size() || x.empty() || y.empty()) {
    throw DrawingError("a map needs one value a cell");
  }
  const std::vector<double>& apogee_m = r.series[0];
  Page page(r, 1);
  double x_low, x_high, y_low, y_high, z_low, z_high;
  min_max(x, x_low, x_high);
  min_max(y, y_low, y_high);
  // The colour scale spans the apogees and the heights of the flights still
  // climbing; a flight that did not lift off is a blank cell with its marker.
  std::vector<double> z(apogee_m.size());
  for (std::size_t i = 0; i < z.size(); ++i) {
    const PointStatus s = status_of(r, i);
    z[i] = s == PointStatus::apogee || s == PointStatus::coast_limit ? apogee_m[i] : NAN;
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
  const double missing = z_low - (z_high - z_low) - 1;
  // SVG and PDF draw every cell as a shape of its own: a larger grid is drawn
  // as the means of blocks of cells, at most vector_cells a side. A block
  // with a flight still climbing, or one that did not lift off, has its
  // marker.
  const bool vector_format = r.format != "png";
  const auto cells = [&](std::size_t n) { return vector_format ? std::min(n, vector_cells) : n; };
  const std::size_t nx = cells(x.size());
  const std::size_t ny = cells(y.size());
  std::vector<std::vector<PLFLT>> columns(nx, std::vector<PLFLT>(ny));
  std::vector<PLFLT*> rows(nx);
  std::vector<double> climbing_x, climbing_y, grounded_x, grounded_y;
  for (std::size_t a = 0; a < nx; ++a) {
    for (std::size_t b = 0; b < ny; ++b) {
      double sum = 0;
      std::size_t count = 0;
      bool climbing = false, grounded = false;
      for (std::size_t i = a * x.size() / nx; i < (a + 1) * x.size() / nx; ++i) {
        for (std::size_t j = b * y.size() / ny; j < (b + 1) * y.size() / ny; ++j) {
          const std::size_t cell = i * y.size() + j;
          climbing = climbing || status_of(r, cell) == PointStatus::coast_limit;
          grounded = grounded || status_of(r, cell) == PointStatus::no_liftoff;
          if (std::isnan(z[cell])) continue;
          sum += z[cell];
          ++count;
        }
      }
      columns[a][b] = count == 0 ? missing : sum / double(count);
      const double cx = x0 + (double(a) + 0.5) * (x1 - x0) / double(nx);
      const double cy = y0 + (double(b) + 0.5) * (y1 - y0) / double(ny);
      if (climbing) {
        climbing_x.push_back(cx);
        climbing_y.push_back(cy);
      } else if (grounded) {
        grounded_x.push_back(cx);
        grounded_y.push_back(cy);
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
  if (!climbing_x.empty()) {
    plcol0(orange);
    plstring(static_cast<PLINT>(climbing_x.size()), climbing_x.data(), climbing_y.data(),
             coast_limit_marker);
  }
  if (!grounded_x.empty()) {
    plcol0(red);
    plstring(static_cast<PLINT>(grounded_x.size()), grounded_x.data(), grounded_y.data(),
             no_liftoff_marker);
  }
  plcol0(ink);
  if (!climbing_x.empty() || !grounded_x.empty()) {
    sweep_legend(!climbing_x.empty(), !grounded_x.empty(), false);
  }

  PLFLT bar_width, bar_height;
  PLINT label_options[] = {PL_COLORBAR_LABEL_RIGHT};
  const char* labels[] = {"apogee (m)"};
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
  }
  throw DrawingError("no drawing for this kind of picture");
}

}  // namespace volo::vsim
