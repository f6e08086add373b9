// The pictures through PLplot: one stream at a time, the device chosen by the
// file's extension (svg, pngcairo, pdfcairo), a white page with dark axes and
// grid lines, the labels in PLplot's text escapes (#u..#d for a superscript).
#include "volo-sim/plot.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>

#ifdef VOLO_HAVE_PLPLOT
#include <plplot.h>
#endif

namespace volo::vsim {
namespace {

// Returns "" when there is no dot, or when the last dot belongs to a folder: "runs.v2/plot" gives
// "", "runs/Plot.SVG" gives "svg". Only A to Z are lowered, so the result does not depend on the
// locale.
std::string lower_extension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

#ifdef VOLO_HAVE_PLPLOT

// PLplot keeps its state per process.
std::mutex plplot_lock;

// Most cells a side of a map, and most points of a line, in SVG or PDF, where
// each is written out as text.
constexpr std::size_t vector_cells = 128;
constexpr std::size_t vector_points = 4000;

// Slots in PLplot's colour map 0. Page gives each its RGB value, and slot 0 is the one PLplot
// paints the page with, so the numbers must stay in step with the plscol0 calls.
enum Colour : PLINT { background = 0, ink = 1, grid = 2, blue = 3, orange = 4, green = 5 };

// The driver list is asked for once, on the first call, and kept for the process. plgDevs fills
// both arrays up to the room given in `count`; only the short names are copied and compared, and
// they must match exactly.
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

// Holds the one PLplot stream for the length of a drawing. The plotting functions take plplot_lock
// before building a Page, so the destructor's plend, which finishes the file, runs before the lock
// is released.
class Page {
 public:
  Page(const std::string& path, PlotSize size, int panels) {
    check_plot_path(path);
    {
      // PLplot ends the process when it cannot open its file: try it first.
      std::ofstream probe(path, std::ios::binary | std::ios::trunc);
      if (!probe) throw PlotError("cannot write the plot file '" + path + "'");
    }
    // check_plot_path has already limited the extension to three values, so the last branch below
    // can only mean pdf.
    const std::string extension = lower_extension(path);
    const char* device = extension == "svg" ? "svg" : extension == "png" ? "pngcairo" : "pdfcairo";
    // PLplot asks on the terminal for a device it does not have: check first.
    if (!device_available(device)) {
      throw PlotError(std::string("PLplot has no ") + device + " driver here, needed for ." +
                      extension + " files (install plplot-driver-cairo)");
    }
    // Stream, device, file name, page size, colours and subpages are set before plinit, which
    // opens the device with them.
    plsstrm(0);
    plsdev(device);
    plsfnam(path.c_str());
    plspage(0, 0, size.width, size.height, 0, 0);
    plscol0(background, 255, 255, 255);
    plscol0(ink, 20, 20, 20);
    plscol0(grid, 200, 200, 200);
    plscol0(blue, 31, 119, 180);
    plscol0(orange, 214, 96, 12);
    plscol0(green, 44, 140, 44);
    // One column of `panels` rows; each pladv(0) then moves to the next row.
    plssub(1, panels);
    plinit();
    // A first argument of 0 keeps the default character height and changes only the scale.
    // draw_title returns to this same 1.15 after its small line.
    plschr(0, 1.15);
  }
  ~Page() { plend(); }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
};

// An axis range with a little room around the data.
void padded_range(double low, double high, double& from, double& to) {
  // Written as a negation so that equal bounds, and NaN ones, also get a range of some width: 300
  // to 300 becomes 299.5 to 300.5. Otherwise 4 % is added at either end, so 100 to 600 becomes 80
  // to 620.
  if (!(high > low)) {
    from = low - 0.5;
    to = high + 0.5;
    return;
  }
  const double room = (high - low) * 0.04;
  from = low - room;
  to = high + room;
}

// The title above the plot: its first line, and under it in smaller type
// the rest (what was flown).
void draw_title(const std::string& title) {
  if (title.empty()) return;
  // Without a line feed, substr(0, npos) is the whole title and `sub` stays empty. Only the first
  // line feed splits.
  const std::size_t newline = title.find('\n');
  const std::string main = title.substr(0, newline);
  const std::string sub = newline == std::string::npos ? "" : title.substr(newline + 1);
  // Offsets from the top edge count in character heights, so the main line moves out from 1.5 to
  // 2.6 when a second line has to fit beneath it.
  plmtex("t", sub.empty() ? 1.5 : 2.6, 0.5, 0.5, main.c_str());
  if (!sub.empty()) {
    plschr(0, 0.8);
    plmtex("t", 1.0, 0.5, 0.5, sub.c_str());
    plschr(0, 1.15);
  }
}

// Starts the next subpage and leaves its window set up, so the caller draws its data straight
// after, in the units of the axes. One call is needed for each panel, in the order they stand on
// the page.
void axes(double x0, double x1, double y0, double y1, const std::string& x_label,
          const std::string& y_label, const std::string& title) {
  pladv(0);
  plvsta();
  plwind(x0, x1, y0, y1);
  plcol0(grid);
  plwidth(0.5);
  // The grid comes first, in the thin pale pen, so that the frame, ticks and labels cover it.
  plbox("g", 0, 0, "g", 0, 0);
  plcol0(ink);
  plwidth(1);
  plbox("bcnst", 0, 0, "bcnstv", 0, 0);
  // The title argument is left empty because draw_title places the title itself, on one line or
  // two.
  pllab(x_label.c_str(), y_label.c_str(), "");
  draw_title(title);
}

// Draws each unbroken run of values as its own line, so NaN leaves a gap. `y` must be at least as
// long as `x`. For y = 5, NaN, 7, 8 it draws a point at index 0 and a line over indices 2 and 3.
// The pen is back to thin ink on return.
void curve(std::span<const double> x, std::span<const double> y, PLINT colour) {
  plcol0(colour);
  plwidth(2);
  // Gaps where a value is missing.
  std::size_t start = 0;
  while (start < x.size()) {
    while (start < x.size() && std::isnan(y[start])) ++start;
    std::size_t end = start;
    while (end < x.size() && !std::isnan(y[end])) ++end;
    // A line through one point would show nothing, so a value with gaps on both sides gets a
    // marker.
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

// Skips NaN. An empty or all-NaN input gives 0 and 0 instead of the infinities, and callers widen
// such a flat range before using it as an axis.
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

#endif

}  // namespace

// Settled when the program is built; it says nothing of which PLplot drivers are installed, which
// Page checks by itself.
bool plotting_available() {
#ifdef VOLO_HAVE_PLPLOT
  return true;
#else
  return false;
#endif
}

// The build is checked before the name, so without PLplot any path gives the message about the
// build.
void check_plot_path(const std::string& path) {
  if (!plotting_available()) {
    throw PlotError("--plot needs PLplot, and this volo-sim was built without it "
                    "(install libplplot-dev and plplot-driver-cairo, then build again)");
  }
  const std::string extension = lower_extension(path);
  if (extension != "svg" && extension != "png" && extension != "pdf") {
    throw PlotError("plot file '" + path + "' must end in .svg, .png or .pdf");
  }
}

#ifdef VOLO_HAVE_PLPLOT

void plot_flight(const std::string& path, const FlightTrace& trace, const std::string& title,
                 PlotSize size) {
  const std::lock_guard<std::mutex> hold(plplot_lock);
  Page page(path, size, 3);
  double t0, t1;
  double low, high;
  min_max(trace.time_s, low, high);
  // The time axis takes in 0 even if the samples begin later, and is one second long when they
  // span no time.
  t0 = std::min(low, 0.0);
  t1 = high > t0 ? high : t0 + 1;
  struct Panel {
    const std::vector<double>& y;
    const char* label;
    const char* title;
    PLINT colour;
  };
  // The panels refer to the trace's own vectors without copying them. Only the first has a title,
  // so it stands once at the top of the page.
  const Panel panels[] = {
      {trace.height_m, "height (m)", title.c_str(), blue},
      {trace.velocity_m_s, "velocity (m/s)", "", orange},
      {trace.acceleration_m_s2, "acceleration (m/s#u2#d)", "", green},
  };
  for (const Panel& p : panels) {
    min_max(p.y, low, high);
    double y0, y1;
    // Zero is kept in every panel's range: heights of 0 to 300 m give an axis from -12 to 312.
    padded_range(std::min(low, 0.0), std::max(high, 0.0), y0, y1);
    axes(t0, t1, y0, y1, "time (s)", p.label, p.title);
    curve(trace.time_s, p.y, p.colour);
  }
}

void plot_sweep(const std::string& path, const std::string& x_label, std::span<const double> x,
                std::span<const double> apogee_m, const std::string& title, PlotSize size) {
  const std::lock_guard<std::mutex> hold(plplot_lock);
  Page page(path, size, 1);
  double x_low, x_high, y_low, y_high, x0, x1, y0, y1;
  min_max(x, x_low, x_high);
  min_max(apogee_m, y_low, y_high);
  padded_range(x_low, x_high, x0, x1);
  padded_range(y_low, y_high, y0, y1);
  axes(x0, x1, y0, y1, x_label, "apogee (m)", title);
  if (lower_extension(path) != "png" && x.size() > vector_points) {
    // Evenly spaced values of a long sweep, the first and the last among them.
    std::vector<double> some_x, some_y;
    for (std::size_t k = 0; k < vector_points; ++k) {
      // Integer steps that reach both ends: with 10000 values, k = 0 gives index 0 and k = 3999
      // gives 9999. Since there are more values than vector_points here, no index comes twice.
      const std::size_t i = k * (x.size() - 1) / (vector_points - 1);
      some_x.push_back(x[i]);
      some_y.push_back(apogee_m[i]);
    }
    curve(some_x, some_y, blue);
  } else {
    curve(x, apogee_m, blue);
  }
  plcol0(blue);
  // Single values are marked only in sweeps of up to 60 points; the size test in the loop
  // condition skips longer ones altogether.
  for (std::size_t i = 0; i < x.size() && x.size() <= 60; ++i) {
    if (!std::isnan(apogee_m[i])) plpoin(1, &x[i], &apogee_m[i], 17);
  }
}

void plot_sweep_map(const std::string& path, const std::string& x_label,
                    const std::string& y_label, std::span<const double> x,
                    std::span<const double> y, std::span<const double> apogee_m,
                    const std::string& title, PlotSize size) {
  const std::lock_guard<std::mutex> hold(plplot_lock);
  Page page(path, size, 1);
  double x_low, x_high, y_low, y_high, z_low, z_high;
  min_max(x, x_low, x_high);
  min_max(y, y_low, y_high);
  min_max(apogee_m, z_low, z_high);
  // A flat or empty map still needs a colour scale of some height, and z_high - z_low is used
  // below.
  if (!(z_high > z_low)) z_high = z_low + 1;
  // Cells are centred on the values: half a step beyond the first and last.
  const double dx = x.size() > 1 ? (x_high - x_low) / double(x.size() - 1) : 1;
  const double dy = y.size() > 1 ? (y_high - y_low) / double(y.size() - 1) : 1;
  // For x of 10, 20, 30 the step is 10 and the map runs from 5 to 35. This relies on the values
  // being evenly spaced and ascending, since cells are placed by index alone.
  const double x0 = x_low - dx / 2, x1 = x_high + dx / 2;
  const double y0 = y_low - dy / 2, y1 = y_high + dy / 2;

  // Colour map 1: dark blue through teal and green to yellow.
  PLFLT positions[] = {0.0, 0.35, 0.7, 1.0};
  PLFLT red[] = {0.19, 0.13, 0.37, 0.99};
  PLFLT green_[] = {0.07, 0.56, 0.79, 0.91};
  PLFLT blue_[] = {0.47, 0.55, 0.38, 0.14};
  plscmap1l(1, 4, positions, red, green_, blue_, nullptr);

  pladv(0);
  plvpor(0.13, 0.80, 0.12, 0.86);
  plwind(x0, x1, y0, y1);
  // A value below the scale, which plimagefr leaves undrawn: for 100 to 300 it is -101. Block
  // means lie between z_low and z_high, so none can be taken for it.
  const double missing = z_low - (z_high - z_low) - 1;
  // SVG and PDF draw every cell as a shape of its own: a larger grid is drawn
  // as the means of blocks of cells, at most vector_cells a side.
  const bool vector_format = lower_extension(path) != "png";
  const auto cells = [&](std::size_t n) {
    return vector_format ? std::min(n, vector_cells) : n;
  };
  const std::size_t nx = cells(x.size());
  const std::size_t ny = cells(y.size());
  std::vector<std::vector<PLFLT>> columns(nx, std::vector<PLFLT>(ny));
  // PLplot wants an array of column pointers. They point into `columns`, which must not be resized
  // before plimagefr has run.
  std::vector<PLFLT*> rows(nx);
  for (std::size_t a = 0; a < nx; ++a) {
    for (std::size_t b = 0; b < ny; ++b) {
      double sum = 0;
      std::size_t count = 0;
      // The integer bounds split the values into blocks without gaps or overlaps: 300 values over
      // 128 cells give 0-1, 2-3, 4-6 and so on. When nothing is reduced, each block is a single
      // value. NaN cells are left out of the mean, and a block of nothing else stays blank.
      for (std::size_t i = a * x.size() / nx; i < (a + 1) * x.size() / nx; ++i) {
        for (std::size_t j = b * y.size() / ny; j < (b + 1) * y.size() / ny; ++j) {
          const double z = apogee_m[i * y.size() + j];
          if (std::isnan(z)) continue;
          sum += z;
          ++count;
        }
      }
      columns[a][b] = count == 0 ? missing : sum / double(count);
    }
    rows[a] = columns[a].data();
  }
  plimagefr(rows.data(), static_cast<PLINT>(nx), static_cast<PLINT>(ny), x0, x1, y0, y1, z_low,
            z_high, z_low, z_high, nullptr, nullptr);
  plcol0(ink);
  plbox("bcnst", 0, 0, "bcnstv", 0, 0);
  pllab(x_label.c_str(), y_label.c_str(), "");
  draw_title(title);

  PLFLT bar_width, bar_height;
  PLINT label_options[] = {PL_COLORBAR_LABEL_RIGHT};
  const char* labels[] = {"apogee (m)"};
  const char* axis_options[] = {"bcvtm"};
  PLFLT ticks[] = {0};
  PLINT sub_ticks[] = {0};
  PLINT value_counts[] = {2};
  // The same limits as those given to plimagefr, so a colour on the bar means the same apogee as
  // on the map.
  PLFLT range[] = {z_low, z_high};
  const PLFLT* values[] = {range};
  plcolorbar(&bar_width, &bar_height, PL_COLORBAR_IMAGE, PL_POSITION_RIGHT, 0.03, 0, 0.04, 0.78,
             background, ink, 0, 0, 0, 0, 0, 1, label_options, labels, 1, axis_options, ticks,
             sub_ticks, value_counts, values);
}

void plot_histogram(const std::string& path, std::span<const double> apogee_m,
                    const std::string& title, PlotSize size) {
  const std::lock_guard<std::mutex> hold(plplot_lock);
  Page page(path, size, 1);
  double low, high;
  min_max(apogee_m, low, high);
  if (!(high > low)) {
    low -= 0.5;
    high += 0.5;
  }
  // The square root of the number of flights, held between 10 and 80: 2500 flights give 50 bins,
  // 100 or fewer give 10.
  const std::size_t bins = std::clamp<std::size_t>(
      static_cast<std::size_t>(std::sqrt(static_cast<double>(apogee_m.size()))), 10, 80);
  std::vector<double> counts(bins, 0);
  for (double v : apogee_m) {
    if (std::isnan(v)) continue;
    const auto bin = static_cast<std::size_t>((v - low) / (high - low) * double(bins));
    // The highest value works out to `bins` itself, one past the end, and is counted in the last
    // bin. With 100 to 600 in 10 bins, 350 goes to bin 5, and 600 gives 10 and goes to bin 9.
    ++counts[std::min(bin, bins - 1)];
  }
  const double most = *std::max_element(counts.begin(), counts.end());
  double x0, x1;
  padded_range(low, high, x0, x1);
  // Counts start at 0 with 6 % of room on top; the floor of 1 keeps the axis from collapsing when
  // no flight has a value.
  axes(x0, x1, 0, std::max(most, 1.0) * 1.06, "apogee (m)", "flights", title);
  const double width = (high - low) / double(bins);
  for (std::size_t b = 0; b < bins; ++b) {
    if (counts[b] == 0) continue;
    PLFLT bx[] = {low + b * width, low + b * width, low + (b + 1) * width, low + (b + 1) * width};
    PLFLT by[] = {0, counts[b], counts[b], 0};
    plcol0(blue);
    plfill(4, bx, by);
    plcol0(ink);
    // Four points trace the left side, top and right side; the bar's foot is the axis itself.
    plline(4, bx, by);
  }
}

#else

// In a build without PLplot the plotting functions keep their signatures, and check_plot_path
// throws for every path, so a caller gets a PlotError and no file is touched.
void plot_flight(const std::string& path, const FlightTrace&, const std::string&, PlotSize) {
  check_plot_path(path);
}
void plot_sweep(const std::string& path, const std::string&, std::span<const double>,
                std::span<const double>, const std::string&, PlotSize) {
  check_plot_path(path);
}
void plot_sweep_map(const std::string& path, const std::string&, const std::string&,
                    std::span<const double>, std::span<const double>, std::span<const double>,
                    const std::string&, PlotSize) {
  check_plot_path(path);
}
void plot_histogram(const std::string& path, std::span<const double>, const std::string&,
                    PlotSize) {
  check_plot_path(path);
}

#endif

}  // namespace volo::vsim
