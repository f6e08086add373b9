// The options of the commands that draw: --plot FILE with --plot-size, and
// --chart with --width for a picture in the terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "volo-sim/pictures/plot.h"

namespace volo::vsim {

struct PictureOptions {
  std::optional<std::string> plot;
  PlotSize plot_size;
  bool chart = false;
  std::optional<int> width;
};

// "WxH", each from 100 to 20000 pixels; false for anything else.
bool read_plot_size(std::string_view text, PlotSize& size);

// Before any flight: a --plot file that cannot be made, or --chart with an
// output format other than table, is a usage error.
void check_picture_options(const PictureOptions& options, bool table_format);

// An event's name on a picture, as a reader says it: "rail exit" and
// "apogee, ejection" for the names of a row, "rail_exit" and
// "apogee;ejection".
std::string picture_event_label(std::string_view names);

// Draws with `draw` into the --plot file; a file that cannot be written is an
// output error.
template <class Draw>
void write_plot(const PictureOptions& options, Draw draw);

// --width, else the terminal's (standard output's, then standard error's),
// else COLUMNS, else 80.
int chart_width(const PictureOptions& options);

// Unicode where the locale is UTF-8, else ASCII.
ChartGlyphs chart_glyphs();

}  // namespace volo::vsim

#include "volo-sim/output/failure.h"

namespace volo::vsim {

template <class Draw>
void write_plot(const PictureOptions& options, Draw draw) {
  if (!options.plot) return;
  try {
    draw(*options.plot, options.plot_size);
  } catch (const PlotError& error) {
    fail_input_output(error.what());
  }
}

}  // namespace volo::vsim
