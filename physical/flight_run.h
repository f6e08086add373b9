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
  bool end_at_apogee = false;  // the flight ends at its apogee
  bool deploy = true;          // the ejection opens the devices
  // The optimum delay is found from this flight: from its own apogee, or,
  // when a timed ejection changes its climb, from its copy flown on from
  // there without recovery.
  bool find_optimum = true;
  // The speeds wanted at these times (rising), read on the steps' continuous
  // solutions, so that they do not change the steps: the delay study.
  std::vector<double> probe_times;
};

// M is the motion: the point mass's (motion.h) or the turning rocket's
// (turning.h), each with its own state.
template <class M>
class Flight {
 public:
  using S = typename M::StateVector;
  static constexpr std::size_t N = M::size;
  static constexpr bool turns = N > 4;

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
    Found found[8];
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
    double (*value)(const Flight&, const S& y, const S& slope);
    bool rising;
    bool from_zero;
    // Whether it changes the motion where it is found (then the step is cut
    // there).
    bool (*changes_motion)(const Flight&, const S& y);
  };
  static const CrossingEvent crossing_events[];

  // The pad: the lift-off, or none before the motor burns out.
  bool lift_off();
  double liftoff_time(bool& lifts) const;
  // The breaks a step may not cross: the next piece of the propulsion, the
  // timed events and the time limit.
  double next_break() const;
  void advance();
  void coast_to_apogee();
  // The angle of attack at a step's end in the ascent, for the summary's
  // greatest (the steps follow the pitch's swings, several to each).
  void note_angle_of_attack(const S& y);
  void read_probes(const DenseStep<N>& dense, double t_end, const S& y_end);
  // `limit`: the break the step was sized to end on, if it was.
  void accept(const StepResult<N>& step, double step_h, std::optional<double> limit);
  StepEvents find_events(const StepResult<N>& step, double step_h) const;
  void note(Event event, double t, const S& y);
  void change_at_cut(Event event, unsigned& marks);
  void change_at_break(unsigned& marks);
  // The ignitions, burnouts and separations the flight has reached.
  void happen(unsigned& marks);
  // The triggers waiting on the height reached now fire.
  void fire_air_start(unsigned& marks);
  void time_ejection();
  // Whether a motor is still to ignite: till then the speed's greatest is
  // not looked for.
  bool ignition_pending() const;
  // At time t, Mach number `mach` and angle of attack `alpha_rad`, on the
  // present piece; noted once off the rail.
  void note_margin(double t, double mach);
  std::optional<double> margin_cal(double t, double mach, double alpha_rad) const;
  void land(unsigned& marks);
  void end_with_error(std::string_view reason);
  void eject(double t, const S& y, unsigned& marks);
  bool ejects_at_apogee() const;
  bool deploys_at_apogee() const;
  void deploy_at_apogee(double t, const S& y, unsigned& marks);
  // Whether device i waits for its altitude now (not open, nor due to open).
  bool waits_for_altitude(std::size_t i) const;
  bool opens_by_altitude_at(double height_m) const;
  void open_by_altitude(double t, const S& y, unsigned& marks);
  // Opens device i now, or once its delay after now has passed; whether it
  // opened now.
  bool trigger_device(std::size_t index, double t, const S& y);
  void open_device(std::size_t index, double t, const S& y);
  void open_due_devices(unsigned& marks);
  int find_next_altitude_device() const;

  void emit(double t, const S& y, int segment, unsigned events);
  void emit_cadence_before(double t_end, const DenseStep<N>* dense, int segment);
  void finish();
  unsigned warnings() const;

  const FlightSetup& s_;
  Plan plan_;
  FlightObserver* observer_;
  M motion_;
  StepControl control_;
  std::optional<double> ejection_at_;
  // Whether the ejection opens devices: then steps end on it; else it is
  // marked where it falls on a step's continuous solution.
  bool ejection_moves_ = false;

  // The state at the end of the last step.
  double t_ = 0;
  S y_{};
  S k1_{};  // its slope, the next step's first stage
  int segment_ = 0;
  Phase phase_;
  double t_liftoff_ = 0;
  double previous_g_ = 0;  // the rate of change of the speed there
  std::vector<bool> opened_;
  std::vector<std::optional<double>> due_s_;  // when a triggered device opens after its delay
  std::vector<Propulsion::Happening> happened_;
  std::optional<double> air_start_m_;  // the height the next air start waits for
  int next_altitude_ = -1;  // find_next_altitude_device(), kept as devices and the ejection change

  bool past_apogee_ = false, max_velocity_found_ = false;
  bool ejected_ = false, ended_ = false;
  bool coasted_ = false;  // a copy flew on to the apogee without recovery
  std::optional<double> coast_apogee_time_s_;
  double landing_descent_m_s_ = 0;  // the vertical speed on touching the ground
  double ascent_speed_ = 0;
  std::size_t next_probe_ = 0;
  std::vector<std::optional<double>> probe_speeds_;

  long next_row_ = 0;
  bool cadence_row_at_end_ = false;  // a cadence row falls where the step ends
  FlightSummary out_;
};

}  // namespace volo::physical
