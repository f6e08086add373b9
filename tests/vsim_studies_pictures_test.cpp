// Pictures: a chart of a fixed flight compared line by line, the layout at
// any width, and the plot files of each kind as SVG, PNG and PDF.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/values.h"
#include "volo-sim/chart.h"
#include "volo-sim/plot.h"

namespace volo::vsim {
namespace {

using testing::single;

FlightParameters worked_example() {
  return {single(1), single(60), single(50), single(5), single(25), single(0.75f)};
}

// Characters on the terminal: UTF-8 lead bytes.
std::size_t columns(const std::string& line) {
  std::size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

void expect_lines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
}

TEST(Chart, WorkedExampleFlight) {
  const FlightTrace trace = trace_flight(worked_example(), ArithmeticKind::software);
  // From the launch to the final row: 1000 powered and 243 coasting passes.
  ASSERT_EQ(trace.time_s.size(), 1244u);
  const std::vector<std::string> expected = {
      "height (m)",
      "178.7 ┤⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⢀⣀⡠⠤⠔⠒⠒⠊⠉⠉⠉⠉",
      "      │⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⣀⠤⠒⠊⠁⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⣀⠤⠒⠉⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⢀⠔⠊⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⠀⠀⠀⡠⠒⠁⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⠀⡠⠊⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⡠⠊⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "    0 ┤⣀⡠⠔⠊⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      └─────────────────────────────────",
      "       0                          5.84 s",
      "velocity (m/s)",
      "73.79 ┤⠀⠀⠀⠀⠀⡜⢢⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⡰⠁⠀⠑⢄⡀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⢠⠃⠀⠀⠀⠀⠈⠢⣀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⡎⠀⠀⠀⠀⠀⠀⠀⠀⠑⠢⣀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⡜⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠉⠒⠤⣀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⢰⠁⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠉⠒⠤⣀⡀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⢀⠇⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠈⠑⠢⠤⣀⡀⠀⠀⠀⠀",
      "-0.06 ┤⠜⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠈⠑⠒⠤⢄",
      "      └─────────────────────────────────",
      "       0                          5.84 s",
      "acceleration (m/s²)",
      " 76.1 ┤⠊⠉⠉⠑⠒⢄⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⢸⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⢸⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⢸⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⢸⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "    0 ┤⠀⠀⠀⠀⠀⢸⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⢸⠀⠀⠀⠀⠀⣀⣀⡠⠤⠤⠤⠔⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⠉⠉⠉⠉⠉",
      "  -33 ┤⠀⠀⠀⠀⠀⠈⡦⠔⠒⠉⠉⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      └─────────────────────────────────",
      "       0                          5.84 s",
  };
  expect_lines(flight_chart(trace, 40), expected);
  // The coprocessor's flight is the same flight.
  if (coprocessor_available()) {
    expect_lines(flight_chart(trace_flight(worked_example(), ArithmeticKind::coprocessor), 40),
                 expected);
  }
}

// A time falls in the same column in the three charts of a flight, whatever
// the widths of their value labels, at any width.
TEST(Chart, FlightChartsShareTheirTimeColumns) {
  const FlightTrace trace = trace_flight(worked_example(), ArithmeticKind::software);
  for (int width : {24, 40, 80, 137}) {
    std::vector<std::size_t> corners;
    for (const std::string& line : flight_chart(trace, width)) {
      const std::size_t corner = line.find("└");
      if (corner != std::string::npos) corners.push_back(columns(line.substr(0, corner)));
    }
    ASSERT_EQ(corners.size(), 3u) << width;
    EXPECT_EQ(corners[0], corners[1]) << width;
    EXPECT_EQ(corners[0], corners[2]) << width;
  }
}

TEST(Chart, HistogramInEighthsOfACell) {
  const std::vector<double> values = {1, 2, 2, 3, 3, 3, 4, 4, 5, 9};
  expect_lines(histogram_chart("apogee (m): 10 samples", values, "m", 30, 4),
               {
                   "apogee (m): 10 samples",
                   "3 ┤      █                    ",
                   "  │   ▅  █   ▅                ",
                   "  │▃  █  █   █  ▃            ▃",
                   "0 ┤█  █  █   █  █            █",
                   "  └───────────────────────────",
                   "   1                       9 m",
               });
}

TEST(Chart, AsciiForOtherLocales) {
  const std::vector<double> values = {1, 2, 2, 3, 3, 3, 4, 4, 5, 9};
  expect_lines(histogram_chart("apogee (m): 10 samples", values, "m", 30, 4, ChartGlyphs::ascii),
               {
                   "apogee (m): 10 samples",
                   "3 +      #                    ",
                   "  |   +  #   +                ",
                   "  |.  #  #   #  .            .",
                   "0 +#  #  #   #  #            #",
                   "  +---------------------------",
                   "   1                       9 m",
               });
  const std::vector<double> x = {0, 1, 2, 3}, y = {0, 3, 3, 0};
  expect_lines(line_chart("height (m)", x, y, "s", 24, 3, ChartGlyphs::ascii),
               {
                   "height (m)",
                   "3 +     ***********     ",
                   "  |  ***           ***  ",
                   "0 +**                 **",
                   "  +---------------------",
                   "   0                 3 s",
               });
}

TEST(Chart, FillsTheWidthItIsGiven) {
  const FlightTrace trace = trace_flight(worked_example(), ArithmeticKind::software);
  std::vector<double> equal(100, 178.5);
  for (int width : {10, 24, 80, 201}) {
    const int expected = std::max(width, chart_minimum_width);
    for (const auto& chart : {flight_chart(trace, width),
                              histogram_chart("apogee", trace.height_m, "m", width, 6),
                              histogram_chart("apogee", equal, "m", width, 6)}) {
      for (const std::string& line : chart) {
        EXPECT_LE(columns(line), std::size_t(expected)) << width << ": " << line;
        if (line.find("┤") != std::string::npos || line.find("└") != std::string::npos) {
          EXPECT_EQ(columns(line), std::size_t(expected)) << width << ": " << line;
        }
      }
    }
  }
}

TEST(Chart, LabelsShowFourDigitsOfTheRange) {
  struct Case {
    double value, range;
    const char* text;
  };
  const Case cases[] = {{178.665, 178.665, "178.7"}, {-0.0593, 73.85, "-0.06"}, {5.84, 5.84, "5.84"},
                        {0, 5.84, "0"},            {-0.0001, 10, "0"},       {12345.6, 20000, "12346"},
                        {0.5, 0.0001, "0.5"}};
  for (const Case& c : cases) EXPECT_EQ(chart_number(c.value, c.range), c.text);
}

// --- plot files -------------------------------------------------------------

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Well-formed enough for any reader: every element closed in order, every
// attribute quoted, nothing after the root.
bool well_formed_xml(const std::string& xml, std::string& why) {
  std::vector<std::string> open;
  bool root_closed = false;
  std::size_t i = 0;
  while ((i = xml.find('<', i)) != std::string::npos) {
    if (xml.compare(i, 4, "<!--") == 0) {
      i = xml.find("-->", i);
      if (i == std::string::npos) return why = "comment not closed", false;
      continue;
    }
    const std::size_t end = xml.find('>', i);
    if (end == std::string::npos) return why = "tag not closed", false;
    const std::string tag = xml.substr(i + 1, end - i - 1);
    i = end + 1;
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return why = "stray </" + tag, false;
      open.pop_back();
      root_closed = open.empty();
      continue;
    }
    if (root_closed) return why = "content after the root", false;
    std::size_t quotes = 0;
    for (char c : tag) quotes += c == '"';
    if (quotes % 2 != 0) return why = "unquoted attribute in <" + tag, false;
    const std::string name = tag.substr(0, tag.find_first_of(" \t\n/"));
    if (tag.back() != '/') open.push_back(name);
  }
  if (!open.empty()) return why = "<" + open.back() + "> not closed", false;
  return true;
}

// The text of the SVG's text elements, character references decoded.
std::string svg_text(const std::string& svg) {
  std::string text;
  std::size_t i = 0;
  while ((i = svg.find("<text", i)) != std::string::npos) {
    const std::size_t end = svg.find("</text>", i);
    bool in_tag = false;
    for (std::size_t k = svg.find('>', i) + 1; k < end; ++k) {
      if (svg[k] == '<') in_tag = true;
      if (!in_tag) {
        if (svg.compare(k, 3, "&#x") == 0) {
          const std::size_t semicolon = svg.find(';', k);
          text += static_cast<char>(std::stoul(svg.substr(k + 3, semicolon - k - 3), nullptr, 16));
          k = semicolon;
        } else {
          text += svg[k];
        }
      }
      if (svg[k] == '>') in_tag = false;
    }
    text += '\n';
    i = end;
  }
  return text;
}

struct PngSize {
  bool valid = false;
  std::uint32_t width = 0, height = 0;
};

PngSize png_size(const std::string& png) {
  static const char signature[] = "\x89PNG\r\n\x1a\n";
  PngSize size;
  if (png.size() < 24 || png.compare(0, 8, signature) != 0 || png.compare(12, 4, "IHDR") != 0) {
    return size;
  }
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
  };
  size.valid = png.compare(png.size() - 8, 4, "IEND") == 0;
  size.width = be32(16);
  size.height = be32(20);
  return size;
}

class PlotFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // ./check requires PLplot; a build without it has no plots to test.
    if (!plotting_available()) GTEST_SKIP() << "volo-sim was built without PLplot";
  }
  std::string path(const std::string& name) const { return directory_.file(name); }

  // Draws one kind of picture into `file`.
  using Draw = void (*)(const std::string& file, PlotSize size);

  void check_kind(const char* kind, Draw draw, const std::vector<std::string>& labels) {
    SCOPED_TRACE(kind);
    const std::string svg_file = path(std::string(kind) + ".svg");
    draw(svg_file, {800, 600});
    const std::string svg = read_file(svg_file);
    std::string why;
    EXPECT_TRUE(well_formed_xml(svg, why)) << why;
    const std::string text = svg_text(svg);
    for (const std::string& label : labels) {
      EXPECT_NE(text.find(label), std::string::npos) << label << " not in:\n" << text;
    }
    for (PlotSize size : {PlotSize{640, 480}, PlotSize{1234, 777}}) {
      const std::string png_file = path(std::string(kind) + ".png");
      draw(png_file, size);
      const PngSize png = png_size(read_file(png_file));
      EXPECT_TRUE(png.valid);
      EXPECT_EQ(png.width, std::uint32_t(size.width));
      EXPECT_EQ(png.height, std::uint32_t(size.height));
    }
    const std::string pdf_file = path(std::string(kind) + ".PDF");
    draw(pdf_file, {800, 600});
    EXPECT_EQ(read_file(pdf_file).substr(0, 5), "%PDF-");
  }

  testing::TemporaryDirectory directory_;
};

TEST_F(PlotFiles, EachKindAsSvgPngAndPdf) {
  check_kind(
      "flight",
      [](const std::string& file, PlotSize size) {
        plot_flight(file, trace_flight(worked_example(), ArithmeticKind::software),
                    "worked example", size);
      },
      {"time (s)", "height (m)", "velocity (m/s)", "acceleration (m/s2)", "worked example"});
  check_kind(
      "sweep",
      [](const std::string& file, PlotSize size) {
        const std::vector<double> drag = {0.3, 0.5, 0.7, 0.9};
        const std::vector<double> apogee = {190, 182, std::nan(""), 170};
        plot_sweep(file, "drag factor", drag, apogee, "sweep of drag", size);
      },
      {"drag factor", "apogee (m)", "sweep of drag"});
  check_kind(
      "map",
      [](const std::string& file, PlotSize size) {
        const std::vector<double> drag = {0.3, 0.5, 0.7};
        const std::vector<double> thrust = {4, 5};
        const std::vector<double> apogee = {150, 190, 140, 180, std::nan(""), 170};
        plot_sweep_map(file, "drag factor", "thrust (N)", drag, thrust, apogee, "map", size);
      },
      {"drag factor", "thrust (N)", "apogee (m)"});
  check_kind(
      "histogram",
      [](const std::string& file, PlotSize size) {
        const std::vector<double> apogee = {177, 178, 178.5, 178.5, 179, 181};
        plot_histogram(file, apogee, "1000 flights", size);
      },
      {"apogee (m)", "flights", "1000 flights"});
}

TEST_F(PlotFiles, RefusesFilesItCannotMake) {
  const FlightTrace trace = trace_flight(worked_example(), ArithmeticKind::software);
  struct Case {
    std::string file;
    const char* message_part;
  };
  const Case cases[] = {
      {path("flight.gif"), "must end in .svg, .png or .pdf"},
      {path("flight"), "must end in .svg, .png or .pdf"},
      {path("no/such/folder/flight.svg"), "cannot write the plot file"},
  };
  for (const Case& c : cases) {
    try {
      plot_flight(c.file, trace, "", {});
      ADD_FAILURE() << c.file << " was written";
    } catch (const PlotError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace volo::vsim
