// Ranges computed on decimals and lists of texts, each value of a quantity
// read as the dialogue reads an entry.
#include "volo-sim/studies/ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/values.h"
#include "volo-sim/input/quantities.h"
#include "volo-sim/models/volo_model.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/studies/sweep.h"

namespace volo::vsim {
namespace {

using testing::single;

// NAME=... planned, its variable found and each value read, as sweep does.
VariedValues varied(std::string_view argument) {
  // Planning, variable lookup and reading all run inside this helper, so a Failure from any of
  // them leaves through varied; the table of unusable arguments relies on that.
  const VoloModel model(ArithmeticKind::software);
  const ValuesPlan plan = plan_values(argument);
  VariedValues v{&study_variable(model.variables(), plan.name, false), {}};
  for (std::uint64_t k = 0; k < plan.count; ++k) {
    v.values.push_back(model.read_value(*v.variable, value_text(plan, k)).take());
  }
  return v;
}

// Comparing texts checks how a value is written as well as its size: 1.0 must come out as "1".
std::vector<std::string> texts(const VariedValues& v) {
  std::vector<std::string> out;
  for (const StudyValue& value : v.values) out.push_back(value.text);
  return out;
}

// The value is narrowed to binary32 and compared by its bits, so the tests allow no tolerance and
// would tell -0 from 0.
std::uint32_t bits(const StudyValue& value) {
  return single(static_cast<float>(value.value)).bits();
}

TEST(Range, StepsInDecimalAndReadsEachValueAsTyped) {
  const VariedValues v = varied("drag=0.3:1.0:0.05");
  EXPECT_EQ(v.variable->name, "drag");
  // From 0.3 to 1.0 is 0.7, or 14 steps of 0.05, which with the start makes 15 values.
  const std::vector<std::string> expected = {"0.3",  "0.35", "0.4",  "0.45", "0.5",
                                             "0.55", "0.6",  "0.65", "0.7",  "0.75",
                                             "0.8",  "0.85", "0.9",  "0.95", "1"};
  EXPECT_EQ(texts(v), expected);
  for (const StudyValue& value : v.values) {
    // Reading the value's own text again must give the same bits, so a study flies what a user
    // typing that text would fly.
    EXPECT_EQ(bits(value), read_entry(value.text).value->bits()) << value.text;
  }
  // Summed in binary, 0.3 + 14 * 0.05 would not land on these.
  EXPECT_EQ(bits(v.values[1]), single(0.35f).bits());
  EXPECT_EQ(bits(v.values[14]), single(1.0f).bits());
}

TEST(Range, TableOfRanges) {
  struct Case {
    const char* range;
    std::vector<std::string> values;
  };
  // TO is included only when a step lands on it: 0:1:0.3 ends at 0.9, as the next value would be
  // 1.2. FROM equal to TO gives one value whatever the step, and exponents are written out as
  // plain digits.
  const Case cases[] = {
      {"1:0:-0.25", {"1", "0.75", "0.5", "0.25", "0"}},
      {"1:1:5", {"1"}},
      {"0:1:0.3", {"0", "0.3", "0.6", "0.9"}},
      {"-0.1:0.1:0.1", {"-0.1", "0", "0.1"}},
      {"1E2:3e2:1E2", {"100", "200", "300"}},
      {"+.5:1.:.25", {"0.5", "0.75", "1"}},
      {"0.001:0.003:0.001", {"0.001", "0.002", "0.003"}},
      {" 10 : 12 : 1 ", {"10", "11", "12"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(varied(std::string("burn=") + c.range)), c.values) << c.range;
  }
}

TEST(Range, ListTakesAnyEntry) {
  // Unlike a range's values, a list's entries keep their typed form: blanks around .75 go, but no
  // leading zero is added. &H10 is hexadecimal, 16.
  const VariedValues v = varied("thrust=5, .75 ,&H10,25E-1");
  EXPECT_EQ(v.variable->name, "thrust");
  // Stops the test here on a wrong count, since the lines below index up to 3.
  ASSERT_EQ(v.values.size(), 4u);
  EXPECT_EQ(v.values[1].text, ".75");
  EXPECT_EQ(bits(v.values[0]), single(5.0f).bits());
  EXPECT_EQ(bits(v.values[1]), single(0.75f).bits());
  EXPECT_EQ(bits(v.values[2]), single(16.0f).bits());
  EXPECT_EQ(bits(v.values[3]), single(2.5f).bits());
}

TEST(Range, UnusableArgumentsSayWhatIsWrong) {
  struct Case {
    const char* argument;
    const char* message_part;
  };
  // Each message part is matched as a substring. 0:1:1E-9 would need a billion steps, and 1E39
  // exceeds the largest binary32 value, about 3.4E38.
  const Case cases[] = {
      {"drag", "is not NAME=FROM:TO:STEP or NAME=V1,V2,..."},
      {"mass=1,2", "'mass' cannot be varied; expected burn, full,"},
      {"drag=0:1:0", "STEP '0' of a range is zero; expected a step from FROM towards TO"},
      {"drag=1:0:0.1", "goes away from TO"},
      {"drag=0:1", "is not FROM:TO:STEP"},
      {"drag=0:1:2:3", "is not FROM:TO:STEP"},
      {"drag=a:1:0.1", "FROM 'a' is not a decimal number; expected digits like 0.25"},
      {"drag=0:1:1E", "STEP '1E' has an exponent without digits"},
      {"drag=1,,2", "has an empty value"},
      {"drag=12abc", "value '12abc' of drag is not a number"},
      {"drag=1E39", "value '1E39' of drag is beyond the binary32 range"},
      {"drag=0:1:1E-9", "gives more than 10000000 values; expected a larger STEP"},
      {"drag=0:1:1E-40", "spans too many digits"},
  };
  for (const Case& c : cases) {
    try {
      varied(c.argument);
      // Reached only when varied throws nothing.
      ADD_FAILURE() << c.argument << " was accepted";
    } catch (const Failure& e) {
      EXPECT_EQ(e.status(), ExitStatus::usage);
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos)
          << c.argument << ": " << e.what();
    }
  }
}

// A plan knows how many values it gives before any is made, so that a study
// refuses a product of ranges too large without making them.
TEST(Range, PlanCountsBeforeMaking) {
  // 9,999,999 steps and the start make exactly 10,000,000 values, the most a range may give.
  const ValuesPlan large = plan_values("drag=0:0.9999999:0.0000001");
  EXPECT_EQ(large.count, 10'000'000u);
  // A range stores no values; value_text makes each from its index.
  EXPECT_TRUE(large.list.empty());
  const ValuesPlan list = plan_values("thrust=4, 5,6");
  EXPECT_EQ(list.count, 3u);
  EXPECT_EQ(texts(varied("thrust=4, 5,6")), (std::vector<std::string>{"4", "5", "6"}));
  // Ten steps give eleven values, so the last index is 10 and its text is 1E-30 written without an
  // exponent.
  const ValuesPlan tiny = plan_values("burn=0:1E-30:1E-31");
  EXPECT_EQ(value_text(tiny, tiny.count - 1), "0.000000000000000000000000000001");
}

}  // namespace
}  // namespace volo::vsim
