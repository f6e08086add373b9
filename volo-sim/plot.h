// Pictures written to a file: SVG, PNG or PDF by the file's extension, drawn
// with PLplot where volo-sim was built with it. Axes carry the quantity and
// its unit; the title says what was drawn, and a second line of it (after a
// line feed), in smaller type, what was flown.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "volo-sim/chart.h"

namespace volo::vsim {

// A picture that cannot be made: a file name without a known extension, a
// file that cannot be written, or a build without PLplot. what() is one line.
class PlotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PlotSize {
  int width = 1000;  // pixels for PNG; the same proportions for SVG and PDF
  int height = 750;
};

bool plotting_available();

// Throws PlotError unless `path` ends in .svg, .png or .pdf (any case).
void check_plot_path(const std::string& path);

// Height, velocity and acceleration against time, one panel each.
void plot_flight(const std::string& path, const FlightTrace& trace, const std::string& title,
                 PlotSize size);

// The apogee against one quantity; NaN apogees (failed flights) leave gaps.
void plot_sweep(const std::string& path, const std::string& x_label, std::span<const double> x,
                std::span<const double> apogee_m, const std::string& title, PlotSize size);

// The apogee over two quantities as a coloured map with its scale;
// apogee_m[i * y.size() + j] belongs to x[i], y[j]; NaN cells stay blank.
void plot_sweep_map(const std::string& path, const std::string& x_label,
                    const std::string& y_label, std::span<const double> x,
                    std::span<const double> y, std::span<const double> apogee_m,
                    const std::string& title, PlotSize size);

// The histogram of the apogees of a dispersion.
void plot_histogram(const std::string& path, std::span<const double> apogee_m,
                    const std::string& title, PlotSize size);

}  // namespace volo::vsim
