// The draws of a dispersion study. Every sample has a stream of its own,
// which depends only on the seed and the sample's number, and the draws are
// turned into binary32 values by the program's software arithmetic (pure
// functions of their operands), so a study gives the same values on every
// machine, arithmetic and number of threads.
//
// Generator: SplitMix64. The stream of sample n is a SplitMix64 generator
// whose state starts at output n (counted from 0) of a SplitMix64 generator
// seeded with the seed.
//
// Uniform: 24 bits of a draw give r = (2k + 1 - 2^24) / 2^24, symmetric in
// (-1, 1) with mean 0; the quantity is nominal + A*r, or nominal +
// (nominal*A*r)/100 for a spread in percent.
// Normal: Marsaglia's polar method on two 63-bit uniforms u, v in (-1, 1):
// s = u*u + v*v, drawn again unless 0 < s < 1, then z = u*sqrt(-2*ln(s)/s);
// the quantity is nominal + A*z (A in percent of the nominal as above). The
// logarithm and the square root are computed in the double-extended software
// arithmetic (series and Newton steps, below).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/arithmetic.h"
#include "sim/flight_model.h"
#include "volo-sim/input/quantities.h"
#include "volo-sim/models/flight_model.h"

namespace volo::vsim {

std::uint64_t splitmix64_mix(std::uint64_t z);

class SampleStream {
 public:
  SampleStream(std::uint64_t seed, std::uint64_t sample);
  std::uint64_t next();

 private:
  std::uint64_t state_;
};

// A spread on one quantity: its half-width (uniform) or standard deviation
// (normal), absolute or in percent of the nominal value.
struct Spread {
  const QuantityInfo* quantity = nullptr;
  Single amount;
  bool percent = false;
};

enum class SpreadShape { uniform, normal };

// The text of --seed: a whole number from 0 to 2^64 - 1 in decimal digits;
// anything else (a negative number, one beyond 2^64 - 1) is a usage error.
std::uint64_t parse_seed(std::string_view text);

// Reads `NAME=A` or `NAME=A%` of a quantity; A is read as an entry and must
// not be negative. Anything else is a usage error.
Spread parse_spread(std::string_view argument);

// A spread of a study's variable: its half-width (uniform) or standard
// deviation (normal), absolute or in percent of the nominal value.
struct VariableSpread {
  const Variable* variable = nullptr;
  StudyValue amount;
  bool percent = false;
  std::string text;  // NAME=A[%] as given
};

// Reads `NAME=A` or `NAME=A%` for one of `variables` that can be spread: A
// is read as the variable reads a value (a quantity's as an entry), not
// negative; a percentage of a variable spread only by an amount (a
// temperature, in kelvin) is a usage error.
VariableSpread parse_variable_spread(std::span<const Variable> variables,
                                     std::string_view argument);

// The values of sample `sample`: each spread applied to the nominal value,
// in the order of `variables`. A quantity is drawn from the sample's stream
// in the program's software arithmetic and stored as binary32 (none when a
// value lies beyond its range); a model's own input from a stream of its own
// (so that spreading one kind leaves the other's draws as they were), in
// binary64: uniform in (-1, 1) from 24 bits, normal by Marsaglia's polar
// method on 53-bit uniforms with the physical model's own logarithm.
// The values go to `values` (emptied first); false when one is out of range.
bool draw_values(std::span<const Variable> variables, std::span<const VariableSpread> spreads,
                 std::span<const double> nominal, SpreadShape shape, std::uint64_t seed,
                 std::uint64_t sample, std::vector<SetValue>& values);

// The quantities of sample `sample`: the nominal ones with each spread
// applied in the dialogue's order of the quantities, then the rocket's mass
// (the masses on a motor follow from it). Nothing when a drawn value lies
// beyond the binary32 range.
std::optional<Quantities> draw_sample(const Quantities& nominal, const std::vector<Spread>& spreads,
                                      SpreadShape shape, std::uint64_t seed, std::uint64_t sample);
std::optional<FlightParameters> draw_sample(const FlightParameters& nominal,
                                            const std::vector<Spread>& spreads, SpreadShape shape,
                                            std::uint64_t seed, std::uint64_t sample);

// The pieces, for the tests.
Extended uniform_24(std::uint64_t draw);         // r above, exact
Extended uniform_63(std::uint64_t draw);         // (2k + 1 - 2^63) / 2^63, exact
Extended standard_normal(SampleStream& stream);  // z above
Extended extended_from_integer(std::int64_t value, int power_of_two);  // value * 2^power
Extended extended_square_root(Extended x);                             // x > 0
Extended extended_logarithm(Extended x);                               // x > 0

}  // namespace volo::vsim
