// Pictures written to a file: SVG, PNG or PDF by the file's extension.
// volo-sim-plot, the drawing program built beside volo-sim where PLplot was
// found, draws them; this side hands it the picture and writes the file.
// Axes carry the quantity and its unit; the title says what was drawn, and a
// second line of it (after a line feed), in smaller type, what was flown; a
// title wider than the picture goes on over more lines.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "volo-sim/pictures/chart.h"
#include "volo-sim/pictures/plot_request.h"

namespace volo::vsim {

// A picture that cannot be made: a file name without a known extension, a
// file that cannot be written, or a build without PLplot. what() is one line.
class PlotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool plotting_available();

// Throws PlotError unless `path` ends in .svg, .png or .pdf (any case).
void check_plot_path(const std::string& path);

// Throws PlotError unless the picture can be drawn and written to `path`: a
// regular file or a new one in a folder that can be written, and the drawing
// program at hand. Creates nothing; meant for before the flights.
void check_plot_file(const std::string& path);

// The drawing program to use instead of the one beside this program or in
// its ../libexec/volo-sim (for programs that are neither, such as tests).
void set_plot_program(std::string path);

// Each drawing replaces `path` whole, or leaves it as it was: the picture
// is written beside it under another name and renamed over it once written.

// Height, velocity and acceleration against time, one panel each; the
// events are marked across the panels and named in the first. A trace with
// a downrange distance has a fourth panel below: the ground track, the
// height against the downrange distance, with the events marked on it.
void plot_flight(const std::string& path, const FlightTrace& trace, const std::string& title,
                 PlotSize size, std::span<const FlightEvent> events = {});

// A figure of every flight (the apogee unless `figure` names another)
// against one quantity. `status` (one a value, or empty for all values)
// marks the flights still climbing at the coasting limit (drawn at the
// height where they ended), those that did not lift off, and those without
// the figure with markers of their own and a legend; NaN values (failed
// flights) leave gaps.
void plot_sweep(const std::string& path, const std::string& x_label, std::span<const double> x,
                std::span<const double> values, const std::string& title, PlotSize size,
                std::span<const PointStatus> status = {}, const PlotFigure& figure = {});

// A figure over two quantities as a coloured map with its scale;
// values[i * y.size() + j] belongs to x[i], y[j]; NaN cells stay blank;
// `status` and `figure` as for plot_sweep.
void plot_sweep_map(const std::string& path, const std::string& x_label, const std::string& y_label,
                    std::span<const double> x, std::span<const double> y,
                    std::span<const double> values, const std::string& title, PlotSize size,
                    std::span<const PointStatus> status = {}, const PlotFigure& figure = {});

// The histogram of the apogees of a dispersion, or of another figure named
// by `x_label` ("landing distance (m)").
void plot_histogram(const std::string& path, std::span<const double> apogee_m,
                    const std::string& title, PlotSize size, const std::string& x_label = "");

// The landing points of a dispersion on a map of the field, to scale: the
// pad at the centre, the points downrange along the wind's direction (the
// flights are in the plane of the wind), the circles around the pad that
// hold a share of the landings, and the wind's arrow and speed (0: calm).
// Of many landings a few thousand are drawn, evenly chosen.
void plot_landings(const std::string& path, std::span<const double> downrange_m,
                   std::span<const LandingCircle> circles, double wind_m_s,
                   const std::string& title, PlotSize size);

// A rocket's side view to scale: its outlines (in millimetres, x from the
// nose tip) and its CG and CP marked on the axis.
void plot_rocket(const std::string& path, std::span<const PartOutline> outlines,
                 std::span<const AxisMark> marks, const std::string& title, PlotSize size);

}  // namespace volo::vsim
