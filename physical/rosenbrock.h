// The Rosenbrock pair RODAS4 (Hairer and Wanner, Solving Ordinary
// Differential Equations II, section IV.7, coefficients of their table 7.3):
// six stages, each a linear system with the matrix I / (gamma h) - J (J the
// Jacobian at the step's start, gamma = 1/4), of which the first takes the
// step's starting slope and five evaluate the derivative; a solution of order
// four and one of order three embedded for the error estimate, and a
// continuous solution of order three. It is L-stable and stiffly accurate:
// where the motion relaxes far faster than the step (a parachute's drag
// bringing the speed to its terminal value), the solution follows the relaxed
// motion, where an explicit pair is held to short steps by its stability.
#pragma once

#include "physical/integrator.h"

namespace volo::physical {

// The matrix of every stage is I / (rosenbrock_gamma h) - J.
inline constexpr double rosenbrock_gamma = 0.25;
// The embedded solution is of order three: its local error grows as h^4.
inline constexpr int rosenbrock_error_order = 4;
// The error estimate of a step whose stages' matrix is singular, which is
// not tried: far above the tolerance, so that the next try is as short as
// the step control allows.
inline constexpr double singular_step_error = 1e30;

// A step from y0 rejected without being tried.
template <std::size_t N>
StepResult<N> singular_step(const Vector<N>& y0, const Vector<N>& k1) {
  StepResult<N> out;
  out.y = y0;
  out.slope = k1;
  out.error = singular_step_error;
  out.error_order = rosenbrock_error_order;
  return out;
}

// One step of size h from (t0, y0) whose slope there is k1. f(t, y) returns
// dy/dt; solve(r) returns (I / (gamma h) - J)^-1 r for this step's h and the
// Jacobian J at (t0, y0). The derivative must not depend on the time
// explicitly (the pair's terms for it are left out): a motion whose forces
// change with the time alone is not stepped with it. f is called five times,
// and once more at t0 + h for an accepted step's end.
//
// The stages in the variables u_i of Hairer and Wanner's implementation,
// with S = (I / (gamma h) - J)^-1:
//   u_i = S (f(y0 + sum_j<i a_ij u_j) + sum_j<i c_ij u_j / h),
// whose a_i, for the fifth and sixth stages, make the fifth stage's point
// y0 + sum a_5j u_j, the sixth's that plus u5, and the solution that plus u6:
// u6 is the error estimate.
//
// `error_weights` multiply the error estimate's components before they are
// scaled by the tolerance: a weight below 1 holds that component to a looser
// tolerance (none given: every component to `tol`).
template <std::size_t N, class F, class Solve>
StepResult<N> rosenbrock_step(F&& f, Solve&& solve, double t0, const Vector<N>& y0,
                              const Vector<N>& k1, double h, Tolerance tol,
                              const Vector<N>* error_weights = nullptr) {
  constexpr double a21 = 1.544, a31 = 0.9466785280815826, a32 = 0.2557011698983284,
                   a41 = 3.314825187068521, a42 = 2.896124015972201, a43 = 0.9986419139977817,
                   a51 = 1.221224509226641, a52 = 6.019134481288629, a53 = 12.53708332932087,
                   a54 = -0.6878860361058950;
  constexpr double c21 = -5.6688, c31 = -2.430093356833875, c32 = -0.2063599157091915,
                   c41 = -0.1073529058151375, c42 = -9.594562251023355, c43 = -20.47028614809616,
                   c51 = 7.496443313967647, c52 = -10.24680431464352, c53 = -33.99990352819905,
                   c54 = 11.70890893206160, c61 = 8.083246795921522, c62 = -7.981132988064893,
                   c63 = -31.52159432874371, c64 = 16.31930543123136, c65 = -6.058818238834054;
  // The continuous solution's terms.
  constexpr double d21 = 10.12623508344586, d22 = -7.487995877610167, d23 = -34.80091861555747,
                   d24 = -7.992771707568823, d25 = 1.025137723295662, d31 = -0.6762803392801253,
                   d32 = 6.087714651680015, d33 = 16.43084320892478, d34 = 24.76722511418386,
                   d35 = -6.594389125716872;
  const double inverse_h = 1 / h;
  const double t1 = t0 + h;  // the time is not read (the motion is autonomous)
  Vector<N> y, r;
  const Vector<N> u1 = solve(k1);
  for (std::size_t i = 0; i < N; ++i) y[i] = y0[i] + a21 * u1[i];
  Vector<N> g = f(t1, y);
  for (std::size_t i = 0; i < N; ++i) r[i] = g[i] + c21 * u1[i] * inverse_h;
  const Vector<N> u2 = solve(r);
  for (std::size_t i = 0; i < N; ++i) y[i] = y0[i] + (a31 * u1[i] + a32 * u2[i]);
  g = f(t1, y);
  for (std::size_t i = 0; i < N; ++i) r[i] = g[i] + (c31 * u1[i] + c32 * u2[i]) * inverse_h;
  const Vector<N> u3 = solve(r);
  for (std::size_t i = 0; i < N; ++i) y[i] = y0[i] + (a41 * u1[i] + a42 * u2[i] + a43 * u3[i]);
  g = f(t1, y);
  for (std::size_t i = 0; i < N; ++i) {
    r[i] = g[i] + (c41 * u1[i] + c42 * u2[i] + c43 * u3[i]) * inverse_h;
  }
  const Vector<N> u4 = solve(r);
  for (std::size_t i = 0; i < N; ++i) {
    y[i] = y0[i] + (a51 * u1[i] + a52 * u2[i] + a53 * u3[i] + a54 * u4[i]);
  }
  g = f(t1, y);
  for (std::size_t i = 0; i < N; ++i) {
    r[i] = g[i] + (c51 * u1[i] + c52 * u2[i] + c53 * u3[i] + c54 * u4[i]) * inverse_h;
  }
  const Vector<N> u5 = solve(r);
  for (std::size_t i = 0; i < N; ++i) y[i] = y[i] + u5[i];
  g = f(t1, y);
  for (std::size_t i = 0; i < N; ++i) {
    r[i] = g[i] + (c61 * u1[i] + c62 * u2[i] + c63 * u3[i] + c64 * u4[i] + c65 * u5[i]) * inverse_h;
  }
  const Vector<N> u6 = solve(r);
  StepResult<N> out;
  for (std::size_t i = 0; i < N; ++i) out.y[i] = y[i] + u6[i];
  if (error_weights) {
    Vector<N> weighted;
    for (std::size_t i = 0; i < N; ++i) weighted[i] = u6[i] * (*error_weights)[i];
    out.error = scaled_error(y0, out.y, weighted, tol);
  } else {
    out.error = scaled_error(y0, out.y, u6, tol);
  }
  out.error_order = rosenbrock_error_order;
  out.slope = k1;
  if (out.error <= 1) {
    out.slope = f(t1, out.y);
    // y(theta) = (1 - theta) y0 + theta (y1 + (1 - theta) (r2 + theta r3)).
    DenseStep<N>& d = out.dense;
    d.t0 = t0;
    d.h = h;
    for (std::size_t i = 0; i < N; ++i) {
      d.r[0][i] = y0[i];
      d.r[1][i] = out.y[i] - y0[i];
      d.r[2][i] = d21 * u1[i] + d22 * u2[i] + d23 * u3[i] + d24 * u4[i] + d25 * u5[i];
      d.r[3][i] = d31 * u1[i] + d32 * u2[i] + d33 * u3[i] + d34 * u4[i] + d35 * u5[i];
      d.r[4][i] = 0;
    }
  }
  return out;
}

}  // namespace volo::physical
