// The volo model: the program's own flight, bit for bit, as a FlightModel
// (flight_model.h). A flight is the six quantities as entered; its outcome
// is the summary collected while it flies; its rows are those of volo's
// table. Many flights fly side by side in the vector unit's lanes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/arithmetic.h"
#include "volo-sim/models/flight_model.h"
#include "volo-sim/models/volo_flight.h"
#include "volo-sim/models/volo_summary_format.h"

namespace volo::vsim {

class VoloModel {
 public:
  using Flight = Quantities;
  using Outcome = VoloSummary;
  using Row = FlightRow;
  struct Options {};  // the volo model has none of its own

  explicit VoloModel(ArithmeticKind kind) : kind_(kind) {}

  static const ModelInfo& description();
  const ModelInfo& info() const { return description(); }
  // The six quantities and, with a motor file, the rocket's mass.
  std::span<const Variable> variables() const;

  // The quantities; the volo model has no options of its own.
  Read<Flight> read_flight(const QuantityTexts& texts, const OptionTexts& options,
                           InputSource source, const std::vector<StudiedQuantity>& studied) const;
  // A batch: the options of the command line once, then each row.
  Read<Options> read_options(const OptionTexts&, InputSource) const { return Options{}; }
  Read<Flight> read_row(const QuantityTexts& texts, const Options& options,
                        const OptionTexts& cells) const;
  const Quantities& quantities(const Flight& flight) const { return flight; }
  // A value of a quantity, read as the dialogue reads an entry.
  Read<StudyValue> read_value(const Variable& variable, std::string_view text) const;
  // The value of a variable in a flight.
  double value(const Flight& flight, const Variable& variable) const;
  // The flight with the variables set to the values, in the order given (the
  // masses on a motor follow the rocket's); a problem when the masses of a
  // rocket's value on the motor are beyond the binary32 range.
  Read<Flight> with_values(const Flight& flight, std::span<const SetValue> values) const;

  Outcome fly(const Flight& flight, const FlyRequest& request, RowSink<Row>& sink,
              FlightPicture* picture) const;
  void fly_many(std::span<const Flight> flights, std::span<Outcome> outcomes) const;
  Outcome unflown() const;

  // The quantities as the group "inputs"; null for none.
  void add_input_fields(Record& record, const Flight* flight) const;
  // A row that could not be read: its quantities' cells as they stand.
  void add_input_texts(Record& record, const CellTexts& cells) const;
  void add_summary_fields(Record& record, const Outcome& outcome) const;
  // A flight that was not flown (a bad batch row): only `status` has a value.
  void add_no_summary_fields(Record& record, std::string_view status) const;
  // The five columns before the floor; false for a row whose values do not
  // all fit (it ends the rows of CSV and JSON).
  bool add_row_fields(Record& record, const Row& row) const;
  // volo's table, byte for byte, whatever the units.
  std::span<const FieldInfo> row_fields(const Flight&) const { return info().row_fields; }
  void table_header(std::string& out, const Flight& flight, Units units,
                    const FlyRequest& request) const;
  void table_row(std::string& out, const Row& row, Units units, const FlyRequest& request) const;
  // The warnings, then the quantities and the summary in plain English.
  void summary_text(std::string& out, const Flight& flight, const Outcome& outcome,
                    Units units) const;
  std::string inputs_text(const Flight& flight, Units units) const;
  std::string fixed_text(const Flight& flight, const std::vector<const Variable*>& varied) const {
    return fixed_quantities_text(flight, varied);
  }
  // The line under a picture's title: the quantities flown (and the motor).
  std::string picture_subtitle(const Flight& flight) const;
  std::string_view flight_title() const { return "Flight"; }

  std::size_t status(const Outcome& outcome) const;
  // The status, with the error's number and text for an error.
  std::string status_text(const Outcome& outcome) const;
  std::optional<double> figure(const Outcome& outcome, std::size_t field) const;
  PointStatus point(const Outcome& outcome) const;
  // The height where a flight without an apogee ended (the coasting limit).
  std::optional<double> end_height(const Outcome& outcome) const;
  // How a flight at the limit ended, without an apogee.
  std::string_view limit_note() const {
    return "still climbing when the coasting limit of 20 s ended the flight";
  }
  // Flights in a block a batch flies side by side, and a study's. A batch's
  // thread holds its block's rows read and written, and the runner a few
  // blocks more per thread waiting for their turn: blocks of 1024 rows held
  // 15 to 22 MB at 15 threads, of 512 rows 11 to 12 MB, as fast.
  static constexpr std::size_t batch_block_size = 512;
  static constexpr std::size_t study_block_size = 256;
  // "error" or "none" for a grid's cell of a flight without an apogee.
  std::string_view no_apogee_word(const Outcome& outcome) const;

  // Nothing to hold for a study: the volo model has no recovery.
  std::string hold_delay(Flight&) const { return {}; }
  // The drag fit: binary32 drag factors.
  Read<DragFitSetup> prepare_drag_fit(Flight& flight) const;
  // The flight with drag factor `drag` in place of its own (the apogee
  // falls as it rises); the flight's drag factor shows the fitted one.
  Flight with_drag(const Flight& flight, double drag) const;
  std::optional<double> apogee(const Outcome& outcome) const;

  ArithmeticKind arithmetic() const { return kind_; }

 private:
  ArithmeticKind kind_;
};

}  // namespace volo::vsim
