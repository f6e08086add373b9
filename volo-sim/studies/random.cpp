// SplitMix64 streams and the binary32 values drawn from them, computed with
// the double-extended software arithmetic only: its operations are pure
// functions of their operands, raise nothing and give the same bits on every
// machine.
#include "volo-sim/studies/random.h"

#include <bit>
#include <cmath>

#include "physical/elementary.h"
#include "volo-sim/input/decimal.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/studies/sweep.h"

namespace volo::vsim {
namespace {

constexpr std::uint64_t golden_gamma = 0x9E3779B97F4A7C15ull;

const ArithmeticOps& ops() { return software_arithmetic(); }

Extended add(Extended a, Extended b) { return ops().add(a, b); }
Extended subtract(Extended a, Extended b) { return ops().subtract(a, b); }
Extended multiply(Extended a, Extended b) { return ops().multiply(a, b); }
Extended divide(Extended a, Extended b) { return ops().divide(a, b); }
bool less(Extended a, Extended b) { return ops().compare(a, b) == Comparison::less; }

// The significand holds its leading 1 explicitly in bit 63; sign_exponent holds the sign in bit 15
// above an exponent biased by 16383. So C000... with 0x3FFF is 1.5, and 0xC000 is the sign bit
// over 0x4000, which makes -2.
Extended constant(std::uint64_t significand, std::uint16_t sign_exponent) {
  return Extended{significand, sign_exponent};
}
const Extended one = constant(0x8000000000000000ull, 0x3FFF);
const Extended two = constant(0x8000000000000000ull, 0x4000);
const Extended one_and_a_half = constant(0xC000000000000000ull, 0x3FFF);
const Extended minus_two = constant(0x8000000000000000ull, 0xC000);
// ln 2 = 0.B17217F7D1CF79ABC9E3...(hex), rounded to 64 bits.
const Extended ln_2 = constant(0xB17217F7D1CF79ACull, 0x3FFE);
const std::uint32_t hundred_bits = 0x42C80000u;  // binary32 100

constexpr int extended_bias = 16383;

// Enough terms of 2*atanh(z) for |z| < 0.2: z^37 is below 2^-64 of z.
constexpr int logarithm_terms = 18;
// Newton steps from a start within a factor of 2: the error squares each time.
constexpr int square_root_steps = 7;

}  // namespace

// Each step, a xor with a right shift or a product with an odd constant modulo 2^64, can be
// undone, so different inputs give different outputs.
std::uint64_t splitmix64_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Jumps straight to the sample's starting state without running the samples before it, so samples
// can be drawn in any order. The sum wraps modulo 2^64, and since the multiplier is odd, different
// samples under one seed start from different states.
SampleStream::SampleStream(std::uint64_t seed, std::uint64_t sample)
    : state_(splitmix64_mix(seed + (sample + 1) * golden_gamma)) {}

std::uint64_t SampleStream::next() {
  state_ += golden_gamma;
  return splitmix64_mix(state_);
}

// Shifts the leading 1 up to bit 63 and makes up for it in the exponent, so nothing is rounded.
// For value 3 and power 0 the shift is 62 and the field 16383 + 63 - 62 = 16384, which is 1.5 * 2.
// The power must keep the field within 15 bits, or it would run into the sign.
Extended extended_from_integer(std::int64_t value, int power_of_two) {
  // Zero has no leading 1 to bring up: the count of leading zeros would be 64, and a shift by 64
  // is undefined.
  if (value == 0) return Extended{};
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also gives 2^63 for the lowest int64, whose signed negation
  // would overflow.
  const std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  const int shift = std::countl_zero(magnitude);
  const int field = extended_bias + 63 - shift + power_of_two;
  return Extended{magnitude << shift, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field)};
}

// The numerator is odd, so the result is never 0 and never reaches -1 or 1: k = 0 gives -16777215
// / 16777216 and the largest k gives the same with a plus sign.
Extended uniform_24(std::uint64_t draw) {
  const std::int64_t k = static_cast<std::int64_t>(draw >> 40);
  return extended_from_integer(2 * k + 1 - (std::int64_t{1} << 24), -24);
}

Extended uniform_63(std::uint64_t draw) {
  // 2k + 1 - 2^63 for k < 2^63, formed without overflow: 2(k - 2^62) + 1.
  const std::int64_t k = static_cast<std::int64_t>(draw >> 1);
  // Both ends fit in an int64: k = 0 leads to -2^63 + 1 and k = 2^63 - 1 to 2^63 - 1.
  const std::int64_t centred = k - (std::int64_t{1} << 62);
  return extended_from_integer(2 * centred + 1, -63);
}

// Replaces y by the mean of y and x / y a fixed number of times, with no test for convergence. The
// sign bit of x is masked off, so x must be positive.
Extended extended_square_root(Extended x) {
  const int exponent = (x.sign_exponent & 0x7FFF) - extended_bias;
  // 2^floor(exponent / 2) is within a factor of 2 of the root.
  const int half = exponent >= 0 ? exponent / 2 : -((1 - exponent) / 2);
  // The negative branch rounds the halved exponent down where plain division would round towards
  // zero. An exponent of -3 gives -2, so for x in [1/8, 1/4) the start is 1/4 and the root lies
  // between 0.35 and 0.5.
  Extended y = extended_from_integer(1, half);
  for (int i = 0; i < square_root_steps; ++i) {
    y = divide(add(y, divide(x, y)), two);
  }
  return y;
}

// Takes the power of two out of x, sums a series for what is left and adds k * ln 2 back. For x =
// 3, m starts at 1.5 with k = 1 and becomes 0.75 with k = 2, giving 1.3863 - 0.2877 = 1.0986.
Extended extended_logarithm(Extended x) {
  // x = m * 2^k with m in [0.75, 1.5).
  int k = (x.sign_exponent & 0x7FFF) - extended_bias;
  Extended m{x.significand, static_cast<std::uint16_t>(extended_bias)};
  // Halving m from 1.5 up keeps z small enough for the fixed number of terms. It also gives k = 0
  // for x just below 1: 0.99 becomes m = 0.99, where m = 1.98 with k = -1 would subtract two
  // nearly equal logarithms and lose digits.
  if (!less(m, one_and_a_half)) {
    m = divide(m, two);
    ++k;
  }
  // ln m = 2 * (z + z^3/3 + z^5/5 + ...), z = (m - 1) / (m + 1).
  const Extended z = divide(subtract(m, one), add(m, one));
  const Extended z2 = multiply(z, z);
  Extended power = z;
  Extended sum = z;
  // Pass i adds z^(2i+1) / (2i+1). The sum already holds z, so the last pass adds z^35 / 35 as the
  // 18th term.
  for (int i = 1; i < logarithm_terms; ++i) {
    power = multiply(power, z2);
    sum = add(sum, divide(power, extended_from_integer(2 * i + 1, 0)));
  }
  return add(multiply(extended_from_integer(k, 0), ln_2), multiply(two, sum));
}

// Each attempt takes two draws, and about 21% of the points fall outside the unit circle and are
// drawn again, so the number of draws used varies. The second normal value that v could give is
// dropped, which leaves nothing to carry over between calls.
Extended standard_normal(SampleStream& stream) {
  for (;;) {
    const Extended u = uniform_63(stream.next());
    const Extended v = uniform_63(stream.next());
    const Extended s = add(multiply(u, u), multiply(v, v));
    if (!less(s, one)) continue;  // s is never 0: u is an odd multiple of 2^-63
    // With s below 1 the logarithm is negative, so the root gets a positive operand. For u and v
    // both near 0.5, s is 0.5, the root is that of 2.7726, about 1.665, and the result is about
    // 0.833.
    const Extended factor =
        extended_square_root(divide(multiply(minus_two, extended_logarithm(s)), s));
    return multiply(u, factor);
  }
}

std::uint64_t parse_seed(std::string_view text) {
  const auto refuse = [&](std::string_view why) {
    fail_usage("--seed '" + std::string(text) + "' " + std::string(why) +
               "; expected a whole number from 0 to 18446744073709551615");
  };
  // Tested before the digit check, which would also reject the minus sign but with a less exact
  // message.
  if (!text.empty() && text.front() == '-') refuse("is negative");
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    refuse("is not a whole number");
  }
  std::uint64_t seed = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since the product would wrap silently. After 1844674407370955161 a
    // digit 5 still passes and gives 2^64 - 1, while a 6 lowers the bound to ...160 and is
    // refused.
    if (seed > (UINT64_MAX - digit) / 10) refuse("is beyond 2^64 - 1");
    seed = seed * 10 + digit;
  }
  return seed;
}

Spread parse_spread(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) {
    fail_usage("'" + std::string(argument) + "' is not NAME=A or NAME=A%");
  }
  Spread spread;
  const std::string_view name = argument.substr(0, equals);
  // Keeps the address of the quantity's own description, because draw_sample pairs spreads with
  // quantities by comparing addresses.
  spread.quantity = name == rocket_info().key ? &rocket_info() : find_quantity(name);
  if (spread.quantity == nullptr) {
    fail_usage("'" + std::string(name) + "' cannot be spread; expected a quantity");
  }
  std::string_view amount = argument.substr(equals + 1);
  if (!amount.empty() && amount.back() == '%') {
    spread.percent = true;
    amount.remove_suffix(1);
  }
  const EntryReading reading = read_entry(amount);
  // Looks at the sign bit rather than the value, so a negative zero is refused as well.
  if (!reading.value || (reading.value->bits() & 0x80000000u) != 0) {
    fail_usage("spread '" + std::string(argument.substr(equals + 1)) + "' of " +
               std::string(spread.quantity->key) +
               " is not a number of zero or more; expected A or A%");
  }
  spread.amount = *reading.value;
  return spread;
}

namespace {

// nominal + amount * r (or, in percent, nominal * amount * r / 100), with r
// the next uniform or normal draw, in the software double-extended
// arithmetic and stored as the program stores a result: none beyond
// binary32.
std::optional<Single> drawn_entry(Single nominal, Single amount, bool percent, SpreadShape shape,
                                  SampleStream& stream) {
  // Works in double-extended up to the store, where the result is rounded to binary32 once. For a
  // nominal of 200, an amount of 5 and a draw of 0.5, the result is 202.5, or in percent 200 + 200
  // * 5 * 0.5 / 100 = 205.
  const Extended base = ops().widen(nominal.bits());
  const Extended a = ops().widen(amount.bits());
  const Extended unit =
      shape == SpreadShape::uniform ? uniform_24(stream.next()) : standard_normal(stream);
  const Extended offset = percent
                              ? divide(multiply(multiply(base, a), unit), ops().widen(hundred_bits))
                              : multiply(a, unit);
  const StoreResult stored = ops().store(add(base, offset));
  if (stored.overflow) return std::nullopt;
  return Single::from_bits(stored.bits);
}

}  // namespace

std::optional<Quantities> draw_sample(const Quantities& nominal, const std::vector<Spread>& spreads,
                                      SpreadShape shape, std::uint64_t seed, std::uint64_t sample) {
  SampleStream stream(seed, sample);
  Quantities drawn = nominal;
  // The six in the dialogue's order, then the rocket's mass, from which the
  // masses on a motor follow.
  const auto draw = [&](const QuantityInfo& quantity) {
    // The quantities set the order in which the stream is used, so spreads of different quantities
    // can be given in any order without changing the values drawn.
    for (const Spread& spread : spreads) {
      if (spread.quantity != &quantity) continue;
      // Starts from the nominal value, not from one already drawn, so two spreads of the same
      // quantity do not add up.
      const std::optional<Single> value = drawn_entry(quantity_value(nominal, quantity),
                                                      spread.amount, spread.percent, shape, stream);
      if (!value || !set_quantity(drawn, quantity, *value)) return false;
    }
    return true;
  };
  for (const QuantityInfo& quantity : quantity_infos()) {
    if (!draw(quantity)) return std::nullopt;
  }
  if (!draw(rocket_info())) return std::nullopt;
  return drawn;
}

std::optional<FlightParameters> draw_sample(const FlightParameters& nominal,
                                            const std::vector<Spread>& spreads, SpreadShape shape,
                                            std::uint64_t seed, std::uint64_t sample) {
  // Goes through the overload above, so the same seed, sample and spreads give the same draws for
  // both.
  Quantities quantities;
  quantities.entered = nominal;
  const std::optional<Quantities> drawn = draw_sample(quantities, spreads, shape, seed, sample);
  if (!drawn) return std::nullopt;
  return drawn->entered;
}

namespace {

// Draws of the models' own inputs come from a stream of their own, apart
// from the quantities'.
constexpr std::uint64_t input_stream_tag = 0x70687973'6963616cull;

// A uniform draw in (-1, 1): (2k + 1 - 2^24) / 2^24 from the top 24 bits.
double uniform_double(std::uint64_t draw) {
  // The whole numbers here stay below 2^25 and the divisor is a power of two, so nothing is
  // rounded and the value equals that of uniform_24 for the same draw.
  const double k = static_cast<double>(draw >> 40);
  return (2 * k + 1 - 16777216.0) / 16777216.0;
}

// Marsaglia's polar method on 53-bit uniforms, with the physical model's
// own logarithm.
double normal_double(SampleStream& stream) {
  for (;;) {
    // The top 53 bits scaled by 2^-52 lie in [0, 2), and taking 1 off gives [-1, 1) exactly.
    const double u = static_cast<double>(stream.next() >> 11) * 0x1p-52 - 1;
    const double v = static_cast<double>(stream.next() >> 11) * 0x1p-52 - 1;
    const double s = u * u + v * v;
    // Unlike the odd multiples of uniform_63, these u and v can both be 0, so s > 0 must be tested
    // before the logarithm and the division.
    if (s > 0 && s < 1) return u * std::sqrt(-2 * physical::log_fixed(s) / s);
  }
}

// A quantity's draw, as the program stores a result: none beyond binary32.
std::optional<double> draw_entry(double nominal, const VariableSpread& spread, SpreadShape shape,
                                 SampleStream& stream) {
  // Narrowing the amount loses nothing, since parse_variable_spread widened it from a binary32
  // entry.
  const auto single = [](double v) { return from_float(static_cast<float>(v)); };
  const std::optional<Single> value =
      drawn_entry(single(nominal), single(spread.amount.value), spread.percent, shape, stream);
  if (!value) return std::nullopt;
  return static_cast<double>(to_float(*value));
}

double draw_decimal(double nominal, const VariableSpread& spread, SpreadShape shape,
                    SampleStream& stream) {
  // The absolute value keeps the size from going negative, so a positive draw raises a negative
  // nominal too: -20 spread by 10% with r = 0.5 gives -20 + 2 * 0.5 = -19. A nominal of 0 does not
  // move under a percentage.
  const double size =
      spread.percent ? std::fabs(nominal) * spread.amount.value / 100 : spread.amount.value;
  const double r =
      shape == SpreadShape::uniform ? uniform_double(stream.next()) : normal_double(stream);
  return nominal + size * r;
}

}  // namespace

VariableSpread parse_variable_spread(std::span<const Variable> variables,
                                     std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) {
    fail_usage("'" + std::string(argument) + "' is not NAME=A or NAME=A%");
  }
  VariableSpread spread;
  spread.text = std::string(argument);
  // draw_values compares this address with the elements of its own span, so both calls must be
  // given the same array, and it must outlive the spread.
  spread.variable = &study_variable(variables, argument.substr(0, equals), true);
  std::string_view amount = argument.substr(equals + 1);
  if (!amount.empty() && amount.back() == '%') {
    spread.percent = true;
    amount.remove_suffix(1);
  }
  const std::string name(spread.variable->name);
  // A percentage would depend on where the scale has its zero: 5% of 20 degrees Celsius is 1 K,
  // but 5% of the same temperature, 293.15 K, is about 14.7 K.
  if (spread.percent && !spread.variable->variation.percent) {
    fail_usage("--spread '" + std::string(argument) + "': a percentage of " + name +
               " means nothing; expected " + name + "=A, an amount in " +
               std::string(spread.variable->unit) + " (" + name + " is spread in kelvin)");
  }
  const auto refuse = [&] {
    fail_usage("--spread '" + std::string(argument) + "': the spread of " + name +
               " is not a number of zero or more; expected NAME=A or NAME=A%");
  };
  // A quantity's amount is rounded to binary32 here, like an entry; a model input's amount keeps
  // its binary64 value.
  if (spread.variable->quantity != nullptr) {
    const EntryReading reading = read_entry(amount);
    if (!reading.value || (reading.value->bits() & 0x80000000u) != 0) refuse();
    spread.amount = {std::string(amount), static_cast<double>(to_float(*reading.value))};
  } else {
    const DecimalReading value = read_decimal(amount);
    if (!value || value.value < 0) refuse();
    spread.amount = {std::string(amount), value.value};
  }
  return spread;
}

bool draw_values(std::span<const Variable> variables, std::span<const VariableSpread> spreads,
                 std::span<const double> nominal, SpreadShape shape, std::uint64_t seed,
                 std::uint64_t sample, std::vector<SetValue>& values) {
  SampleStream quantities(seed, sample);
  // The seed is changed and mixed before the sample number is applied, which gives the model
  // inputs a sequence of their own for the same sample.
  SampleStream inputs(splitmix64_mix(seed ^ input_stream_tag), sample);
  values.clear();
  for (std::size_t i = 0; i < variables.size(); ++i) {
    for (const VariableSpread& spread : spreads) {
      if (spread.variable != &variables[i]) continue;
      if (variables[i].quantity != nullptr) {
        // The nominal values run parallel to the variables: entry i must belong to variable i.
        const std::optional<double> v = draw_entry(nominal[i], spread, shape, quantities);
        // The values drawn before the failing one stay in the vector, so after false it must not
        // be used as a full sample.
        if (!v) return false;
        values.push_back({spread.variable, *v, {}});
      } else {
        values.push_back({spread.variable, draw_decimal(nominal[i], spread, shape, inputs), {}});
      }
    }
  }
  return true;
}

}  // namespace volo::vsim
