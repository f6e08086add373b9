// What a picture shows, as volo-sim hands it to its drawing program,
// volo-sim-plot, through a pipe. volo-sim itself links no drawing library (it
// starts in the time of a small static program); the drawing program links
// PLplot and is started only when a picture is drawn. The bytes are this
// build's own: the two programs are built and installed together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace volo::vsim {

struct PlotSize {
  int width = 1000;  // pixels for PNG; the same proportions for SVG and PDF
  int height = 750;
};

enum class PictureKind : std::uint8_t { flight, sweep, sweep_map, histogram, rocket, landing };

// How a point of a sweep ended, for its marker: the value drawn is the
// figure (the apogee unless the request names another), or for a flight
// still climbing at the coasting limit the height where it ended; a flight
// that did not lift off is drawn at 0; a flight that ended with a run-time
// error is a gap; a flight without the figure drawn (no landing for a
// landing distance) has a marker at the foot of the axis, or in its cell.
enum class PointStatus : std::uint8_t { apogee, coast_limit, no_liftoff, failed, missing };

// The figure a sweep or a map draws for each point, as a reader says it, and
// its unit: the axis or the colour scale is labelled "name (unit)", the
// legend names it.
struct PlotFigure {
  std::string name = "apogee";
  std::string unit = "m";
};

// A moment of a flight marked on its picture: "burnout", "apogee", ...
struct FlightEvent {
  std::string label;
  double time_s = 0;
};

// A part of a rocket's side view, to scale: a closed outline in millimetres,
// x from the nose tip backwards and y from the axis up, and what it is,
// which says how it is filled.
enum class OutlineKind : std::uint8_t { body, fin, guide, motor };
struct PartOutline {
  OutlineKind kind = OutlineKind::body;
  std::vector<double> x_mm;
  std::vector<double> y_mm;
};

// A point marked on the rocket's axis: its CG or its CP, and the label
// written beside it.
enum class MarkKind : std::uint8_t { cg, cp };
struct AxisMark {
  MarkKind kind = MarkKind::cg;
  double x_mm = 0;
  std::string label;
};

// A circle around the pad on a map of landings: the share of the landings
// it holds, in percent, and its radius.
struct LandingCircle {
  double percent = 0;
  double radius_m = 0;
};

struct PictureRequest {
  PictureKind kind = PictureKind::flight;
  std::string format;  // the file's extension in lower case: svg, png or pdf
  PlotSize size;
  // What was drawn; after a line feed, in smaller type, what was flown.
  std::string title;
  std::string x_label;
  std::string y_label;  // a map's second quantity
  // flight: the time; sweep and map: the first quantity's values;
  // histogram: the values counted (the apogees unless x_label says);
  // landing: each flight's landing point downrange (with the wind).
  std::vector<double> x;
  std::vector<double> y;  // map: the second quantity's values
  // flight: height, velocity and acceleration against x, and optionally the
  // downrange distance (a ground-track panel); sweep: one value a
  // point; map: one a cell, cell i * y.size() + j for x[i], y[j].
  std::vector<std::vector<double>> series;
  std::vector<PointStatus> status;    // sweep and map: one a point or cell
  std::vector<FlightEvent> events;    // flight
  PlotFigure figure;                  // sweep and map: what `series` holds
  std::vector<PartOutline> outlines;  // rocket: its parts, drawn in order
  std::vector<AxisMark> marks;        // rocket: its CG and CP
  std::vector<LandingCircle> circles; // landing: the circles around the pad
  double wind_m_s = 0;                // landing: the nominal flight's wind (0: calm)
};

std::string encode_picture_request(const PictureRequest& request);

// False when `bytes` are not a whole request of this build.
bool decode_picture_request(std::string_view bytes, PictureRequest& request);

}  // namespace volo::vsim
