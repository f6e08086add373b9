// A sweep: a flight for every value of one varied variable, or for every
// pair of values of two, the first varied variable outermost. Its set-up
// is written once for every model: the variables by their names, the size
// checked against the limit before any value is made, the nominal flight
// read with the varied quantities left to the sweep, every value read as its
// variable reads one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "volo-sim/models/flight_model.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/studies/ranges.h"

namespace volo::vsim {

// Most flights of one sweep, for every model: about 15 minutes of the volo
// model on 15 cores; a sweep larger than that is refused before flying.
inline constexpr std::uint64_t sweep_flight_limit = 1'000'000'000;

struct VariedValues {
  const Variable* variable = nullptr;
  std::vector<StudyValue> values;
};

template <class Flight>
struct SweepSetup {
  Flight nominal;                    // the flight the varied values are set in
  std::vector<VariedValues> varied;  // one or two

  std::uint64_t size() const {
    std::uint64_t size = 1;
    for (const VariedValues& v : varied) size *= v.values.size();
    return size;
  }
  // The values of flight `index` (0 to size - 1): the outer value index /
  // inner count, the inner value index % inner count.
  std::vector<SetValue> point(std::uint64_t index) const {
    std::vector<SetValue> values(varied.size());
    for (std::size_t i = varied.size(); i-- > 0;) {
      const std::uint64_t count = varied[i].values.size();
      const StudyValue& value = varied[i].values[static_cast<std::size_t>(index % count)];
      values[i] = {varied[i].variable, value.value, value.text};
      index /= count;
    }
    return values;
  }
};

// The variable of this name that a study may vary (or spread); a usage
// error naming those it may for any other.
const Variable& study_variable(std::span<const Variable> variables, std::string_view name,
                               bool spread);

// "--vary thrust varies": the quantities a study sets itself, which the
// command line must not give; and an option it sets given all the same is a
// usage error.
std::vector<StudiedQuantity> studied_quantities(const std::vector<const Variable*>& variables,
                                                std::string_view by);
void check_not_given(const std::vector<const Variable*>& variables, const OptionTexts& options,
                     std::string_view by);

// Every check of a sweep, before any flight: one or two --vary, two
// different variables, the number of flights within the limit (counted
// before any value is made), the nominal flight, and each value read and
// set in it alone.
template <FlightModel M>
SweepSetup<typename M::Flight> sweep_setup(const M& model, const std::vector<std::string>& vary,
                                           const QuantityTexts& quantities,
                                           const OptionTexts& options) {
  if (vary.empty() || vary.size() > 2) {
    fail_usage("sweep varies one or two quantities: give --vary once or twice");
  }
  std::vector<ValuesPlan> plans;
  std::vector<const Variable*> variables;
  std::uint64_t total = 1;
  for (const std::string& argument : vary) {
    plans.push_back(plan_values(argument));
    variables.push_back(&study_variable(model.variables(), plans.back().name, false));
    if (variables.size() == 2 && variables.front() == variables.back()) {
      fail_usage("--vary names " + std::string(variables.back()->name) +
                 " twice; vary two different quantities");
    }
    total *= plans.back().count;  // each count is at most range_value_limit
  }
  if (total > sweep_flight_limit) {
    fail_usage("the sweep gives " + std::to_string(total) + " flights, more than " +
               std::to_string(sweep_flight_limit) + "; use fewer values");
  }
  check_not_given(variables, options, "--vary");
  SweepSetup<typename M::Flight> setup{
      model
          .read_flight(quantities, options, InputSource::command_line,
                       studied_quantities(variables, "--vary"))
          .take(),
      {}};
  for (std::size_t i = 0; i < plans.size(); ++i) {
    VariedValues& varied = setup.varied.emplace_back(VariedValues{variables[i], {}});
    varied.values.reserve(static_cast<std::size_t>(plans[i].count));
    for (std::uint64_t k = 0; k < plans[i].count; ++k) {
      StudyValue value = model.read_value(*variables[i], value_text(plans[i], k)).take();
      const SetValue set{variables[i], value.value, value.text};
      if (const auto flight = model.with_values(setup.nominal, std::span(&set, 1)); !flight) {
        flight.problem().raise();
      }
      varied.values.push_back(std::move(value));
    }
  }
  return setup;
}

}  // namespace volo::vsim
