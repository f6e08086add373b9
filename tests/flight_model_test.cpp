// The flight model on the simulated PC: its set-up values, its rows and how
// its faults end the run.
#include <gtest/gtest.h>

#include <functional>

#include "console/run.h"
#include "sim/flight_model.h"
#include "tests/support/flights.h"
#include "tests/support/simulated_run.h"
#include "tests/support/values.h"

namespace volo::testing {
namespace {

TEST(FlightModel, WorkedExampleSetUpAndRowsOnBothArithmetics) {
  const std::vector<Row> expected = {
      {100, 58, 74, 26, 0},     {200, 58, 75, 53, 1},      {299, 56, 76, 81, 3},
      {399, 55, 76, 108, 6},    {499, 54, 75, 135, 9},     {599, 53, 74, 162, 13},
      {699, 52, 73, 189, 18},   {799, 51, 71, 215, 24},    {899, 51, 69, 241, 30},
      {999, 50, 67, 265, 37},   {2999, 50, -15, 114, 136}, {4999, 50, -11, 30, 175},
      {5839, 50, -10, -1, 178},
  };
  for (bool software : {false, true}) {
    Flight f = fly(worked_example(), software);
    EXPECT_EQ(f.status, 0);
    EXPECT_TRUE(f.header);
    EXPECT_EQ(f.rows, expected) << "software " << software;
    EXPECT_EQ(f.state.area_factor.bits(), 0x3B8D79D1u);
    EXPECT_EQ(f.parameters.mass_full.bits(), 0x3D75C28Fu);
    EXPECT_EQ(f.parameters.mass_empty.bits(), 0x3D4CCCCDu);
    EXPECT_EQ(f.state.mass_step.bits(), 0x3727C5AAu);
    EXPECT_EQ(f.parameters.burn_time.bits(), 0x41A00000u);     // 20 once coasting began
    EXPECT_EQ(f.state.time_step.bits(), 0x3CA3D70Au);          // 20 / 1000
    EXPECT_EQ(f.state.row_counter.bits(), single(43).bits());  // 243 coasting passes
  }
}

TEST(FlightModel, EdgeCasesOfTheTable) {
  {
    // Burn time 0: nothing moves while the motor burns; coasting ends at once.
    FlightParameters p = worked_example();
    p.burn_time = single(0);
    Flight f = fly(p);
    ASSERT_EQ(f.rows.size(), 11u);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(f.rows[i][0], 0);
      EXPECT_EQ(f.rows[i][3], 0);
      EXPECT_EQ(f.rows[i][4], 0);
      if (i > 0) {
        EXPECT_GE(f.rows[i][2], f.rows[i - 1][2]) << "the acceleration follows the mass";
      }
    }
    EXPECT_EQ(f.rows[10], (Row{0, f.rows[9][1], -10, -1, -1}));
  }
  {
    // Still climbing after the last coasting pass: the last row twice.
    FlightParameters p = worked_example();
    p.thrust = single(100);
    p.drag_factor = single(0);
    Flight f = fly(p);
    ASSERT_EQ(f.rows.size(), 21u);
    EXPECT_EQ(f.rows[19], f.rows[20]);
  }
  {
    // Thrust below the weight: the rocket sinks while the motor burns.
    FlightParameters p = worked_example();
    p.thrust = single(0.5f);
    Flight f = fly(p);
    ASSERT_EQ(f.rows.size(), 11u);
    for (int i = 0; i < 10; ++i) {
      EXPECT_LT(f.rows[i][3], 0);
      EXPECT_LT(f.rows[i][4], 0);
    }
    EXPECT_EQ(f.rows[10], (Row{999, 50, -10, -4, -1}));
  }
  {
    // Full mass equal to empty mass: the mass column never changes.
    FlightParameters p = worked_example();
    p.mass_full = single(50);
    Flight f = fly(p);
    for (const Row& row : f.rows) EXPECT_EQ(row[1], 50);
  }
  {
    // A negative diameter acts as the positive one; diameter 0 and drag
    // factor 0 both leave the drag at 0.
    FlightParameters negative = worked_example();
    negative.diameter = single(-25);
    EXPECT_EQ(fly(negative).rows, fly(worked_example()).rows);
    FlightParameters no_diameter = worked_example();
    no_diameter.diameter = single(0);
    FlightParameters no_drag = worked_example();
    no_drag.drag_factor = single(0);
    Flight a = fly(no_diameter);
    EXPECT_EQ(a.state.drag.bits(), 0u);
    EXPECT_EQ(a.rows, fly(no_drag).rows);
    // Without drag the coasting acceleration is -9.8, floored to -10.
    EXPECT_EQ(a.rows[10][2], -10);
  }
  {
    // An area factor too small for binary32 is 0, silently.
    FlightParameters p = worked_example();
    p.diameter = single(1e-25f);
    Flight f = fly(p);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.state.area_factor.bits(), 0u);
  }
}

TEST(FlightModel, FaultsEndTheRunWhereTheyArise) {
  struct Case {
    const char* name;
    std::function<void(FlightParameters&)> change;
    std::size_t rows;
    const char* message;
    int status;
  };
  const Case cases[] = {
      {"empty mass 0", [](FlightParameters& p) { p.mass_empty = single(0); }, 10,
       "Divisione per zero", 11},
      {"empty mass 0 without drag",
       [](FlightParameters& p) {
         p.mass_empty = single(0);
         p.drag_factor = single(0);
       },
       10, "Overflow", 6},
      {"empty mass 0 and burn time 0",
       [](FlightParameters& p) {
         p.mass_empty = single(0);
         p.burn_time = single(0);
       },
       10, "Overflow", 6},
      {"full mass 0", [](FlightParameters& p) { p.mass_full = single(0); }, 0, "Divisione per zero",
       11},
      {"full mass 0 and no thrust",
       [](FlightParameters& p) {
         p.mass_full = single(0);
         p.thrust = single(0);
       },
       0, "Overflow", 6},
      {"everything 0", [](FlightParameters& p) { p = FlightParameters{}; }, 0, "Overflow", 6},
      {"an acceleration beyond binary32",
       [](FlightParameters& p) {
         p.thrust = single(1e38f);
         p.mass_full = single(1);
       },
       0, "Overflow", 6},
  };
  for (const Case& c : cases) {
    for (bool software : {false, true}) {
      FlightParameters p = worked_example();
      c.change(p);
      Flight f = fly(p, software);
      EXPECT_EQ(f.status, c.status) << c.name;
      EXPECT_TRUE(f.header) << c.name;
      EXPECT_EQ(f.rows.size(), c.rows) << c.name;
      EXPECT_EQ(f.trailer.rfind(std::string(c.message) + " nel modulo VOLOMOD ", 0), 0u)
          << c.name << ": " << f.trailer;
    }
  }
}

TEST(FlightModel, ARowStopsAtTheValueThatOverflows) {
  // Velocity 1E38 m/s fits, its km/h do not: three values, then the report.
  FlightParameters p{single(10), single(1000), single(1000), single(1e38f), single(25), single(0)};
  SimulatedPc pc;
  RunOutcome r = run_on(pc, [&] { run_flight(p, false); });
  EXPECT_EQ(r.status, 6);
  const std::string header_end = "dis. {m}\r\n";
  const std::string after = r.output.substr(r.output.find(header_end) + header_end.size());
  const std::string three_values = " 999 " + std::string(9, ' ') + " 1000 " + std::string(8, ' ') +
                                   " 1E+38 " + std::string(7, ' ');
  EXPECT_EQ(after.rfind(three_values + "\r\nOverflow nel modulo", 0), 0u)
      << ::testing::PrintToString(after);
}

// The fast path and the checked one print the same bytes, the report of a
// fault with its place included, on either arithmetic.
TEST(FlightModel, FastAndCheckedPathsPrintTheSame) {
  FlightParameters no_full = worked_example();
  no_full.mass_full = single(0);
  FlightParameters no_empty = worked_example();
  no_empty.mass_empty = single(0);
  FlightParameters huge_area = worked_example();
  huge_area.diameter = single(1e30f);
  const FlightParameters fast_row{single(10),    single(1000), single(1000),
                                  single(1e38f), single(25),   single(0)};
  for (const FlightParameters& p : {worked_example(), no_full, no_empty, huge_area, fast_row}) {
    for (bool software : {false, true}) {
      EXPECT_EQ(fly(p, software, FlightPath::fast, true).output,
                fly(p, software, FlightPath::checked, true).output)
          << "software " << software;
    }
  }
}

}  // namespace
}  // namespace volo::testing
