// The physical model (--model physical) as a FlightModel (flight_model.h): a
// point mass in the vertical plane of the wind, on the motor file's thrust
// curve, through the standard atmosphere, off a rail, down under its
// parachutes (physical/flight.h). A flight is the quantities and the model's
// options (rail, site, drag curve, wind, recovery, rows' interval), read and
// checked into the flight's set-up; or a design (--design, design_source.h),
// whose set-up the design gives and the options given change. Its outcome is
// the flight's summary. Batch rows may name a design or not, one row from
// another.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "physical/flight.h"
#include "volo-sim/models/design_source.h"
#include "volo-sim/models/flight_model.h"
#include "volo-sim/models/volo_summary_format.h"

namespace volo::vsim {

// The options as read: each number given (none: the model's default), the
// drag curve read from its file, the wind's profile, and what names a
// design.
struct PhysicalOptions {
  std::vector<std::optional<double>> values;  // by the order of the model's inputs
  std::string drag_curve_file;                // empty: the constant Cd of the quantities
  std::optional<physical::DragCoefficient> drag_curve;
  std::optional<bool> constant_wind;  // --wind-profile: constant (true) or power
  // The design's file (none: the flight is given by the quantities), its
  // configuration and stored simulation; the motor is the quantities'.
  std::optional<std::string> design;
  std::optional<std::string> config;
  std::optional<std::string> simulation;
};

// A physical flight is given by the quantities (a motor file's curve and
// masses, or a constant thrust, and the rocket's mass, diameter and drag),
// or by a design: then `design` holds it, and the quantities are empty but
// for the motor's name.
struct PhysicalFlight {
  Quantities quantities;
  PhysicalOptions options;
  std::shared_ptr<const DesignSource> design;
  physical::FlightSetup setup;
  bool motor_curve = false;  // the thrust is the motor file's curve, else constant
  // Why the flight cannot be flown (a study's point or draw whose values
  // the model cannot fly); empty when it can.
  std::string unflyable;
  // The delay was held at the one recommended for the flight (a study's).
  bool delay_held = false;
};

struct PhysicalOutcome {
  physical::FlightSummary summary;
  std::string warnings;  // their names joined by ';'
  bool flown = false;    // false: the flight could not be flown (status invalid)
};

class PhysicalModel {
 public:
  using Flight = PhysicalFlight;
  using Outcome = PhysicalOutcome;
  using Row = physical::Row;
  using Options = PhysicalOptions;

  static const ModelInfo& description();
  const ModelInfo& info() const { return description(); }
  std::span<const Variable> variables() const;

  Read<Flight> read_flight(const QuantityTexts& texts, const OptionTexts& options,
                           InputSource source, const std::vector<StudiedQuantity>& studied) const;
  // The options alone, checked once for every row of a batch; a row's own
  // cells are then read over them.
  Read<PhysicalOptions> read_options(const OptionTexts& texts, InputSource source) const;
  Read<Flight> make_flight(Quantities quantities, PhysicalOptions options,
                           InputSource source) const;
  // A batch row: its quantities, and its cells of the options over those of
  // the command line.
  Read<Flight> read_row(const QuantityTexts& texts, const Options& options,
                        const OptionTexts& cells) const;
  const Quantities& quantities(const Flight& flight) const { return flight.quantities; }
  // A design's flight: the design the options name, with the motor the
  // quantities' texts name in place of its own, and no other quantity.
  Read<Flight> design_flight(const QuantityTexts& texts, PhysicalOptions options,
                             InputSource source) const;

  Read<StudyValue> read_value(const Variable& variable, std::string_view text) const;
  double value(const Flight& flight, const Variable& variable) const;
  // A point the model cannot fly (a mass not above 0, an option beyond its
  // range) is a flight marked unflyable; a problem is a study it cannot
  // make at all (the burn time of a motor's thrust curve varied).
  Read<Flight> with_values(const Flight& flight, std::span<const SetValue> values) const;
  // Without --delay, the delay recommended for this flight, held for every
  // flight a study makes from it; the note that says so (empty: none held).
  std::string hold_delay(Flight& flight) const;

  Outcome fly(const Flight& flight, const FlyRequest& request, RowSink<Row>& sink,
              FlightPicture* picture) const;
  void fly_many(std::span<const Flight> flights, std::span<Outcome> outcomes) const;
  Outcome unflown() const { return {}; }

  void add_input_fields(Record& record, const Flight* flight) const;
  void add_input_texts(Record& record, const CellTexts& cells) const;
  void add_summary_fields(Record& record, const Outcome& outcome) const;
  void add_no_summary_fields(Record& record, std::string_view status) const;
  bool add_row_fields(Record& record, const Row& row) const;
  // A turning flight's rows add its angle of attack, pitch and pitch rate.
  std::span<const FieldInfo> row_fields(const Flight& flight) const;
  void table_header(std::string& out, const Flight& flight, Units units,
                    const FlyRequest& request) const;
  void table_row(std::string& out, const Row& row, Units units, const FlyRequest& request) const;
  void summary_text(std::string& out, const Flight& flight, const Outcome& outcome,
                    Units units) const;
  std::string inputs_text(const Flight& flight, Units units) const;
  // What a sweep's flights share, all but the varied: the quantities, or
  // the design.
  std::string fixed_text(const Flight& flight, const std::vector<const Variable*>& varied) const;
  std::string picture_subtitle(const Flight& flight) const;
  std::string_view flight_title() const { return "Physical flight"; }

  std::size_t status(const Outcome& outcome) const;
  std::string status_text(const Outcome& outcome) const;
  std::optional<double> figure(const Outcome& outcome, std::size_t field) const;
  PointStatus point(const Outcome& outcome) const;
  std::optional<double> end_height(const Outcome& outcome) const;
  std::string_view no_apogee_word(const Outcome& outcome) const;
  std::string_view limit_note() const {
    return "still in the air when the time limit of 3600 s ended the flight";
  }
  // A physical flight takes some tens of microseconds: blocks of 64 flights,
  // a few milliseconds, so that the threads do not queue for the next job at
  // every flight and a signal still stops a batch or a study promptly, after
  // the blocks in hand.
  static constexpr std::size_t batch_block_size = 64;
  static constexpr std::size_t study_block_size = 64;

  // Refuses a drag curve; holds the delay at the one given or at the one
  // recommended for a first guess of the Cd, and says which.
  Read<DragFitSetup> prepare_drag_fit(Flight& flight) const;
  Flight with_drag(const Flight& flight, double drag) const;
  std::optional<double> apogee(const Outcome& outcome) const;
};

}  // namespace volo::vsim
