#include "volo-sim/models/volo_summary_format.h"

#include <array>

#include "volo-sim/input/quantities.h"
#include "volo-sim/output/number_format.h"

namespace volo::vsim {
namespace {

template <Single VoloSummary::*field>
std::optional<Single> always(const VoloSummary& s) {
  return s.*field;
}
template <std::optional<Single> VoloSummary::*field>
std::optional<Single> maybe(const VoloSummary& s) {
  return s.*field;
}

constexpr std::array<SummaryFigure, 11> figures{{
    {"apogee_m", Measure::height, &maybe<&VoloSummary::apogee_m>},
    {"apogee_time_s", Measure::plain, &maybe<&VoloSummary::apogee_time_s>},
    {"burnout_time_s", Measure::plain, &always<&VoloSummary::burnout_time_s>},
    {"burnout_height_m", Measure::height, &always<&VoloSummary::burnout_height_m>},
    {"burnout_velocity_m_s", Measure::velocity, &always<&VoloSummary::burnout_velocity_m_s>},
    {"max_velocity_m_s", Measure::velocity, &always<&VoloSummary::max_velocity_m_s>},
    {"max_acceleration_m_s2", Measure::acceleration, &always<&VoloSummary::max_acceleration_m_s2>},
    {"liftoff_thrust_to_weight", Measure::plain, &always<&VoloSummary::liftoff_thrust_to_weight>},
    {"ejection_delay_s", Measure::plain, &maybe<&VoloSummary::ejection_delay_s>},
    {"end_height_m", Measure::height, &always<&VoloSummary::end_height_m>},
    {"end_time_s", Measure::plain, &always<&VoloSummary::end_time_s>},
}};

bool has_figures(const VoloSummary& summary) { return summary.status != VoloStatus::error; }

// The warnings in their order, as flags of a summary.
constexpr std::array<std::string_view, 5> warning_words{"low_thrust_to_weight", "empty_above_full",
                                                        "nonpositive_burn", "negative_quantity",
                                                        "delay_far"};

unsigned warning_bits(const VoloSummary& s) {
  return (s.warn_low_thrust_to_weight ? 1u : 0u) | (s.warn_empty_above_full ? 2u : 0u) |
         (s.warn_nonpositive_burn ? 4u : 0u) | (s.warn_negative_quantity ? 8u : 0u) |
         (s.warn_delay_far ? 16u : 0u);
}

// Every set of warnings as its text, made once.
const std::array<std::string, 32>& warning_texts() {
  static const std::array<std::string, 32> texts = [] {
    std::array<std::string, 32> all;
    for (unsigned bits = 0; bits < all.size(); ++bits) {
      for (std::size_t i = 0; i < warning_words.size(); ++i) {
        if ((bits & (1u << i)) == 0) continue;
        if (!all[bits].empty()) all[bits] += ';';
        all[bits] += warning_words[i];
      }
    }
    return all;
  }();
  return texts;
}

constexpr std::string_view coast_limit_text =
    "still climbing when the coasting limit of 20 s ended the flight";
constexpr std::string_view no_liftoff_text = "the thrust does not lift the rocket off";

std::string status_sentence(const VoloSummary& s) {
  switch (s.status) {
    case VoloStatus::ok:
      return "ok, the flight ran to its apogee";
    case VoloStatus::no_liftoff:
      return "no_liftoff, " + std::string(no_liftoff_text);
    case VoloStatus::coast_limit:
      return "coast_limit, " + std::string(coast_limit_text);
    case VoloStatus::invalid:
      return "invalid, quantities that cannot happen, flown as volo flies them";
    case VoloStatus::error:
      return "error " + std::to_string(s.error_number) + ", " + std::string(s.error_text) +
             ": volo stops the flight with this run-time error";
  }
  return {};
}

}  // namespace

const std::array<SummaryFigure, 11>& summary_figures() { return figures; }

std::string_view warnings_text(const VoloSummary& summary) {
  return warning_texts()[warning_bits(summary)];
}

void add_quantity_fields(Record& record, const Quantities* quantities) {
  record.open("inputs", false, quantities == nullptr);
  for (const QuantityInfo& info : quantity_infos()) {
    const Measure measure = info.name == QuantityName::full || info.name == QuantityName::empty
                                ? Measure::mass
                                : Measure::plain;
    if (quantities != nullptr) {
      record.entered(info.key, quantities->entered.*info.field, measure);
    } else {
      record.number(info.key, std::nullopt, measure);
    }
  }
  if (quantities != nullptr && !quantities->motor_name.empty()) {
    record.text("motor", quantities->motor_name);
  } else {
    record.null("motor");
  }
  record.close();
}

void add_summary_fields(Record& record, const VoloSummary* summary, std::string_view status) {
  const VoloSummary* s = summary != nullptr && has_figures(*summary) ? summary : nullptr;
  record.text("status", summary != nullptr ? volo_status_name(summary->status) : status);
  const bool error = summary != nullptr && summary->status == VoloStatus::error;
  if (error) {
    record.integer("error_number", summary->error_number);
    record.text("error_text", summary->error_text);
  } else {
    record.null("error_number");
    record.null("error_text");
  }
  for (const SummaryFigure& figure : figures) {
    record.number(figure.column, s != nullptr ? figure.value(*s) : std::nullopt, figure.measure);
  }
  record.number("recommended_delay_s", s != nullptr ? s->recommended_delay_s : std::nullopt);
  if (summary != nullptr) {
    record.words("warnings", warnings_text(*summary));
  } else {
    record.null("warnings");
  }
}

namespace {

std::vector<std::string_view> value_names(const Record& record) {
  std::vector<std::string_view> names;
  for (const Field& field : record.fields()) {
    if (field.kind != Field::Kind::open && field.kind != Field::Kind::close) {
      names.push_back(field.name);
    }
  }
  return names;
}

}  // namespace

const std::vector<std::string_view>& quantity_columns() {
  static const std::vector<std::string_view> names = [] {
    Record record;
    add_quantity_fields(record, nullptr);
    return value_names(record);
  }();
  return names;
}

const std::vector<std::string_view>& summary_columns() {
  static const std::vector<std::string_view> names = [] {
    Record record;
    add_summary_fields(record, nullptr);
    return value_names(record);
  }();
  return names;
}

std::string quantities_text(const Quantities& quantities, Units units, bool rounded) {
  const FlightParameters& q = quantities.entered;
  const auto entered = [units, rounded](Single v, Measure measure, std::string_view unit) {
    if (rounded) return human_figure(v, measure, units, unit);
    if (units == Units::metric || measure == Measure::plain) {
      std::string text = number_string(v);
      if (!unit.empty()) (text += ' ') += unit;
      return text;
    }
    return human_figure(v, measure, units);
  };
  return "burn time " + entered(q.burn_time, Measure::plain, "s") + ", full mass " +
         entered(q.mass_full, Measure::mass, "g") + ", empty mass " +
         entered(q.mass_empty, Measure::mass, "g") + ", thrust " +
         entered(q.thrust, Measure::plain, "N") + ", diameter " +
         entered(q.diameter, Measure::plain, "mm") + ", drag factor " +
         entered(q.drag_factor, Measure::plain, "");
}

void append_warnings_text(std::string& out, const Quantities& quantities, const VoloSummary& s,
                          Units units) {
  const FlightParameters& q = quantities.entered;
  if (s.warn_low_thrust_to_weight) {
    out += "Warning: the liftoff thrust-to-weight is below 5, too low for a stable flight\n";
  }
  if (s.warn_empty_above_full) {
    out += "Warning: the empty mass is above the full mass\n";
  }
  if (s.warn_nonpositive_burn) {
    out += "Warning: the burn time " + number_string(q.burn_time) + " s is not above 0\n";
  }
  if (s.warn_negative_quantity) {
    std::string negative;
    int count = 0;
    for (const QuantityInfo& info : quantity_infos()) {
      if (info.name == QuantityName::burn || !(to_float(q.*info.field) < 0)) continue;
      negative += (negative.empty() ? "" : ", ") + std::string(info.key) + " " +
                  number_string(q.*info.field);
      ++count;
    }
    out +=
        "Warning: " + negative + (count == 1 ? " is" : " are") + " negative, which cannot happen\n";
  }
  if (s.warn_delay_far && s.recommended_delay_s && s.ejection_delay_s) {
    const double off = static_cast<double>(to_float(*s.recommended_delay_s)) -
                       static_cast<double>(to_float(*s.ejection_delay_s));
    out += "Warning: even the best listed delay, " +
           human_figure(*s.recommended_delay_s, Measure::plain, units, "s") + ", ejects " +
           human_figure(from_float(static_cast<float>(off < 0 ? -off : off)), Measure::plain, units,
                        "s") +
           (off < 0 ? " before" : " after") + " the apogee\n";
  }
}

void append_summary_text(std::string& out, const Quantities& quantities, const VoloSummary& s,
                         Units units) {
  const auto figure = [units](Single v, Measure measure, std::string_view unit = "") {
    return human_figure(v, measure, units, unit);
  };
  out += "Flown: " + quantities_text(quantities, units) + "\n";
  if (!quantities.motor_name.empty()) out += "Motor: " + quantities.motor_name + "\n";
  out += "Status: " + status_sentence(s) + "\n";
  if (!has_figures(s)) return;
  if (s.apogee_m && s.apogee_time_s) {
    out += "Apogee: " + figure(*s.apogee_m, Measure::height) + " at " +
           figure(*s.apogee_time_s, Measure::plain, "s") + "\n";
  } else {
    out += "Apogee: none, " +
           std::string(s.end == VoloEnd::coast_limit ? coast_limit_text : no_liftoff_text) + "\n";
    out += "End: " + figure(s.end_height_m, Measure::height) + " at " +
           figure(s.end_time_s, Measure::plain, "s") + "\n";
  }
  out += "Burnout: at " + figure(s.burnout_time_s, Measure::plain, "s") + ", height " +
         figure(s.burnout_height_m, Measure::height) + ", velocity " +
         figure(s.burnout_velocity_m_s, Measure::velocity) + "\n";
  out += "Maximum velocity: " + figure(s.max_velocity_m_s, Measure::velocity) + "\n";
  out += "Maximum acceleration: " + figure(s.max_acceleration_m_s2, Measure::acceleration) + "\n";
  out += "Liftoff thrust-to-weight: " + figure(s.liftoff_thrust_to_weight, Measure::plain) + "\n";
  if (s.ejection_delay_s) {
    out += "Ejection delay: " + figure(*s.ejection_delay_s, Measure::plain, "s") +
           " (apogee time minus burn time)";
    if (s.recommended_delay_s) {
      out += ", recommended motor delay " + figure(*s.recommended_delay_s, Measure::plain, "s");
    } else if (quantities.plugged) {
      out += ", none: the motor is plugged";
    }
    out += "\n";
  }
}

}  // namespace volo::vsim
