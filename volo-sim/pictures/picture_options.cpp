#include "volo-sim/pictures/picture_options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/posix_display.h"
#include "platform/standard_streams.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/number_format.h"

namespace volo::vsim {

bool read_plot_size(std::string_view text, PlotSize& size) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  const auto number = [](std::string_view digits, int& out) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return error == std::errc() && end == digits.data() + digits.size() && out >= 100 &&
           out <= 20000;
  };
  return number(text.substr(0, x), size.width) && number(text.substr(x + 1), size.height);
}

void check_picture_options(const PictureOptions& options, bool table_format) {
  if (options.plot) {
    try {
      check_plot_path(*options.plot);
    } catch (const PlotError& error) {
      fail_usage(error.what());
    }
    // A file that cannot be written is found before the flights, not after;
    // nothing is created until the picture is drawn.
    try {
      check_plot_file(*options.plot);
    } catch (const PlotError& error) {
      fail_input_output(error.what());
    }
  }
  if (options.chart && !table_format) {
    fail_usage("--chart draws under the table format's summary; use it with --format table");
  }
}

std::string picture_event_label(std::string_view names) {
  std::string label;
  for (char c : names) {
    if (c == ';') {
      label += ", ";
    } else {
      label += c == '_' ? ' ' : c;
    }
  }
  return label;
}

int chart_width(const PictureOptions& options) {
  if (options.width) return *options.width;
  // The terminal's width or COLUMNS within the bounds of --width: a chart
  // is built in memory, line by line, at the width it is given.
  const auto bounded = [](int columns) {
    return std::clamp(columns, chart_minimum_width, chart_maximum_width);
  };
  if (const int columns = standard_output_columns(); columns > 0) return bounded(columns);
  if (const int columns = standard_error_columns(); columns > 0) return bounded(columns);
  if (const char* columns = std::getenv("COLUMNS")) {
    int width = 0;
    const std::string_view text(columns);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
    if (error == std::errc() && end == text.data() + text.size() && width > 0)
      return bounded(width);
    // More digits than an int holds: wider than any chart.
    if (error == std::errc::result_out_of_range && text.front() != '-') return chart_maximum_width;
  }
  return 80;
}

ChartGlyphs chart_glyphs() {
  return posix::locale_is_utf8() ? ChartGlyphs::unicode : ChartGlyphs::ascii;
}

}  // namespace volo::vsim
