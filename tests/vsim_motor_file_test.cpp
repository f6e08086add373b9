// Motor files: a made-up motor whose curve has a known integral, the
// quantities worked out from it, and the errors of malformed files.
#include "volo-sim/input/motor_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/process.h"
#include "tests/support/volo_sim_process.h"
#include "volo-sim/input/quantities.h"
#include "volo-sim/output/failure.h"

namespace volo::testing {
namespace {

using vsim::Failure;
using vsim::QuantityTexts;

// Trapezoids from (0, 0): 0.1 x 10 / 2 + 0.4 x 10 + 0.5 x 10 / 2 = 7 N s over
// 1 s, so 7 N on average.
constexpr const char* test_motor =
    "; a motor made up for the tests\n"
    "T7 24 70 3-5-7 0.0050 0.0164 Test\n"
    "0.1 10\n"
    "0.5 10\n"
    "1.0 0\n";

// The first two motors end their lines with CR LF and the third with LF alone, so a CR left in a
// field would spoil names and numbers. Nothing separates the motors: a new header follows the last
// point directly. As 1/2A3 begins with a digit, its line cannot be told from a thrust point by the
// first character.
constexpr const char* two_motors =
    "; two motors\r\n"
    "A3\t18 50 P 0.002 0.008 Test\r\n"
    "   0.2 6\r\n"
    "   0.4 0\r\n"
    "B6 18 50 0-4 0.004 0.012 Test\r\n"
    "0.25 12 ; the peak\r\n"
    "0.5 0\r\n"
    "1/2A3 13 45 2-4 0.0016 0.0056 Test\n"  // a name beginning with a digit
    "0.1 2\n"
    "0.3 0";  // no line end after the last line

// Reads the value through its bits, so the tests compare the exact binary32 result and no
// conversion can round it on the way.
float f(Single s) { return std::bit_cast<float>(s.bits()); }

// The burn time is the time of the last point, 1.0 s. Impulse and average come from sums and a
// division, so they are compared with EXPECT_DOUBLE_EQ, while values read from the text must match
// exactly.
TEST(MotorFile, CurveBurnTimeImpulseAndMasses) {
  const std::vector<vsim::Motor> motors = vsim::parse_rasp_motors(test_motor, "t7.eng");
  // An ASSERT and not an EXPECT, because front() on an empty vector is undefined.
  ASSERT_EQ(motors.size(), 1u);
  const vsim::Motor& m = motors.front();
  EXPECT_EQ(m.name, "T7");
  EXPECT_EQ(m.manufacturer, "Test");
  EXPECT_EQ(m.diameter_mm, 24.0);
  EXPECT_EQ(m.length_mm, 70.0);
  EXPECT_EQ(m.burn_time_s(), 1.0);
  EXPECT_DOUBLE_EQ(m.total_impulse_ns(), 7.0);
  EXPECT_DOUBLE_EQ(m.average_thrust_n(), 7.0);
  EXPECT_EQ(m.loaded_g, 16.4);  // the decimal point moved, not 0.0164 x 1000
  EXPECT_EQ(m.propellant_g, 5.0);
  ASSERT_EQ(m.delays_s.size(), 3u);
  // The field 3-5-7 is split at its hyphens and keeps the file's order, so index 1 holds 5 s.
  EXPECT_EQ(f(m.delays_s[1]), 5.0f);
  EXPECT_FALSE(m.plugged);
}

TEST(MotorFile, SeveralMotorsCrLfTabsCommentsAndNoLastLineEnd) {
  const std::vector<vsim::Motor> motors = vsim::parse_rasp_motors(two_motors, "two.eng");
  ASSERT_EQ(motors.size(), 3u);
  EXPECT_EQ(motors[2].name, "1/2A3");
  EXPECT_EQ(motors[2].burn_time_s(), 0.3);
  EXPECT_EQ(motors[0].name, "A3");
  // A delay field of P gives a plugged motor with an empty delay list, not a delay of 0.
  EXPECT_TRUE(motors[0].plugged);
  EXPECT_TRUE(motors[0].delays_s.empty());
  // Two triangles, 0.6 N s up to 0.2 s and 0.6 N s down to 0.4 s. The first one needs the implied
  // start at (0, 0).
  EXPECT_DOUBLE_EQ(motors[0].total_impulse_ns(), 0.2 * 6 / 2 + 0.2 * 6 / 2);
  EXPECT_EQ(motors[1].name, "B6");
  // The two points of the file and no more: the implied start at (0, 0) counts in the impulse but
  // is not stored in the curve.
  EXPECT_EQ(motors[1].curve.size(), 2u);
  EXPECT_EQ(motors[1].burn_time_s(), 0.5);
  ASSERT_EQ(motors[1].delays_s.size(), 2u);
  // The 0 in 0-4 is a delay like the others and stays in the list.
  EXPECT_EQ(f(motors[1].delays_s[0]), 0.0f);
}

TEST(MotorFile, MalformedFilesNameFileLineAndWhatWasExpected) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  // Not const, since the case with a NUL byte is added afterwards: a plain literal converted to
  // std::string would end at that byte. The loaded mass of 1e36 kg fits binary32 as written, but
  // its 1e39 g do not, so the limit has to be applied to the grams.
  std::vector<Case> cases{
      {"empty file", "", "bad.eng: holds no motor; expected a header line"},
      {"comments only", "; nothing\n;\n", "bad.eng: holds no motor; expected a header line"},
      {"no header", "; c\n0.1 10\n1 0\n", "bad.eng:2: expected a header line"},
      {"time going back", "M 24 70 5 0.01 0.02 X\n0.5 10\n0.4 8\n1 0\n",
       "bad.eng:3: the time 0.4 s does not come after the time 0.5 s"},
      {"time repeated", "M 24 70 5 0.01 0.02 X\n0.5 10\n0.5 8\n", "bad.eng:3: the time 0.5 s"},
      {"negative thrust", "M 24 70 5 0.01 0.02 X\n0.5 10\n0.7 -1\n1 0\n",
       "bad.eng:3: the thrust -1 N is negative"},
      {"header field missing", "M 24 70 5 0.01 X\n0.5 10\n",
       "bad.eng:1: the header has 6 fields; expected 7: name, diameter (mm)"},
      {"thrust missing", "M 24 70 5 0.01 0.02 X\n0.5\n",
       "bad.eng:2: expected a thrust point: a time (s) and a thrust (N), found 1 field"},
      {"not a number", "M 24 70 5 0.01 0.02 X\n0.5 ten\n",
       "bad.eng:2: expected the thrust (N) as a number, found 'ten'"},
      {"no curve", "M 24 70 5 0.01 0.02 X\nN 24 70 5 0.01 0.02 X\n0.5 1\n",
       "bad.eng:1: motor M has no thrust curve"},
      {"bad delays", "M 24 70 3-x 0.01 0.02 X\n0.5 1\n", "bad.eng:1: expected the delays"},
      {"propellant above loaded", "M 24 70 5 0.03 0.02 X\n0.5 1\n",
       "bad.eng:1: the propellant mass 0.03 kg is above the loaded mass 0.02 kg"},
      {"no impulse", "M 24 70 5 0.01 0.02 X\n0.5 0\n1 0\n", "bad.eng:3: motor M gives no impulse"},
      {"not a number first", "M 24 70 5 0.01 0.02 X\nnan 5\n1 0\n",
       "bad.eng:2: expected the time (s) as a number, found 'nan'"},
      {"thrust beyond binary32", "M 24 70 5 0.01 0.02 X\n0.5 1e300\n1 0\n",
       "bad.eng:2: expected the thrust (N) within the binary32 range (about 3.4e38), found "
       "'1e300'"},
      {"time beyond binary32", "M 24 70 5 0.01 0.02 X\n0.5 1\n4e38 0\n",
       "bad.eng:3: expected the time (s) within the binary32 range"},
      {"mass beyond binary32 in grams", "M 24 70 5 0.01 1e36 X\n0.5 1\n",
       "bad.eng:1: expected the loaded mass (kg) within the binary32 range (about 3.4e38 once in "
       "grams), found '1e36'"},
  };
  // A NUL byte and a CR inside a field are shown, neither cut nor kept.
  cases.push_back({"NUL byte", std::string("M 24 70 5 0.01 0.02 X\n0.5 a") + '\0' + "\rb\n",
                   "bad.eng:2: expected the thrust (N) as a number, found 'a\\x00\\x0Db'"});
  for (const Case& c : cases) {
    try {
      vsim::parse_rasp_motors(c.text, "bad.eng");
      // Reached when the parser accepts the text. ADD_FAILURE does not end the test, so the
      // remaining cases still run.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.status(), vsim::ExitStatus::input_output) << c.what;
      const std::string message = failure.what();
      // Searching backwards from position 0 can match there alone, which makes this a prefix test:
      // the message may go on after the expected part.
      EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
      // A message stays on one line whatever the file's text holds.
      EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
    }
  }
}

// GoogleTest builds a new fixture for each test, so every test gets its own directory with both
// files written before its body runs.
class MotorQuantities : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(directory.file("t7.eng"), test_motor);
    write_file(directory.file("two.eng"), two_motors);
  }
  // A failure while resolving leaves here as a thrown Failure, which the Errors test catches.
  vsim::Quantities resolve(QuantityTexts texts) {
    return vsim::read_quantities(texts, vsim::QuantitySource::command_line).take();
  }
  // Sets the two quantities a motor file cannot give, diameter and drag. Burn time, thrust and
  // both masses stay unset, so they come from the motor unless a test fills them in. A rocket of
  // nullopt stands for an option that was not given.
  QuantityTexts with_motor(std::string motor, std::optional<std::string> rocket) {
    QuantityTexts texts;
    texts.motor = std::move(motor);
    texts.rocket = std::move(rocket);
    texts.named[static_cast<int>(vsim::QuantityName::diameter)] = "25";
    texts.named[static_cast<int>(vsim::QuantityName::drag)] = ".75";
    return texts;
  }
  TemporaryDirectory directory;
};

// The sums must come out as the binary32 nearest to the decimal result: 35 + 16.4 has to equal
// 51.4f exactly.
TEST_F(MotorQuantities, FromTheFileInGrams) {
  const vsim::Quantities q = resolve(with_motor(directory.file("t7.eng"), "35"));
  EXPECT_EQ(f(q.entered.burn_time), 1.0f);
  EXPECT_EQ(f(q.entered.thrust), 7.0f);
  EXPECT_EQ(f(q.entered.mass_full), 51.4f);   // 35 + 16.4
  EXPECT_EQ(f(q.entered.mass_empty), 46.4f);  // 35 + 16.4 - 5
  EXPECT_EQ(f(q.entered.diameter), 25.0f);
  EXPECT_EQ(q.motor_name, "T7");
  EXPECT_EQ(q.delays_s.size(), 3u);
}

// Each explicit value replaces its own quantity and leaves the others to the file. With both
// masses given, nothing is left that needs the rocket's mass, so its absence is no error.
TEST_F(MotorQuantities, ExplicitQuantitiesWin) {
  QuantityTexts texts = with_motor(directory.file("t7.eng"), std::nullopt);
  texts.named[static_cast<int>(vsim::QuantityName::thrust)] = "6.5";
  texts.named[static_cast<int>(vsim::QuantityName::full)] = "80";
  texts.named[static_cast<int>(vsim::QuantityName::empty)] = "70";
  const vsim::Quantities q = resolve(texts);
  EXPECT_EQ(f(q.entered.thrust), 6.5f);
  EXPECT_EQ(f(q.entered.mass_full), 80.0f);  // no --rocket needed
  EXPECT_EQ(f(q.entered.burn_time), 1.0f);   // still the file's
}

TEST_F(MotorQuantities, PickedByName) {
  // The motor's name follows the path after a colon, and is needed because the file holds three
  // motors.
  const vsim::Quantities q = resolve(with_motor(directory.file("two.eng") + ":B6", "20"));
  EXPECT_EQ(q.motor_name, "B6");
  EXPECT_EQ(f(q.entered.burn_time), 0.5f);
  EXPECT_EQ(f(q.entered.thrust), 6.0f);  // 0.5 x 12 / 2 = 3 N s over 0.5 s
  // As a name in the motor folders is matched: any case, with a listed delay.
  const vsim::Quantities delayed = resolve(with_motor(directory.file("two.eng") + ":b6-4", "20"));
  EXPECT_EQ(delayed.motor_name, "B6-4");
  // The suffix -4 narrows the listed delays 0-4 to that one. The name is reported in the file's
  // case, B6-4, though b6-4 was typed.
  ASSERT_EQ(delayed.delays_s.size(), 1u);
  EXPECT_EQ(f(delayed.delays_s[0]), 4.0f);
}

// A wrong or missing choice on the command line ends with the usage status, a file that cannot be
// opened with input_output.
TEST_F(MotorQuantities, Errors) {
  struct Case {
    std::string motor;
    std::optional<std::string> rocket;
    vsim::ExitStatus status;
    std::string message;
  };
  // The directory's path is not known beforehand, so the expected messages are built from it.
  const std::string two = directory.file("two.eng");
  const std::vector<Case> cases{
      {two, "20", vsim::ExitStatus::usage,
       two + " holds 3 motors (A3, B6, 1/2A3); pick one with " + two + ":NAME"},
      {two + ":C1", "20", vsim::ExitStatus::usage,
       two + " holds no motor named C1; its motors: A3, B6, 1/2A3"},
      {directory.file("t7.eng"), std::nullopt, vsim::ExitStatus::usage,
       "--rocket is missing; expected the rocket's mass without a motor in grams, for the masses "
       "from --motor"},
      {directory.file("none.eng"), "20", vsim::ExitStatus::input_output,
       directory.file("none.eng") + ": cannot be opened for reading"},
      {directory.file("t7.eng"), "heavy", vsim::ExitStatus::usage,
       "--rocket 'heavy' is not a number"},
      {directory.file("t7.eng"), "-1", vsim::ExitStatus::usage,
       "--rocket '-1' is negative; expected the rocket's mass without a motor in grams, 0 or "
       "more"},
  };
  for (const Case& c : cases) {
    try {
      resolve(with_motor(c.motor, c.rocket));
      ADD_FAILURE() << c.message << ": no error";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.status(), c.status) << c.message;
      EXPECT_EQ(std::string(failure.what()).rfind(c.message, 0), 0u) << failure.what();
    }
  }
}

// The heading of a flight gives what the user typed as typed, and what the
// motor file made of it (an average of 6.5 N s over 0.9 s, a mass summed
// with the motor's) rounded as the program's other figures are; CSV and
// JSON keep every digit.
TEST_F(MotorQuantities, HeadingRoundsWhatTheMotorGives) {
  // The impulse is 0.5 + 4 + 2 = 6.5 N s, and 6.5 / 0.9 = 7.2222... has no short decimal form,
  // which makes the rounding visible.
  const std::string motor = directory.file("flat.eng");
  write_file(motor, "F7 24 70 3-5-7 0.0050 0.0164 Test\n0.1 10\n0.5 10\n0.9 0\n");
  // The two bare values are the diameter and the drag, the quantities left when a motor is given.
  // The masses are 35.1 + 16.4 = 51.5 g and 51.5 - 5 = 46.5 g.
  const ProcessResult derived =
      volo_sim({"fly", "--motor", motor, "--rocket", "35.1", "25", ".75", "--summary-only"});
  ASSERT_EQ(derived.status, 0) << derived.errors;
  EXPECT_EQ(derived.output.rfind("Flown: burn time 0.9 s, full mass 51.5 g, empty mass 46.5 g, "
                                 "thrust 7.222 N, diameter 25 mm, drag factor 0.75\n",
                                 0),
            0u)
      << derived.output;
  // 51.55 and 7.2222 have more digits than the derived figures are shown with, so rounding typed
  // values too would change this line.
  const ProcessResult typed = volo_sim({"fly", "--motor", motor, "--full", "51.55", "--empty",
                                        "46.55", "--thrust", "7.2222", "25", ".75",
                                        "--summary-only"});
  ASSERT_EQ(typed.status, 0) << typed.errors;
  EXPECT_EQ(typed.output.rfind("Flown: burn time 0.9 s, full mass 51.55 g, empty mass 46.55 g, "
                               "thrust 7.2222 N,",
                               0),
            0u)
      << typed.output;
  const ProcessResult json =
      volo_sim({"fly", "--motor", motor, "--rocket", "35.1", "25", ".75", "--format", "json"});
  // The binary32 nearest to 6.5 / 0.9, where the heading above shows 7.222.
  EXPECT_NE(json.output.find("\"thrust\":7.2222223"), std::string::npos) << json.output;
}

// With a motor the rocket's mass is a quantity: sweep varies it and disperse
// spreads it, the masses following from each value, and the values in order
// are those the motor does not give.
TEST_F(MotorQuantities, RocketVariedAndSpread) {
  const std::string motor = directory.file("t7.eng");
  // Uses EXPECT because an ASSERT returns without a value, which a function that returns the lines
  // does not allow. getline drops the line ends, so the final one adds no empty entry.
  const auto rows = [](const ProcessResult& r) {
    EXPECT_EQ(r.status, 0) << r.errors;
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> varied = rows(volo_sim(
      {"sweep", "--motor", motor, "25", ".75", "--vary", "rocket=30,35", "--format", "csv"}));
  // The header and one row for each of the two masses.
  ASSERT_EQ(varied.size(), 3u);
  EXPECT_EQ(varied[1].rfind("1,46.4,41.4,7,25,0.75,T7,", 0), 0u) << varied[1];  // 30 + 16.4, + 11.4
  // The same flight as the second row above, reached with the mass fixed and the drag varied. The
  // rows must agree as text, so the columns cannot depend on which quantity is varied.
  const std::vector<std::string> given =
      rows(volo_sim({"sweep", "--motor", motor, "--rocket", "35", "25", "--vary", "drag=.75",
                     "--format", "csv"}));
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(varied[2], given[1]);

  const auto apogee_sd = [&](const std::string& spread) {
    const ProcessResult r = volo_sim({"disperse", "--motor", motor, "--rocket", "35", "25", ".75",
                                      "--spread", spread, "--samples", "20", "--format", "json"});
    EXPECT_EQ(r.status, 0) << r.errors;
    return nlohmann::json::parse(r.output)["figures"]["apogee_m"]["standard_deviation"]
        .get<double>();
  };
  // A spread of 0 flies the same rocket 20 times, so the deviation must be exactly 0. The 10%
  // below is taken of the 35 g, that is 3.5 g.
  EXPECT_EQ(apogee_sd("rocket=0"), 0);
  EXPECT_GT(apogee_sd("rocket=10%"), 0);

  struct Refused {
    std::vector<std::string> arguments;
    const char* part;
  };
  // The rocket's mass needs a motor, may not be both fixed and varied, and does not go with a full
  // list of six values.
  const std::vector<Refused> refused{
      {{"sweep", "1", "60", "50", "5", "25", ".75", "--vary", "rocket=30,35"},
       "--rocket needs --motor FILE.eng"},
      {{"sweep", "--motor", motor, "--rocket", "30", "25", ".75", "--vary", "rocket=30,35"},
       "--rocket gives the rocket's mass without a motor in grams, which --vary rocket varies"},
      {{"disperse", "1", "60", "50", "5", "25", ".75", "--spread", "rocket=1"},
       "--spread rocket spreads the rocket's mass on a motor"},
      {{"fly", "--motor", motor, "--rocket", "30", "1", "60", "50", "5", "25", ".75"},
       "expected the quantities diameter drag as values (the motor gives the others), got 6"},
  };
  for (const Refused& c : refused) {
    const ProcessResult r = volo_sim(c.arguments);
    // Mistakes in the arguments end with status 2, unlike the status 1 for unusable files in the
    // next test.
    EXPECT_EQ(r.status, 2) << c.part;
    EXPECT_NE(r.errors.find(c.part), std::string::npos) << r.errors;
  }
}

// A motor path that names no motor file is refused before anything waits on
// it or reads much of it, from the command line and from a batch row: a
// folder, a named pipe that no program writes to, a device, a file longer
// than a motor file could be.
TEST(MotorFile, PathsThatAreNoMotorFileAreRefusedUnread) {
  TemporaryDirectory directory;
  // Opening a pipe for reading normally blocks until a writer opens it, so a program that opened
  // it first and checked later would hang here.
  make_fifo(directory.file("pipe.eng"));
  // One byte above the limit of 16 << 20 = 16777216 bytes. A sparse file has that length without
  // its content being written to the disk.
  make_sparse_file(directory.file("huge.eng"), (16 << 20) + 1);
  struct Case {
    std::string path;
    std::string message;
  };
  // /dev/zero has no end, so reading it to the end of the file would not finish.
  const std::vector<Case> cases{
      {directory.path(), directory.path() + ": is a folder; expected a motor file"},
      {directory.file("pipe.eng"), directory.file("pipe.eng") + ": is a named pipe"},
      {"/dev/zero", "/dev/zero: is a device, which is not read; expected a motor file"},
      {directory.file("huge.eng"),
       directory.file("huge.eng") + ": is longer than 16777216 bytes; expected a motor file"},
  };
  for (const Case& c : cases) {
    const ProcessResult fly = volo_sim({"fly", "--motor", c.path, "--rocket", "35", "25", ".75"});
    EXPECT_EQ(fly.status, 1) << c.path;
    // The refusal comes before any output, so standard output stays empty.
    EXPECT_EQ(fly.output, "") << c.path;
    EXPECT_EQ(fly.errors.rfind("volo-sim: " + c.message, 0), 0u) << fly.errors;

    // The path stands unquoted in a CSV cell, so it must hold no comma. In a batch the failure
    // belongs to the row: the JSON is still written in full, and the exit status 1 tells that a
    // row failed.
    const ProcessResult batch =
        volo_sim({"batch", "--format", "json", "--jobs", "2"},
                 "id,motor_file,rocket,diameter,drag\nz," + c.path + ",35,25,.75\n");
    EXPECT_EQ(batch.status, 1) << c.path;
    const nlohmann::json rows = nlohmann::json::parse(batch.output);
    ASSERT_EQ(rows.size(), 1u) << c.path;
    EXPECT_EQ(rows[0]["status"], "bad_input");
    // The row's reason begins with the same message as fly's error, without the "volo-sim: " in
    // front.
    EXPECT_EQ(rows[0]["reason"].get<std::string>().rfind(c.message, 0), 0u) << rows[0].dump();
  }
}

}  // namespace
}  // namespace volo::testing
