/*
 * Builds thrust curves and evaluates thrust and delivered impulse along them. Each builder sets
 * the points first and then derives the running impulses, so both vectors keep the same length and
 * indexing. A segment found from a time is passed back with that time to read values on its line.
 */
#include "physical/motor_curve.h"

#include <algorithm>

namespace volo::physical {
namespace {

std::vector<double> impulses(const std::vector<CurvePoint>& p) {
  std::vector<double> impulse(p.size(), 0.0);
  for (std::size_t i = 1; i < p.size(); ++i) {
    // Trapezoids are exact for straight lines: (0, 0), (1, 10), (3, 10) give 0, 5, 25.
    impulse[i] = impulse[i - 1] +
                 0.5 * (p[i - 1].thrust_n + p[i].thrust_n) * (p[i].time_s - p[i - 1].time_s);
  }
  return impulse;
}

}  // namespace

ThrustCurve ThrustCurve::from_points(const std::vector<CurvePoint>& points) {
  ThrustCurve c;
  // Empty input becomes the single point (0, 0), with no thrust or impulse.
  if (points.empty() || points.front().time_s > 0) c.points_.push_back({0, 0});
  c.points_.insert(c.points_.end(), points.begin(), points.end());
  c.impulse_ = impulses(c.points_);
  return c;
}

ThrustCurve ThrustCurve::constant(double thrust_n, double burn_s) {
  ThrustCurve c;
  c.points_ = {{0, thrust_n}, {burn_s, thrust_n}};
  c.impulse_ = impulses(c.points_);
  return c;
}

ThrustCurve ThrustCurve::scaled(double factor) const {
  ThrustCurve c = *this;
  for (CurvePoint& p : c.points_) p.thrust_n *= factor;
  // The copied impulses still belong to the unscaled thrusts.
  c.impulse_ = impulses(c.points_);
  return c;
}

double ThrustCurve::peak_thrust_n() const {
  double peak = 0;
  for (const CurvePoint& p : points_) peak = p.thrust_n > peak ? p.thrust_n : peak;
  return peak;
}

int ThrustCurve::segment_at(double time_s) const {
  if (points_.size() < 2) return 0;
  // The first point after `time_s`, by bisection: a curve may be long.
  const auto after = std::upper_bound(points_.begin() + 1, points_.end(), time_s,
                                      [](double t, const CurvePoint& p) { return t < p.time_s; });
  // With times 0, 1, 1, 2, time 1 gives 3 - 1 = 2, skipping the zero-length segment whose width
  // thrust_n would divide by.
  return static_cast<int>(after - points_.begin()) - 1;
}

double ThrustCurve::segment_end_s(int segment) const {
  const int last = static_cast<int>(points_.size()) - 1;
  return points_[segment < last ? segment + 1 : last].time_s;
}

double ThrustCurve::thrust_n(int segment, double time_s) const {
  const int last = static_cast<int>(points_.size()) - 1;
  if (segment >= last) return 0;
  const CurvePoint& a = points_[segment];
  const CurvePoint& b = points_[segment + 1];
  return a.thrust_n + (b.thrust_n - a.thrust_n) * ((time_s - a.time_s) / (b.time_s - a.time_s));
}

double ThrustCurve::impulse_ns(int segment, double time_s) const {
  const int last = static_cast<int>(points_.size()) - 1;
  if (segment >= last) return impulse_[last];
  const CurvePoint& a = points_[segment];
  const double dt = time_s - a.time_s;
  // Adds the partial trapezoid since the segment's start to the impulse stored there.
  return impulse_[segment] + 0.5 * (a.thrust_n + thrust_n(segment, time_s)) * dt;
}

}  // namespace volo::physical
