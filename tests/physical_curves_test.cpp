// The thrust curve and the drag coefficient's curve: the value between two
// points on the straight line through them, constant beyond the ends, and a
// long curve looked up as a short one is.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physical/drag_curve.h"
#include "physical/motor_curve.h"

namespace volo::physical {
namespace {

TEST(PhysicalCurves, DragCoefficientBetweenAndBeyondItsPoints) {
  const DragCoefficient one(std::vector<MachPoint>{{0.5, 0.4}});
  const DragCoefficient three(std::vector<MachPoint>{{0.3, 0.45}, {0.8, 0.5}, {1.1, 0.8}});
  struct Case {
    const DragCoefficient& curve;
    double mach;
    double cd;
  };
  const Case cases[] = {
      {one, 0, 0.4},       {one, 0.5, 0.4},    {one, 2, 0.4},        {one, NAN, 0.4},
      {three, 0, 0.45},    {three, 0.3, 0.45}, {three, 0.55, 0.475}, {three, 0.8, 0.5},
      {three, 0.95, 0.65}, {three, 3, 0.8},    {three, NAN, 0.45},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.curve.at(c.mach), c.cd, 1e-15) << c.mach;
  }
}

TEST(PhysicalCurves, ALongCurveIsLookedUpByItsNeighbours) {
  // Points on a parabola: the value between two is the chord's.
  std::vector<MachPoint> drag;
  std::vector<CurvePoint> thrust;
  const int n = 200000;
  for (int i = 0; i <= n; ++i) {
    const double x = i * 1e-5;
    drag.push_back({x, x * x});
    thrust.push_back({x, 1 + x * x});
  }
  const DragCoefficient cd(drag);
  const ThrustCurve curve = ThrustCurve::from_points(thrust);
  for (const int i : {0, 1, 777, 123456, n - 1}) {
    const double a = i * 1e-5, b = (i + 1) * 1e-5, x = a + 0.25e-5;
    EXPECT_NEAR(cd.at(x), a * a + 0.25 * (b * b - a * a), 1e-15) << i;
    const int segment = curve.segment_at(x);
    EXPECT_EQ(segment, i);
    EXPECT_NEAR(curve.thrust_n(segment, x), 1 + a * a + 0.25 * (b * b - a * a), 1e-12) << i;
    EXPECT_EQ(curve.segment_at(a), i) << "a point starts its segment";
  }
  EXPECT_EQ(curve.segment_at(5), n) << "past the burnout: the last point";
  EXPECT_EQ(curve.segment_at(-1), 0);
}

}  // namespace
}  // namespace volo::physical
