/*
 * Writes one flight's quantities and summary as part of a CSV row, as JSON members or as English
 * lines, appended to the caller's string. The column lists, the CSV writer and the JSON writer
 * walk the same table of figures, so header and values keep one order; the columns before and
 * after the figures are written by hand in each writer and must be kept in step. A comma flag
 * passes from value to value, and a caller joins quantities and summary into one record by giving
 * the second part a leading comma.
 */
#include "volo-sim/summary_format.h"

#include <array>

#include "volo-sim/number_format.h"
#include "volo-sim/output.h"
#include "volo-sim/quantities.h"

namespace volo::vsim {
namespace {

// The order here is the column order. A new entry reaches CSV, JSON and the rows with no flight by
// itself, but the array size is repeated in summary_figures(), and append_summary_text names its
// figures one by one.
constexpr std::array<SummaryFigure, 9> figures{{
    {"apogee_m", &FlightSummary::apogee_m},
    {"apogee_time_s", &FlightSummary::apogee_time_s},
    {"burnout_time_s", &FlightSummary::burnout_time_s},
    {"burnout_height_m", &FlightSummary::burnout_height_m},
    {"burnout_velocity_m_s", &FlightSummary::burnout_velocity_m_s},
    {"max_velocity_m_s", &FlightSummary::max_velocity_m_s},
    {"max_acceleration_m_s2", &FlightSummary::max_acceleration_m_s2},
    {"liftoff_thrust_to_weight", &FlightSummary::liftoff_thrust_to_weight},
    {"ejection_delay_s", &FlightSummary::ejection_delay_s},
}};

// Figures are withheld only for the error status; no_liftoff and coast_limit still write theirs.
bool has_figures(const FlightSummary& summary) { return summary.status != FlightStatus::error; }

std::string status_sentence(const FlightSummary& s) {
  switch (s.status) {
    case FlightStatus::ok:
      return "ok, the flight ran to its apogee";
    case FlightStatus::no_liftoff:
      return "no_liftoff, the thrust does not lift the rocket off";
    case FlightStatus::coast_limit:
      // Both numbers are fixed text, so a change to the coasting limit must be made here too.
      return "coast_limit, still climbing after the 1000 coasting steps (20 s)";
    case FlightStatus::error:
      return "error " + std::to_string(s.error_number) + ", " + std::string(s.error_text) +
             ": volo stops the flight with this run-time error";
  }
  return {};
}

// A figure as its shortest text, then its unit after a blank (none without one).
std::string value(Single v, std::string_view unit) {
  std::string text = number_string(v);
  if (!unit.empty()) {
    text += ' ';
    text += unit;
  }
  return text;
}

}  // namespace

const std::array<SummaryFigure, 9>& summary_figures() { return figures; }

// Built once, at the first call, and shared by reference afterwards. The entries are views, so the
// keys of quantity_infos() must stay alive as long as the list is used.
const std::vector<std::string_view>& quantity_columns() {
  static const std::vector<std::string_view> columns = [] {
    std::vector<std::string_view> names;
    for (const QuantityInfo& info : quantity_infos()) names.push_back(info.key);
    names.push_back("motor");
    return names;
  }();
  return columns;
}

// Three columns, nine figures and two more make 14; append_summary_csv and append_summary_json
// must write their values in this order.
const std::vector<std::string_view>& summary_columns() {
  static const std::vector<std::string_view> columns = [] {
    std::vector<std::string_view> names{"status", "error_number", "error_text"};
    for (const SummaryFigure& figure : figures) names.push_back(figure.column);
    names.push_back("recommended_delay_s");
    names.push_back("warnings");
    return names;
  }();
  return columns;
}

void append_csv_header(std::string& out, const std::vector<std::string_view>& names) {
  // Starts false so that the header has no comma before its first name.
  bool comma = false;
  for (std::string_view name : names) {
    separator(out, comma);
    out += name;
  }
}

// The order of the tests is the order in which both the CSV field and the JSON array list the
// warnings.
std::vector<std::string_view> warning_names(const FlightSummary& summary) {
  std::vector<std::string_view> names;
  if (summary.warn_low_thrust_to_weight) names.push_back("low_thrust_to_weight");
  if (summary.warn_empty_above_full) names.push_back("empty_above_full");
  return names;
}

void append_quantities_csv(std::string& out, const Quantities& quantities, bool leading_comma) {
  bool comma = leading_comma;
  for (const QuantityInfo& info : quantity_infos()) {
    separator(out, comma);
    append_number(out, quantities.entered.*info.field);
  }
  // The motor comes after the loop because quantity_columns() puts its name last.
  separator(out, comma);
  append_csv_field(out, quantities.motor_name);
}

// The separators stand outside the conditions, so a missing value still takes up its field and
// later columns keep their place: a flight with status ok starts "ok,,," and then its apogee.
void append_summary_csv(std::string& out, const FlightSummary& summary, bool leading_comma) {
  bool comma = leading_comma;
  separator(out, comma);
  out += status_name(summary.status);
  separator(out, comma);
  if (summary.status == FlightStatus::error) out += std::to_string(summary.error_number);
  separator(out, comma);
  if (summary.status == FlightStatus::error) append_csv_field(out, summary.error_text);
  for (const SummaryFigure& figure : figures) {
    separator(out, comma);
    if (has_figures(summary)) append_number(out, summary.*figure.field);
  }
  separator(out, comma);
  if (summary.recommended_delay_s) append_number(out, *summary.recommended_delay_s);
  separator(out, comma);
  // The warnings share one column, so they are joined with semicolons, which do not split a
  // comma-separated row: "low_thrust_to_weight;empty_above_full". Without warnings the field is
  // empty.
  std::string warnings;
  for (std::string_view name : warning_names(summary)) {
    if (!warnings.empty()) warnings += ';';
    warnings += name;
  }
  out += warnings;
}

// The status is appended as it is, without append_csv_field, so it must be a plain word that needs
// no quoting.
void append_no_summary_csv(std::string& out, std::string_view status, bool leading_comma) {
  bool comma = leading_comma;
  separator(out, comma);
  out += status;
  // Counts from 1 because the status already fills the first column: 14 columns take 13 commas,
  // which leave 13 empty fields.
  for (std::size_t i = 1; i < summary_columns().size(); ++i) out += ',';
}

// The keys come from summary_columns(), so they follow that list without a change here. The
// warnings are null too, where a flown flight gives an array.
void append_no_summary_json(std::string& out, std::string_view status, bool leading_comma) {
  bool comma = leading_comma;
  json_key(out, comma, "status");
  append_json_string(out, status);
  for (std::size_t i = 1; i < summary_columns().size(); ++i) {
    json_key(out, comma, summary_columns()[i]);
    out += "null";
  }
}

void append_quantities_json(std::string& out, const Quantities& quantities, bool leading_comma) {
  bool comma = leading_comma;
  json_key(out, comma, "inputs");
  out += '{';
  // The nested object has a comma flag of its own, since its first member takes no comma whatever
  // came before "inputs".
  bool inner = false;
  for (const QuantityInfo& info : quantity_infos()) {
    json_key(out, inner, info.key);
    append_number(out, quantities.entered.*info.field);
  }
  json_key(out, inner, "motor");
  // An empty name means that no motor file was used, which JSON shows as null and not as an empty
  // string.
  if (quantities.motor_name.empty()) {
    out += "null";
  } else {
    append_json_string(out, quantities.motor_name);
  }
  out += '}';
}

void append_summary_json(std::string& out, const FlightSummary& summary, bool leading_comma) {
  bool comma = leading_comma;
  json_key(out, comma, "status");
  append_json_string(out, status_name(summary.status));
  const bool error = summary.status == FlightStatus::error;
  json_key(out, comma, "error_number");
  // The number is written without quotes, and null keeps the member present when there is no
  // error, so records have the same members whatever the status.
  out += error ? std::to_string(summary.error_number) : "null";
  json_key(out, comma, "error_text");
  if (error) {
    append_json_string(out, summary.error_text);
  } else {
    out += "null";
  }
  for (const SummaryFigure& figure : figures) {
    json_key(out, comma, figure.column);
    if (has_figures(summary)) {
      append_number(out, summary.*figure.field);
    } else {
      out += "null";
    }
  }
  json_key(out, comma, "recommended_delay_s");
  if (summary.recommended_delay_s) {
    append_number(out, *summary.recommended_delay_s);
  } else {
    out += "null";
  }
  json_key(out, comma, "warnings");
  out += '[';
  // A fresh flag for the array's own elements; with no warnings the result is [].
  bool inner = false;
  for (std::string_view name : warning_names(summary)) {
    separator(out, inner);
    append_json_string(out, name);
  }
  out += ']';
}

// The numbers are printed as entered and the units are fixed words, so nothing is converted here:
// the masses are already in grams.
std::string quantities_text(const Quantities& quantities) {
  const FlightParameters& q = quantities.entered;
  return "burn time " + value(q.burn_time, "s") + ", full mass " + value(q.mass_full, "g") +
         ", empty mass " + value(q.mass_empty, "g") + ", thrust " + value(q.thrust, "N") +
         ", diameter " + value(q.diameter, "mm") + ", drag factor " + value(q.drag_factor, "");
}

void append_summary_text(std::string& out, const Quantities& quantities,
                         const FlightSummary& s) {
  out += "Flown: " + quantities_text(quantities) + "\n";
  if (!quantities.motor_name.empty()) out += "Motor: " + quantities.motor_name + "\n";
  out += "Status: " + status_sentence(s) + "\n";
  // For a flight stopped by an error the text goes from the status line straight to any warnings.
  if (has_figures(s)) {
    out += "Apogee: " + value(s.apogee_m, "m") + " at " + value(s.apogee_time_s, "s") + "\n";
    out += "Burnout: at " + value(s.burnout_time_s, "s") + ", height " +
           value(s.burnout_height_m, "m") + ", velocity " + value(s.burnout_velocity_m_s, "m/s") +
           "\n";
    out += "Maximum velocity: " + value(s.max_velocity_m_s, "m/s") + "\n";
    out += "Maximum acceleration: " + value(s.max_acceleration_m_s2, "m/s^2") + "\n";
    out += "Liftoff thrust-to-weight: " + value(s.liftoff_thrust_to_weight, "") + "\n";
    out += "Ejection delay: " + value(s.ejection_delay_s, "s") + " (apogee time minus burn time)";
    // A recommended delay is named first; "none" is said only of a plugged motor. With neither,
    // the line ends after the bracket, as when no delays are listed.
    if (s.recommended_delay_s) {
      out += ", recommended motor delay " + value(*s.recommended_delay_s, "s");
    } else if (quantities.plugged) {
      out += ", none: the motor is plugged";
    }
    out += "\n";
  }
  // The warnings stand outside the test for figures, so one that is set is printed for an error
  // flight as well.
  if (s.warn_low_thrust_to_weight) {
    out += "Warning: the liftoff thrust-to-weight is below 5, too low for a stable flight\n";
  }
  if (s.warn_empty_above_full) {
    out += "Warning: the empty mass is above the full mass\n";
  }
}

}  // namespace volo::vsim
