// The Dormand-Prince 5(4) pair (Dormand and Prince, 1980): seven stages of
// which the last is the first of the next step, a fifth-order solution, a
// fourth-order one embedded for the error estimate, and its continuous
// extension of order four (Hairer, Norsett and Wanner, Solving Ordinary
// Differential Equations I, section II.6) on which events are located.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace volo::physical {

template <std::size_t N>
using Vector = std::array<double, N>;

// The continuous solution over one step, y(t0 + theta h) for theta in [0, 1].
template <std::size_t N>
struct DenseStep {
  double t0 = 0;
  double h = 0;
  std::array<Vector<N>, 5> r{};

  Vector<N> at(double theta) const {
    const double u = 1 - theta;
    Vector<N> y;
    for (std::size_t i = 0; i < N; ++i) {
      y[i] = r[0][i] + theta * (r[1][i] + u * (r[2][i] + theta * (r[3][i] + u * r[4][i])));
    }
    return y;
  }
  // dy/dt at theta: at 0 and 1 the derivatives the step began and ended with.
  Vector<N> slope(double theta) const {
    const double u = 1 - theta;
    Vector<N> d;
    for (std::size_t i = 0; i < N; ++i) {
      const double p = r[3][i] + u * r[4][i];
      const double q = r[2][i] + theta * p;
      const double rr = r[1][i] + u * q;
      const double dq = p - theta * r[4][i];
      const double dr = u * dq - q;
      d[i] = (rr + theta * dr) / h;
    }
    return d;
  }
  double time(double theta) const { return t0 + theta * h; }
  // The cubic through (t0, y0) and (t0 + h, y1) with the slopes k0 and k1
  // there (r[4], a quartic term, left 0).
  void hermite(double t_start, double step_h, const Vector<N>& y0, const Vector<N>& k0,
               const Vector<N>& y1, const Vector<N>& k1) {
    t0 = t_start;
    h = step_h;
    for (std::size_t i = 0; i < N; ++i) {
      const double dy = y1[i] - y0[i];
      const double bspl = step_h * k0[i] - dy;
      r[0][i] = y0[i];
      r[1][i] = dy;
      r[2][i] = bspl;
      r[3][i] = dy - step_h * k1[i] - bspl;
      r[4][i] = 0;
    }
  }
};

template <std::size_t N>
struct StepResult {
  Vector<N> y;          // the fifth-order solution at t0 + h
  Vector<N> slope;      // f there (the next step's first stage)
  double error = 0;     // root-mean-square of the error over atol + rtol |y|
  int error_order = 0;  // the power of h the error estimate grows with
  DenseStep<N> dense;   // filled in for an accepted step
};

struct Tolerance {
  double relative;
  double absolute;
};

// The root-mean-square of a step's error estimate e, each component over
// atol + rtol times the larger of its magnitudes at the step's ends.
template <std::size_t N>
double scaled_error(const Vector<N>& y0, const Vector<N>& y1, const Vector<N>& e, Tolerance tol) {
  double sum = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const double y_abs = std::fabs(y0[i]) > std::fabs(y1[i]) ? std::fabs(y0[i]) : std::fabs(y1[i]);
    const double scaled = e[i] / (tol.absolute + tol.relative * y_abs);
    sum += scaled * scaled;
  }
  return std::sqrt(sum / N);
}

// The Dormand-Prince pair's embedded solution is of order four: its local
// error grows as h^5.
inline constexpr int dormand_prince_error_order = 5;

// One step of size h from (t0, y0) whose slope there is k1. f(t, y) returns
// dy/dt; it is called six times, the last at t0 + h.
template <std::size_t N, class F>
StepResult<N> dormand_prince_step(F&& f, double t0, const Vector<N>& y0, const Vector<N>& k1,
                                  double h, Tolerance tol) {
  constexpr double c2 = 1.0 / 5, c3 = 3.0 / 10, c4 = 4.0 / 5, c5 = 8.0 / 9;
  constexpr double a21 = 1.0 / 5;
  constexpr double a31 = 3.0 / 40, a32 = 9.0 / 40;
  constexpr double a41 = 44.0 / 45, a42 = -56.0 / 15, a43 = 32.0 / 9;
  constexpr double a51 = 19372.0 / 6561, a52 = -25360.0 / 2187, a53 = 64448.0 / 6561,
                   a54 = -212.0 / 729;
  constexpr double a61 = 9017.0 / 3168, a62 = -355.0 / 33, a63 = 46732.0 / 5247, a64 = 49.0 / 176,
                   a65 = -5103.0 / 18656;
  constexpr double a71 = 35.0 / 384, a73 = 500.0 / 1113, a74 = 125.0 / 192, a75 = -2187.0 / 6784,
                   a76 = 11.0 / 84;
  constexpr double e1 = 71.0 / 57600, e3 = -71.0 / 16695, e4 = 71.0 / 1920, e5 = -17253.0 / 339200,
                   e6 = 22.0 / 525, e7 = -1.0 / 40;
  constexpr double d1 = -12715105075.0 / 11282082432.0, d3 = 87487479700.0 / 32700410799.0,
                   d4 = -10690763975.0 / 1880347072.0, d5 = 701980252875.0 / 199316789632.0,
                   d6 = -1453857185.0 / 822651844.0, d7 = 69997945.0 / 29380423.0;
  Vector<N> y;
  for (std::size_t i = 0; i < N; ++i) y[i] = y0[i] + h * (a21 * k1[i]);
  const Vector<N> k2 = f(t0 + c2 * h, y);
  for (std::size_t i = 0; i < N; ++i) y[i] = y0[i] + h * (a31 * k1[i] + a32 * k2[i]);
  const Vector<N> k3 = f(t0 + c3 * h, y);
  for (std::size_t i = 0; i < N; ++i) {
    y[i] = y0[i] + h * (a41 * k1[i] + a42 * k2[i] + a43 * k3[i]);
  }
  const Vector<N> k4 = f(t0 + c4 * h, y);
  for (std::size_t i = 0; i < N; ++i) {
    y[i] = y0[i] + h * (a51 * k1[i] + a52 * k2[i] + a53 * k3[i] + a54 * k4[i]);
  }
  const Vector<N> k5 = f(t0 + c5 * h, y);
  for (std::size_t i = 0; i < N; ++i) {
    y[i] = y0[i] + h * (a61 * k1[i] + a62 * k2[i] + a63 * k3[i] + a64 * k4[i] + a65 * k5[i]);
  }
  const double t1 = t0 + h;
  const Vector<N> k6 = f(t1, y);
  StepResult<N> out;
  for (std::size_t i = 0; i < N; ++i) {
    out.y[i] = y0[i] + h * (a71 * k1[i] + a73 * k3[i] + a74 * k4[i] + a75 * k5[i] + a76 * k6[i]);
  }
  out.slope = f(t1, out.y);
  const Vector<N>& k7 = out.slope;
  Vector<N> e;
  for (std::size_t i = 0; i < N; ++i) {
    e[i] = h * (e1 * k1[i] + e3 * k3[i] + e4 * k4[i] + e5 * k5[i] + e6 * k6[i] + e7 * k7[i]);
  }
  out.error = scaled_error(y0, out.y, e, tol);
  out.error_order = dormand_prince_error_order;
  if (out.error <= 1) {
    // The continuous extension: the cubic through the ends and a quartic
    // term from the stages.
    DenseStep<N>& d = out.dense;
    d.hermite(t0, h, y0, k1, out.y, k7);
    for (std::size_t i = 0; i < N; ++i) {
      d.r[4][i] = h * (d1 * k1[i] + d3 * k3[i] + d4 * k4[i] + d5 * k5[i] + d6 * k6[i] + d7 * k7[i]);
    }
  }
  return out;
}

}  // namespace volo::physical
