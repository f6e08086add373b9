// The flight models of volo-sim and what every command asks of them. A
// command (fly, batch, sweep, fit-drag, disperse) is written once, as a
// template over a FlightModel; the volo model and the physical model are two
// implementations, and a new model or a new source of a model's inputs is
// one more, with no edit to any command.
//
// A model works on three things of its own: a Flight (the inputs of one
// flight, read and checked: the six quantities and the model's options), an
// Outcome (how that flight went: its summary) and a Row (one row of its
// flight). It describes itself in a ModelInfo (descriptions.h): its options
// and batch columns, its variables, the fields of its rows and summary,
// its statuses and warnings; the commands take every name, unit and word
// from there and from the model's own operations below, never their own.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "volo-sim/input/quantities.h"
#include "volo-sim/models/descriptions.h"
#include "volo-sim/models/volo_summary_format.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/pictures/chart.h"
#include "volo-sim/pictures/plot_request.h"

namespace volo::vsim {

// A quantity or an input of a model that a study sets: sweep varies it,
// disperse spreads it, fit-drag finds it.
struct Variable {
  std::string_view name;                   // "thrust", "wind"
  const QuantityInfo* quantity = nullptr;  // one of the quantities (read as entries)
  const InputInfo* input = nullptr;        // else an input of the model (a decimal)
  Measure measure = Measure::plain;
  std::string_view unit;  // of a plain measure
  Variation variation;
};

// "burn time (s)", "wind (m/s)": the variable as an axis or a table names it.
std::string variable_label(const Variable& variable);

// The text of the quantities that are not varied: "burn 1 s, full 60 g, ...".
std::string fixed_quantities_text(const Quantities& nominal,
                                  const std::vector<const Variable*>& varied);

// A value a study gives a variable, and the text it was made from: a
// quantity's is the binary32 the dialogue stores for the text, exactly.
struct StudyValue {
  std::string text;
  double value = 0;
};

// A variable and the value a study sets it to (with its text, for messages).
struct SetValue {
  const Variable* variable = nullptr;
  double value = 0;
  std::string_view text;
};

// The texts of the models' own options, as given on the command line (or,
// for a batch row, in its cells), by the option's name.
struct OptionTexts {
  std::vector<std::pair<std::string_view, std::string>> given;

  const std::string* find(std::string_view name) const {
    for (const auto& [n, text] : given) {
      if (n == name) return &text;
    }
    return nullptr;
  }
};

// How a model reads: from the command line, a batch row or a study's
// values; the messages name options, columns or the study's argument.
enum class InputSource { command_line, batch_row, study };

// The prefix a message gives an input's name: "--", "column ".
std::string input_name(const InputInfo& input, InputSource source);

// What fly asks for: volo's row cadence, rows at all (none for
// --summary-only), the row interval of a model with one, a trace of the
// flight for a picture, and how many threads it may use.
struct FlyRequest {
  int every = 100;
  bool rows = true;
  bool wide = false;  // a table of every column instead of those a person reads
  bool trace = false;
  unsigned threads = 1;
  // The table format's default row interval may differ from CSV and JSON's.
  bool table = false;
};

// Where a flight's rows go as it makes them.
template <class Row>
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Before the first row, when the table would print its header.
  virtual void start() = 0;
  virtual void row(const Row& row) = 0;
};

// A flight drawn for a picture: its trace and the events marked on it.
struct FlightPicture {
  FlightTrace trace;
  std::vector<FlightEvent> events;
};

// The answer of a drag fit's search to the commands: the variable fit-drag
// finds, the precision of its values, and a note on how the flight was held
// during the search (the physical model's delay), with its fields.
struct DragFitSetup {
  bool binary32 = true;  // the values searched: binary32, else binary64
  std::string label;     // "Drag factor", "Drag coefficient"
  std::string plural;    // "drag factors"
  std::string field;     // the answer's member: "drag" (JSON only: the inputs have it), "cd"
  // The largest value searched; none: every finite one.
  std::optional<double> highest;
  std::vector<std::string> notes;  // lines said under the answer
};

// The operations every command uses; M::Flight, M::Outcome and M::Row are
// the model's own. A study's flights are made from a nominal one with
// with_values; many fly side by side with fly_many.
template <class M>
concept FlightModel = requires(const M& model, typename M::Flight& flight,
                               const typename M::Outcome& outcome, const typename M::Row& row,
                               Record& record, std::string& out, Units units,
                               const FlyRequest& request) {
  // What it is.
  { model.info() } -> std::same_as<const ModelInfo&>;
  { model.variables() } -> std::same_as<std::span<const Variable>>;
  // Reading: the quantities and options of one flight, never by throwing.
  requires requires(const QuantityTexts& texts, const OptionTexts& options,
                    const std::vector<StudiedQuantity>& studied) {
    {
      model.read_flight(texts, options, InputSource::command_line, studied)
      } -> std::same_as<Read<typename M::Flight>>;
  };
  { model.quantities(flight) } -> std::same_as<const Quantities&>;
  // A batch: the command line's options once, then each row over them.
  typename M::Options;
  requires requires(const QuantityTexts& texts, const OptionTexts& options,
                    const typename M::Options& read) {
    {
      model.read_options(options, InputSource::command_line)
      } -> std::same_as<Read<typename M::Options>>;
    { model.read_row(texts, read, options) } -> std::same_as<Read<typename M::Flight>>;
  };
  // Studies: a variable's values, and the flight with some of them.
  requires requires(const Variable& variable, std::string_view text,
                    std::span<const SetValue> values) {
    { model.read_value(variable, text) } -> std::same_as<Read<StudyValue>>;
    { model.value(flight, variable) } -> std::same_as<double>;
    { model.with_values(flight, values) } -> std::same_as<Read<typename M::Flight>>;
  };
  { model.hold_delay(flight) } -> std::same_as<std::string>;
  { model.prepare_drag_fit(flight) } -> std::same_as<Read<DragFitSetup>>;
  requires requires(double drag) {
    { model.with_drag(flight, drag) } -> std::same_as<typename M::Flight>;
  };
  { model.apogee(outcome) } -> std::same_as<std::optional<double>>;
  // Flying: one with its rows, or many side by side; an outcome for a flight
  // that could not be flown (a draw beyond the range).
  requires requires(RowSink<typename M::Row> & sink, FlightPicture * picture,
                    std::span<const typename M::Flight> many,
                    std::span<typename M::Outcome> outcomes) {
    { model.fly(flight, request, sink, picture) } -> std::same_as<typename M::Outcome>;
    model.fly_many(many, outcomes);
  };
  { model.unflown() } -> std::same_as<typename M::Outcome>;
  // Writing: fields as the descriptions name them, texts for the table.
  model.add_input_fields(record, &flight);
  requires requires(const CellTexts& cells) { model.add_input_texts(record, cells); };
  model.add_summary_fields(record, outcome);
  model.add_no_summary_fields(record, std::string_view());
  { model.add_row_fields(record, row) } -> std::same_as<bool>;
  // The rows' fields of this flight: info().row_fields, or those of them
  // that its kind of flight has.
  { model.row_fields(flight) } -> std::same_as<std::span<const FieldInfo>>;
  model.table_header(out, flight, units, request);
  model.table_row(out, row, units, request);
  model.summary_text(out, flight, outcome, units);
  { model.inputs_text(flight, units) } -> std::same_as<std::string>;
  // What a sweep's flights share: its title says it.
  requires requires(const std::vector<const Variable*>& varied) {
    { model.fixed_text(flight, varied) } -> std::same_as<std::string>;
  };
  { model.picture_subtitle(flight) } -> std::same_as<std::string>;
  { model.flight_title() } -> std::same_as<std::string_view>;
  // The outcome's status (an index into info().statuses), figures (by the
  // index of their field in info().summary_fields) and point on a plot.
  { model.status(outcome) } -> std::same_as<std::size_t>;
  { model.status_text(outcome) } -> std::same_as<std::string>;
  requires requires(std::size_t field) {
    { model.figure(outcome, field) } -> std::same_as<std::optional<double>>;
  };
  { model.point(outcome) } -> std::same_as<PointStatus>;
  { model.end_height(outcome) } -> std::same_as<std::optional<double>>;
  { model.no_apogee_word(outcome) } -> std::same_as<std::string_view>;
  { model.limit_note() } -> std::same_as<std::string_view>;
  { M::batch_block_size } -> std::convertible_to<std::size_t>;
  { M::study_block_size } -> std::convertible_to<std::size_t>;
};

}  // namespace volo::vsim
