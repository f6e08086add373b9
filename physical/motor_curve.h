// The motor's thrust against time: straight lines between points, zero after
// the last one. A motor file's curve starts from an implied (0, 0); a constant
// thrust is the two points (0, F) and (burn, F). The impulse delivered up to a
// time is the curve's exact integral, and the mass falls in proportion to it.
#pragma once

#include <vector>

namespace volo::physical {

struct CurvePoint {
  double time_s;
  double thrust_n;
};

class ThrustCurve {
 public:
  ThrustCurve() = default;
  // The curve of a motor file: times rising, (0, 0) added in front unless the
  // first point is at time 0.
  static ThrustCurve from_points(const std::vector<CurvePoint>& points);
  // `thrust_n` from time 0 to `burn_s`.
  static ThrustCurve constant(double thrust_n, double burn_s);
  // The same curve with every thrust multiplied by `factor`.
  ThrustCurve scaled(double factor) const;

  double burn_time_s() const { return points_.empty() ? 0 : points_.back().time_s; }
  double total_impulse_ns() const { return impulse_.empty() ? 0 : impulse_.back(); }
  double peak_thrust_n() const;
  const std::vector<CurvePoint>& points() const { return points_; }

  // The segment that holds `time_s`: i for [t_i, t_i+1), and the last index
  // (points - 1) from the burnout on, where the thrust is 0.
  int segment_at(double time_s) const;
  // The end of segment i (the next point's time; the burnout for the last).
  double segment_end_s(int segment) const;
  // Thrust and impulse delivered at `time_s` on segment i's straight line
  // (also at its end, where the next segment may start from another value).
  double thrust_n(int segment, double time_s) const;
  double impulse_ns(int segment, double time_s) const;

 private:
  std::vector<CurvePoint> points_;
  std::vector<double> impulse_;  // delivered up to each point
};

}  // namespace volo::physical
