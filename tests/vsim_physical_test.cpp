// volo-sim --model physical: fly's outputs against the model flown in the
// process, and the physical options' bad input.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "physical/flight.h"
#include "tests/support/c6_files.h"
#include "tests/support/physical_rockets.h"
#include "tests/support/process.h"
#include "tests/support/svg_text.h"
#include "tests/support/volo_sim_process.h"

namespace volo::testing {
namespace {

// Builds the command line most fly tests start from, and callers append their own options at the
// end. `--wind 4` stays in whatever the flags say. So with `physical` false the result is a
// command volo-sim must refuse, which the bad-input test relies on. With `chute` false only the
// parachute's diameter is left out.
std::vector<std::string> c6_arguments(const Files& files, bool physical = true, bool chute = true) {
  std::vector<std::string> args{"fly", "--motor", files("c6.eng"), "--rocket", "45", "--diameter",
                                "25",  "--drag",  ".75",           "--wind",   "4"};
  if (physical) args.insert(args.end(), {"--model", "physical"});
  if (chute) args.insert(args.end(), {"--chute-diameter", "300"});
  return args;
}

// Runs the executable and then calls the same library code in the test with the same inputs,
// comparing doubles with EXPECT_EQ. This holds only while the JSON carries enough digits to read
// back to the same binary64 value, and while the setup below matches the command line exactly.
TEST(VsimPhysicalFly, JsonIsTheModelFlownInTheProcess) {
  const Files files;
  std::vector<std::string> args = c6_arguments(files);
  args.insert(args.end(), {"--format", "json"});
  const ProcessResult r = volo_sim(args);
  ASSERT_EQ(r.status, 0) << r.errors;
  const nlohmann::json out = nlohmann::json::parse(r.output);

  // Starts from the shared C6 setup and overrides what the command line decides. The explicit
  // delay is cleared and the three listed ones given, so the flight has to pick its own, as
  // volo-sim does when `--delay` is absent. The 5 expected further down is that choice.
  physical::FlightSetup s = c6_rocket();
  s.wind_m_s = 4;
  s.delay_s.reset();
  s.listed_delays_s = {3, 5, 7};
  // The masses as volo-sim has them: grams stored as binary32, then kg.
  s.full_mass_kg = 69.0 / 1000;
  s.empty_mass_kg = 57.0 / 1000;
  // The float literal follows the path of a number stored as binary32 and then widened. For 0.75
  // the two types hold the same value. A drag such as 0.7 would differ between them and break the
  // exact comparisons if the cast were dropped.
  s.drag = physical::DragCoefficient(static_cast<double>(0.75f));
  // Keeps a copy of each row the flight reports, so the row count and the last row can be compared
  // with the JSON's after the flight has returned.
  struct Rows : physical::FlightObserver {
    std::vector<physical::Row> rows;
    void row(const physical::Row& r) override { rows.push_back(r); }
  } rows;
  const physical::FlightSummary want = physical::fly(s, &rows);

  const nlohmann::json& summary = out["summary"];
  EXPECT_EQ(summary["status"], "ok");
  // These comparisons have no tolerance on purpose: a difference in the last bit means the program
  // flew with other inputs, or printed too few digits.
  EXPECT_EQ(summary["apogee_m"].get<double>(), *want.apogee_m);
  EXPECT_EQ(summary["landing_distance_m"].get<double>(), *want.landing_distance_m);
  EXPECT_EQ(summary["descent_rate_m_s"].get<double>(), *want.descent_rate_m_s);
  EXPECT_EQ(summary["recommended_delay_s"].get<double>(), 5);
  // The motor burns out at 1.86 s and the chosen delay runs from there, so ejection comes at 1.86
  // + 5 = 6.86 s. The sum is formed in the test as a double and must match to the last bit.
  EXPECT_EQ(summary["ejection_time_s"].get<double>(), 1.86 + 5);
  EXPECT_EQ(summary["ejection_delay_s"], summary["optimum_delay_s"]);
  // There is no main parachute on this command line, so its opening time is null, not zero or a
  // missing key.
  EXPECT_TRUE(summary["main_opening_time_s"].is_null());
  EXPECT_EQ(summary["warnings"], nlohmann::json::array());
  ASSERT_EQ(out["rows"].size(), rows.rows.size());
  const nlohmann::json& last = out["rows"].back();
  EXPECT_EQ(last["event"], "landing");
  EXPECT_EQ(last["downrange_m"].get<double>(), rows.rows.back().downrange_m);
  EXPECT_EQ(out["inputs"]["motor"], "C6X");
  EXPECT_EQ(out["physical_inputs"]["chute_diameter"].get<double>(), 300);
  EXPECT_EQ(out["physical_inputs"]["chute_cd"].get<double>(), 0.8);
  // The inputs echo what was typed. The flight ejected after 5 s, but no `--delay` was given, so
  // the echoed delay stays null.
  EXPECT_TRUE(out["physical_inputs"]["delay"].is_null());
  // With a motor the values in order are the diameter and drag: still the
  // motor's curve.
  std::vector<std::string> in_order{
      "fly",      "--model", "physical", "--motor",  files("c6.eng"),
      "--rocket", "45",      "25",       ".75",      "--chute-diameter",
      "300",      "--wind",  "4",        "--format", "json"};
  const ProcessResult ordered = volo_sim(in_order);
  ASSERT_EQ(ordered.status, 0) << ordered.errors;
  // Compares the two summary objects whole, so a field that depends on how the diameter and drag
  // were passed would show here even if no line above names it.
  EXPECT_EQ(nlohmann::json::parse(ordered.output)["summary"], summary);
}

// Runs one flight in three formats and checks them against each other. The drag curve has to
// change a visible result, otherwise a curve that was read and then ignored would pass.
TEST(VsimPhysicalFly, FormatsAgreeAndTheDragCurveIsUsed) {
  const Files files;
  std::vector<std::string> args = c6_arguments(files);
  // The delay of 3 s is flown whatever the program would recommend, which keeps the flown delay
  // and the recommended one apart in the checks below.
  args.insert(args.end(),
              {"--delay", "3", "--interval", "0.5", "--drag-curve", files("curve.csv")});
  std::vector<std::string> csv_args = args, json_args = args;
  csv_args.insert(csv_args.end(), {"--format", "csv"});
  json_args.insert(json_args.end(), {"--format", "json"});
  const ProcessResult table = volo_sim(args), csv = volo_sim(csv_args), json = volo_sim(json_args);
  ASSERT_EQ(table.status, 0) << table.errors;
  ASSERT_EQ(csv.status, 0) << csv.errors;
  const nlohmann::json out = nlohmann::json::parse(json.output);
  EXPECT_EQ(out["physical_inputs"]["drag_curve"], files("curve.csv"));
  EXPECT_EQ(out["summary"]["ejection_time_s"].get<double>(), 1.86 + 3);
  // With the constant drag of .75 the same rocket gets a recommendation of 5 s, as the JSON test
  // above shows. Here it is 7 s, which shows that the curve replaced `--drag`. The recommendation
  // comes from the motor's listed delays and not from the 3 s flown.
  EXPECT_NE(table.output.find("Recommended delay: 7 s"), std::string::npos) << table.output;
  EXPECT_NE(table.output.find("fast_ejection"), std::string::npos) << table.output;
  EXPECT_NE(table.output.find("Drag coefficient from "), std::string::npos);
  // The CSV's rows are the JSON's, value for value.
  std::istringstream lines(csv.output);
  std::string line;
  std::getline(lines, line);
  // Pins the column names and their order, units included. A column added, renamed or moved has to
  // be changed here too.
  EXPECT_EQ(line,
            "time_s,altitude_m,downrange_m,vertical_velocity_m_s,horizontal_velocity_m_s,"
            "acceleration_m_s2,mass_g,thrust_n,drag_n,mach,air_density_kg_m3,event");
  // Counts the CSV's data rows while using the count as the index into the JSON's rows. The
  // assertion inside the loop stops before an index past the end, and the comparison after the
  // loop catches a CSV that is shorter than the JSON.
  std::size_t n = 0;
  while (std::getline(lines, line) && !line.empty()) {
    ASSERT_LT(n, out["rows"].size());
    const std::string time = line.substr(0, line.find(','));
    EXPECT_EQ(std::stod(time), out["rows"][n]["time_s"].get<double>());
    ++n;
  }
  EXPECT_EQ(n, out["rows"].size());
}

// Asks for both pictures in one run: the text chart goes to standard output, the SVG to the file
// named by `--plot`. Each is checked by the labels it must carry and not by its drawing, so a
// change of layout does not break the test.
TEST(VsimPhysicalFly, PlotAndChartOfThePhysicalFlight) {
  const Files files;
  std::vector<std::string> args = c6_arguments(files);
  args.insert(args.end(), {"--plot", files("flight.svg"), "--chart", "--width", "60"});
  const ProcessResult r = volo_sim(args);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find("height (m)"), std::string::npos);
  std::ifstream svg(files("flight.svg"));
  const std::string picture((std::istreambuf_iterator<char>(svg)),
                            std::istreambuf_iterator<char>());
  EXPECT_NE(picture.find("<svg"), std::string::npos);
  // The ground track is drawn below the panels against time.
  const std::string text = svg_text(picture);
  for (const char* label : {"height (m)", "time (s)", "ground track", "downrange (m)", "landing"}) {
    EXPECT_NE(text.find(label), std::string::npos) << label;
  }
}

// Takes the exact figures from the JSON run and rounds them in the test to predict the text of the
// two tables. The heights and distances are therefore not written down here, and a change in the
// model moves both sides together.
TEST(VsimPhysicalFly, TableSummaryRoundedAndInTheUnitsAsked) {
  const Files files;
  std::vector<std::string> args = c6_arguments(files);
  args.push_back("--summary-only");
  std::vector<std::string> json_args = args, metric = args, imperial = args;
  json_args.insert(json_args.end(), {"--format", "json"});
  imperial.insert(imperial.end(), {"--units", "imperial"});
  const ProcessResult json = volo_sim(json_args), m = volo_sim(metric), i = volo_sim(imperial);
  ASSERT_EQ(m.status, 0) << m.errors;
  ASSERT_EQ(i.status, 0) << i.errors;
  const nlohmann::json summary = nlohmann::json::parse(json.output)["summary"];
  // Rounds as the table is expected to, with one decimal: 212.34 becomes "212.3". Feet are divided
  // out before rounding, since converting a figure already rounded could differ in the last digit.
  const auto tenth = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return std::string(text);
  };
  const double apogee = summary["apogee_m"].get<double>();
  const double distance = summary["landing_distance_m"].get<double>();
  // The thrust averaged from the curve reads to 4 digits in both.
  for (const std::string& text :
       {std::string("thrust 5.177 N,"), "Apogee: " + tenth(apogee) + " m at",
        ", " + tenth(distance) + " m downrange", std::string("Maximum acceleration: ")}) {
    EXPECT_NE(m.output.find(text), std::string::npos) << text << " not in:\n" << m.output;
  }
  // The imperial numbers are the metric ones converted: 5.177 N / 4.4482 = 1.164 lbf, and 69 g /
  // 28.3495 = 2.434 oz. Lengths are divided by 0.3048.
  for (const std::string& text :
       {std::string("thrust 1.164 lbf,"), std::string("full mass 2.434 oz"),
        "Apogee: " + tenth(apogee / 0.3048) + " ft at",
        ", " + tenth(distance / 0.3048) + " ft downrange", std::string(" ft/s^2\n"),
        std::string(" ft/s over the ground, ")}) {
    EXPECT_NE(i.output.find(text), std::string::npos) << text << " not in:\n" << i.output;
  }
  // The leading space makes this match a metric unit after a number. It covers accelerations as
  // well, because " m/s^2" contains " m/s".
  EXPECT_EQ(i.output.find(" m/s"), std::string::npos) << i.output;
  // CSV and JSON stay metric.
  for (const char* format : {"csv", "json"}) {
    std::vector<std::string> a = args, b = imperial;
    a.insert(a.end(), {"--format", format});
    b.insert(b.end(), {"--format", format});
    // Compares the raw text, so `--units imperial` may not change a single byte of the formats
    // meant for other programs.
    EXPECT_EQ(volo_sim(a).output, volo_sim(b).output) << format;
  }
}

// Closes the loop between fly and fit-drag: a flight with a known drag coefficient gives an
// apogee, and fitting that apogee must return the coefficient.
TEST(VsimPhysicalFitDrag, FindsTheCdOfAFlownApogee) {
  const Files files;
  // The apogee of Cd 0.75 given back gives 0.75, and the Cd found flies to
  // the measured apogee.
  const ProcessResult flown = volo_sim({"fly", "--model", "physical", "--motor", files("c6.eng"),
                                        "--rocket", "45", "25", "0.75", "--format", "json"});
  ASSERT_EQ(flown.status, 0) << flown.errors;
  const double apogee = nlohmann::json::parse(flown.output)["summary"]["apogee_m"].get<double>();
  // The first value has a known answer. The second, 250 m, has none, so for it only the fitted
  // flight's apogee is checked against the one asked for.
  for (const double measured : {apogee, 250.0}) {
    const ProcessResult r =
        volo_sim({"fit-drag", "--model", "physical", "--motor", files("c6.eng"), "--rocket", "45",
                  "25", "--apogee", nlohmann::json(measured).dump(), "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.errors;
    const nlohmann::json fit = nlohmann::json::parse(r.output);
    EXPECT_NEAR(fit["apogee_m"].get<double>(), measured, 1e-6);
    if (measured == apogee) {
      EXPECT_NEAR(fit["cd"].get<double>(), 0.75, 1e-6);
    }
  }
  // Drag can only lower the apogee, so a height above the one flown without drag has no
  // coefficient to find. It is reported as bad input with status 2 instead of a fit at some limit.
  const ProcessResult high =
      volo_sim({"fit-drag", "--model", "physical", "--motor", files("c6.eng"), "--rocket", "45",
                "25", "--apogee", "5000"});
  EXPECT_EQ(high.status, 2);
  EXPECT_NE(high.errors.find("above the apogee without drag"), std::string::npos) << high.errors;
}

// A sweep must be nothing more than separate flights: the output is first compared between one job
// and five, then row by row with fly. Five jobs for three points also covers having more workers
// than work.
TEST(VsimPhysicalSweep, EachPointIsTheFlightFlyGives) {
  const Files files;
  std::vector<std::string> args{
      "sweep",    "--model", "physical", "--motor",          files("c6.eng"),
      "--rocket", "45",      "25",       "--chute-diameter", "300",
      "--wind",   "4",       "--vary",   "drag=0.5:1:0.25",  "--format",
      "json"};
  std::vector<std::string> one = args, many = args;
  one.insert(one.end(), {"--jobs", "1"});
  many.insert(many.end(), {"--jobs", "5"});
  const ProcessResult a = volo_sim(one), b = volo_sim(many);
  ASSERT_EQ(a.status, 0) << a.errors;
  EXPECT_EQ(a.output, b.output);
  const nlohmann::json rows = nlohmann::json::parse(a.output);
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The range 0.5:1:0.25 includes its end, giving 0.5, 0.75 and 1, in that order. The strings
    // here are typed to fly in the same order, so both the count and the order of the rows are
    // tested.
    const std::string drag = i == 0 ? "0.5" : i == 1 ? "0.75" : "1";
    const ProcessResult f =
        volo_sim({"fly", "--model", "physical", "--motor", files("c6.eng"), "--rocket", "45", "25",
                  drag, "--chute-diameter", "300", "--wind", "4", "--format", "json"});
    ASSERT_EQ(f.status, 0) << f.errors;
    const nlohmann::json summary = nlohmann::json::parse(f.output)["summary"];
    EXPECT_EQ(rows[i]["apogee_m"], summary["apogee_m"]) << drag;
    EXPECT_EQ(rows[i]["landing_distance_m"], summary["landing_distance_m"]) << drag;
  }
  // The physical model's options may be varied too: the delays, each the
  // flight fly gives with it.
  const ProcessResult delays =
      volo_sim({"sweep", "--model", "physical", "--motor", files("c6.eng"), "--rocket", "45", "25",
                ".75", "--chute-diameter", "300", "--vary", "delay=3:7:2", "--format", "json"});
  ASSERT_EQ(delays.status, 0) << delays.errors;
  const nlohmann::json by_delay = nlohmann::json::parse(delays.output);
  ASSERT_EQ(by_delay.size(), 3u);
  for (std::size_t i = 0; i < by_delay.size(); ++i) {
    // Follows 3:7:2 for the row index: 3, 5 and 7.
    const std::string delay = std::to_string(3 + 2 * i);
    const ProcessResult f =
        volo_sim({"fly", "--model", "physical", "--motor", files("c6.eng"), "--rocket", "45", "25",
                  ".75", "--chute-diameter", "300", "--delay", delay, "--format", "json"});
    const nlohmann::json summary = nlohmann::json::parse(f.output)["summary"];
    // The speed at ejection is compared because it depends on when the charge fires, so a sweep
    // that ignored the varied delay would not match.
    EXPECT_EQ(by_delay[i]["ejection_velocity_m_s"], summary["ejection_velocity_m_s"]) << delay;
    EXPECT_EQ(by_delay[i]["physical_inputs"]["delay"].get<double>(), 3 + 2 * i);
  }
}

// Draws a sweep over one quantity, one with points that never lift off, and one over two
// quantities at once. The labels are looked for in the SVG's text, so the test needs no knowledge
// of the coordinates.
TEST(VsimPhysicalSweep, PlotsTheApogeeAgainstTheQuantitiesAndOptions) {
  const Files files;
  // A constant thrust of 0.2 N does not lift 60 g: those points are marked
  // apart, with a legend.
  struct Case {
    std::vector<std::string> quantities_and_vary;
    std::vector<std::string> labels;
  };
  // A varied quantity is left out of the values in order: the first case gives thrust as 5, the
  // others omit it because `--vary` supplies 0.2, 2.2, 4.2, 6.2 and 8.2. The weight of 60 g is
  // about 0.59 N, so 0.2 is the one thrust of the five that cannot lift it.
  const Case cases[] = {
      {{"1", "60", "50", "5", "25", ".75", "--vary", "wind=0:8:2"},
       {"wind (m/s)", "apogee (m)", "Apogee by wind (m/s)"}},
      {{"1", "60", "50", "25", ".75", "--vary", "thrust=0.2:8.2:2"},
       {"thrust (N)", "apogee (m)", "no liftoff"}},
      {{"1", "60", "50", "25", ".75", "--vary", "thrust=0.2:8.2:2", "--vary",
        "chute_diameter=200,300"},
       {"thrust (N)", "chute diameter (mm)", "apogee (m)", "no liftoff", "physical model"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quantities_and_vary.back());
    std::vector<std::string> args{"sweep", "--model", "physical", "--plot", files("sweep.svg")};
    args.insert(args.end(), c.quantities_and_vary.begin(), c.quantities_and_vary.end());
    const ProcessResult r = volo_sim(args);
    // The cases share one file name, so the status is asserted before reading. A failed run ends
    // the test here instead of checking the picture left by the case before it.
    ASSERT_EQ(r.status, 0) << r.errors;
    std::ifstream svg(files("sweep.svg"));
    const std::string text = svg_text(
        std::string((std::istreambuf_iterator<char>(svg)), std::istreambuf_iterator<char>()));
    for (const std::string& label : c.labels) {
      EXPECT_NE(text.find(label), std::string::npos) << label << " not in:\n" << text;
    }
  }
}

// Mixes options from the file's columns with one from the command line, and adds a row that cannot
// be read. The good rows must still be flown and the bad one must keep its place in the output.
TEST(VsimPhysicalBatch, ColumnsOfThePhysicalOptionsPerRow) {
  const Files files;
  // Row A leaves its last cell, the angle, empty, and must fly as if no angle had been given. Row
  // B gives a wind of 0, which must equal a flight without `--wind`. Row C has text where the
  // wind's number belongs.
  files.write("rows.csv",
              "id,motor_file,rocket,diameter,drag,wind,chute_diameter,angle\n"
              "A,c6.eng,45,25,.75,4,300,\n"
              "B,c6.eng,45,25,.75,0,300,5\n"
              "C,c6.eng,45,25,.75,x,300,\n");
  std::vector<std::string> args{"batch",   "--model", "physical", files("rows.csv"),
                                "--delay", "5",       "--format", "json"};
  std::vector<std::string> one = args, many = args;
  one.insert(one.end(), {"--jobs", "1"});
  many.insert(many.end(), {"--jobs", "3"});
  const ProcessResult a = volo_sim(one), b = volo_sim(many);
  // One bad row makes the exit status 1, yet the output is complete, which is why the status is
  // compared with 1 and the JSON is parsed all the same.
  EXPECT_EQ(a.status, 1) << "a bad row";
  EXPECT_EQ(a.output, b.output);
  const nlohmann::json rows = nlohmann::json::parse(a.output);
  ASSERT_EQ(rows.size(), 3u);
  // Each row is the flight fly gives with the row's options and the command
  // line's.
  const std::vector<std::vector<std::string>> flags = {{"--wind", "4"}, {"--angle", "5"}};
  for (std::size_t i = 0; i < 2; ++i) {
    std::vector<std::string> fly{"fly",      "--model", "physical", "--motor",  files("c6.eng"),
                                 "--rocket", "45",      "25",       ".75",      "--chute-diameter",
                                 "300",      "--delay", "5",        "--format", "json"};
    fly.insert(fly.end(), flags[i].begin(), flags[i].end());
    const ProcessResult f = volo_sim(fly);
    ASSERT_EQ(f.status, 0) << f.errors;
    const nlohmann::json summary = nlohmann::json::parse(f.output)["summary"];
    EXPECT_EQ(rows[i]["apogee_m"], summary["apogee_m"]);
    EXPECT_EQ(rows[i]["landing_distance_m"], summary["landing_distance_m"]);
    // The delay stands on the command line and in no column, so finding 5 here shows that it
    // reached the row.
    EXPECT_EQ(rows[i]["physical_inputs"]["delay"], 5);
  }
  // The failed row carries its own status and a reason naming the column and the text found there,
  // so a reader can find the cell.
  EXPECT_EQ(rows[2]["status"], "bad_input");
  EXPECT_NE(rows[2]["reason"].get<std::string>().find("column wind 'x' is not a number"),
            std::string::npos)
      << rows[2]["reason"];
}

// 400 C6 flights in a 2-6 m/s wind, spread on the physical inputs and the
// drag, as JSON.
std::vector<std::string> spread_arguments(const Files& files) {
  // Keep `--format json` as the last two arguments: two tests below cut exactly two from the end
  // to get the table instead. A plain spread is in the input's own unit, a percentage is relative
  // to its value, so `wind=2` around 4 gives 2 to 6.
  return {"disperse",
          "--model",
          "physical",
          "--motor",
          files("c6.eng"),
          "--rocket",
          "45",
          "25",
          ".75",
          "--chute-diameter",
          "300",
          "--wind",
          "4",
          "--spread",
          "wind=2",
          "--spread",
          "angle=3",
          "--spread",
          "temperature=10",
          "--spread",
          "thrust_factor=4%",
          "--spread",
          "drag=10%",
          "--samples",
          "400",
          "--format",
          "json"};
}

// Checks that the random draws do not depend on how the samples are shared among the jobs. The
// outputs for one and seven jobs are compared as text, so even a different order of summing in the
// statistics would show.
TEST(VsimPhysicalDisperse, SpreadsOnTheInputsTheSameBytesForAnyJobs) {
  const Files files;
  const std::vector<std::string> args = spread_arguments(files);
  std::vector<std::string> one = args, many = args;
  one.insert(one.end(), {"--jobs", "1"});
  many.insert(many.end(), {"--jobs", "7"});
  const ProcessResult a = volo_sim(one), b = volo_sim(many);
  ASSERT_EQ(a.status, 0) << a.errors;
  EXPECT_EQ(a.output, b.output);
  const nlohmann::json out = nlohmann::json::parse(a.output);
  EXPECT_EQ(out["physical_inputs"]["delay"].get<double>(), 5)
      << "the nominal flight's recommended delay, held";
  const nlohmann::json& figure = out["figures"]["landing_distance_m"];
  EXPECT_EQ(figure["count"], 400);
  // A wind of 2 to 6 m/s carries it well downrange, more in more wind.
  EXPECT_GT(figure["p5"].get<double>(), 100);
  EXPECT_GT(figure["p95"].get<double>(), figure["p5"].get<double>() * 1.5);
  EXPECT_EQ(out["status"]["ok"]["count"], 400);
  // --plot draws the apogees, and the landing distances beside them.
  std::vector<std::string> plotted = one;
  plotted.insert(plotted.end(), {"--plot", files("spread.svg")});
  const ProcessResult p = volo_sim(plotted);
  ASSERT_EQ(p.status, 0) << p.errors;
  // Plotting writes files and must leave standard output as it was without it.
  EXPECT_EQ(p.output, a.output);
  // The second name comes from the first, with "-landing" put before the extension. Only the first
  // is given on the command line.
  for (const char* name : {"spread.svg", "spread-landing.svg"}) {
    std::ifstream in(files(name));
    const std::string picture((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_NE(picture.find("<svg"), std::string::npos) << name;
  }
  // The landings' map: its circles are the radii that hold half and 95% of
  // the landings, as the statistics give them.
  const nlohmann::json& radius = out["figures"]["landing_radius_m"];
  const std::string map = svg_text(read_file(files("spread-landing.svg")));
  // Pairs the share printed on the map with the statistic it stands for. The radius is formatted
  // with four significant digits, so 123.456 would be looked for as "50% within 123.5 m".
  for (const auto& [percent, statistic] : {std::pair{"50", "p50"}, std::pair{"95", "p95"}}) {
    char radius_text[32];
    std::snprintf(radius_text, sizeof radius_text, "%.4g", radius[statistic].get<double>());
    const std::string line = std::string(percent) + "% within " + radius_text + " m";
    EXPECT_NE(map.find(line), std::string::npos) << line << " not in:\n" << map;
  }
  EXPECT_NE(map.find("wind 4 m/s"), std::string::npos) << map;
  // A spread is a width and cannot be negative. The message must quote the option as typed, so
  // that the faulty one can be found among several `--spread` options.
  const ProcessResult bad = volo_sim({"disperse", "--model", "physical", "--motor", files("c6.eng"),
                                      "--rocket", "45", "25", ".75", "--spread", "wind=-2"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.errors.find("--spread 'wind=-2'"), std::string::npos) << bad.errors;
}

TEST(VsimPhysicalDisperse, SamplesOutHasEveryFlightInOrderAndChartDrawsTheApogees) {
  const Files files;
  const std::vector<std::string> args = spread_arguments(files);
  const ProcessResult plain = volo_sim(args);
  ASSERT_EQ(plain.status, 0) << plain.errors;
  std::string texts[2];
  // The first pass uses one job and the second seven, each with its own file, so that the files
  // can be compared byte for byte afterwards.
  for (int k = 0; k < 2; ++k) {
    std::vector<std::string> with = args;
    const std::string name = "samples" + std::to_string(k) + ".csv";
    with.insert(with.end(), {"--samples-out", files(name), "--jobs", k == 0 ? "1" : "7"});
    const ProcessResult r = volo_sim(with);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output, plain.output) << "the statistics as without the file";
    std::ifstream in(files(name));
    texts[k].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(texts[0], texts[1]) << "the same bytes for any --jobs";
  // A row a sample in order, with the inputs drawn; the landing distances'
  // extremes are the statistics'.
  const auto cells_of = [](const std::string& line) {
    std::vector<std::string> cells;
    // The condition is `<=` so that a comma at the end still yields its empty cell: for "a,b," the
    // last pass starts at 4, the length, and adds "", making three cells. With `<` such a row
    // would be one cell short of the header. Quoted cells are not handled; several warnings are
    // joined by semicolons, so they do not split.
    for (std::size_t at = 0; at <= line.size();) {
      const std::size_t comma = std::min(line.find(',', at), line.size());
      cells.push_back(line.substr(at, comma - at));
      at = comma + 1;
    }
    return cells;
  };
  std::istringstream lines(texts[0]);
  std::string line;
  std::getline(lines, line);
  const std::vector<std::string> header = cells_of(line);
  const auto column = [&](const std::string& name) {
    // Gives the position of a name in the header, or the header's size if it is absent. That is
    // what the check below looks for before the positions are used as indexes.
    return std::find(header.begin(), header.end(), name) - header.begin();
  };
  for (const char* name : {"sample", "drag", "wind", "angle", "temperature", "thrust_factor",
                           "status", "apogee_m", "landing_distance_m", "warnings"}) {
    EXPECT_LT(column(name), static_cast<long>(header.size())) << name;
  }
  // The extremes are kept as floats and the statistics are read as floats too, so the comparison
  // is made at binary32 precision. Starting from the infinities lets the first sample set both.
  float low = INFINITY, high = -INFINITY;
  std::set<std::string> winds;
  int n = 0;
  while (std::getline(lines, line)) {
    const std::vector<std::string> cells = cells_of(line);
    // Stops the test at a row of the wrong length, because the lookups below index the cells by
    // the header's positions.
    ASSERT_EQ(cells.size(), header.size()) << line;
    EXPECT_EQ(cells[column("sample")], std::to_string(n));
    EXPECT_EQ(cells[column("status")], "ok");
    const float landing = static_cast<float>(std::stod(cells[column("landing_distance_m")]));
    low = std::min(low, landing);
    high = std::max(high, landing);
    // The text of the cell is stored, so the set's size counts different winds as printed. A draw
    // repeated across jobs would leave fewer than 400.
    winds.insert(cells[column("wind")]);
    ++n;
  }
  EXPECT_EQ(n, 400);
  EXPECT_EQ(winds.size(), 400u) << "each sample's own wind";
  const nlohmann::json out = nlohmann::json::parse(plain.output);
  EXPECT_EQ(out["figures"]["landing_distance_m"]["min"].get<float>(), low);
  EXPECT_EQ(out["figures"]["landing_distance_m"]["max"].get<float>(), high);
  // Each row's warnings are its own flight's.
  std::vector<std::string> early = args;
  // A delay of 2 s is too early for all of the spread flights, so the same two warnings are
  // expected in all 400 rows.
  early.insert(early.end(), {"--delay", "2", "--samples-out", files("early.csv")});
  ASSERT_EQ(volo_sim(early).status, 0);
  std::ifstream early_file(files("early.csv"));
  std::getline(early_file, line);
  n = 0;
  while (std::getline(early_file, line)) {
    // The positions still come from the first file's header, and this file's own header was just
    // skipped. That works because `--delay` does not change the columns.
    EXPECT_EQ(cells_of(line)[column("warnings")], "fast_ejection;hard_opening") << line;
    ++n;
  }
  EXPECT_EQ(n, 400);
  // --chart: the table, and the apogees' histogram under it.
  std::vector<std::string> charted(args.begin(), args.end() - 2);
  charted.insert(charted.end(), {"--chart", "--width", "60"});
  const ProcessResult c = volo_sim(charted);
  ASSERT_EQ(c.status, 0) << c.errors;
  // The newline in front ties the label to the start of a line, so this finds the table's row. The
  // comparison of the two positions then shows that the chart comes after it.
  const std::size_t table = c.output.find("\nlanding dist. ");
  const std::size_t chart = c.output.find("Apogees of 400 flights (400 ran)");
  EXPECT_NE(table, std::string::npos) << c.output;
  EXPECT_NE(chart, std::string::npos) << c.output;
  EXPECT_LT(table, chart);
}

// Units apply to the table alone: the JSON from the imperial run must equal the metric one byte
// for byte. Its means then serve to predict the table's numbers.
TEST(VsimPhysicalDisperse, TableInTheUnitsAskedJsonMetric) {
  const Files files;
  const std::vector<std::string> json_args = spread_arguments(files);
  std::vector<std::string> imperial = json_args, table(json_args.begin(), json_args.end() - 2);
  imperial.insert(imperial.end(), {"--units", "imperial"});
  table.insert(table.end(), {"--format", "table", "--units", "imperial"});
  const ProcessResult metric_json = volo_sim(json_args), imperial_json = volo_sim(imperial),
                      t = volo_sim(table);
  ASSERT_EQ(t.status, 0) << t.errors;
  EXPECT_EQ(imperial_json.output, metric_json.output);
  const nlohmann::json out = nlohmann::json::parse(metric_json.output);
  // Each figure's row: its label, its unit in the units asked, and its
  // mean converted.
  struct Case {
    const char* metric;
    const char* label;
    const char* unit;
    double factor;
  };
  const Case cases[] = {{"apogee_m", "apogee", "ft", 1 / 0.3048},
                        {"landing_distance_m", "landing dist.", "ft", 1 / 0.3048},
                        {"max_velocity_m_s", "max velocity", "ft/s", 1 / 0.3048},
                        {"max_acceleration_m_s2", "max accel.", "ft/s^2", 1 / 0.3048},
                        {"apogee_time_s", "apogee time", "s", 1}};
  for (const Case& c : cases) {
    // Searching for "apogee " would also match the row "apogee time", so this depends on the
    // apogee's row being printed first, as `find` returns the first match.
    const std::size_t at = t.output.find(std::string("\n") + c.label + " ");
    ASSERT_NE(at, std::string::npos) << c.label << " not in:\n" << t.output;
    // Skips the newline and the whole label before reading words, since labels such as "landing
    // dist." contain spaces. The next two words are then the unit and the mean.
    std::istringstream row(t.output.substr(at + 1 + std::string(c.label).size()));
    std::string unit;
    double mean = 0;
    row >> unit >> mean;
    EXPECT_EQ(unit, c.unit) << c.label;
    // Allows for the table's rounding: 0.05 is half a step of one decimal, and 5e-4 is the largest
    // relative error of four significant digits. For a mean of 700 the allowance is 0.05 + 0.35 =
    // 0.4.
    EXPECT_NEAR(mean, out["figures"][c.metric]["mean"].get<double>() * c.factor, 0.05 + mean * 5e-4)
        << c.label;
  }
  EXPECT_NE(t.output.find("full mass 2.434 oz"), std::string::npos) << t.output;
}

// Each case must fail before a flight starts: nothing on standard output, and one line on standard
// error that names the cause.
TEST(VsimPhysicalFly, BadInputIsOneLineAndNothingFlown) {
  const Files files;
  struct Case {
    std::vector<std::string> extra;
    const char* message;  // a part of the error's line
    int status;
    // The defaults let most cases leave out the last two members. They are passed to c6_arguments,
    // so a case can remove the option whose absence it tests.
    bool physical = true;
    bool chute = true;
  };
  // Status 1 is for a file that cannot be read, 2 for a bad command line. In the case without
  // extra arguments, both the wind and the parachute lack the physical model, and the message
  // expected is the wind's. The empty mass of 80 g is above the 69 g of the full rocket.
  const Case cases[] = {
      {{"--drag-curve", files("missing.csv")}, "cannot be opened for reading", 1},
      {{"--chute-cd", "0.9"}, "--chute-cd needs --chute-diameter MM", 2, true, false},
      {{"--main-diameter", "900", "--main-altitude", "150"},
       "--main-diameter needs --chute-diameter MM",
       2,
       true,
       false},
      {{"--main-diameter", "900"}, "--main-diameter needs --main-altitude M", 2},
      {{"--site-altitude", "25000"}, "--site-altitude '25000' is out of range", 2},
      {{"--rail", "-1"}, "--rail '-1' is out of range", 2},
      {{"--angle", "90"}, "--angle '90' is out of range", 2},
      {{"--temperature", "warm"}, "--temperature 'warm' is not a number", 2},
      {{"--rail", "1e400"}, "--rail '1e400' is beyond the binary64 range (about 1.8e308)", 2},
      {{"--interval", "0"}, "--interval '0' is out of range", 2},
      {{}, "--wind needs --model physical", 2, false},
      {{"--empty", "80"}, "the mass with an empty motor is above the mass with a full motor", 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c6_arguments(files, c.physical, c.chute);
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProcessResult r = volo_sim(args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_EQ(r.output, "") << c.message;
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(r.errors.rfind("volo-sim: ", 0), 0u) << r.errors;
    // The first newline must be the last character, which makes the message exactly one line. An
    // empty text would also pass this comparison, as both sides would then be the largest size_t;
    // the prefix check above excludes it.
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
  }
}

TEST(VsimPhysicalFly, AFlightThatCannotGoOnEndsInErrorWithItsReason) {
  // A drag coefficient of 1e308 makes the drag infinite as the rocket moves:
  // the flight stops there, its figures up to there, and says why. It is the
  // flight's own result: the exit status is 0.
  const Files files;
  // The coefficient is huge but still finite in binary64, whose limit is about 1.8e308, so the
  // file is accepted. The overflow happens during the flight, which is the path under test.
  files.write("huge.csv", "mach,cd\n0.1,1e308\n");
  std::vector<std::string> args = c6_arguments(files);
  args.insert(args.end(), {"--drag-curve", files("huge.csv")});
  std::vector<std::string> json_args = args;
  json_args.insert(json_args.end(), {"--format", "json"});
  const ProcessResult table = volo_sim(args), json = volo_sim(json_args);
  ASSERT_EQ(table.status, 0) << table.errors;
  ASSERT_EQ(json.status, 0) << json.errors;
  const nlohmann::json summary = nlohmann::json::parse(json.output)["summary"];
  EXPECT_EQ(summary["status"], "error");
  const std::string reason = summary["error_text"].get<std::string>();
  EXPECT_NE(reason.find("infinite or not a number"), std::string::npos) << reason;
  // The flight stopped before reaching an apogee, so the figure is null and not the greatest
  // height reached so far.
  EXPECT_TRUE(summary["apogee_m"].is_null());
  EXPECT_NE(table.output.find("Status: error (" + reason + ")\n"), std::string::npos)
      << table.output;
}

// The summary of a flight as JSON: c6_arguments and `extra`.
nlohmann::json summary_of(const Files& files, const std::vector<std::string>& extra,
                          bool chute = true) {
  std::vector<std::string> args = c6_arguments(files, true, chute);
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"--format", "json", "--summary-only"});
  const ProcessResult r = volo_sim(args);
  // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
  // returns JSON.
  EXPECT_EQ(r.status, 0) << r.errors;
  return nlohmann::json::parse(r.output)["summary"];
}

TEST(VsimPhysicalFly, TheOptimumDelayIsTheSameForEveryDelay) {
  // The coast from burnout to the apogee of the flight without recovery,
  // whatever delay is flown: with the motor file (whose delays are studied)
  // and with a constant thrust.
  const Files files;
  // Flown without a parachute, so the apogee is not cut short by one opening, and stopped there.
  // Its time less the burnout at 1.86 s is the optimum that the other flights must report.
  const nlohmann::json without = summary_of(files, {"--to-apogee"}, false);
  const double optimum = without["apogee_time_s"].get<double>() - 1.86;
  // The flight flown ejects on its way up (its motor's delay), its steps
  // then other than those of the flight without it: the same apogee to well
  // within a millisecond.
  EXPECT_NEAR(without["optimum_delay_s"].get<double>(), optimum, 1e-5);
  for (const char* delay : {"3", "5", "7"}) {
    const nlohmann::json s = summary_of(files, {"--delay", delay});
    // Exact equality is meant: the optimum must not depend on the delay flown, so it has to come
    // from the same calculation for all three.
    EXPECT_EQ(s["optimum_delay_s"], without["optimum_delay_s"]) << delay;
    EXPECT_EQ(s["recommended_delay_s"], 5) << delay;
  }
  std::vector<nlohmann::json> constant;
  for (const char* delay : {"3", "5", "7"}) {
    // The same check with values in order and no motor file, so there are no listed delays here
    // and the recommendation is not compared.
    const ProcessResult r = volo_sim({"fly", "--model", "physical", "1", "60", "50", "5", "25",
                                      ".75", "--chute-diameter", "300", "--delay", delay,
                                      "--format", "json", "--summary-only"});
    ASSERT_EQ(r.status, 0) << r.errors;
    constant.push_back(nlohmann::json::parse(r.output)["summary"]);
  }
  EXPECT_EQ(constant[0]["optimum_delay_s"], constant[1]["optimum_delay_s"]);
  EXPECT_EQ(constant[0]["optimum_delay_s"], constant[2]["optimum_delay_s"]);
  // Shows that the three flights really differ although they share one optimum: the early
  // parachute lowers the apogee of the first.
  EXPECT_LT(constant[0]["apogee_m"].get<double>(), constant[2]["apogee_m"].get<double>())
      << "a 3 s delay opens the parachute on the way up";
}

// Flies the same rocket twice without a parachute, once down to the ground and once cut at the
// apogee. The way up must be the same in both, so the apogees are compared exactly.
TEST(VsimPhysicalFly, WithoutAParachuteItFallsToTheGroundUnlessFlownToTheApogee) {
  const Files files;
  std::vector<std::string> args = c6_arguments(files, true, false);
  args.insert(args.end(), {"--format", "json"});
  std::vector<std::string> to_apogee = args;
  to_apogee.push_back("--to-apogee");
  const ProcessResult falling = volo_sim(args), cut = volo_sim(to_apogee);
  ASSERT_EQ(falling.status, 0) << falling.errors;
  ASSERT_EQ(cut.status, 0) << cut.errors;
  const nlohmann::json fall = nlohmann::json::parse(falling.output);
  const nlohmann::json up = nlohmann::json::parse(cut.output);
  const nlohmann::json& s = fall["summary"];
  EXPECT_EQ(fall["rows"].back()["event"], "landing");
  EXPECT_GT(s["landing_velocity_m_s"].get<double>(), 40) << "no parachute to slow it";
  // The descent rate is the steady one under a parachute, so it is null here, while the speed at
  // landing is given.
  EXPECT_TRUE(s["descent_rate_m_s"].is_null());
  EXPECT_FALSE(s["landing_distance_m"].is_null());
  EXPECT_NE(s["warnings"].dump().find("hard_landing"), std::string::npos) << s["warnings"];
  EXPECT_EQ(up["rows"].back()["event"], "apogee");
  EXPECT_TRUE(up["summary"]["landing_time_s"].is_null());
  EXPECT_EQ(up["summary"]["apogee_m"], s["apogee_m"]);
  EXPECT_EQ(up["physical_inputs"]["to_apogee"], true);
  EXPECT_EQ(fall["physical_inputs"]["to_apogee"], false);
  // Without `--model physical` the option is refused instead of being ignored.
  const ProcessResult volo = volo_sim({"fly", "1", "60", "50", "5", "25", ".75", "--to-apogee"});
  EXPECT_EQ(volo.status, 2);
  EXPECT_NE(volo.errors.find("--to-apogee needs --model physical"), std::string::npos)
      << volo.errors;
}

// Goes through combinations of delay and main parachute, checking which warnings appear and which
// group of figures is filled in. A parachute that did not open must leave all of its figures null.
TEST(VsimPhysicalFly, RecoveryWarningsAndHowEachParachuteOpens) {
  const Files files;
  struct Case {
    std::vector<std::string> extra;
    std::vector<std::string> warnings;
    bool main_opened;
  };
  // The warnings are compared as an ordered list, so their order matters. A main set above the
  // apogee still opens but is warned about. With a delay of 60 s nothing is ejected before the
  // landing, so no parachute opens at all.
  const Case cases[] = {
      {{}, {}, false},
      {{"--main-diameter", "900", "--main-altitude", "150"}, {}, true},
      {{"--main-diameter", "900", "--main-altitude", "400"}, {"main_above_apogee"}, true},
      {{"--delay", "9", "--main-diameter", "900", "--main-altitude", "300"},
       {"fast_ejection", "late_ejection", "hard_opening", "main_at_ejection"},
       true},
      {{"--delay", "60"}, {"hard_landing", "no_ejection"}, false},
      {{"--delay", "0"}, {"fast_ejection", "hard_opening"}, false},
  };
  for (const Case& c : cases) {
    // Extra arguments come in pairs of option and value, so a case that is not empty has at least
    // two.
    const std::string what = c.extra.empty() ? "as flown" : c.extra[0] + " " + c.extra[1];
    SCOPED_TRACE(what);
    const nlohmann::json s = summary_of(files, c.extra);
    EXPECT_EQ(s["warnings"], nlohmann::json(c.warnings));
    // Taken from the flight's result instead of the case, which ties the parachute's figures to
    // the ejection time: both are present or both are null.
    const bool ejected = !s["ejection_time_s"].is_null();
    for (const char* f :
         {"chute_opening_velocity_m_s", "chute_opening_load_n", "chute_descent_rate_m_s"}) {
      EXPECT_EQ(s[f].is_null(), !ejected) << f;
    }
    for (const char* f :
         {"main_opening_time_s", "main_opening_altitude_m", "main_opening_velocity_m_s",
          "main_opening_load_n", "main_descent_rate_m_s"}) {
      EXPECT_EQ(s[f].is_null(), !c.main_opened) << f;
    }
    if (!ejected) continue;
    // The descent rate is the steady one under the last parachute open.
    EXPECT_EQ(s["descent_rate_m_s"],
              s[c.main_opened ? "main_descent_rate_m_s" : "chute_descent_rate_m_s"]);
  }
  // The table says how each opened.
  std::vector<std::string> args = c6_arguments(files);
  args.insert(args.end(), {"--main-diameter", "900", "--main-altitude", "150", "--summary-only"});
  const ProcessResult table = volo_sim(args);
  ASSERT_EQ(table.status, 0) << table.errors;
  for (const char* text :
       {"\nParachute: opens at ", "\nMain parachute: opens at ", " through the air (load ",
        ", then descends at ", " over the ground, "}) {
    EXPECT_NE(table.output.find(text), std::string::npos) << text << " not in:\n" << table.output;
  }
  // A main set to open just above the ground opens on touching it, at 0.0 m:
  // the landing's height a hair below zero is no "-0.0 m".
  args = c6_arguments(files);
  // The altitude of 1e-300 m is above zero and so accepted, but far below anything the flight can
  // resolve. A height of, say, -1e-9 printed with one decimal would read "-0.0", which the last
  // check excludes.
  args.insert(args.end(),
              {"--main-diameter", "900", "--main-altitude", "1e-300", "--summary-only"});
  const ProcessResult ground = volo_sim(args);
  ASSERT_EQ(ground.status, 0) << ground.errors;
  EXPECT_NE(ground.output.find("s, 0.0 m, "), std::string::npos) << ground.output;
  EXPECT_EQ(ground.output.find("-0.0"), std::string::npos) << ground.output;
}

}  // namespace
}  // namespace volo::testing
