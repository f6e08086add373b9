// The rocket's thrust and mass against time, all its motors and stages
// together: a sequence of pieces, each ending where any motor's thrust curve
// has a point, a motor ignites or burns out, or a stage separates, so that on
// each piece the thrust is a straight line and the mass and its moments
// (vehicle.h) fall by the integral of a straight line. The flight's steps end
// on the pieces' ends, as they do on a thrust curve's points.
//
// A plain set-up is one motor in one stage: the full mass at ignition, the
// empty one at burnout. A vehicle's ignitions and separations are timed from
// their triggers; those that wait on an air start (a trigger by altitude)
// are timed once it fires, and the flight then takes the propulsion made
// with it.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "physical/motor_curve.h"
#include "physical/vehicle.h"

namespace volo::physical {

class Propulsion {
 public:
  // On [start_s, the next piece's start), the last piece for ever after.
  struct Piece {
    double start_s = 0;
    double end_s = std::numeric_limits<double>::infinity();
    double thrust0_n = 0, thrust1_n = 0;  // at its two ends, the limits from within
    // The rates at which the mass and its moments fall, at its two ends.
    MassMoments flow0, flow1;
    MassMoments at_start;
    // The part of the base the motors' exhaust fills, at its two ends.
    double exhaust0_m2 = 0, exhaust1_m2 = 0;
    int lowest_stage = 0;  // the stages from 0 to this one are attached
  };

  // Something that happens where a piece begins, which the flight marks.
  enum class Kind { ignition, burnout, separation };
  struct Happening {
    double time_s;
    Kind kind;
    int stage;
  };

  // The plain set-up's: one motor in one stage, `full_kg` at ignition and
  // `empty_kg` at burnout, in proportion to the impulse delivered.
  Propulsion(const ThrustCurve& thrust, double full_kg, double empty_kg);
  // A vehicle's, with the altitude triggers fired so far: `fired_s` holds,
  // for each motor and then for each stage, the time its trigger's altitude
  // was reached (none: not yet, or not an altitude trigger).
  explicit Propulsion(std::shared_ptr<const Vehicle> vehicle,
                      std::vector<std::optional<double>> fired_s = {});

  const std::vector<Piece>& pieces() const { return pieces_; }
  int last_segment() const { return static_cast<int>(pieces_.size()) - 1; }
  // The piece that holds `time_s` (the first for times before it).
  int segment_at(double time_s) const;
  double segment_end_s(int segment) const { return pieces_[segment].end_s; }
  // Whether no motor thrusts from this piece on (none is waiting on an air
  // start either).
  bool burnt_out(int segment) const { return segment == last_segment() && !awaits_altitude(); }

  double thrust_n(int segment, double t) const {
    const Piece& p = pieces_[segment];
    if (segment == last_segment()) return 0;
    return p.thrust0_n + (p.thrust1_n - p.thrust0_n) * fraction(p, t);
  }
  double mass_kg(int segment, double t) const {
    const Piece& p = pieces_[segment];
    if (segment == last_segment()) return p.at_start.mass_kg;
    const double flow = p.flow0.mass_kg + (p.flow1.mass_kg - p.flow0.mass_kg) * fraction(p, t);
    return p.at_start.mass_kg - 0.5 * (p.flow0.mass_kg + flow) * (t - p.start_s);
  }
  MassMoments moments(int segment, double t) const;
  // The mass, CG and pitch inertia with their rates (airframe.h).
  BodyMass body_mass(int segment, double t) const;
  double exhaust_area_m2(int segment, double t) const {
    const Piece& p = pieces_[segment];
    if (segment == last_segment()) return 0;
    return p.exhaust0_m2 + (p.exhaust1_m2 - p.exhaust0_m2) * fraction(p, t);
  }
  int lowest_stage(int segment) const { return pieces_[segment].lowest_stage; }

  // The mass once everything known has burnt and separated.
  double final_mass_kg() const { return pieces_.back().at_start.mass_kg; }
  // The burnout the summary and the ejection delay count from: that of the
  // top stage's motors, or of the last motor to burn where the top stage has
  // none. Infinite while it waits on an air start.
  double burnout_s() const { return burnout_s_; }
  // A vehicle's own ejection: the first charge of the top stage's motors;
  // none when they are plugged, or for a plain set-up.
  std::optional<double> ejection_s() const { return ejection_s_; }
  // The average thrust of the motors lit at the launch.
  double launch_thrust_n() const { return launch_thrust_n_; }
  const std::vector<Happening>& happenings() const { return happenings_; }

  // The lowest altitude at which a trigger waits, while the stage it
  // belongs to is still attached at `time_s`; none when no trigger waits.
  std::optional<double> next_altitude(double time_s) const;
  bool awaits_altitude() const { return awaiting_altitude_; }
  // The propulsion once the triggers at or below `height_m` have fired at
  // `time_s`.
  Propulsion fired_at(double time_s, double height_m) const;

  const Vehicle* vehicle() const { return vehicle_.get(); }

 private:
  static double fraction(const Piece& p, double t) {
    return (t - p.start_s) / (p.end_s - p.start_s);
  }
  void time_triggers();
  std::optional<double> event_s(const Trigger& trigger, std::size_t index) const;
  bool attached(int stage, double time_s) const;
  void build_pieces();
  void list_happenings();

  std::shared_ptr<const Vehicle> vehicle_;
  std::vector<std::optional<double>> fired_s_;
  std::vector<Piece> pieces_;
  std::vector<Happening> happenings_;
  std::vector<std::optional<double>> ignition_s_;    // each motor's, once timed
  std::vector<std::optional<double>> separation_s_;  // each stage's
  double burnout_s_ = 0;
  std::optional<double> ejection_s_;
  double launch_thrust_n_ = 0;
  bool awaiting_altitude_ = false;
};

}  // namespace volo::physical
