// What volo-sim reads besides the quantities: decimal numbers by their one
// rule, the files opened with the same guards, and drag-curve files in the
// forms spreadsheets and scripts write.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/volo_sim_process.h"
#include "volo-sim/input/decimal.h"
#include "volo-sim/input/drag_curve_file.h"
#include "volo-sim/input/input_file.h"
#include "volo-sim/output/failure.h"

namespace volo::testing {
namespace {

using vsim::DecimalProblem;

// The greatest finite binary64. The table uses it where a text slightly above it still rounds down
// to it instead of being refused.
constexpr double largest = std::numeric_limits<double>::max();
// The smallest positive binary64, about 4.94e-324. Texts on either side of half of it show where
// rounding turns to zero.
constexpr double least_denormal = std::numeric_limits<double>::denorm_min();

// Runs one table of texts through read_decimal. A case that leaves out the problem expects a
// successful reading, and one that leaves out the form uses the default, which takes a point but
// no decimal comma.
TEST(Decimal, OneRuleForEveryText) {
  struct Case {
    const char* text;
    double value;  // compared bit for bit, so the sign of a zero counts
    DecimalProblem problem = DecimalProblem::none;
    vsim::DecimalForm form = {};
  };
  const DecimalProblem nan = DecimalProblem::not_a_number;
  const DecimalProblem range = DecimalProblem::out_of_range;
  // Boundary cases come in pairs that differ in the last digit: 2.4703282292062327e-324 gives 0,
  // while the same text ending in 8 gives the least denormal. With scale 3, 0.0244 must equal the
  // binary64 nearest 24.4, and 1e306 becomes 1e309, which is out of range. Where a problem is
  // expected, the 0 given as value is only filler.
  const Case cases[] = {
      {"0.75", 0.75},
      {" \t12 ", 12},
      {"+3", 3},
      {"-2.5e3", -2500},
      {".5", 0.5},
      {"5.", 5},
      {"1E2", 100},
      {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
      // Overflow is refused; underflow is gradual, down to a zero of the
      // text's sign.
      {"1.7976931348623157e308", largest},
      {"1.7976931348623158e308", largest},  // nearer to it than to the next power
      {"1.8e308", 0, range},
      {"1e400", 0, range},
      {"-1e400", 0, range},
      {"1e99999999999999999999", 0, range},
      {"1e-310", 1e-310},
      {"4.9406564584124654e-324", least_denormal},
      {"2.4703282292062327e-324", 0},  // below half the least denormal
      {"2.4703282292062328e-324", least_denormal},
      {"1e-400", 0},
      {"-1e-400", -0.0},
      {"1e-99999999999999999999", 0},
      {"0e99999999999", 0},
      // Not numbers.
      {"nan", 0, nan},
      {"NaN", 0, nan},
      {"inf", 0, nan},
      {"-infinity", 0, nan},
      {"0x1p3", 0, nan},
      {"", 0, nan},
      {"   ", 0, nan},
      {".", 0, nan},
      {"1e", 0, nan},
      {"e5", 0, nan},
      {"--1", 0, nan},
      {"1.2.3", 0, nan},
      {"1 000", 0, nan},
      {"12m", 0, nan},
      // The decimal comma, only where it is allowed.
      {"1,5", 0, nan},
      {"1,5", 1.5, DecimalProblem::none, {.decimal_comma = true}},
      {"1.5", 1.5, DecimalProblem::none, {.decimal_comma = true}},
      {"1,5e-1", 0.15, DecimalProblem::none, {.decimal_comma = true}},
      {"1,000,5", 0, nan, {.decimal_comma = true}},
      // A scale moves the point before rounding: kilograms to grams.
      {"0.0244", 24.4, DecimalProblem::none, {.scale = 3}},
      {"1e306", 0, range, {.scale = 3}},
  };
  for (const Case& c : cases) {
    const vsim::DecimalReading reading = vsim::read_decimal(c.text, c.form);
    EXPECT_EQ(reading.problem, c.problem) << "'" << c.text << "'";
    // The value is compared only after a successful reading, so the table makes no promise about
    // what a refused reading holds.
    if (c.problem == DecimalProblem::none) {
      // An ordinary comparison treats -0.0 and 0 as equal, so it would miss a lost sign in the
      // case -1e-400. Comparing the bits also allows no rounding error at all.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(reading.value), std::bit_cast<std::uint64_t>(c.value))
          << "'" << c.text << "' read as " << reading.value;
    }
  }
  EXPECT_EQ(vsim::decimal_problem_text(range), "is beyond the binary64 range (about 1.8e308)");
}

// A regular file's text, and whatever is not a regular file refused without
// being opened (a named pipe would wait for a writer).
TEST(InputFile, OnlyRegularFilesWithinTheLimitAreRead) {
  TemporaryDirectory directory;
  write_file(directory.file("small.csv"), "mach,cd\n0.3,0.5\n");
  make_fifo(directory.file("pipe.csv"));
  struct Case {
    std::string path;
    // The greatest size accepted, in bytes, itself included. The text in small.csv is 16 bytes
    // long, so limit 16 reads it and limit 15 refuses it.
    std::size_t limit;
    std::string message;  // empty: read
  };
  const std::vector<Case> cases{
      {directory.file("small.csv"), 1000, ""},
      {directory.file("small.csv"), 16, ""},  // exactly the limit
      {directory.file("small.csv"), 15,
       directory.file("small.csv") + ": is longer than 15 bytes; expected a test file"},
      {directory.path(), 1000, directory.path() + ": is a folder; expected a test file"},
      {directory.file("pipe.csv"), 1000,
       directory.file("pipe.csv") +
           ": is a named pipe, which is not read (it could wait for ever); expected a test file"},
      {"/dev/null", 1000, "/dev/null: is a device, which is not read; expected a test file"},
      {directory.file("none.csv"), 1000,
       directory.file("none.csv") + ": cannot be opened for reading: No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string problem;
    // This reader reports a refusal through an empty optional and the problem text, whereas
    // read_drag_curve throws a Failure.
    const std::optional<std::string> text =
        vsim::try_read_input_file(c.path, c.limit, "a test file", problem);
    if (c.message.empty()) {
      // An empty optional never equals a string, so this one check covers both a refused file and
      // wrong contents.
      EXPECT_EQ(text, "mach,cd\n0.3,0.5\n") << c.path;
    } else {
      EXPECT_FALSE(text) << c.path;
      // The whole message is compared, so the path, the reason and the caller's description of the
      // expected file must all match.
      EXPECT_EQ(problem, c.message);
    }
  }
}

// Every text must give the same two points. In the second case the columns are found by header
// name: from the row 0.45,0.3,0.3 the third field is mach and the first is cd, and the column
// between them is ignored.
TEST(DragCurveFile, TheFormsOfSpreadsheetsAndScripts) {
  TemporaryDirectory directory;
  const std::vector<physical::MachPoint> expected{{0.3, 0.45}, {1.1, 0.7}};
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"header", "mach,cd\n0.3,0.45\n1.1,0.7\n"},
      {"any case, other columns, CR LF", "CD,Friction_CD,Mach\r\n0.45,0.3,0.3\r\n0.7,0.4,1.1\r\n"},
      {"quoted header, byte order mark", "\xEF\xBB\xBF\"mach\",\"cd\"\n0.3,0.45\n1.1,0.7\n"},
      {"semicolons and decimal commas", "Mach;Cd\n0,3;0,45\n1,1;0,7\n"},
      {"no header", "0.3,0.45\n\n1.1,0.7"},
      {"no header, decimal commas", "0,3;0,45\n1,1;0,7\n"},
  };
  for (const Case& c : cases) {
    const std::string path = directory.file("curve.csv");
    // Each form is written to the same path, so the test relies on write_file replacing the
    // previous text.
    write_file(path, c.text);
    const std::vector<physical::MachPoint> curve = vsim::read_drag_curve(path);
    // A fatal check, because the loop below indexes expected by the size of curve.
    ASSERT_EQ(curve.size(), expected.size()) << c.what;
    for (std::size_t i = 0; i < curve.size(); ++i) {
      // Exact equality is right here: the text and the literal are both rounded to the nearest
      // binary64, with a decimal comma as well.
      EXPECT_EQ(curve[i].mach, expected[i].mach) << c.what;
      EXPECT_EQ(curve[i].cd, expected[i].cd) << c.what;
    }
  }
}

TEST(DragCurveFile, BadFilesNameTheFileTheLineAndWhatWasExpected) {
  TemporaryDirectory directory;
  make_fifo(directory.file("pipe.csv"));
  // One byte over the 16777216 the message names. The parentheses matter, since + binds tighter
  // than << and 16 << 21 would be twice the size.
  make_sparse_file(directory.file("huge.csv"), (16 << 20) + 1);
  struct Case {
    std::string text;  // written to bad.csv, unless `path` is given
    std::string message;
    std::string path = {};
  };
  const std::string bad = directory.file("bad.csv");
  const std::vector<Case> cases{
      {"", bad + ": is empty; expected a drag curve (CSV with the columns mach and cd)"},
      {"speed,cd\n0.5,0.4\n", bad + ":1: expected a header with the columns mach and cd, or none"},
      {"mach,cd\n", bad + ": no points; expected rows of mach and cd"},
      {"0.5\n", bad + ":1: expected two columns, the Mach number and the drag coefficient"},
      {"mach,cd\n0.5,0.4\n0.5,0.5\n", bad + ":3: mach does not increase"},
      {"mach,cd\n0.5,-0.4\n", bad + ":2: cd is negative; expected 0 or more"},
      {"mach,cd\n0.5,abc\n", bad + ":2: cd 'abc' is not a number; expected a decimal number"},
      {"mach,cd\n0.5,1e400\n", bad + ":2: cd '1e400' is beyond the binary64 range"},
      {"mach,cd\n0.5\n", bad + ":2: the row has 1 fields; expected 2, as the header has"},
      {"mach,cd\n0,5,0,4\n", bad + ":2: the row has 4 fields; expected 2, as the header has"},
      {"0.3,0.5\n0.5,0.4,1\n", bad + ":2: the row has 3 fields; expected 2, as the first row has"},
      {"mach,cd\n\"0.5,0.4\n", bad + ":2: a quoted field is not closed before the end"},
      {"", directory.path() + ": is a folder; expected a drag curve", directory.path()},
      {"", directory.file("pipe.csv") + ": is a named pipe", directory.file("pipe.csv")},
      {"", "/dev/zero: is a device", "/dev/zero"},
      {"", directory.file("huge.csv") + ": is longer than 16777216 bytes",
       directory.file("huge.csv")},
  };
  for (const Case& c : cases) {
    if (c.path.empty()) write_file(bad, c.text);
    try {
      vsim::read_drag_curve(c.path.empty() ? bad : c.path);
      // Reached only when nothing was thrown. It records the failure without ending the test, so
      // the remaining cases still run.
      ADD_FAILURE() << c.message << ": no error";
    } catch (const vsim::Failure& failure) {
      EXPECT_EQ(failure.status(), vsim::ExitStatus::input_output) << c.message;
      // Only the start of the message is compared, as several expected texts stop before the
      // reader's full wording ends.
      EXPECT_EQ(std::string(failure.what()).rfind(c.message, 0), 0u) << failure.what();
    }
  }
  // Through the program: one line, status 1, nothing flown, no wait.
  const ProcessResult r = volo_sim({"fly", "--model", "physical", "1", "60", "50", "5", "25", ".75",
                                    "--drag-curve", directory.file("pipe.csv")});
  EXPECT_EQ(r.status, 1);
  // Standard output stays empty, so the curve must be refused before any of the table is written.
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors.rfind("volo-sim: " + directory.file("pipe.csv") + ": is a named pipe", 0), 0u)
      << r.errors;
}

}  // namespace
}  // namespace volo::testing
