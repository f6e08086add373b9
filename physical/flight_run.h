// One flight being flown: its state, its steps and its events. Each step is
// tried by the step control; an accepted step is searched for the events it
// holds (the table in flight_events.cpp), rows are written on its continuous
// solution, and the earliest event that changes the motion cuts it short:
// the phase changes there and the next step starts from it.
#pragma once

#include <optional>
#include <vector>

#include "physical/flight.h"
#include "physical/motion.h"
#include "physical/step_control.h"

namespace volo::physical {

// What a flight is flown for, beyond its setup.
struct Plan {
  bool end_at_apogee = false;       // no recovery device
  bool deploy = true;               // ejection opens the devices
  std::vector<double> probe_times;  // rising: speeds wanted there (delay study)
};

class Flight {
 public:
  Flight(const FlightSetup& setup, Plan plan, FlightObserver* observer);

  FlightSummary run();
  const std::vector<std::optional<double>>& probe_speeds() const { return probe_speeds_; }

 private:
  // An event located within a step.
  struct Found {
    double theta;
    Event event;
  };
  struct StepEvents {
    Found found[6];
    int count = 0;
    double cut = 2;  // theta of the earliest event that changes the motion; above 1: none
    Event cut_event{};
  };
  // An event found where a function of the motion crosses 0 within a step:
  // falling, from above 0 to 0 or below; rising, from below 0 to 0 or above;
  // from 0 itself, where `from_zero`, to the other side (found at the start).
  struct CrossingEvent {
    Event event;
    bool (*armed)(const Flight&);  // whether it is looked for now
    double (*value)(const Flight&, const State& y, const State& slope);
    bool rising;
    bool from_zero;
    bool (*changes_motion)(const Flight&);  // whether the step is cut there
  };
  static const CrossingEvent crossing_events[];

  // The pad: the lift-off, or none before the motor burns out.
  bool lift_off();
  double liftoff_time(bool& lifts) const;
  // The breaks a step may not cross: the next point of the curve, the timed
  // events and the time limit.
  double next_break() const;
  void advance();
  // `limit`: the break the step was sized to end on, if it was.
  void accept(const StepResult<4>& step, double step_h, std::optional<double> limit);
  StepEvents find_events(const StepResult<4>& step, double step_h) const;
  void note(Event event, double t, const State& y);
  void change_at_cut(Event event, unsigned& marks);
  void change_at_break(unsigned& marks);
  void land(unsigned& marks);
  void end_with_error(std::string_view reason);
  void eject(double t, const State& y);
  void open_device(std::size_t index, double t);
  int next_altitude_device() const;

  void emit(double t, const State& y, int segment, unsigned events);
  void emit_cadence_before(double t_end, const DenseStep<4>* dense, int segment);
  void finish();

  const FlightSetup& s_;
  Plan plan_;
  FlightObserver* observer_;
  Motion motion_;
  StepControl control_;
  std::vector<double> breaks_;  // the planned times, rising
  std::optional<double> ejection_at_;

  // The state at the end of the last step.
  double t_ = 0;
  State y_{};
  State k1_{};  // its slope, the next step's first stage
  int segment_ = 0;
  Phase phase_;
  double t_liftoff_ = 0;
  double previous_g_ = 0;  // the rate of change of the speed there
  std::vector<bool> opened_;

  bool burnt_out_ = false, past_apogee_ = false, max_velocity_found_ = false;
  bool ejected_ = false, ended_ = false;
  double ascent_speed_ = 0;
  std::size_t next_probe_ = 0;
  std::vector<std::optional<double>> probe_speeds_;

  long next_row_ = 0;
  bool cadence_row_at_end_ = false;  // a cadence row falls where the step ends
  FlightSummary out_;
};

}  // namespace volo::physical
