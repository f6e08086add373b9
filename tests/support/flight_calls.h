// The calls an observer gets from a flight, written down, to compare a flight
// flown among others with the same flight flown alone.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/flight_observer.h"

namespace volo::testing {

// One call to an observer.
struct Call {
  char hook;  // s: setup, p: step, r: table_row, f: final_row
  FlightPhase phase = FlightPhase::powered;
  int pass = 0;
  std::array<std::uint32_t, 19> records{};
  std::array<std::uint32_t, 11> row{};  // stored, printed, overflow column
  bool operator==(const Call&) const = default;
};

inline std::array<std::uint32_t, 19> words(const FlightParameters& p, const FlightState& s) {
  const auto a = std::bit_cast<std::array<std::uint32_t, 6>>(p);
  const auto b = std::bit_cast<std::array<std::uint32_t, 13>>(s);
  std::array<std::uint32_t, 19> all;
  std::copy(a.begin(), a.end(), all.begin());
  std::copy(b.begin(), b.end(), all.begin() + 6);
  return all;
}

// Every hook, each call written down.
struct Recorder {
  std::vector<Call> calls;
  void setup(const FlightParameters& p, const FlightState& s) {
    calls.push_back({'s', {}, 0, words(p, s)});
  }
  void step(FlightPhase phase, int pass, const FlightParameters& p, const FlightState& s) {
    calls.push_back({'p', phase, pass, words(p, s)});
  }
  void table_row(const FlightParameters& p, const FlightState& s, const TableRowValues& v) {
    Call call{'r', {}, 0, words(p, s)};
    for (int i = 0; i < 5; ++i) {
      call.row[i] = v.stored[i].bits();
      call.row[5 + i] = v.printed[i].bits();
    }
    call.row[10] = static_cast<std::uint32_t>(v.overflow_column);
    calls.push_back(call);
  }
  void final_row(const FlightParameters& p, const FlightState& s) {
    calls.push_back({'f', {}, 0, words(p, s)});
  }
};

// Rows and the final row only: the flight asks for faults once a row.
struct RowRecorder {
  std::vector<Call> calls;
  void table_row(const FlightParameters& p, const FlightState& s, const TableRowValues&) {
    calls.push_back({'r', {}, 0, words(p, s)});
  }
  void final_row(const FlightParameters& p, const FlightState& s) {
    calls.push_back({'f', {}, 0, words(p, s)});
  }
};

// Steps that may go on after a fault up to the next row.
struct LenientRecorder : Recorder {
  static constexpr bool steps_after_fault_harmless = true;
};

inline bool same_outcome(const FlightOutcome& a, const FlightOutcome& b) {
  return a.error_number == b.error_number && a.phase == b.phase && a.pass == b.pass &&
         a.in_row == b.in_row && a.final_row == b.final_row;
}

// Where two call lists first differ, or an empty text.
inline std::string difference(const std::vector<Call>& grouped, const std::vector<Call>& single) {
  const std::size_t n = std::min(grouped.size(), single.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!(grouped[i] == single[i])) {
      return "call " + std::to_string(i) + " differs (" + grouped[i].hook + " pass " +
             std::to_string(grouped[i].pass) + " against " + single[i].hook + " pass " +
             std::to_string(single[i].pass) + ")";
    }
  }
  if (grouped.size() != single.size()) {
    return std::to_string(grouped.size()) + " calls grouped, " + std::to_string(single.size()) +
           " alone";
  }
  return "";
}

}  // namespace volo::testing
