// The conversion of a finished entry line against the statement's item types.
//
// Each case gives the line and the outcome written as text: "redo", "error N",
// or the converted values separated by ", ", a number as the eight hexadecimal
// digits of its binary32 bits, a text in double quotes.
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace volo {
namespace {

std::string describe(const EntryConversion& conversion) {
  switch (conversion.outcome) {
    case EntryOutcome::redo:
      return "redo";
    case EntryOutcome::error:
      return "error " + std::to_string(conversion.error_number);
    case EntryOutcome::accepted:
      break;
  }
  std::string text;
  for (const ItemValue& value : conversion.values) {
    if (!text.empty()) text += ", ";
    if (const Single* number = std::get_if<Single>(&value)) {
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(number->bits()));
      text += hex;
    } else {
      text += '"' + std::get<TextValue>(value) + '"';
    }
  }
  return text;
}

struct Case {
  std::string_view entry;
  std::string_view outcome;
};

constexpr ItemType number_item[] = {ItemType::number};
constexpr ItemType text_item[] = {ItemType::text};

// The store goes through the selected arithmetic; both implementations must
// give the same outcomes.
class LineInputTest : public ::testing::TestWithParam<ArithmeticKind> {
 protected:
  void SetUp() override {
    if (GetParam() == ArithmeticKind::coprocessor && !coprocessor_available()) {
      GTEST_SKIP() << "no coprocessor arithmetic on this machine";
    }
    select_arithmetic(GetParam());
  }

  static void expect_outcomes(std::span<const ItemType> types, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(describe(convert_entry_line(c.entry, types)), c.outcome)
          << "entry [" << c.entry << "]";
    }
  }
};

TEST_P(LineInputTest, NumberEntriesOfTheDialogue) {
  expect_outcomes(number_item, {
                                   {"2.5", "40200000"},
                                   {" 2.5 ", "40200000"},
                                   {"+2.5", "40200000"},
                                   {"25E-1", "40200000"},
                                   {"25d-1", "40200000"},
                                   {"2.5!", "40200000"},
                                   {"2 . 5", "40200000"},
                                   {".85", "3F59999A"},
                                   {"&H10", "41800000"},
                                   {"&HFFFF", "BF800000"},
                                   {"&17", "41700000"},
                                   {"12abc", "redo"},
                                   {"1.2.3", "redo"},
                                   {"5,", "redo"},
                                   {"5 6x", "redo"},
                                   {"1E39", "error 6"},
                                   {"1.5%", "error 13"},
                                   {"15%", "41700000"},
                               });
}

TEST_P(LineInputTest, NumberWithoutDigitsIsZero) {
  expect_outcomes(number_item, {
                                   {"", "00000000"},
                                   {"   ", "00000000"},
                                   {"-", "00000000"},
                                   {"+", "00000000"},
                                   {".", "00000000"},
                                   {"E5", "00000000"},
                                   {"d", "00000000"},
                                   {"-E5", "00000000"},
                                   // A written zero keeps its sign, whatever the exponent.
                                   {"-0", "80000000"},
                                   {"-0.0E5", "80000000"},
                                   {"0E99999", "00000000"},
                                   // Letters are not a number: the line does not fit.
                                   {"abc", "redo"},
                               });
}

TEST_P(LineInputTest, DecimalNumberSyntax) {
  expect_outcomes(number_item, {
                                   // Blanks, tabs, line feeds and CRs inside are skipped.
                                   {"1 000", "447A0000"},
                                   {"12 34", "449A4000"},
                                   {"1\t2\r3\n4", "449A4000"},
                                   {"\n\t 15", "41700000"},
                                   {"- 5", "C0A00000"},
                                   {"1 E 2", "42C80000"},
                                   // Point first or last; exponent letters in either case.
                                   {"15.", "41700000"},
                                   {"1D2", "42C80000"},
                                   {"1e+2", "42C80000"},
                                   {"2.5D1", "41C80000"},
                                   // The exponent letter belongs to the number without digits.
                                   {"5E", "40A00000"},
                                   {"5e+", "40A00000"},
                                   {"5D-", "40A00000"},
                                   // The number ends at the first byte that cannot continue it.
                                   {"5E5E", "redo"},
                                   {"1.5e1.5", "redo"},
                                   {"+-5", "redo"},
                                   {"5-", "redo"},
                                   {"5 x", "redo"},
                               });
}

TEST_P(LineInputTest, HexadecimalAndOctalNumbers) {
  expect_outcomes(number_item, {
                                   // Up to 16 bits: a signed 16-bit number.
                                   {"&H7FFF", "46FFFE00"},
                                   {"&H8000", "C7000000"},
                                   {"&hffff", "BF800000"},
                                   {"&h1f", "41F80000"},
                                   {"&177777", "BF800000"},
                                   {"&H0000000000001F", "41F80000"},
                                   // 17 to 32 bits: a signed 32-bit number.
                                   {"&H10000", "47800000"},
                                   {"&H7FFFFFFF", "4F000000"},
                                   {"&H80000000", "CF000000"},
                                   {"&HFFFFFFFF", "BF800000"},
                                   {"&37777777777", "BF800000"},
                                   // More than 32 bits.
                                   {"&H100000000", "error 6"},
                                   {"&40000000000", "error 6"},
                                   // Octal with O, o or nothing after the ampersand.
                                   {"&O777", "43FF8000"},
                                   {"&o17", "41700000"},
                                   {" &17 ", "41700000"},
                                   // No digits: 0.
                                   {"&H", "00000000"},
                                   {"&", "00000000"},
                                   // Digits follow without blanks; 8 is no octal digit.
                                   {"&H 10", "redo"},
                                   {"&18", "redo"},
                                   {"&HFG", "redo"},
                               });
}

TEST_P(LineInputTest, ValueFromEighteenSignificantDigits) {
  expect_outcomes(number_item, {
                                   {"999999999999999999", "5D5E0B6B"},
                                   // Integer digits beyond the 18th still count for the magnitude.
                                   {"9999999999999999999", "5F0AC723"},
                                   {"1234567890123456789", "5D891088"},
                                   {"1000000000000000000000", "6258D727"},
                                   // Leading zeros are not significant digits.
                                   {"000000000000000000000000002.5", "40200000"},
                                   {"0.0000000000000000000025", "1D3CE508"},
                                   // 1 + 2^-24 lies halfway between two binary32 values; the double
                                   // nearest to 1.0000000596046448 is that midpoint, which then
                                   // rounds to even, although the decimal lies above it.
                                   {"1.0000000596046448", "3F800000"},
                                   {"1.0000000596046449", "3F800001"},
                                   // The halfway point between that midpoint and the next double is
                                   // 1.000000059604644886...: the 19th digit 9 is ignored.
                                   {"1.000000059604644889", "3F800000"},
                                   {"1.00000005960464489", "3F800001"},
                               });
}

TEST_P(LineInputTest, NumberRange) {
  expect_outcomes(number_item, {
                                   {"1E38", "7E967699"},
                                   {"3.4028235E38", "7F7FFFFF"},
                                   // 2^128 - 2^103 overflows when stored; the decimal just below it
                                   // rounds to that double, the one 2^75 lower does not.
                                   {"3.4028235677973366E38", "error 6"},
                                   {"3.4028235677973362E38", "7F7FFFFF"},
                                   {"1E39", "error 6"},
                                   {"-1E39", "error 6"},
                                   {"1E308", "error 6"},
                                   {"1E309", "error 6"},
                                   {"1E99999", "error 6"},
                                   {"1E4294967297", "error 6"},
                                   // Too small for binary32: subnormal or zero of the sign.
                                   {"1E-40", "000116C2"},
                                   {"-1E-40", "800116C2"},
                                   {"8E-46", "00000001"},
                                   {"7E-46", "00000000"},
                                   {"1E-50", "00000000"},
                                   {"-1E-50", "80000000"},
                                   {"1E-400", "00000000"},
                                   {"-1E-400", "80000000"},
                                   {"1E-4294967296", "00000000"},
                               });
}

TEST_P(LineInputTest, TypeSuffixes) {
  expect_outcomes(number_item, {
                                   {"15#", "41700000"},
                                   {"2.5#", "40200000"},
                                   {"1E38!", "7E967699"},
                                   {"1E39!", "error 6"},
                                   {"32767%", "46FFFE00"},
                                   {"-32768%", "C7000000"},
                                   {"32768%", "error 13"},
                                   {"-32769%", "error 13"},
                                   {"15.%", "error 13"},
                                   {"1E2%", "error 13"},
                                   {"2147483647&", "4F000000"},
                                   {"-2147483648&", "CF000000"},
                                   {"2147483648&", "error 13"},
                                   {"1.0&", "error 13"},
                                   {"&HFFFF%", "BF800000"},
                                   {"&H10000%", "error 13"},
                                   {"&H10000&", "47800000"},
                                   // A suffix that does not fit is reported before an overflow.
                                   {"1E39%", "error 13"},
                                   {"&H100000000&", "error 13"},
                                   // Blanks inside a decimal number may precede the suffix, which
                                   // then ends the number.
                                   {"15 %", "41700000"},
                                   {"15 ! ", "41700000"},
                                   {"15%%", "redo"},
                                   {"15!5", "redo"},
                                   {"&H10 %", "redo"},
                               });
}

TEST_P(LineInputTest, TextEntries) {
  expect_outcomes(text_item, {
                                 {" s ", "\"s\""},
                                 {"S", "\"S\""},
                                 {"si", "\"si\""},
                                 {"\"s, n\"", "\"s, n\""},
                                 {"s,n", "redo"},
                                 {"", "\"\""},
                                 // Unquoted: blanks inside kept, only trailing 20h blanks removed.
                                 {"\t\n a b  ", "\"a b\""},
                                 {"ab\t", "\"ab\t\""},
                                 {"ab\"c", "\"ab\"c\""},
                                 {"\x82\xB0", "\"\x82\xB0\""},
                                 // Quoted: kept as it stands, up to the quote or the end.
                                 {"\"  ab  \"", "\"  ab  \""},
                                 {"\"ab", "\"ab\""},
                                 {"\"\"", "\"\""},
                                 {"\"ab\"   ", "\"ab\""},
                                 {"\"ab\"x", "redo"},
                                 {"\"ab\" x", "redo"},
                                 {"\"a\"\"b\"", "redo"},
                             });
}

TEST_P(LineInputTest, SeveralItems) {
  constexpr ItemType number_then_text[] = {ItemType::number, ItemType::text};
  expect_outcomes(number_then_text, {
                                        {"5, abc ", "40A00000, \"abc\""},
                                        {"5 ,\"a,b\"", "40A00000, \"a,b\""},
                                        {",", "00000000, \"\""},
                                        {"5", "redo"},
                                        {"5 6 , x", "42600000, \"x\""},
                                        {"5,a,b", "redo"},
                                        {"1E39,x", "error 6"},
                                        {"5x,1E39", "redo"},
                                    });
  constexpr ItemType two_numbers[] = {ItemType::number, ItemType::number};
  expect_outcomes(two_numbers, {
                                   {"1,2", "3F800000, 40000000"},
                                   {" &H10 , 2 ", "41800000, 40000000"},
                                   {"1,,", "redo"},
                                   {"1,1.5%", "error 13"},
                               });
}

INSTANTIATE_TEST_SUITE_P(Arithmetic, LineInputTest,
                         ::testing::Values(ArithmeticKind::software, ArithmeticKind::coprocessor),
                         [](const ::testing::TestParamInfo<ArithmeticKind>& info) {
                           return info.param == ArithmeticKind::software ? "software"
                                                                         : "coprocessor";
                         });

}  // namespace
}  // namespace volo
