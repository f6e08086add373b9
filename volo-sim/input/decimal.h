// Decimal numbers as the options, the cells of a CSV file, drag curves and
// motor files write them, read by one rule (the volo model's quantities are
// not: they are read as the dialogue reads an entry, see entry.h).
//
// The text is [sign] digits [point digits] [e|E [sign] digits], with blanks
// (spaces, tabs) around it; a point with digits on one side only is allowed
// (.5, 5.). The point is '.', or ',' where a decimal comma is allowed (the
// cells of a semicolon CSV file). `nan`, `inf`, hexadecimal and thousands
// separators are not numbers.
//
// The value is the binary64 nearest to the written one (ties to even), so
// every text gives the same bits on every machine. Underflow is gradual, as
// in the arithmetic itself: a value below the least normal binary64 becomes
// a denormal, and one below half the least denormal (about 2.5e-324) a zero
// of its sign. A value whose nearest binary64 would be beyond the largest
// (about 1.8e308) is refused as out of range, never made infinite.
#pragma once

#include <string>
#include <string_view>

namespace volo::vsim {

enum class DecimalProblem { none, not_a_number, out_of_range };

struct DecimalReading {
  double value = 0;
  DecimalProblem problem = DecimalProblem::none;
  explicit operator bool() const { return problem == DecimalProblem::none; }
};

struct DecimalForm {
  bool decimal_comma = false;  // ',' is read as the point too
  int scale = 0;               // the value times 10^scale, without rounding the text first
};

DecimalReading read_decimal(std::string_view text, DecimalForm form = {});

// Why the text has no value, to follow it in a message: "is not a number",
// "is beyond the binary64 range (about 1.8e308)".
std::string_view decimal_problem_text(DecimalProblem problem);

}  // namespace volo::vsim
