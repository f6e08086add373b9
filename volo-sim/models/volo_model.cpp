/*
 * Answers what a front end asks of a flight model, mostly by handing the work to the functions
 * that read quantities, fly them and format summaries. Texts become a Quantities, studies and the
 * drag fit change copies of it, and fly or fly_many turn it into a VoloSummary that the remaining
 * methods only read. The one member is the arithmetic kind and every method is const, so nothing
 * carries over from one flight to the next. An error summary has no figures and leaves `end` at
 * its default, apogee, so the readers of a summary test the status for error before they use
 * `end`.
 */
#include "volo-sim/models/volo_model.h"

#include <thread>

#include "console/run.h"
#include "volo-sim/models/volo_summary_format.h"
#include "volo-sim/models/volo_table.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/pictures/flight_trace.h"

namespace volo::vsim {
namespace {

// The entries stand in the order of VoloStatus, ok 0 to error 4, and VoloModel::status hands out
// that same number. A status added or moved in one place has to follow in the other.
constexpr WordInfo statuses[] = {
    {"ok", "the flight ran to its apogee"},
    {"no_liftoff", "the first step's acceleration is not positive"},
    {"coast_limit", "still climbing after the 1000 coasting steps (20 s)"},
    {"invalid",
     "quantities that cannot happen (a burn time not above 0, a negative mass, thrust, diameter "
     "or drag, an empty mass above the full one), flown as volo flies them"},
    {"error", "the run-time error volo would stop with (6 Overflow, 11 Division by zero)", false},
};

// The same words in the same order as warning_words in volo_summary_format.cpp, which writes them
// into the records. The two lists are separate, so a new warning has to be added to both.
constexpr WordInfo warnings[] = {
    {"low_thrust_to_weight",
     "the liftoff thrust-to-weight is below 5, the usual rule of thumb for a stable flight"},
    {"empty_above_full", "the empty mass is above the full mass"},
    {"nonpositive_burn", "the burn time is not above 0"},
    {"negative_quantity", "a mass, the thrust, the diameter or the drag is negative"},
    {"delay_far", "the best listed delay ejects more than 2 s from the apogee"},
};

// The unit is left empty because each column's name already ends in it, and the measure is plain
// because the columns are volo's own and do not follow the units asked for.
constexpr FieldInfo row_field(std::string_view name, std::string_view label,
                              std::string_view description) {
  return {name, Measure::plain, "", label, description, true, false, false};
}

// add_row_fields pairs rows[i] with FlightRow::values[i], so the order and the number of these
// entries must match that array.
constexpr FieldInfo rows[] = {
    row_field("time_ms", "time", "the elapsed time in milliseconds"),
    row_field("mass_g", "mass", "the mass in grams"),
    row_field("acceleration_m_s2", "acceleration", "the acceleration in m/s^2"),
    row_field("velocity_km_h", "velocity", "the velocity in km/h"),
    row_field("height_m", "height", "the height in metres"),
};

constexpr std::string_view notes =
    "The rows are the values of volo's table before the floor (each value's floor is the "
    "number volo prints), each the shortest text that reads back as the same binary32. A "
    "no_liftoff or coast_limit flight has no apogee, apogee time, ejection delay or "
    "recommended delay: empty in CSV, null in JSON; end_height_m and end_time_s say where "
    "every flight ended. An error flight has no figures.";

// The Variable keeps the address of `info`, which value and with_values follow later, so `info`
// has to outlive it.
Variable quantity_variable(const QuantityInfo& info) {
  const bool mass = info.name == QuantityName::full || info.name == QuantityName::empty ||
                    info.name == QuantityName::rocket;
  return Variable{info.key,  &info,
                  nullptr,   mass ? Measure::mass : Measure::plain,
                  info.unit, Variation{true, true, true}};
}

std::vector<Variable> make_variables() {
  std::vector<Variable> variables;
  // The loop variable must stay a reference: with a copy, each Variable would point at an object
  // that is gone after its turn.
  for (const QuantityInfo& info : quantity_infos()) variables.push_back(quantity_variable(info));
  // The rocket's mass is listed whatever the flight, since the list is made once and knows nothing
  // of a motor.
  variables.push_back(quantity_variable(rocket_info()));
  return variables;
}

// Narrows a study's binary64 value to the binary32 the flight takes: 0.1 becomes about
// 0.10000000149.
Single single(double value) { return from_float(static_cast<float>(value)); }

Problem rocket_beyond_range(const SetValue& v) {
  return Problem::usage("the masses of the rocket of " + std::string(v.variable->name) +
                        " value '" + std::string(v.text) +
                        "' on the motor are beyond the "
                        "binary32 range");
}

// The moments marked on a flight's picture: burnout, the apogee (a flight
// that reached it) and, with a motor, the ejection of its recommended delay.
std::vector<FlightEvent> flight_events(const Quantities& quantities, const VoloSummary& summary) {
  std::vector<FlightEvent> events;
  const auto seconds = [](Single s) { return static_cast<double>(to_float(s)); };
  // A flight that ended in an error has no figures, and one that never lifted off has no moments
  // worth a mark.
  if (summary.status == VoloStatus::error || summary.end == VoloEnd::no_liftoff) {
    return events;
  }
  events.push_back({"burnout", seconds(summary.burnout_time_s)});
  // A flight stopped by the coasting limit leaves here with its burnout alone.
  if (!summary.apogee_time_s) return events;
  events.push_back({"apogee", seconds(*summary.apogee_time_s)});
  // The delay counts from burnout: a burnout at 2 s and a delay of 5 s put the ejection at 7 s.
  if (!quantities.motor_name.empty() && summary.recommended_delay_s) {
    events.push_back(
        {"ejection", seconds(summary.burnout_time_s) + seconds(*summary.recommended_delay_s)});
  }
  return events;
}

}  // namespace

// Built on the first call, since volo_summary_fields returns a view of a vector that is itself
// filled at run time. The tables given to it last as long as the program.
const ModelInfo& VoloModel::description() {
  static const ModelInfo info{
      "volo",
      "volo, the program's own flight, bit for bit",
      {},
      rows,
      volo_summary_fields(),
      statuses,
      warnings,
      notes,
  };
  return info;
}

// The span returned looks into this static vector, which is never changed once made, so pointers
// to its variables stay valid.
std::span<const Variable> VoloModel::variables() const {
  static const std::vector<Variable> all = make_variables();
  return all;
}

Read<VoloModel::Flight> VoloModel::read_flight(const QuantityTexts& texts, const OptionTexts&,
                                               InputSource source,
                                               const std::vector<StudiedQuantity>& studied) const {
  return read_quantities(
      texts,
      source == InputSource::batch_row ? QuantitySource::batch_row : QuantitySource::command_line,
      studied);
}

Read<VoloModel::Flight> VoloModel::read_row(const QuantityTexts& texts, const Options&,
                                            const OptionTexts&) const {
  return read_quantities(texts, QuantitySource::batch_row);
}

// The text is read as binary32 and then widened, which is exact, so narrowing it again in
// with_values gives back the same bits. The text itself is kept for messages such as
// rocket_beyond_range.
Read<StudyValue> VoloModel::read_value(const Variable& variable, std::string_view text) const {
  const EntryReading reading = read_entry(text);
  if (!reading.value) {
    return Problem::usage("value '" + std::string(text) + "' of " + std::string(variable.name) +
                          " " + reading.problem);
  }
  return StudyValue{std::string(text), static_cast<double>(to_float(*reading.value))};
}

double VoloModel::value(const Flight& flight, const Variable& variable) const {
  return to_float(quantity_value(flight, *variable.quantity));
}

// Works on a copy, so a value that is refused part of the way leaves the caller's flight as it
// was. Order matters when a later value sets a quantity that an earlier one also changed.
Read<VoloModel::Flight> VoloModel::with_values(const Flight& flight,
                                               std::span<const SetValue> values) const {
  Quantities q = flight;
  for (const SetValue& v : values) {
    if (!set_quantity(q, *v.variable->quantity, single(v.value))) return rocket_beyond_range(v);
  }
  return q;
}

VoloSummary VoloModel::fly(const Flight& flight, const FlyRequest& request, RowSink<Row>& sink,
                           FlightPicture* picture) const {
  // The rows and the picture's trace are two flights: side by side when
  // there are two threads.
  std::thread tracer;
  // Dereferences `picture`, so both places that run it first make sure that it is not null.
  const auto trace_it = [&] { picture->trace = trace_flight(flight.entered, kind_); };
  // While the tracer runs it writes only picture->trace, and this thread leaves the picture alone
  // until the join.
  if (picture != nullptr && request.threads > 1) tracer = std::thread(trace_it);
  // The namespace is spelled out because the member function fly hides the free one. An `every` of
  // 0 keeps no rows.
  const FlightRecord record = vsim::fly(flight, kind_, request.rows ? request.every : 0);
  // Joinable exactly when the thread was started above; otherwise the trace is flown here, after
  // the rows. The join must come before `tracer` is destroyed, since destroying a joinable
  // std::thread ends the program.
  if (tracer.joinable()) {
    tracer.join();
  } else if (picture != nullptr) {
    trace_it();
  }
  if (picture != nullptr) picture->events = flight_events(flight, record.summary);
  // volo prints the header once the set-up has run; a fault in the set-up
  // leaves the table empty.
  const FlightOutcome& outcome = record.outcome;
  // Only an error with pass 0 and outside a row counts as a fault in the set-up. An error in pass
  // 3, say, still gets its header.
  if (request.rows && (outcome.error_number == 0 || outcome.pass != 0 || outcome.in_row)) {
    sink.start();
  }
  for (const FlightRow& row : record.rows) sink.row(row);
  return record.summary;
}

void VoloModel::fly_many(std::span<const Flight> flights, std::span<Outcome> outcomes) const {
  summarize_flights(flights, kind_, outcomes);
}

// Stands for a flight whose quantities could not be flown: error 6 with its text, and every other
// member at its default, which the readers skip because of the status.
VoloSummary VoloModel::unflown() const {
  VoloSummary summary;
  summary.status = VoloStatus::error;
  summary.error_number = errors::overflow;
  summary.error_text = flight_error_text(errors::overflow);
  return summary;
}

void VoloModel::add_input_fields(Record& record, const Flight* flight) const {
  add_quantity_fields(record, flight);
}

void VoloModel::add_input_texts(Record& record, const CellTexts& cells) const {
  add_quantity_texts(record, cells);
}

void VoloModel::add_summary_fields(Record& record, const Outcome& outcome) const {
  vsim::add_summary_fields(record, &outcome);
}

// A null summary makes the formatter use `status` as the status word and write null for everything
// else.
void VoloModel::add_no_summary_fields(Record& record, std::string_view status) const {
  vsim::add_summary_fields(record, nullptr, status);
}

bool VoloModel::add_row_fields(Record& record, const Row& row) const {
  // Returns before anything is written, so the record of an overflowing row stays as it was given.
  if (row.overflow_column != 0) return false;
  for (std::size_t i = 0; i < row.values.size(); ++i) record.number(rows[i].name, row.values[i]);
  return true;
}

void VoloModel::table_header(std::string& out, const Flight&, Units, const FlyRequest&) const {
  append_table_header(out);
}

void VoloModel::table_row(std::string& out, const Row& row, Units, const FlyRequest&) const {
  append_table_row(out, row);
}

void VoloModel::summary_text(std::string& out, const Flight& flight, const Outcome& outcome,
                             Units units) const {
  append_warnings_text(out, flight, outcome, units);
  append_summary_text(out, flight, outcome, units);
}

std::string VoloModel::inputs_text(const Flight& flight, Units units) const {
  return quantities_text(flight, units);
}

std::string VoloModel::picture_subtitle(const Flight& flight) const {
  // Metric whatever units the user chose, as no units are passed in here.
  std::string text = quantities_text(flight, Units::metric);
  if (!flight.motor_name.empty()) text += " (motor " + flight.motor_name + ")";
  return text;
}

std::size_t VoloModel::status(const Outcome& outcome) const {
  return static_cast<std::size_t>(outcome.status);
}

// Gives the bare status word, or for an error a text such as "error 11 Division by zero".
std::string VoloModel::status_text(const Outcome& outcome) const {
  std::string text(volo_status_name(outcome.status));
  if (outcome.status == VoloStatus::error) {
    // Appended piece by piece: gcc 12 warns of a prefix added to a temporary.
    text += ' ';
    text += std::to_string(outcome.error_number);
    text += ' ';
    text += outcome.error_text;
  }
  return text;
}

std::optional<double> VoloModel::figure(const Outcome& outcome, std::size_t field) const {
  return volo_figure(outcome, field);
}

// Goes by `end` rather than by the status, because an invalid flight was flown too: one that
// reached its top counts as an apogee.
PointStatus VoloModel::point(const Outcome& outcome) const {
  if (outcome.status == VoloStatus::error) return PointStatus::failed;
  if (outcome.end == VoloEnd::coast_limit) return PointStatus::coast_limit;
  if (outcome.end == VoloEnd::no_liftoff) return PointStatus::no_liftoff;
  return PointStatus::apogee;
}

std::optional<double> VoloModel::end_height(const Outcome& outcome) const {
  // A flight that never lifted off gets no height either, only one cut off while climbing.
  if (outcome.status == VoloStatus::error || outcome.end != VoloEnd::coast_limit) {
    return std::nullopt;
  }
  return static_cast<double>(to_float(outcome.end_height_m));
}

std::string_view VoloModel::no_apogee_word(const Outcome& outcome) const {
  return outcome.status == VoloStatus::error ? "error" : "none";
}

Read<DragFitSetup> VoloModel::prepare_drag_fit(Flight&) const {
  return DragFitSetup{true, "Drag factor", "drag factors", "drag", std::nullopt, {}};
}

// Only the entered drag factor changes. Two values of `drag` that round to the same binary32 give
// the same flight, so a search cannot narrow the factor any further than that.
VoloModel::Flight VoloModel::with_drag(const Flight& flight, double drag) const {
  Quantities q = flight;
  q.entered.drag_factor = single(drag);
  return q;
}

// Differs from the summary's apogee_m, which is empty for a flight cut off by the coasting limit;
// here such a flight still yields a number, so that a fit can compare it. One without liftoff
// yields none.
std::optional<double> VoloModel::apogee(const Outcome& outcome) const {
  if (outcome.status == VoloStatus::error) return std::nullopt;
  // Still climbing at the coasting limit: the apogee is at least the height
  // there, and it still falls as the drag rises.
  if (outcome.end == VoloEnd::coast_limit) return to_float(outcome.end_height_m);
  if (!outcome.apogee_m) return std::nullopt;
  return to_float(*outcome.apogee_m);
}

}  // namespace volo::vsim
