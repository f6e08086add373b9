// Pictures: a chart of a fixed flight compared line by line, the layout at
// any width, and the plot files of each kind as SVG, PNG and PDF.
#include <elf.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/svg_text.h"
#include "support/values.h"
#include "volo-sim/pictures/chart.h"
#include "volo-sim/pictures/drawing/layout.h"
#include "volo-sim/pictures/flight_trace.h"
#include "volo-sim/pictures/plot.h"

namespace volo::vsim {
namespace {

using testing::single;
using testing::svg_text;

// Tests pictures at three levels: charts compared as lines of text, trace reduction and label
// geometry called directly, and plot files read back from disk. Plot files come either from the
// plot functions called in the test process or from running volo-sim as a separate process.
// PlotFiles gives each of its tests a temporary folder and names the drawing program before
// anything is plotted; FakeDrawing extends it with a copy of volo-sim whose neighbouring drawing
// program is a script. The flight built here is reused throughout, so its 1244 rows and its end at
// 5.84 s are relied on in several tests.
FlightParameters worked_example() {
  return {single(1), single(60), single(50), single(5), single(25), single(0.75f)};
}

// Characters on the terminal: UTF-8 lead bytes.
std::size_t columns(const std::string& line) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 and they add
  // nothing. The corner "└" is the three bytes E2 94 94 and counts once. This counts code points,
  // so a double-width character would also count as one.
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

void expect_lines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  // A failed ASSERT returns from this helper, not from the calling test. That is enough to protect
  // the indexing below, which reads got with want's length, but the caller carries on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
}

TEST(Chart, WorkedExampleFlight) {
  const FlightTrace trace = trace_flight(worked_example(), ArithmeticKind::software);
  // From the launch to the final row: 1000 powered and 243 coasting passes.
  ASSERT_EQ(trace.time_s.size(), 1244u);
  // Each chart takes 11 lines: a title, eight plot rows, the time axis and its labels. At width 40
  // the labels and axis use 7 columns and the plot 33. A braille cell holds 2 by 4 dots, so the
  // curve has 66 by 32 dots. In the acceleration chart zero lies 76.1 / 109.1, about 70%, of the
  // way down, which is the sixth of the eight rows; the velocity's zero shares the bottom row with
  // -0.06 and gets no label of its own.
  const std::vector<std::string> expected = {
      "height (m)",
      "178.7 ┤⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⢀⣀⡠⠤⠴⠒⠒⠚⠉⠉⠉⠉",
      "      │⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⢀⣠⠴⠒⠋⠉⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⣀⡴⠚⠉⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⢀⠴⠊⠁⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⠀⠀⠀⣠⠞⠁⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⠀⣠⠎⠁⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⣠⠞⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "    0 ┤⣀⣠⠴⠋⠁⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      └─────────────────────────────────",
      "       0                          5.84 s",
      "velocity (m/s)",
      "73.79 ┤⠀⠀⠀⠀⢀⡞⢦⡀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⡼⠀⠀⠙⢦⡀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⣰⠃⠀⠀⠀⠀⠙⠲⣄⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⢠⠇⠀⠀⠀⠀⠀⠀⠀⠈⠙⠦⣄⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⡞⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠙⠲⢤⣀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⣸⠁⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠈⠙⠒⠤⣄⡀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⢰⠃⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠉⠑⠲⠤⣄⡀⠀⠀⠀⠀",
      "-0.06 ┤⡏⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠉⠙⠒⠤⣄",
      "      └─────────────────────────────────",
      "       0                          5.84 s",
      "acceleration (m/s²)",
      " 76.1 ┤⠋⠉⠉⠙⠲⢤⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⢸⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⢸⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⢸⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⢸⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "    0 ┤⠀⠀⠀⠀⠀⢸⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      │⠀⠀⠀⠀⠀⢸⠀⠀⠀⠀⢀⣀⣀⡠⠤⠤⠤⠴⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⠋⠉⠉⠉⠉",
      "  -33 ┤⠀⠀⠀⠀⠀⢸⡤⠖⠚⠉⠉⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀⠀",
      "      └─────────────────────────────────",
      "       0                          5.84 s",
  };
  expect_lines(flight_chart(trace, 40), expected);
  // The coprocessor's flight is the same flight.
  if (coprocessor_available()) {
    // The comparison is with the same text, not within a tolerance, so a difference between the
    // two arithmetics large enough to move one dot or label digit fails here. Machines without a
    // coprocessor pass on the software flight alone.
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
      // find returns a byte offset, which equals the terminal column only while the text before it
      // is ASCII. Counting the columns of that prefix keeps the comparison right whatever
      // characters come before the corner.
      const std::size_t corner = line.find("└");
      if (corner != std::string::npos) corners.push_back(columns(line.substr(0, corner)));
    }
    // This flight has no downrange distances and so no ground track, which leaves exactly three
    // corners. The assertion also guards the three indexed reads below.
    ASSERT_EQ(corners.size(), 3u) << width;
    EXPECT_EQ(corners[0], corners[1]) << width;
    EXPECT_EQ(corners[0], corners[2]) << width;
  }
}

TEST(Chart, HistogramInEighthsOfACell) {
  const std::vector<double> values = {1, 2, 2, 3, 3, 3, 4, 4, 5, 9};
  // The tallest bar, three samples, fills four rows, or 32 eighths. Two samples make 2/3 of 32,
  // about 21 eighths: two full cells and ▅, five eighths. One sample makes about 11 eighths: one
  // full cell and ▃, three eighths. A change to the rounding of bar heights shows up in those two
  // partial glyphs.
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
  // The same data and size as the block-glyph test, so the bars must stand in the same cells.
  // ASCII has no eighths: a full cell becomes '#', the five-eighths cell '+' and the three-eighths
  // cell '.'.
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
  // The label and axis take 3 of the 24 columns and leave 21 for the curve. With those numbered 0
  // to 20 over x from 0 to 3, column 5 is at x = 0.75, where the rising line has reached y = 2.25;
  // it is the first column drawn in the top row. The fall mirrors the rise, so the stars there end
  // at column 15.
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
  // A hundred equal values have a range of zero, which gives a histogram no width to divide into
  // bins. The chart must still fill the columns it was given.
  std::vector<double> equal(100, 178.5);
  for (int width : {10, 24, 80, 201}) {
    // A width under chart_minimum_width is raised to that minimum, so the lines may then be wider
    // than requested. The bound is therefore the larger of the two.
    const int expected = std::max(width, chart_minimum_width);
    // The braces make an initializer list, which the range-for keeps alive until the loop ends, so
    // chart refers to valid vectors although they were built as temporaries.
    for (const auto& chart :
         {flight_chart(trace, width), histogram_chart("apogee", trace.height_m, "m", width, 6),
          histogram_chart("apogee", equal, "m", width, 6)}) {
      for (const std::string& line : chart) {
        EXPECT_LE(columns(line), std::size_t(expected)) << width << ": " << line;
        // Titles and rows without a tick may stop short of the edge, so they have only the upper
        // bound. Rows with a tick label and the axis line must reach the last column exactly.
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
  // The range, not the value, sets the number of decimals. A range of 178.665 has three digits
  // before the point and leaves one decimal, giving 178.7; 73.85 leaves two, so -0.0593 becomes
  // -0.06. Trailing zeros are dropped, as in 5.84 for a range of 5.84. A value that rounds to zero
  // loses its minus sign, and a range of 20000 leaves no decimals at all.
  const Case cases[] = {
      {178.665, 178.665, "178.7"}, {-0.0593, 73.85, "-0.06"}, {5.84, 5.84, "5.84"}, {0, 5.84, "0"},
      {-0.0001, 10, "0"},          {12345.6, 20000, "12346"}, {0.5, 0.0001, "0.5"}};
  for (const Case& c : cases) EXPECT_EQ(chart_number(c.value, c.range), c.text);
}

// A peak a single point wide, anywhere between two columns' centres, is drawn
// in the chart's top row: a column shows the highest of its points.
TEST(Chart, APeakBetweenColumnsReachesTheTop) {
  for (double peak_at : {10.0, 10.3, 49.71, 50.5, 77.77, 99.9}) {
    std::vector<double> x, y;
    // The 1001 zero points share fewer than 30 columns, so more than 33 of them fall in an average
    // column. A chart that took one point per column would usually miss the spike.
    for (int i = 0; i <= 1000; ++i) {
      x.push_back(i * 0.1);
      y.push_back(0);
    }
    x.push_back(peak_at);
    y.push_back(10);
    // Sorting an index rather than the values keeps each x with its y. The line must be given in
    // time order, and the spike was appended at the end.
    std::vector<std::size_t> order(x.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Some spikes share their time with an existing point: 10.0 is also i = 100. A stable sort
    // puts the spike after that point, so the input order is the same on every standard library.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    std::vector<double> sx, sy;
    for (std::size_t i : order) {
      sx.push_back(x[i]);
      sy.push_back(y[i]);
    }
    const std::vector<std::string> chart =
        line_chart("spike", sx, sy, "s", 30, 4, ChartGlyphs::ascii);
    ASSERT_GE(chart.size(), 2u);
    EXPECT_NE(chart[1].find('*'), std::string::npos) << peak_at << ":\n" << chart[1];
  }
}

// A trace with a downrange distance has a fourth chart: the path flown, into
// the wind and back, between the distances' extremes.
TEST(Chart, GroundTrackOfAPhysicalFlight) {
  // Built by hand so that the extremes fall in known places: the apogee has the smallest distance,
  // -20 m, and the landing the largest, 60 m, while launch and landing share the height 0.
  FlightTrace trace;
  trace.time_s = {0, 1, 2, 3, 4};
  trace.height_m = {0, 60, 100, 50, 0};
  trace.downrange_m = {0, -10, -20, 20, 60};
  trace.velocity_m_s = {0, 40, 0, -20, -20};
  trace.acceleration_m_s2 = {50, -9.8, -9.8, 0, 0};
  const std::vector<std::string> chart = flight_chart(trace, 40, ChartGlyphs::ascii);
  const auto title =
      std::find(chart.begin(), chart.end(), "ground track: height (m) by downrange distance");
  ASSERT_NE(title, chart.end());
  // From the title on, the chart has 11 lines: the title at 0, plot rows 1 to 8, the axis at 9 and
  // the distance labels at 10. The assertion makes each title[n] below a valid read.
  ASSERT_GE(chart.end() - title, 11);
  const std::string& top = title[1];
  const std::string& bottom = title[8];
  // The apogee at the far upwind end, the launch a quarter of the way
  // across (0 between -20 and 60 m), the landing at the downwind end.
  const std::size_t plot = top.find('+') + 1;
  // With ASCII glyphs a byte is a column, so sizes and offsets can be used as positions directly.
  // The row must be padded to its full width for this to be the plot's width, which the check of
  // its last character confirms.
  const double width = static_cast<double>(bottom.size() - plot);
  EXPECT_EQ(top[plot], '*') << top;
  EXPECT_EQ(bottom.back(), '*') << bottom;
  // Searching from the plot's first column finds the leftmost star of the bottom row. That is the
  // launch, since the landing, also at height 0, is at the far right. The expected share is (0 +
  // 20) / 80 = 0.25, with one column allowed for rounding.
  const std::size_t launch = bottom.find('*', plot) - plot;
  EXPECT_NEAR(static_cast<double>(launch), 0.25 * width, 1) << bottom;
  EXPECT_NE(title[10].find("-20"), std::string::npos) << title[10];
  EXPECT_NE(title[10].find("60 m"), std::string::npos) << title[10];
  // The volo model's trace has none.
  for (const std::string& line :
       flight_chart(trace_flight(worked_example(), ArithmeticKind::software), 40)) {
    EXPECT_EQ(line.find("ground track"), std::string::npos);
  }
}

// --- a trace kept for a picture ---------------------------------------------

// The value of the line through the kept points at `t`.
double kept_value(const std::vector<double>& time, const std::vector<double>& value, double t) {
  // upper_bound finds the first kept time after t, so the point before it is at or before t. The
  // division is then never by zero, even when two kept points share a time. A t on a kept time
  // gives a share of 0 and the kept value itself; a t outside the trace gives the nearest end. For
  // times 0 and 2 with values 0 and 10, t = 0.5 gives 2.5. The times must be sorted and not empty.
  const auto after = std::upper_bound(time.begin(), time.end(), t);
  if (after == time.begin()) return value.front();
  if (after == time.end()) return value.back();
  const std::size_t i = static_cast<std::size_t>(after - time.begin());
  const double share = (t - time[i - 1]) / (time[i] - time[i - 1]);
  return value[i - 1] + share * (value[i] - value[i - 1]);
}

// A flight of a motor's spike, a coast and a long descent under a parachute,
// at 1 ms rows: the recorder keeps a few thousand rows at most, the events
// and the extremes exactly, and a line through them passes near every row.
TEST(FlightTrace, KeepsAFewThousandRowsThatDrawTheSameFlight) {
  struct Case {
    const char* name;
    double seconds;
    bool jagged;  // values that jump about from row to row
  };
  // At 1 ms these are about 90 thousand, 3.6 million and 60 thousand rows. The long case shows
  // that the kept size does not grow with the flight, and the jagged one that noise, which no few
  // points can follow, does not break the limit either.
  const Case cases[] = {{"a flight under a parachute", 90, false},
                        {"an hour's drift", 3600, false},
                        {"a thrust curve of noise", 60, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRecorder recorder(true);
    std::vector<TracePoint> rows;
    std::vector<std::size_t> events;
    for (long i = 0; i * 1e-3 <= c.seconds; ++i) {
      const double t = i * 1e-3;
      TracePoint p;
      p.time_s = t;
      // Up to 300 m in 7 s, then down at 4 m/s.
      p.height_m = t < 7 ? 300 * std::sin(t / 7 * 1.5707963) : 300 - 4 * (t - 7);
      // The factor 67 is close to the slope of the height's sine at launch, 300 * 1.5708 / 7 =
      // 67.3. The values span 67 down to -4, the 71 used in the tolerance below.
      p.velocity_m_s = t < 7 ? 67 * std::cos(t / 7 * 1.5707963) : -4;
      // The thrust ramps up and then breaks off: 179.4 at row 299, 39.7 at row 300. In the smooth
      // cases the peak is thus the row just before an event, so the recorder has to keep it as an
      // extreme and cannot get it from the event. A second jump, at 2 s, falls from about 38 to
      // about -1.3.
      p.acceleration_m_s2 = t < 0.3 ? 180 * t / 0.3 : t < 2 ? 40 - t : -9.8 * std::exp(-t);
      // Repeatable noise from 0 to 10.0. Since 7919 leaves 41 when divided by 101, each row is
      // either 4.1 higher or 6.0 lower than the one before, so no two neighbouring rows lie on a
      // smooth curve.
      if (c.jagged) p.acceleration_m_s2 += (i * 7919 % 101) / 10.0;
      p.downrange_m = t < 7 ? -10 * t : -70 + 3 * (t - 7);
      // Rows 7000 and 7001 are events a millisecond apart, so both must survive although a single
      // point would draw the same line.
      const bool event = i == 300 || i == 2000 || i == 7000 || i == 7001;
      // The index is taken before the row is pushed, so it is the position the row is about to
      // have.
      if (event) events.push_back(rows.size());
      rows.push_back(p);
      recorder.add(p, event);
    }
    const FlightTrace trace = recorder.finish();
    EXPECT_LE(trace.time_s.size(), trace_point_budget);
    EXPECT_GE(trace.time_s.size(), 2u);
    // Exact equality is meant here and for the events: the recorder selects rows and passes their
    // times on, it does not average or resample them.
    EXPECT_EQ(trace.time_s.front(), rows.front().time_s);
    EXPECT_EQ(trace.time_s.back(), rows.back().time_s);
    for (std::size_t e : events) {
      // binary_search compares the doubles exactly and needs sorted times, so it also relies on
      // the recorder keeping the rows in order.
      EXPECT_TRUE(std::binary_search(trace.time_s.begin(), trace.time_s.end(), rows[e].time_s))
          << rows[e].time_s;
    }
    const auto highest = [](const std::vector<double>& v) {
      return *std::max_element(v.begin(), v.end());
    };
    double peak_acceleration = 0;
    for (const TracePoint& p : rows)
      peak_acceleration = std::max(peak_acceleration, p.acceleration_m_s2);
    EXPECT_EQ(highest(trace.acceleration_m_s2), peak_acceleration);
    // At row 7000 the time is exactly 7, which takes the descent's branch and gives 300 - 0, the
    // exact maximum. The sine branch stops a row earlier, just below it.
    EXPECT_EQ(highest(trace.height_m), 300);
    // The limits, ends, events and extremes hold for noise too, but a line through a few thousand
    // of 60 thousand jumping rows cannot pass near the rest.
    if (c.jagged) continue;
    // Within a thousandth of each value's range: under half a pixel of a
    // panel 500 pixels high.
    double worst[4] = {};
    // A seventh of the rows is enough to find a badly drawn stretch and keeps the hour-long case
    // to about half a million comparisons for each value.
    for (std::size_t i = 0; i < rows.size(); i += 7) {
      const TracePoint& p = rows[i];
      worst[0] = std::max(
          worst[0], std::abs(kept_value(trace.time_s, trace.height_m, p.time_s) - p.height_m));
      worst[1] = std::max(
          worst[1],
          std::abs(kept_value(trace.time_s, trace.velocity_m_s, p.time_s) - p.velocity_m_s));
      worst[2] =
          std::max(worst[2], std::abs(kept_value(trace.time_s, trace.acceleration_m_s2, p.time_s) -
                                      p.acceleration_m_s2));
      worst[3] = std::max(worst[3], std::abs(kept_value(trace.time_s, trace.downrange_m, p.time_s) -
                                             p.downrange_m));
    }
    // The descent is not stopped at the ground, so the range can exceed 300 m. After 90 s the
    // height is 300 - 4 * 83 = -32, and the expression gives 300 + (332 - 300) = 332, which allows
    // an error of 0.332 m.
    const double height_range =
        300 + 4 * (c.seconds - 7) > 300 ? 300 + std::max(0.0, 4 * (c.seconds - 7) - 300) : 300;
    EXPECT_LE(worst[0], 1e-3 * height_range);
    EXPECT_LE(worst[1], 1e-3 * 71);
    // The acceleration runs from 179.4 down to about -1.3, so 190 is slightly more than its range.
    // The downrange limit below is likewise an upper bound: the distance spans 3 * seconds - 21,
    // less than 70 + 3 * seconds.
    EXPECT_LE(worst[2], 1e-3 * 190);
    EXPECT_LE(worst[3], 1e-3 * (70 + 3 * c.seconds));
  }
}

// --- where a flight's picture puts things -----------------------------------

// Boxes of labels that share no more than an edge.
void expect_apart(const std::vector<Box>& boxes) {
  // Starting j after i compares each pair once and never a box with itself, which would overlap.
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      EXPECT_FALSE(overlap(boxes[i], boxes[j])) << "labels " << i << " and " << j;
    }
  }
}

// Upright labels beside the lines of events at these places (mm from the
// panel's left edge) in a panel 200 mm wide and 50 mm high.
std::vector<Box> labels_at_lines(const std::vector<double>& at, const Box& area,
                                 double length = 14) {
  std::vector<std::vector<Box>> places;
  std::vector<Box> lines;
  for (double x : at) {
    // Positions are given from the panel's left edge but boxes use the picture's coordinates, so
    // 100 in a panel starting at 20 becomes 120. Each label brings its own list of candidate
    // places, and place_labels picks among them.
    places.push_back(places_beside_line(area.left + x, 3, length, area));
    // An event's line is an obstacle of no width over the panel's full height. Every line is
    // handed over, so a label can be kept off its neighbours' lines as well as its own.
    lines.push_back({area.left + x, area.left + x, area.bottom, area.top});
  }
  return place_labels(places, area, lines);
}

TEST(LabelPlacement, NoLabelCoversAnother) {
  const Box area{20, 220, 100, 150};
  struct Case {
    const char* name;
    std::vector<double> at;
  };
  // The hard inputs for a search over candidates: lines closer together than a label is wide, no
  // room on one side at either edge, identical positions, and 16 labels within 15 mm.
  const Case cases[] = {
      {"apogee and ejection a pixel apart", {100, 100.3}},
      {"rail exit, burnout, apogee, ejection near the left edge", {0.4, 2, 7.5, 8}},
      {"eight events at one time", {80, 80, 80, 80, 80, 80, 80, 80}},
      {"three at the right edge", {199, 199.5, 200}},
      {"a crowd across the panel", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Box> boxes = labels_at_lines(c.at, area);
    // A label may be moved but not dropped: even the crowd must return one box per event. The same
    // order as the input is assumed by the tests that index the result.
    ASSERT_EQ(boxes.size(), c.at.size());
    expect_apart(boxes);
    for (const Box& b : boxes) EXPECT_TRUE(inside(b, area));
  }
  // Labels beside the ground track's dots, close together.
  std::vector<std::vector<Box>> places;
  std::vector<Box> dots;
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{
           {60, 140}, {60.5, 139.8}, {61, 140}, {120, 120}, {120, 121}, {219, 101}}) {
    places.push_back(places_beside_point(x, y, 3, 20, x > 120, area));
    // Each dot is an obstacle one millimetre square. Those around x = 60 overlap one another, so a
    // label of that group has to clear the whole cluster and not just its own dot, which the loop
    // over all dots checks below.
    dots.push_back({x - 0.5, x + 0.5, y - 0.5, y + 0.5});
  }
  const std::vector<Box> boxes = place_labels(places, area, dots);
  expect_apart(boxes);
  for (const Box& b : boxes) {
    EXPECT_TRUE(inside(b, area));
    for (const Box& d : dots) EXPECT_FALSE(overlap(b, d));
  }
}

// A label with room hangs from the top left of its line; near the left edge
// it goes to the right; a neighbour's label goes where it crosses no line.
TEST(LabelPlacement, LabelsTakeTheFirstFreePlace) {
  const Box area{20, 220, 100, 150};
  // The line is at 20 + 100 = 120, so a right edge below 120 puts the label on the left of it, and
  // a top above 148 puts it within 2 mm of the panel's top at 150.
  const std::vector<Box> alone = labels_at_lines({100}, area);
  EXPECT_LT(alone[0].right, 120);
  EXPECT_GT(alone[0].top, 148);
  // Only half a millimetre lies between the panel's edge and this line at 20.5, so the left side
  // has no room and the label must begin beyond the line.
  const std::vector<Box> at_edge = labels_at_lines({0.5}, area);
  EXPECT_GT(at_edge[0].left, 20.5);
  // The lines are at 120 and 120.3. The first label keeps the left side; the second would cross
  // the first line there, so it moves to the right of both and stays at the top.
  const std::vector<Box> pair = labels_at_lines({100, 100.3}, area);
  EXPECT_LT(pair[0].right, 120);
  EXPECT_GT(pair[1].left, 120.3);
  EXPECT_GT(pair[1].top, 148) << "side by side, not stacked";
}

TEST(FlightPictureLayout, AscentPanelsForAFlightThatComesDownSlowly) {
  struct Case {
    const char* name;
    std::vector<double> time, height;
    std::optional<double> end;
  };
  // The apogee at 7 s is followed by 73 s of descent in the first case, so the ascent gets its own
  // panel, ending at 1.2 times the apogee's time, 8.4 s. Falling takes only 9 s in the third case,
  // which is comparable with the climb and needs none. A flight that stops at its apogee has no
  // descent, and a single row has no duration.
  const Case cases[] = {
      {"under a parachute", {0, 2, 7, 40, 80}, {0, 120, 300, 150, 0}, 7 * 1.2},
      {"ending at the apogee", {0, 1, 5.8}, {0, 40, 178}, std::nullopt},
      {"falling without a parachute", {0, 2, 7, 12, 16}, {0, 120, 300, 150, 0}, std::nullopt},
      {"one row", {0}, {0}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> end = ascent_end(c.time, c.height);
    // Whether there is a value is compared first, and the values only when both exist, since
    // reading an empty optional is undefined.
    EXPECT_EQ(end.has_value(), c.end.has_value()) << c.name;
    if (end && c.end) {
      EXPECT_DOUBLE_EQ(*end, *c.end) << c.name;
    }
  }
}

// --- plot files -------------------------------------------------------------

std::string read_file(const std::string& path) {
  // Binary mode and a std::string keep zero bytes and line ends as they are in the file. A file
  // that cannot be opened reads as an empty string, so a caller sees a failed comparison, not an
  // exception.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Well-formed enough for any reader: every element closed in order, every
// attribute quoted, nothing after the root.
bool well_formed_xml(const std::string& xml, std::string& why) {
  // The names of the elements still open, innermost last. A closing tag must match the last one,
  // which is what makes the nesting correct and not merely the counts.
  std::vector<std::string> open;
  bool root_closed = false;
  std::size_t i = 0;
  while ((i = xml.find('<', i)) != std::string::npos) {
    // Comments are handled before other tags because their text may contain '>' or quotes, which
    // would confuse the tag scan below.
    if (xml.compare(i, 4, "<!--") == 0) {
      i = xml.find("-->", i);
      // The comma operator stores the reason and then returns false, so each rejection fits in one
      // statement.
      if (i == std::string::npos) return why = "comment not closed", false;
      continue;
    }
    const std::size_t end = xml.find('>', i);
    if (end == std::string::npos) return why = "tag not closed", false;
    const std::string tag = xml.substr(i + 1, end - i - 1);
    i = end + 1;
    // Declarations such as the XML header and the document type begin with '?' or '!' and are
    // never closed, so they must not reach the stack.
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return why = "stray </" + tag, false;
      open.pop_back();
      // The root is closed when the last open element goes. An opening tag after this point is
      // rejected, since a document has a single root.
      root_closed = open.empty();
      continue;
    }
    if (root_closed) return why = "content after the root", false;
    std::size_t quotes = 0;
    // Quotes come in pairs around each value, so an odd number means that one was left open.
    for (char c : tag) quotes += c == '"';
    if (quotes % 2 != 0) return why = "unquoted attribute in <" + tag, false;
    const std::string name = tag.substr(0, tag.find_first_of(" \t\n/"));
    // A tag ending in a slash closes itself; pushing its name would leave it waiting for a closing
    // tag that never comes.
    if (tag.back() != '/') open.push_back(name);
  }
  if (!open.empty()) return why = "<" + open.back() + "> not closed", false;
  return true;
}

struct PngSize {
  bool valid = false;
  std::uint32_t width = 0, height = 0;
};

// Reads the size from the file's header without decoding the picture, and takes the end marker as
// a sign that the file was written to its end.
PngSize png_size(const std::string& png) {
  static const char signature[] = "\x89PNG\r\n\x1a\n";
  PngSize size;
  // The first 24 bytes are the 8 of the signature, a chunk's length and type, and the width and
  // height. The type is therefore at 12 and the two sizes at 16 and 20, and the length check makes
  // all those reads valid.
  if (png.size() < 24 || png.compare(0, 8, signature) != 0 || png.compare(12, 4, "IHDR") != 0) {
    return size;
  }
  const auto be32 = [&](std::size_t at) {
    // PNG numbers have their highest byte first: 00 00 02 80 is 2 * 256 + 128 = 640. Each byte
    // goes through uint8_t first because a plain char may be signed, and a value from 0x80 up
    // would then spread ones over the upper bits.
    return (std::uint32_t(std::uint8_t(png[at])) << 24) |
           (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[at + 2])) << 8) |
           std::uint32_t(std::uint8_t(png[at + 3]));
  };
  // The last chunk has no data, so the file ends with its type and a 4-byte checksum, which puts
  // the type 8 bytes before the end. A file cut short fails here. The subtraction relies on the
  // length check above.
  size.valid = png.compare(png.size() - 8, 4, "IEND") == 0;
  size.width = be32(16);
  size.height = be32(20);
  return size;
}

class PlotFiles : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from this function only. The test's body is then not run, but a derived
  // SetUp that calls this one continues and has to ask IsSkipped itself.
  void SetUp() override {
    // ./check requires PLplot; a build without it has no plots to test.
    if (!plotting_available()) GTEST_SKIP() << "volo-sim was built without PLplot";
    // The drawing program is beside volo-sim, not beside the tests.
    const std::string program = VOLO_SIM_BINARY;
    // This sets the path for plots drawn by this process. The volo-sim runs started further down
    // are separate processes that this call does not reach.
    set_plot_program(program.substr(0, program.find_last_of('/')) + "/volo-sim-plot");
  }
  std::string path(const std::string& name) const { return directory_.file(name); }

  // Draws one kind of picture into `file`.
  using Draw = void (*)(const std::string& file, PlotSize size);

  // Draws the same picture four times: an SVG searched for its labels, two PNGs checked for their
  // size, and a PDF recognised by its first bytes. Draw is a plain function pointer, so the
  // lambdas passed here cannot capture and each builds its own data. The kind is also the file's
  // name, so "ground track" tries a path with a space in it.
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
    // Both sizes go to one file, so the second drawing must also replace an existing picture. The
    // odd width and height of 1234 by 777 show that the size is used as given and not rounded to a
    // convenient one.
    for (PlotSize size : {PlotSize{640, 480}, PlotSize{1234, 777}}) {
      const std::string png_file = path(std::string(kind) + ".png");
      draw(png_file, size);
      const PngSize png = png_size(read_file(png_file));
      EXPECT_TRUE(png.valid);
      EXPECT_EQ(png.width, std::uint32_t(size.width));
      EXPECT_EQ(png.height, std::uint32_t(size.height));
    }
    // The capital letters check that the ending is matched without regard to case.
    const std::string pdf_file = path(std::string(kind) + ".PDF");
    draw(pdf_file, {800, 600});
    EXPECT_EQ(read_file(pdf_file).substr(0, 5), "%PDF-");
  }

  testing::TemporaryDirectory directory_;
};

TEST_F(PlotFiles, EachKindAsSvgPngAndPdf) {
  // With no downrange distances this flight has only the panels over time. The unit reads m/s2 in
  // the text taken from the SVG, unlike the superscript character of the terminal chart.
  check_kind("flight",
             [](const std::string& file, PlotSize size) {
               plot_flight(file, trace_flight(worked_example(), ArithmeticKind::software),
                           "worked example", size);
             },
             {"time (s)", "height (m)", "velocity (m/s)", "acceleration (m/s2)", "worked example"});
  check_kind("ground track",
             [](const std::string& file, PlotSize size) {
               // The downrange distances are what add the ground track and its label. The event
               // times 2 and 4 are also rows of the trace, at the apogee and at the last point.
               FlightTrace trace;
               trace.time_s = {0, 1, 2, 3, 4};
               trace.height_m = {0, 40, 60, 40, 0};
               trace.velocity_m_s = {0, 30, 0, -20, -20};
               trace.acceleration_m_s2 = {50, -9.8, -9.8, 0, 0};
               trace.downrange_m = {0, 2, 5, 12, 20};
               const FlightEvent events[] = {{"apogee", 2}, {"landing", 4}};
               plot_flight(file, trace, "drifting flight", size, events);
             },
             {"time (s)", "downrange (m)", "ground track", "apogee", "landing"});
  check_kind("sweep",
             [](const std::string& file, PlotSize size) {
               const std::vector<double> drag = {0.3, 0.5, 0.7, 0.9};
               // NaN stands for a flight without an apogee. The sweep has to be drawn around it,
               // with valid points on both sides.
               const std::vector<double> apogee = {190, 182, std::nan(""), 170};
               plot_sweep(file, "drag factor", drag, apogee, "sweep of drag", size);
             },
             {"drag factor", "apogee (m)", "sweep of drag"});
  check_kind("map",
             [](const std::string& file, PlotSize size) {
               const std::vector<double> drag = {0.3, 0.5, 0.7};
               const std::vector<double> thrust = {4, 5};
               // Three drag factors by two thrusts need six values; the NaN leaves one cell of the
               // map without a height.
               const std::vector<double> apogee = {150, 190, 140, 180, std::nan(""), 170};
               plot_sweep_map(file, "drag factor", "thrust (N)", drag, thrust, apogee, "map", size);
             },
             {"drag factor", "thrust (N)", "apogee (m)"});
  check_kind("histogram",
             [](const std::string& file, PlotSize size) {
               const std::vector<double> apogee = {177, 178, 178.5, 178.5, 179, 181};
               plot_histogram(file, apogee, "1000 flights", size);
             },
             {"apogee (m)", "flights", "1000 flights"});
  check_kind("landing",
             [](const std::string& file, PlotSize size) {
               const std::vector<double> downrange = {-20, 150, 310, 320, 480};
               // Each circle is a percentage of the landings and the radius in metres that holds
               // them.
               const LandingCircle circles[] = {{50, 310}, {95, 480}};
               plot_landings(file, downrange, circles, 4, "landings\nsmall rocket", size);
             },
             {"downrange, with the wind (m)", "crossrange (m)", "pad", "small rocket"});
  check_kind("rocket",
             [](const std::string& file, PlotSize size) {
               // Each outline is a list of distances from the nose tip and a list of heights from
               // the axis, in millimetres, with matching indices. The body is a nose 100 long on a
               // tube of radius 12 that ends at 400; the fin rises from the tube's surface at 12
               // to 52; the motor sticks out 5 beyond the tail.
               const PartOutline outlines[] = {
                   {OutlineKind::body, {0, 100, 400, 400, 100, 0}, {0, 12, 12, -12, -12, 0}},
                   {OutlineKind::fin, {350, 375, 400, 400}, {12, 52, 52, 12}},
                   {OutlineKind::motor, {330, 330, 405, 405}, {-9, 9, 9, -9}}};
               const AxisMark marks[] = {{MarkKind::cg, 265, "CG"}, {MarkKind::cp, 334, "CP"}};
               plot_rocket(file, outlines, marks, "side view\nmargin 2.7 calibers", size);
             },
             {"from the nose tip (mm)", "CG", "CP", "side view", "margin 2.7 calibers"});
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
    // The failure is recorded only if plot_flight returns. An exception of another type is not
    // caught here and fails the test as well, so PlotError is part of what is checked.
    try {
      plot_flight(c.file, trace, "", {});
      ADD_FAILURE() << c.file << " was written";
    } catch (const PlotError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

TEST_F(PlotFiles, LongTitleWrapsToTheWidth) {
  const std::string words =
      "burn time 1 s, full mass 60 g, empty mass 50 g, thrust 5 N, diameter 25 mm, drag factor "
      "0.75 (motor Long-Named-Motor-With-A-Name-Of-Some-Length)";
  const std::string file = path("narrow.svg");
  plot_flight(file, trace_flight(worked_example(), ArithmeticKind::software), "Flight\n" + words,
              {300, 400});
  // The title's lines, top to bottom, before the axes' labels.
  std::istringstream text(svg_text(read_file(file)));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // Comparing whole lines finds the title's first line and not some longer text that contains the
  // word.
  const auto first = std::find(lines.begin(), lines.end(), "Flight");
  ASSERT_NE(first, lines.end());
  std::string joined;
  std::size_t count = 0;
  // Puts the wrapped lines together with one space at each join until they are as long as the
  // original. The result can equal the original only if every break replaced a space, so a break
  // inside the long motor name would show as an extra one.
  for (auto line = first + 1; line != lines.end() && joined.size() < words.size(); ++line) {
    joined += (joined.empty() ? "" : " ") + *line;
    ++count;
  }
  EXPECT_EQ(joined, words);
  EXPECT_GE(count, 2u) << "the subtitle is on one line";
}

TEST_F(PlotFiles, SweepMarksFlightsWithoutAnApogee) {
  const std::vector<double> thrust = {0.3, 20, 50, 100, 200};
  const std::vector<double> height = {0, 150, 480, 2500, 7700};
  using S = PointStatus;
  struct Case {
    std::vector<PointStatus> status;
    std::vector<std::string> legend;  // the legend's entries, none without one
  };
  // No statuses, or nothing but apogees, draw no legend, since there is nothing to tell apart. A
  // failed flight gets no entry of its own: the fourth case lists only the two kinds that are
  // drawn.
  const Case cases[] = {
      {{}, {}},
      {{S::apogee, S::apogee, S::apogee, S::apogee, S::apogee}, {}},
      {{S::no_liftoff, S::apogee, S::apogee, S::coast_limit, S::coast_limit},
       {"apogee", "still climbing at the coasting limit (end height)", "no liftoff"}},
      {{S::apogee, S::apogee, S::failed, S::coast_limit, S::coast_limit},
       {"apogee", "still climbing at the coasting limit (end height)"}},
  };
  const std::vector<std::string> entries = {"still climbing", "no liftoff"};
  for (const Case& c : cases) {
    const std::string file = path("sweep.svg");
    plot_sweep(file, "thrust (N)", thrust, height, "sweep", {800, 600}, c.status);
    const std::string text = svg_text(read_file(file));
    for (const std::string& entry : c.legend) {
      // The line end after the entry separates the legend's "apogee" from the axis label "apogee
      // (m)", which would otherwise satisfy the search without any legend.
      EXPECT_NE(text.find(entry + "\n"), std::string::npos) << entry << " not in:\n" << text;
    }
    if (c.legend.empty()) {
      for (const std::string& entry : entries) EXPECT_EQ(text.find(entry), std::string::npos);
    }
  }
  // A map marks its cells the same way.
  const std::vector<double> drag = {0.3, 0.6};
  // Five thrusts by two drag factors make ten cells. The first and the last are given the unusual
  // statuses, so both ends of the list have to reach the map.
  const std::vector<double> cells = {0, 150, 480, 2500, 7700, 9000, 100, 100, 100, 100};
  std::vector<S> status(cells.size(), S::apogee);
  status[0] = S::no_liftoff;
  status[9] = S::coast_limit;
  const std::string file = path("map.svg");
  plot_sweep_map(file, "thrust (N)", "drag factor", thrust, drag, cells, "map", {800, 600}, status);
  const std::string text = svg_text(read_file(file));
  EXPECT_NE(text.find("still climbing at the coasting limit"), std::string::npos) << text;
  EXPECT_NE(text.find("no liftoff"), std::string::npos) << text;
}

// A map of landings names the pad, how many landings it draws of how many,
// each circle with its share and radius, and the wind or its calm.
TEST_F(PlotFiles, LandingMapNamesThePadTheCirclesAndTheWind) {
  // Ten thousand landings from 100 m to 599.95 m, more than the map draws: the legend must then
  // state both the 4000 drawn and the full number.
  std::vector<double> many(10000);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = 100 + 0.05 * double(i);
  // The NaN is a flight without a landing. It is not counted, so four values are labelled as three
  // landings.
  const std::vector<double> few = {-40, 120, std::nan(""), 260};
  const LandingCircle circles[] = {{50, 120}, {95, 255.5}};
  struct Case {
    const char* file;
    // The case holds references to the vectors above and a view of the circles, so those must be
    // declared first and outlive the loop.
    const std::vector<double>& downrange;
    std::span<const LandingCircle> circles;
    double wind_m_s;
    std::vector<std::string> lines;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"few.svg", few, circles, 4.5,
       {"pad", "landings (3)", "50% within 120 m", "95% within 255.5 m", "wind 4.5 m/s"},
       {"calm", "drawn"}},
      {"many.svg", many, circles, 8, {"landings (4000 of 10000 drawn)", "wind 8 m/s"}, {"calm"}},
      {"calm.svg", few, {}, 0, {"pad", "calm"}, {"within", "m/s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = path(c.file);
    plot_landings(file, c.downrange, c.circles, c.wind_m_s, "landings", {800, 600});
    // The leading line break lets a line be searched for with a break on each side, the first one
    // included, so that only whole lines match.
    const std::string text = "\n" + svg_text(read_file(file));
    for (const std::string& line : c.lines) {
      EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << " not in:" << text;
    }
    for (const std::string& word : c.absent) {
      EXPECT_EQ(text.find(word), std::string::npos) << word << " in:" << text;
    }
  }
}

// A sweep of another figure: its name and unit on the axis (the map's
// scale) and in the legend, and the flights without it marked apart.
TEST_F(PlotFiles, SweepDrawsTheFigureItIsGiven) {
  const PlotFigure landing{"landing distance", "m"};
  const std::vector<double> wind = {0, 2, 4, 6};
  const std::vector<double> distance = {0, 80, std::nan(""), 250};
  using S = PointStatus;
  // The status marks the same place as the NaN in distance. The list after it calls all four
  // flights normal while the NaN stays, and expects no legend: the legend follows the statuses,
  // not the values.
  const std::vector<S> with_gap = {S::apogee, S::apogee, S::missing, S::apogee};
  const std::vector<S> all = {S::apogee, S::apogee, S::apogee, S::apogee};
  struct Case {
    const char* file;
    bool map;
    const std::vector<S>& status;
    std::vector<std::string> lines;  // besides the axis label
    std::vector<std::string> absent;
  };
  // The usual points take the figure's name in the legend, so the word "apogee" must not appear
  // anywhere once another figure is drawn.
  const Case cases[] = {
      {"figure.svg", false, with_gap, {"landing distance", "no landing distance"}, {"apogee"}},
      {"figure-all.svg", false, all, {}, {"no landing distance", "apogee"}},
      {"figure-map.svg", true, with_gap, {"no landing distance"}, {"apogee"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = path(c.file);
    if (c.map) {
      // A single angle makes a map one row high, the smallest that still has a cell for each wind
      // speed.
      const std::vector<double> one = {1};
      plot_sweep_map(file, "wind (m/s)", "angle (deg)", wind, one, distance, "drift", {800, 600},
                     c.status, landing);
    } else {
      plot_sweep(file, "wind (m/s)", wind, distance, "drift", {800, 600}, c.status, landing);
    }
    const std::string text = "\n" + svg_text(read_file(file));
    EXPECT_NE(text.find("\nlanding distance (m)\n"), std::string::npos) << text;
    for (const std::string& line : c.lines) {
      EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << " not in:" << text;
    }
    for (const std::string& word : c.absent) {
      EXPECT_EQ(text.find(word), std::string::npos) << word << " in:" << text;
    }
  }
}

// A flight under a parachute: rail exit, burnout, ejection, apogee and the
// landing, at 10 ms rows.
FlightTrace parachute_flight() {
  FlightTrace trace;
  // The rows run from 0 to 80 s, 8001 in all. The climb takes 7 s and the descent 73 s, the
  // proportion that calls for separate ascent panels. Both formulas for the height give 300 at 7
  // s, so the curve has no step there.
  for (int i = 0; i <= 8000; ++i) {
    const double t = i * 0.01;
    trace.time_s.push_back(t);
    trace.height_m.push_back(t < 7 ? 300 * std::sin(t / 7 * 1.5707963) : 300 - 4 * (t - 7));
    trace.velocity_m_s.push_back(t < 7 ? 67 * std::cos(t / 7 * 1.5707963) : -4);
    trace.acceleration_m_s2.push_back(t < 1.9 ? 60 : t < 7 ? -15 : 0);
    trace.downrange_m.push_back(t < 7 ? -10 * t : -70 + 5 * (t - 7));
  }
  return trace;
}

// The times a line of the SVG's text is `line`.
std::size_t count_lines(const std::string& svg, const std::string& line) {
  std::istringstream text(svg_text(svg));
  std::size_t n = 0;
  // The comparison gives 0 or 1, which is added to the count. Whole lines are compared, so
  // "apogee" does not count "apogee (m)".
  for (std::string l; std::getline(text, l);) n += l == line;
  return n;
}

// Its ascent gets panels of its own beside the whole flight's, and each event
// is named once: in the ascent's panel when it shows it. A flight that ends
// at its apogee keeps its one column.
TEST_F(PlotFiles, AFlightUnderAParachuteHasItsAscentBesideIt) {
  const FlightEvent events[] = {
      {"rail exit", 0.2}, {"burnout", 1.9}, {"ejection", 6.9}, {"apogee", 7}, {"landing", 80}};
  const std::string file = path("parachute.svg");
  plot_flight(file, parachute_flight(), "Physical flight", {900, 900}, events);
  const std::string svg = read_file(file);
  EXPECT_EQ(count_lines(svg, "ascent"), 1u);
  EXPECT_EQ(count_lines(svg, "whole flight"), 1u);
  // Height, velocity and acceleration each have a time axis, once in the ascent's column and once
  // in the whole flight's.
  EXPECT_EQ(count_lines(svg, "time (s)"), 6u);
  // Each named once in the time panels, and once on the ground track.
  for (const FlightEvent& e : events) EXPECT_EQ(count_lines(svg, e.label), 2u) << e.label;

  // This flight ends at its apogee, 5.84 s, and has no downrange distances. It therefore has one
  // column of three panels and no ground track, and its events are named once instead of twice.
  plot_flight(file, trace_flight(worked_example(), ArithmeticKind::software), "Flight", {900, 800},
              std::vector<FlightEvent>{{"burnout", 1}, {"apogee", 5.84}});
  const std::string volo = read_file(file);
  EXPECT_EQ(count_lines(volo, "ascent"), 0u);
  EXPECT_EQ(count_lines(volo, "time (s)"), 3u);
  EXPECT_EQ(count_lines(volo, "apogee"), 1u);
}

// --- the plot files of the program ------------------------------------------

testing::ProcessResult volo_sim(std::vector<std::string> arguments,
                                testing::ProcessOptions options = {}) {
  // Arguments and environment already in options are replaced, while its other settings, such as
  // the file size limit, are kept.
  options.arguments = std::move(arguments);
  // LC_ALL takes precedence over LANG, so a value inherited from the machine would decide the
  // character set instead. It is given no value here, which leaves the UTF-8 locale in force for
  // the block and superscript characters.
  options.environment = {{"LANG", "C.UTF-8"}, {"LC_ALL", std::nullopt}};
  return testing::run_process(VOLO_SIM_BINARY, options);
}

std::vector<std::string> fly_plot(const std::string& file) {
  // The six numbers are those of worked_example, in the same order. The burn time is at index 1,
  // which a later test overwrites to make the command invalid.
  return {"fly", "1", "60", "50", "5", "25", ".75", "--plot", file};
}

bool one_line(const std::string& errors) {
  // The search from position 0 tests the prefix. The first line break must be the last character,
  // so a second line or a missing end both fail, and an empty text is already rejected by the
  // prefix.
  return errors.rfind("volo-sim: ", 0) == 0 && errors.find('\n') == errors.size() - 1;
}

// The names in the folder, to see that nothing was left behind.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  // The iterator leaves out only the entries for the folder itself and its parent, so hidden files
  // are listed too and a forgotten temporary one is noticed. Its order is unspecified, hence the
  // sort.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PlotFiles, FlightPlotNamesItsEvents) {
  const std::string motor = path("c6.eng");
  // The delays 3-5-7 in the motor's first line are what gives this flight an ejection; the flight
  // described by six numbers has none.
  testing::write_file(motor, "C6 18 70 3-5-7 0.0108 0.0231 Maker\n0.1 10\n0.5 5\n1.0 4\n1.8 0\n");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> events;
  };
  // In the last case the thrust is 0.3 N, while even the empty rocket of 50 g weighs about 0.49 N,
  // so it stays on the ground and no event may be named.
  const Case cases[] = {
      {{"fly", "1", "60", "50", "5", "25", ".75"}, {"burnout", "apogee"}},
      {{"fly", "--motor", motor, "--rocket", "35", "--diameter", "25", "--drag", ".75"},
       {"burnout", "apogee", "ejection"}},
      // A flight that does not lift off has none.
      {{"fly", "1", "60", "50", ".3", "25", ".75"}, {}},
  };
  for (const Case& c : cases) {
    const std::string file = path("events.svg");
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--plot", file});
    const testing::ProcessResult r = volo_sim(arguments);
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string text = svg_text(read_file(file));
    for (const char* event : {"burnout", "apogee", "ejection"}) {
      const bool wanted = std::find(c.events.begin(), c.events.end(), event) != c.events.end();
      // Both sides are truth values, so an event that is drawn but not expected fails as well as
      // one that is missing. The line end keeps "apogee" apart from a longer line that begins with
      // it.
      EXPECT_EQ(text.find(std::string(event) + "\n") != std::string::npos, wanted)
          << event << " in " << arguments[1] << ":\n"
          << text;
    }
  }
}

TEST_F(PlotFiles, FilesThatCannotBeWrittenAreOneLineAndLeaveNothing) {
  // Opening a pipe for writing waits until someone reads it, and nobody does here. A program that
  // opened it before looking at its type would hang, which the time limit in the loop catches.
  testing::make_fifo(path("pipe.svg"));
  std::filesystem::create_directory(path("folder.svg"));
  std::filesystem::create_symlink("/dev/full", path("full.svg"));
  struct Case {
    std::string file;
    std::optional<long> file_size_limit;
    const char* message_part;
  };
  // The first three are refused for what they are, and the link is judged by the device it points
  // to. The other two are ordinary names whose picture outgrows 4000 bytes, once as text and once
  // as compressed pixels.
  const Case cases[] = {
      {path("full.svg"), std::nullopt, "is not a regular file"},
      {path("pipe.svg"), std::nullopt, "is not a regular file"},
      {path("folder.svg"), std::nullopt, "is not a regular file"},
      {path("big.svg"), 4000, "File too large"},
      {path("big.png"), 4000, "File too large"},
  };
  // Taken after the pipe, the folder and the link exist, so equality later means that no run added
  // a partial or temporary file, nor removed one of these.
  const std::vector<std::string> before = names_in(directory_.path());
  for (const Case& c : cases) {
    testing::ProcessOptions options;
    options.file_size_limit = c.file_size_limit;
    const auto start = std::chrono::steady_clock::now();
    const testing::ProcessResult r = volo_sim(fly_plot(c.file), options);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.file;
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_TRUE(one_line(r.errors)) << r.errors;
    EXPECT_NE(r.errors.find(c.message_part), std::string::npos) << r.errors;
    EXPECT_EQ(names_in(directory_.path()), before) << c.file;
  }
}

TEST_F(PlotFiles, APlotIsWrittenWholeOrNotAtAll) {
  const std::string file = path("flight.svg");
  // Runs that end before drawing make no file.
  std::vector<std::string> bad = fly_plot(file);
  // A burn time that is not a number is an error of usage and ends with status 2, while a motor
  // file that does not exist is a failure at work and ends with status 1.
  bad[1] = "x";
  EXPECT_EQ(volo_sim(bad).status, 2);
  const testing::ProcessResult no_motor =
      volo_sim({"fly", "--motor", path("none.eng"), "--rocket", "35", "--diameter", "25", "--drag",
                ".75", "--plot", file});
  EXPECT_EQ(no_motor.status, 1) << no_motor.errors;
  EXPECT_FALSE(testing::file_exists(file));

  // A file too large to write leaves the one before as it was.
  testing::write_file(file, "the picture before");
  testing::ProcessOptions limited;
  limited.file_size_limit = 4000;
  EXPECT_EQ(volo_sim(fly_plot(file), limited).status, 1);
  // Keeping the old bytes rules out writing into the target directly, since opening it for that
  // would already have emptied it.
  EXPECT_EQ(read_file(file), "the picture before");
  EXPECT_EQ(names_in(directory_.path()), std::vector<std::string>{"flight.svg"});
  // The same command without the limit must replace the old text, which shows that the earlier
  // failure came from the limit and left the file replaceable.
  const testing::ProcessResult drawn = volo_sim(fly_plot(file));
  ASSERT_EQ(drawn.status, 0) << drawn.errors;
  std::string why;
  EXPECT_TRUE(well_formed_xml(read_file(file), why)) << why;
}

// fly --chart of either model: the charts under the summary, the physical
// flight's with its ground track.
TEST(FlightChart, UnderTheSummaryOfEitherModel) {
  const std::string motor = std::string(VOLO_SOURCE_DIR) + "/docs/c6-like.eng";
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> titles;
  };
  const std::vector<std::string> time_charts = {"height (m)", "velocity (m/s)",
                                                "acceleration (m/s²)"};
  const std::string ground_track = "ground track: height (m) by downrange distance";
  const Case cases[] = {
      {{"fly", "1", "60", "50", "5", "25", ".75"}, time_charts},
      {{"fly", "--model", "physical", "--motor", motor, "--rocket", "45", "25", ".75",
        "--chute-diameter", "300", "--wind", "4"},
       {time_charts[0], time_charts[1], time_charts[2], ground_track}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--chart", "--width", "60"});
    const testing::ProcessResult r = volo_sim(arguments);
    ASSERT_EQ(r.status, 0) << r.errors;
    std::vector<std::string> titles;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
      // Lines that equal a title are collected in the order printed, so the comparison after the
      // loop checks the charts' number and order as well as their presence.
      if (line == ground_track ||
          std::find(time_charts.begin(), time_charts.end(), line) != time_charts.end()) {
        titles.push_back(line);
      }
    }
    EXPECT_EQ(titles, c.titles) << arguments[1] << arguments[2];
  }
}

// sweep --plot-figure through the program: the figure named on the axis with
// its unit, and a flight without it (a delay longer than the flight) marked
// apart in the legend.
TEST_F(PlotFiles, SweepOfAnyFigureThroughTheProgram) {
  const std::string motor = std::string(VOLO_SOURCE_DIR) + "/docs/c6-like.eng";
  struct Case {
    std::vector<std::string> figure;  // the option, or none for the apogee
    std::string axis;
    std::vector<std::string> legend;
  };
  // Without the option the sweep shows the apogee, which all three flights have, so there is no
  // legend. With a delay of 60 the ejection comes after the flight's end and that figure is absent
  // for one flight.
  const Case cases[] = {
      {{}, "apogee (m)", {}},
      {{"--plot-figure", "ejection_velocity_m_s"},
       "ejection vel. (m/s)",
       {"ejection vel.", "no ejection vel."}},
  };
  for (const Case& c : cases) {
    const std::string file = path("sweep.svg");
    std::vector<std::string> arguments = {
        "sweep",        "--model",  "physical", "--motor",          motor, "--rocket",
        "45",           "25",       ".75",      "--chute-diameter", "300", "--vary",
        "delay=3,5,60", "--format", "csv",      "--plot",           file};
    arguments.insert(arguments.end(), c.figure.begin(), c.figure.end());
    const testing::ProcessResult r = volo_sim(arguments);
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string svg = read_file(file);
    // An exact count of whole lines keeps the axis label, which carries the unit, separate from
    // the legend's entry of the same name.
    EXPECT_EQ(count_lines(svg, c.axis), 1u) << svg_text(svg);
    for (const std::string& entry : c.legend) {
      EXPECT_EQ(count_lines(svg, entry), 1u) << entry << " in:\n" << svg_text(svg);
    }
    if (c.legend.empty()) {
      EXPECT_EQ(svg_text(svg).find("no apogee"), std::string::npos);
    }
  }
}

// The points of the SVG's lines.
std::size_t svg_points(const std::string& svg) {
  std::size_t points = 0;
  for (std::size_t i = 0; (i = svg.find("points=\"", i)) != std::string::npos;) {
    // The attribute's name, equals sign and opening quote are 8 characters, so this moves to the
    // first coordinate. Each point is one word of the form x,y, so counting words counts points.
    // Continuing at the closing quote takes in every line of the picture.
    i += 8;
    const std::size_t end = svg.find('"', i);
    std::istringstream pairs(svg.substr(i, end - i));
    for (std::string pair; pairs >> pair;) ++points;
    i = end;
  }
  return points;
}

// A physical flight drawn from rows a millisecond apart holds a few thousand
// points a curve, as one drawn from the default rows does.
TEST_F(PlotFiles, AFlightOfAnyIntervalIsDrawnFromAFewThousandPoints) {
  const std::string motor = std::string(VOLO_SOURCE_DIR) + "/docs/c6-like.eng";
  std::size_t points[2] = {};
  const char* intervals[] = {"0.1", "0.001"};
  for (int k = 0; k < 2; ++k) {
    const std::string file = path("flight.svg");
    const testing::ProcessResult r =
        volo_sim({"fly",    "--model",    "physical",   "--motor",          motor, "--rocket",
                  "45",     "25",         ".75",        "--chute-diameter", "300", "--wind",
                  "4",      "--interval", intervals[k], "--format",         "csv", "--summary-only",
                  "--plot", file});
    // Both runs write to the same name, so the points are counted inside the loop before the next
    // picture replaces this one.
    ASSERT_EQ(r.status, 0) << r.errors;
    points[k] = svg_points(read_file(file));
  }
  // Eight panels of a few thousand points at most; the 84 000 rows of the
  // millisecond flight would be over 600 000.
  EXPECT_LT(points[1], 8 * trace_point_budget);
  // The second run has a hundred times as many rows. Staying below four times the points shows
  // that the size follows the curve's shape and not the interval.
  EXPECT_LT(points[1], 4 * points[0]) << points[0];
}

// volo-sim copied into a folder of its own, beside a drawing program of the
// test's making: a program that does not draw as it should is an error that
// names it, and the picture before is left as it was.
class FakeDrawing : public PlotFiles {
 protected:
  void SetUp() override {
    PlotFiles::SetUp();
    // A skip in the base's SetUp returns to here, not out of the test, so without this check the
    // folders and the copy would still be made.
    if (IsSkipped()) return;
    std::filesystem::create_directory(path("bin"));
    std::filesystem::create_directory(path("out"));
    // volo-sim looks for the drawing program beside itself, so a copy in its own folder can be
    // given a substitute without touching the built programs.
    std::filesystem::copy_file(VOLO_SIM_BINARY, program());
    std::filesystem::permissions(program(), std::filesystem::perms::owner_all);
  }
  std::string program() const { return path("bin/volo-sim"); }
  std::string drawing() const { return path("bin/volo-sim-plot"); }
  void write_drawing(const std::string& script, mode_t mode = 0755) const {
    // Written first and given its mode afterwards, so that the permissions are exactly those asked
    // for whatever the process's file mask.
    testing::write_file(drawing(), script);
    ::chmod(drawing().c_str(), mode);
  }
  testing::ProcessResult fly(const std::string& file) const {
    testing::ProcessOptions options;
    options.arguments = fly_plot(file);
    options.environment = {{"LANG", "C.UTF-8"}, {"LC_ALL", std::nullopt}};
    // Runs the copy. The volo_sim helper starts the built program, which would use the real
    // drawing program.
    return testing::run_process(program(), options);
  }
};

TEST_F(FakeDrawing, ADrawingProgramThatFailsIsNamed) {
  struct Case {
    const char* name;
    const char* file;
    std::string script;  // empty: a folder in its place
    mode_t mode;
    std::string message;
  };
  // Reading all the input first lets volo-sim finish sending the picture's description. A script
  // that ended at once could break the pipe and give a different error from the one tested.
  const std::string reads = "#!/bin/sh\ncat > /dev/null\n";
  // The picture is judged by its first bytes against the file's ending, and unprintable ones are
  // shown as hexadecimal in the message. The script writes them in octal, which every shell's
  // printf understands: 211 is 0x89 and 032 is 0x1a.
  const Case cases[] = {
      {"not executable", "x.svg", reads, 0644, "': it is not executable"},
      {"a folder", "x.svg", "", 0, "': it is not a regular file"},
      {"an empty picture", "x.png", reads, 0755, "' wrote an empty picture"},
      {"text for a PNG", "x.png", reads + "echo hello\n", 0755,
       "' wrote no PNG picture (it begins 'hello\\x0a')"},
      {"a PNG for an SVG", "x.svg", reads + "printf '\\211PNG\\r\\n\\032\\n'\n", 0755,
       "' wrote no SVG picture (it begins '\\x89PNG\\x0d\\x0a\\x1a\\x0a')"},
      {"a failure", "x.pdf", reads + "echo 'volo-sim-plot: out of ink' >&2\nexit 1\n", 0755,
       "': out of ink"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left a file or a folder under this name. remove_all deletes either,
    // and accepts that nothing is there the first time.
    std::filesystem::remove_all(drawing());
    if (c.script.empty()) {
      std::filesystem::create_directory(drawing());
    } else {
      write_drawing(c.script, c.mode);
    }
    const std::string file = path("out/") + c.file;
    testing::write_file(file, "the picture before");
    const testing::ProcessResult r = fly(file);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(one_line(r.errors)) << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    const bool names_program = r.errors.find("'" + drawing() + "'") != std::string::npos;
    // When the script itself reports an error its own text is passed on, and that has no path in
    // it. In the other cases the message must give the program's path in quotes.
    EXPECT_TRUE(names_program || std::string(c.name) == "a failure") << r.errors;
    EXPECT_EQ(read_file(file), "the picture before");
    EXPECT_EQ(names_in(path("out")), std::vector<std::string>{c.file});
    // The cases use different endings, so a file left here would appear in the next case's
    // listing.
    std::filesystem::remove(file);
  }
  // A program that writes a PDF's bytes has drawn a PDF.
  write_drawing(reads + "printf '%%PDF-1.5\\n'\n");
  // Only the opening bytes are examined, so this one line counts as a PDF and must arrive
  // unchanged. In printf's format two percent signs stand for one.
  const testing::ProcessResult drawn = fly(path("out/x.pdf"));
  EXPECT_EQ(drawn.status, 0) << drawn.errors;
  EXPECT_EQ(read_file(path("out/x.pdf")), "%PDF-1.5\n");
}

// Whether the process is gone (or a zombie nobody waits for).
bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // The system removes the entry of a process once it has ended and been waited for, so a file
  // that cannot be read means the process is gone.
  if (!std::getline(stat, line)) return true;
  // The line reads like "123 (sleep) S 1", and the name in brackets may itself contain spaces or
  // brackets. The last closing bracket is therefore the reliable mark, with the state letter two
  // places after it.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && line.compare(close + 2, 1, "Z") == 0;
}

// A signal while the picture is drawn: the hidden file beside the target is
// removed, the drawing program stopped, and volo-sim ends by the signal.
TEST_F(FakeDrawing, ASignalDuringThePlotLeavesNothingBehind) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    // The script stores its process number before sending the signal, so the file is complete when
    // volo-sim ends. The final exec turns the shell into sleep under the same number, so the
    // process looked for later is the one that waits.
    const std::string pid_file = path("drawing.pid");
    // It writes the start of a picture, then has volo-sim signalled and waits.
    write_drawing("#!/bin/sh\ncat > /dev/null\nprintf '%%PDF-1.5\\n'\necho $$ > '" + pid_file +
                  "'\nkill -s " +
                  (signal == SIGINT    ? "INT"
                   : signal == SIGTERM ? "TERM"
                                       : "HUP") +
                  " $PPID\nexec sleep 30\n");
    const std::string file = path("out/x.pdf");
    testing::write_file(file, "the picture before");
    const auto start = std::chrono::steady_clock::now();
    const testing::ProcessResult r = fly(file);
    // A process ended by a signal is reported as 128 plus its number: 130 for SIGINT, 143 for
    // SIGTERM and 129 for SIGHUP. An ordinary exit with status 1 would mean that the signal was
    // caught and turned into an error.
    EXPECT_EQ(r.status, 128 + signal) << r.errors;
    EXPECT_EQ(read_file(file), "the picture before");
    EXPECT_EQ(names_in(path("out")), std::vector<std::string>{"x.pdf"});
    const pid_t drawing_pid = std::stoi(read_file(pid_file));
    // The drawing program may take a moment to disappear after volo-sim has ended, so it is
    // polled. The deadline of 10 s from the start is well short of the 30 s sleep, so the script
    // cannot pass by finishing on its own.
    while (!process_gone(drawing_pid) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(process_gone(drawing_pid)) << "the drawing program is still running";
  }
}

// The names of the shared libraries an ELF program needs.
std::vector<std::string> needed_libraries(const std::string& program) {
  const std::string bytes = read_file(program);
  std::vector<std::string> names;
  // Too short for a header, or not readable at all, gives an empty list. Beyond this the file is
  // taken to be a 64-bit ELF file in the machine's byte order.
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  // Copying avoids reading the structures in place, where the bytes of a string need not have the
  // alignment they require. The tables below are copied for the same reason.
  std::memcpy(&header, bytes.data(), sizeof header);
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // The step between entries comes from the header and the amount copied from the structure,
    // since the format allows entries larger than the fields known here.
    std::memcpy(&segments[i], bytes.data() + header.e_phoff + i * header.e_phentsize,
                sizeof(Elf64_Phdr));
  }
  // A virtual address's place in the file, through the segment loaded there.
  const auto offset = [&](Elf64_Addr address) -> std::size_t {
    for (const Elf64_Phdr& s : segments) {
      // The size in the file is used, not the size in memory, because the part of a segment beyond
      // it is filled with zeros at loading and has no bytes to read. With a segment at address
      // 0x1000 loaded from offset 0x800, address 0x1010 gives 0x810.
      if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz) {
        return s.p_offset + (address - s.p_vaddr);
      }
    }
    // An address in no segment gives the file's size, which the bounds check on each name then
    // rejects.
    return bytes.size();
  };
  for (const Elf64_Phdr& s : segments) {
    if (s.p_type != PT_DYNAMIC) continue;
    std::vector<Elf64_Dyn> entries(s.p_filesz / sizeof(Elf64_Dyn));
    std::memcpy(entries.data(), bytes.data() + s.p_offset, entries.size() * sizeof(Elf64_Dyn));
    std::size_t strings = bytes.size();
    // The string table is found in a first pass because the names are offsets into it and its
    // entry may come after theirs.
    for (const Elf64_Dyn& d : entries) {
      if (d.d_tag == DT_STRTAB) strings = offset(d.d_un.d_ptr);
    }
    for (const Elf64_Dyn& d : entries) {
      if (d.d_tag == DT_NEEDED && strings + d.d_un.d_val < bytes.size()) {
        // The name runs from its offset to the next zero byte, which is how the table separates
        // its strings.
        names.emplace_back(bytes.c_str() + strings + d.d_un.d_val);
      }
    }
  }
  return names;
}

TEST(PlotProgram, VoloSimLoadsNoDrawingLibrary) {
  const std::string program = VOLO_SIM_BINARY;
  const std::string drawing = program.substr(0, program.find_last_of('/')) + "/volo-sim-plot";
  if (plotting_available()) {
    // The reader sees the libraries where they are.
    const std::vector<std::string> drawing_needs = needed_libraries(drawing);
    // Shows first that the reader finds a drawing library where one is used. Without this, a
    // reader that returned nothing would let the check on volo-sim pass.
    EXPECT_TRUE(std::any_of(drawing_needs.begin(), drawing_needs.end(), [](const std::string& n) {
      return n.find("plplot") != std::string::npos;
    }));
  }
  // The list holds the libraries the program names itself, not those that its libraries load in
  // turn. Parts of names are compared, so a version or a prefix in the file's name does not hide
  // one.
  for (const std::string& name : needed_libraries(program)) {
    for (const char* library : {"plplot", "cairo", "pango", "freetype", "png"}) {
      EXPECT_EQ(name.find(library), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace volo::vsim
