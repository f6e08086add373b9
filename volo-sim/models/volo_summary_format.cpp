/*
 * Turns a flight's quantities and summary into the fields of CSV and JSON records and into plain
 * English text. One table, `fields`, drives the column descriptions, the records and the lookup of
 * a figure by its index, so the three cannot drift apart in order. Each figure there carries a
 * function that takes it from a summary, while the status, error and warning entries are told
 * apart by name. A summary with the error status shows no figures anywhere, a rule kept in
 * has_figures. The text functions append to the caller's string.
 */
#include "volo-sim/models/volo_summary_format.h"

#include <array>
#include <iterator>

#include "volo-sim/input/quantities.h"
#include "volo-sim/output/number_format.h"

namespace volo::vsim {
namespace {

// The member is a template argument, so each figure gets a plain function of one common type whose
// address fits in the table below. This one wraps a figure that is always set, `maybe` passes on
// one that can be empty.
template <Single VoloSummary::*field>
std::optional<Single> always(const VoloSummary& s) {
  return s.*field;
}
template <std::optional<Single> VoloSummary::*field>
std::optional<Single> maybe(const VoloSummary& s) {
  return s.*field;
}

// The summary's fields, described once: their columns, units, labels and
// meanings; each figure with how it is taken from a summary.
struct SummaryField {
  FieldInfo info;
  std::optional<Single> (*value)(const VoloSummary&);  // a figure's; null for the others
};

constexpr FieldInfo word_field(std::string_view name, std::string_view label,
                               std::string_view description) {
  return {name, Measure::plain, "", label, description, false, false, false};
}

// Figures set the two flags that words leave false; `in_sweep` is the third and is chosen figure
// by figure.
constexpr FieldInfo figure_field(std::string_view name, Measure measure, std::string_view unit,
                                 std::string_view label, std::string_view description,
                                 bool in_sweep = false) {
  return {name, measure, unit, label, description, true, true, in_sweep};
}

// The order is that of the columns and also the index volo_figure takes: 0 is the status, 3 the
// apogee. The names of entries without a function are compared in add_summary_fields, so renaming
// one only here would turn its value into null. The recommended delay is written out in full
// because its second flag is false, unlike that of the other figures.
const SummaryField fields[] = {
    {word_field("status", "status", "how the flight ended (its word below)"), nullptr},
    {word_field("error_number", "error", "for the status error: the run-time error's number"),
     nullptr},
    {word_field("error_text", "error text", "its English text"), nullptr},
    {figure_field("apogee_m", Measure::height, "", "apogee", "the greatest height of any step",
                  true),
     &maybe<&VoloSummary::apogee_m>},
    {figure_field("apogee_time_s", Measure::plain, "s", "apogee time", "its elapsed time", true),
     &maybe<&VoloSummary::apogee_time_s>},
    {figure_field("burnout_time_s", Measure::plain, "s", "burnout time",
                  "the elapsed time at the end of the powered phase"),
     &always<&VoloSummary::burnout_time_s>},
    {figure_field("burnout_height_m", Measure::height, "", "burnout height", "the height there"),
     &always<&VoloSummary::burnout_height_m>},
    {figure_field("burnout_velocity_m_s", Measure::velocity, "", "burnout vel.",
                  "the velocity there", true),
     &always<&VoloSummary::burnout_velocity_m_s>},
    {figure_field("max_velocity_m_s", Measure::velocity, "", "max velocity",
                  "the greatest velocity of any step", true),
     &always<&VoloSummary::max_velocity_m_s>},
    {figure_field("max_acceleration_m_s2", Measure::acceleration, "", "max accel.",
                  "the greatest acceleration of any step", true),
     &always<&VoloSummary::max_acceleration_m_s2>},
    {figure_field("liftoff_thrust_to_weight", Measure::plain, "", "thrust/weight",
                  "the thrust over the full weight"),
     &always<&VoloSummary::liftoff_thrust_to_weight>},
    {figure_field("ejection_delay_s", Measure::plain, "s", "ejection delay",
                  "the apogee time minus the burn time", true),
     &maybe<&VoloSummary::ejection_delay_s>},
    {figure_field("end_height_m", Measure::height, "", "end height",
                  "the height of the final step, where every flight ended"),
     &always<&VoloSummary::end_height_m>},
    {figure_field("end_time_s", Measure::plain, "s", "end time", "its elapsed time"),
     &always<&VoloSummary::end_time_s>},
    {{"recommended_delay_s", Measure::plain, "s", "recommended delay",
      "with a motor file whose header lists delays: the listed delay that ejects nearest the "
      "apogee without ejecting more than 1 s after it (0 only when no other is listed; of two "
      "as good, the shorter)",
      true, false, false},
     &maybe<&VoloSummary::recommended_delay_s>},
    {word_field("warnings", "warnings", "the warnings' words, separated by ';'"), nullptr},
};

// The descriptions are copied out of the table once because callers want a span of FieldInfo, and
// in `fields` each one sits next to a function pointer. The vector is static, so that span stays
// valid.
const std::vector<FieldInfo>& field_infos() {
  static const std::vector<FieldInfo> infos = [] {
    std::vector<FieldInfo> all;
    for (const SummaryField& f : fields) all.push_back(f.info);
    return all;
  }();
  return infos;
}

// Only an error takes the figures away. An invalid flight keeps them, and one without an apogee
// has just its optional ones empty.
bool has_figures(const VoloSummary& summary) { return summary.status != VoloStatus::error; }

// The warnings in their order, as flags of a summary.
constexpr std::array<std::string_view, 5> warning_words{"low_thrust_to_weight", "empty_above_full",
                                                        "nonpositive_burn", "negative_quantity",
                                                        "delay_far"};

// Bit i stands for warning_words[i], so the two must keep the same order. Low thrust and a far
// delay give 1 + 16 = 17, whose text is "low_thrust_to_weight;delay_far".
unsigned warning_bits(const VoloSummary& s) {
  return (s.warn_low_thrust_to_weight ? 1u : 0u) | (s.warn_empty_above_full ? 2u : 0u) |
         (s.warn_nonpositive_burn ? 4u : 0u) | (s.warn_negative_quantity ? 8u : 0u) |
         (s.warn_delay_far ? 16u : 0u);
}

// Every set of warnings as its text, made once.
const std::array<std::string, 32>& warning_texts() {
  // Five warnings make 2^5 = 32 sets; a sixth would need 64 entries here and a bit of its own in
  // warning_bits.
  static const std::array<std::string, 32> texts = [] {
    std::array<std::string, 32> all;
    for (unsigned bits = 0; bits < all.size(); ++bits) {
      for (std::size_t i = 0; i < warning_words.size(); ++i) {
        if ((bits & (1u << i)) == 0) continue;
        // The separator goes in only once a word is there: for bits 6 the text becomes
        // "empty_above_full" and then "empty_above_full;nonpositive_burn".
        if (!all[bits].empty()) all[bits] += ';';
        all[bits] += warning_words[i];
      }
    }
    return all;
  }();
  return texts;
}

// Shared by the status sentence and the "Apogee: none" line, so both give the reason in the same
// words.
constexpr std::string_view coast_limit_text =
    "still climbing when the coasting limit of 20 s ended the flight";
constexpr std::string_view no_liftoff_text = "the thrust does not lift the rocket off";

std::string status_sentence(const VoloSummary& s) {
  // There is no default case, which lets compilers that check switches point out a new status
  // without a sentence. The empty string after the switch serves only a value outside the enum.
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

// The view looks into the static table, so it outlives the summary. It is empty when no warning is
// set.
std::string_view warnings_text(const VoloSummary& summary) {
  return warning_texts()[warning_bits(summary)];
}

// Without quantities every key is still written, as null, so that such a record has the same
// fields as the others.
void add_quantity_fields(Record& record, const Quantities* quantities) {
  record.open("inputs", false, quantities == nullptr);
  for (const QuantityInfo& info : quantity_infos()) {
    // Only the full and the empty mass are tested, since the rocket's mass is not among the
    // quantities listed here.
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

// Writes the cells as text because they did not read as numbers or belong to a row that failed
// elsewhere. A cell that is absent becomes null, and so does the motor.
void add_quantity_texts(Record& record, const CellTexts& cells) {
  record.open("inputs");
  for (const QuantityInfo& info : quantity_infos()) {
    if (const std::string* text = cells(info.key)) {
      record.text(info.key, *text);
    } else {
      record.null(info.key);
    }
  }
  record.null("motor").close();
}

// Serves three cases: a flight with figures, an error with only its number, text and warnings, and
// no summary at all, where `status` supplies the one value. Each field gets exactly one entry in
// every case, which keeps the columns aligned.
void add_summary_fields(Record& record, const VoloSummary* summary, std::string_view status) {
  // `s` is null both without a summary and for an error, so the figures need one test, while the
  // words below still look at `summary` itself.
  const VoloSummary* s = summary != nullptr && has_figures(*summary) ? summary : nullptr;
  const bool error = summary != nullptr && summary->status == VoloStatus::error;
  for (const SummaryField& field : fields) {
    const std::string_view name = field.info.name;
    if (field.value != nullptr) {
      record.number(name, s != nullptr ? field.value(*s) : std::nullopt, field.info.measure);
    } else if (name == "status") {
      // The parameter counts only when there is no summary; otherwise the summary's own status
      // wins.
      record.text(name, summary != nullptr ? volo_status_name(summary->status) : status);
    } else if (name == "error_number" && error) {
      record.integer(name, summary->error_number);
    } else if (name == "error_text" && error) {
      record.text(name, summary->error_text);
    } else if (name == "warnings" && summary != nullptr) {
      // Written for an error flight too, since the warnings do not depend on has_figures.
      record.words(name, warnings_text(*summary));
    } else {
      record.null(name);
    }
  }
}

std::span<const FieldInfo> volo_summary_fields() { return field_infos(); }

std::optional<double> volo_figure(const VoloSummary& summary, std::size_t field) {
  // The range test has to come first, as the next one already indexes the table. Word fields and
  // error flights yield none.
  if (field >= std::size(fields) || fields[field].value == nullptr || !has_figures(summary)) {
    return std::nullopt;
  }
  const std::optional<Single> value = fields[field].value(summary);
  if (!value) return std::nullopt;
  return static_cast<double>(to_float(*value));
}

std::string quantities_text(const Quantities& quantities, Units units, bool rounded,
                            bool imperial_sizes) {
  const FlightParameters& q = quantities.entered;
  // What the motor file gave rather than the user (the thrust averaged from
  // its curve, a mass summed from the rocket's and the motor's) is a figure
  // of the program's own making: rounded as every other figure, since its
  // full binary32 text ("3.7455983 N") claims a precision nobody typed.
  const bool from_motor = !quantities.motor_name.empty();
  const auto entered = [units, rounded](Single v, Measure measure, std::string_view unit,
                                        bool derived = false) {
    // Rounded and derived values go through human_figure, with the unit handed along for plain
    // measures.
    if (rounded || derived) return human_figure(v, measure, units, unit);
    // A typed value that needs no conversion keeps its full text, so an entry of 1.5 s reads "1.5
    // s". An empty unit, as for the drag factor, adds no trailing space.
    if (units == Units::metric || measure == Measure::plain) {
      std::string text = number_string(v);
      if (!unit.empty()) (text += ' ') += unit;
      return text;
    }
    // Reached by a typed value that has to be converted to other units; the result is no longer
    // what was typed, so it is rounded.
    return human_figure(v, measure, units);
  };
  // A mass counts as derived only if there is a motor and the mass follows it, and the thrust only
  // if there is a motor and the user gave none. Without `imperial_sizes` the thrust and the
  // diameter stay in N and mm even when the masses are converted.
  return "burn time " + entered(q.burn_time, Measure::plain, "s") + ", full mass " +
         entered(q.mass_full, Measure::mass, "g", from_motor && quantities.full_follows) +
         ", empty mass " +
         entered(q.mass_empty, Measure::mass, "g", from_motor && quantities.empty_follows) +
         ", thrust " +
         entered(q.thrust, imperial_sizes ? Measure::force : Measure::plain, "N",
                 from_motor && !quantities.thrust_given) +
         ", diameter " +
         entered(q.diameter, imperial_sizes ? Measure::diameter : Measure::plain, "mm") +
         ", drag factor " + entered(q.drag_factor, Measure::plain, "");
}

// One line for each flag, in the order of warning_words; nothing is appended when none is set.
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
      // The burn time is left out because it has its own line above. The test is written as a
      // negated "below 0", so a NaN is skipped as well, and so is a negative zero.
      if (info.name == QuantityName::burn || !(to_float(q.*info.field) < 0)) continue;
      negative += (negative.empty() ? "" : ", ") + std::string(info.key) + " " +
                  number_string(q.*info.field);
      ++count;
    }
    out +=
        "Warning: " + negative + (count == 1 ? " is" : " are") + " negative, which cannot happen\n";
  }
  // Both delays can be empty, so each is checked before it is read.
  if (s.warn_delay_far && s.recommended_delay_s && s.ejection_delay_s) {
    // Both delays count from the end of the burn, so their difference is the distance from the
    // apogee. A listed 4 s against an ideal 7 s gives -3, told as 3 s before; a positive
    // difference means after.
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
  // An error flight ends its text at the status line, because its figures hold nothing but
  // defaults.
  if (!has_figures(s)) return;
  if (s.apogee_m && s.apogee_time_s) {
    out += "Apogee: " + figure(*s.apogee_m, Measure::height) + " at " +
           figure(*s.apogee_time_s, Measure::plain, "s") + "\n";
  } else {
    // The reason comes from `end`, not from the status: an invalid flight may have ended either
    // way, and its status sentence does not say which.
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
  // With an apogee the line always gives the delay. What follows is the motor's best listed delay,
  // the remark that it is plugged, or nothing when there is no delay to recommend; the line break
  // comes last in each case.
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
