// The draws of a dispersion study and their statistics: the generator against
// its published outputs, the logarithm and root against long double, and the
// statistics of many draws against the distributions they come from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/values.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/studies/random.h"
#include "volo-sim/studies/ranges.h"
#include "volo-sim/studies/statistics.h"

namespace volo::vsim {
namespace {

using testing::single;

// An x87 long double holds 10 meaningful bytes in a 16-byte object. The buffer starts zeroed so
// that the 6 padding bytes are defined when all of it is copied into v.
long double to_long_double(Extended x) {
  // x86-64: the significand, then sign and exponent.
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &x.significand, 8);
  std::memcpy(bytes + 8, &x.sign_exponent, 2);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// Reverses to_long_double bit for bit and drops the padding, so no rounding enters between the
// code under test and the long double reference.
Extended from_long_double(long double v) {
  unsigned char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  Extended x;
  std::memcpy(&x.significand, bytes, 8);
  std::memcpy(&x.sign_exponent, bytes + 8, 2);
  return x;
}

float as_float(Single s) {
  float f;
  const std::uint32_t bits = s.bits();
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The tests rely on these nominal values: thrust 5, full mass 60 and drag factor 0.75. Changing
// one here means changing the expected numbers below.
FlightParameters worked_example() {
  return {single(1), single(60), single(50), single(5), single(25), single(0.75f)};
}

TEST(Generator, SplitMix64MatchesItsPublishedOutputs) {
  // SplitMix64 seeded with 1234567: its state steps by the golden gamma.
  std::uint64_t state = 1234567;
  const std::uint64_t expected[] = {6457827717110365317ull, 3203168211198807973ull,
                                    9817491932198370423ull, 4593380528125082431ull,
                                    16408922859458223821ull};
  for (std::uint64_t e : expected) {
    // The state is stepped before it is mixed, so the first output comes from seed + gamma and not
    // from the seed itself. The addition wraps modulo 2^64.
    state += 0x9E3779B97F4A7C15ull;
    EXPECT_EQ(splitmix64_mix(state), e);
  }
}

TEST(Generator, EachSampleHasItsOwnStream) {
  // a and b share both seed and sample number; c differs only in the sample and d only in the
  // seed, so each inequality below tests one input alone.
  SampleStream a(1, 0), b(1, 0), c(1, 1), d(2, 0);
  const std::uint64_t first = a.next();
  EXPECT_EQ(first, b.next());
  EXPECT_NE(first, c.next());
  EXPECT_NE(first, d.next());
}

TEST(Draws, UniformUnitIsSymmetricAndNeverReachesOne) {
  // The three expected values lie on the odd multiples of 2^-24: the lowest input gives -1 +
  // 2^-24, the highest 1 - 2^-24, and the midpoint 2^-24 rather than zero.
  EXPECT_EQ(to_long_double(uniform_24(0)), -(16777215.0L / 16777216.0L));
  EXPECT_EQ(to_long_double(uniform_24(~0ull)), 16777215.0L / 16777216.0L);
  EXPECT_EQ(to_long_double(uniform_24(0x8000000000000000ull)), 1.0L / 16777216.0L);
  // 1 - 2^-63 needs a 63-bit significand, so this comparison has to be made in long double; in
  // double the expected value would round to 1.
  EXPECT_EQ(to_long_double(uniform_63(0)), -1.0L + std::ldexp(1.0L, -63));
  EXPECT_EQ(to_long_double(uniform_63(~0ull)), 1.0L - std::ldexp(1.0L, -63));
  // The second argument is a power of two: -3 * 2^-2 = -0.75.
  EXPECT_EQ(to_long_double(extended_from_integer(-3, -2)), -0.75L);
}

TEST(Draws, LogarithmAndRootAgreeWithLongDouble) {
  const long double values[] = {1e-18L, 1e-6L, 0.001L, 0.1L, 0.5L,  0.7071L, 0.75L,
                                0.999L, 1.0L,  1.25L,  1.5L, 1.99L, 2.0L,    1e6L};
  for (long double v : values) {
    const long double ln = to_long_double(extended_logarithm(from_long_double(v)));
    const long double root = to_long_double(extended_square_root(from_long_double(v)));
    EXPECT_NEAR(ln, std::log(v), 4e-19L * std::max(1.0L, std::fabs(std::log(v)))) << v;
    EXPECT_NEAR(root, std::sqrt(v), 2e-19L * std::sqrt(v)) << v;
  }
}

TEST(Draws, ZeroSpreadGivesTheNominalQuantities) {
  const std::vector<Spread> spreads = {parse_spread("thrust=0"), parse_spread("drag=0%")};
  for (SpreadShape shape : {SpreadShape::uniform, SpreadShape::normal}) {
    for (std::uint64_t sample : {0, 1, 999}) {
      const std::optional<FlightParameters> p =
          draw_sample(worked_example(), spreads, shape, 7, sample);
      // A draw can come back empty, so the test must stop here before p is dereferenced.
      ASSERT_TRUE(p);
      EXPECT_EQ(p->thrust.bits(), single(5).bits());
      EXPECT_EQ(p->drag_factor.bits(), single(0.75f).bits());
    }
  }
}

TEST(Draws, SameSeedSameValuesOtherSeedOthers) {
  const std::vector<Spread> spreads = {parse_spread("burn=10%"), parse_spread("thrust=0.5")};
  for (SpreadShape shape : {SpreadShape::uniform, SpreadShape::normal}) {
    const FlightParameters a = *draw_sample(worked_example(), spreads, shape, 1, 42);
    const FlightParameters b = *draw_sample(worked_example(), spreads, shape, 1, 42);
    const FlightParameters c = *draw_sample(worked_example(), spreads, shape, 2, 42);
    EXPECT_EQ(a.burn_time.bits(), b.burn_time.bits());
    EXPECT_EQ(a.thrust.bits(), b.thrust.bits());
    EXPECT_NE(a.burn_time.bits(), c.burn_time.bits());
    EXPECT_NE(a.thrust.bits(), c.thrust.bits());
    EXPECT_EQ(a.mass_full.bits(), single(60).bits());  // no spread: nominal
  }
}

// Both draws use the same seed and sample and so the same random part; only the way the spread is
// given differs. Bit equality over 50 samples would expose a percentage that is scaled with a
// different rounding.
TEST(Draws, PercentIsOfTheNominalValue) {
  // 10% of a thrust of 5 is the absolute spread 0.5, draw for draw.
  for (SpreadShape shape : {SpreadShape::uniform, SpreadShape::normal}) {
    for (std::uint64_t sample = 0; sample < 50; ++sample) {
      const FlightParameters a =
          *draw_sample(worked_example(), {parse_spread("thrust=10%")}, shape, 3, sample);
      const FlightParameters b =
          *draw_sample(worked_example(), {parse_spread("thrust=0.5")}, shape, 3, sample);
      EXPECT_EQ(a.thrust.bits(), b.thrust.bits()) << sample;
    }
  }
}

TEST(Draws, UnusableSpreadsSayWhatIsWrong) {
  // In order: no equals sign, a key that is not accepted, a negative amount, an empty amount, a
  // percent sign without a number, and trailing text after the number.
  const char* bad[] = {"thrust", "mass=1", "thrust=-1", "thrust=", "thrust=%", "thrust=1x"};
  for (const char* argument : bad) {
    EXPECT_THROW(parse_spread(argument), Failure) << argument;
  }
  const Spread s = parse_spread("diameter=2.5%");
  EXPECT_EQ(s.quantity->key, "diameter");
  EXPECT_TRUE(s.percent);
  // The amount stays as written, 2.5 and not 0.025; the percent flag carries the scaling.
  EXPECT_EQ(s.amount.bits(), single(2.5f).bits());
}

TEST(Draws, DrawnValueBeyondTheRangeIsReported) {
  FlightParameters huge = worked_example();
  // The largest finite single. With a 50% spread, practically any upward draw exceeds it, so about
  // half of the draws should come back empty, and the fixed seed makes the outcome repeatable.
  huge.thrust = Single::from_bits(0x7F7FFFFF);
  bool overflowed = false;
  for (std::uint64_t sample = 0; sample < 20 && !overflowed; ++sample) {
    overflowed = !draw_sample(huge, {parse_spread("thrust=50%")}, SpreadShape::uniform, 1, sample);
  }
  EXPECT_TRUE(overflowed);
}

// Draws samples 0 to n-1 of seed 1, so repeated calls give the same values. The result of
// draw_sample is dereferenced unchecked, so the spread must keep each draw in range.
std::vector<Single> thrusts(SpreadShape shape, const char* spread, std::size_t n) {
  std::vector<Single> values;
  for (std::size_t sample = 0; sample < n; ++sample) {
    values.push_back(
        draw_sample(worked_example(), {parse_spread(spread)}, shape, 1, sample)->thrust);
  }
  return values;
}

TEST(Statistics, UniformDrawWithinSamplingError) {
  // Thrust 5 +- 1: mean 5, deviation 1/sqrt(3), percentile p at 4 + 2p/100.
  // The quantile's standard error is sqrt(p(1-p)/n) / density, density 1/2.
  constexpr std::size_t n = 100000;
  const std::vector<Single> values = thrusts(SpreadShape::uniform, "thrust=1", n);
  for (Single v : values) {
    // The bounds are inclusive although the unit draw stays short of 1: singles near 6 are 2^-21
    // apart, so 5 + (1 - 2^-24) can round to 6.
    EXPECT_GE(as_float(v), 4.0f);
    EXPECT_LE(as_float(v), 6.0f);
  }
  const FigureStatistics s = describe(values);
  EXPECT_EQ(s.count, n);
  const double sd = 1 / std::sqrt(3.0);
  EXPECT_NEAR(as_float(s.mean), 5.0, 5 * sd / std::sqrt(double(n)));
  // sd / sqrt(2n) is the standard error for normal data. A uniform distribution has lighter tails
  // and a true error of about 0.45 sd / sqrt(n) instead of 0.71, so this bound is wider than five
  // standard errors.
  EXPECT_NEAR(as_float(s.standard_deviation.value()), sd, 5 * sd / std::sqrt(2.0 * n));
  // Five standard errors: at the median 5 * sqrt(0.25 / 100000) / 0.5, about 0.016.
  const auto quantile_error = [&](double p) { return 5 * std::sqrt(p * (1 - p) / n) / 0.5; };
  EXPECT_NEAR(as_float(s.p5), 4.1, quantile_error(0.05));
  EXPECT_NEAR(as_float(s.p50), 5.0, quantile_error(0.5));
  EXPECT_NEAR(as_float(s.p95), 5.9, quantile_error(0.95));
  // The extreme of 100000 draws over a width of 2 lies on average about 2e-5 from the edge, so
  // 1e-3 leaves ample room.
  EXPECT_NEAR(as_float(s.minimum), 4.0, 1e-3);
  EXPECT_NEAR(as_float(s.maximum), 6.0, 1e-3);
}

TEST(Statistics, NormalDrawWithinSamplingError) {
  // Thrust 5, sigma 10% = 0.5: percentiles at 5 -+ 1.6449 sigma.
  constexpr std::size_t n = 100000;
  const FigureStatistics s = describe(thrusts(SpreadShape::normal, "thrust=10%", n));
  const double sigma = 0.5;
  EXPECT_NEAR(as_float(s.mean), 5.0, 5 * sigma / std::sqrt(double(n)));
  EXPECT_NEAR(as_float(s.standard_deviation.value()), sigma, 5 * sigma / std::sqrt(2.0 * n));
  // The normal density at the 5th percentile, about 0.206, is much lower than at the centre, which
  // widens the allowed error to about 0.017. By symmetry the same figure serves p95.
  const double density_at_5 = std::exp(-1.6449 * 1.6449 / 2) / (sigma * std::sqrt(2 * M_PI));
  const double p5_error = 5 * std::sqrt(0.05 * 0.95 / n) / density_at_5;
  EXPECT_NEAR(as_float(s.p5), 5 - 1.6449 * sigma, p5_error);
  EXPECT_NEAR(as_float(s.p95), 5 + 1.6449 * sigma, p5_error);
  // The density at the median is 1 / (sigma * sqrt(2 pi)), so dividing by it appears here as a
  // multiplication.
  EXPECT_NEAR(as_float(s.p50), 5.0, 5 * std::sqrt(0.25 / n) * sigma * std::sqrt(2 * M_PI));
}

TEST(Statistics, ExactOnSmallSets) {
  struct Case {
    std::vector<float> values;
    float mean, sd, minimum, p5, p50, p95, maximum;  // sd NaN: none
  };
  // Percentiles are members of the set, taken at rank ceil(p * n): for ten values p5 is rank 1,
  // p50 rank 5 and p95 rank 10. The deviation divides by n - 1, so {3, 1, 2} gives sqrt(2 / 2) = 1
  // and a single value has none. In the fourth case -0 must sort before +0, which puts -0 at rank
  // 2.
  const Case cases[] = {
      {{3, 1, 2}, 2, 1, 1, 1, 2, 3, 3},
      {{5}, 5, NAN, 5, 5, 5, 5, 5},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5.5f, 3.0276503f, 1, 1, 5, 10, 10},
      {{-2, 0, -0.0f, 4}, 0.5f, 2.5166116f, -2, -2, -0.0f, 4, 4},
      {{178.5f, 178.5f, 178.5f, 178.5f}, 178.5f, 0, 178.5f, 178.5f, 178.5f, 178.5f, 178.5f},
  };
  for (const Case& c : cases) {
    std::vector<Single> values;
    for (float v : c.values) values.push_back(single(v));
    const FigureStatistics s = describe(values);
    ASSERT_EQ(s.standard_deviation.has_value(), !std::isnan(c.sd)) << c.values.size() << " values";
    // A missing deviation becomes the same NaN that the table holds, so the loop below can treat
    // all seven figures alike.
    const float got[] = {as_float(s.mean),    as_float(s.standard_deviation.value_or(single(NAN))),
                         as_float(s.minimum), as_float(s.p5),
                         as_float(s.p50),     as_float(s.p95),
                         as_float(s.maximum)};
    const float want[] = {c.mean, c.sd, c.minimum, c.p5, c.p50, c.p95, c.maximum};
    for (int i = 0; i < 7; ++i) {
      // Comparing bits tells -0 from +0 and lets NaN match NaN, neither of which a float
      // comparison would do.
      EXPECT_EQ(single(got[i]).bits(), single(want[i]).bits())
          << "case of " << c.values.size() << " values, statistic " << i << ": " << got[i];
    }
  }
  // An empty set must be accepted and not throw; only its count is checked.
  EXPECT_EQ(describe({}).count, 0u);
}

TEST(Statistics, SharesAreStoredQuotients) {
  EXPECT_EQ(share(1, 4).bits(), single(0.25f).bits());
  // One third has no exact single, so this pins the share to the correctly rounded quotient.
  EXPECT_EQ(share(1, 3).bits(), single(1.0f / 3.0f).bits());
  // All bits zero means +0; a negative zero would fail.
  EXPECT_EQ(share(0, 7).bits(), 0u);
  EXPECT_EQ(share(7, 7).bits(), single(1).bits());
}

}  // namespace
}  // namespace volo::vsim
