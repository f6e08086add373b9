// A design flown by every command with --model physical: as the same rocket
// given by its quantities and its drag curve; the design's own motors,
// delays, parachutes and stored launch conditions, and the options given in
// their place; its drag and dry mass studied; batch rows naming their design
// and simulation; the rocket turning, or not with --rotation off; and the
// faults of a design's flight, which fly nothing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/volo_sim_process.h"
#include "tests/support/vsim_design_files.h"

namespace volo::testing {
namespace {

using nlohmann::json;

// A 45 cm parachute in the fixture's tube, opened at the ejection.
constexpr const char* parachute_xml =
    "<parachute><name>Chute</name><position type=\"top\">0.03</position>"
    "<material type=\"surface\" density=\"0.067\">Nylon</material><packedlength>0.04"
    "</packedlength><packedradius>0.009</packedradius><cd>0.75</cd><deployevent>ejection"
    "</deployevent><diameter>0.45</diameter><linecount>8</linecount><linelength>0.4"
    "</linelength><linematerial type=\"line\" density=\"0.0003\">Thread</linematerial>"
    "</parachute>";

// The fixture's rocket with fins and a parachute, and its stored simulation.
struct FlightFiles : DesignFiles {
  FlightFiles()
      : DesignFiles(
            fixtures::rocket_xml(fins_xml("0.05") + parachute_xml, "", "", stored_simulation)) {}
  std::vector<std::string> fly(std::vector<std::string> more) const {
    std::vector<std::string> args{"fly",  "--model",       "physical", "--design",
                                  design, "--motor-dir",   motors,     "--format",
                                  "json", "--summary-only"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

json flown(const std::vector<std::string>& args) {
  const ProcessResult run = volo_sim(args);
  EXPECT_EQ(run.status, 0) << run.errors;
  return run.status == 0 ? json::parse(run.output) : json();
}

// The same rocket as quantities: the design's mass without motors, its
// reference diameter, the C6 and the design's drag curve. The masses and
// thrust are the same; the drag differs only where the design's follows the
// Reynolds number and the exhaust that fills the base while the motor burns.
TEST(DesignFlight, FliesAsTheSameRocketGivenByItsQuantities) {
  const FlightFiles files;
  const std::string curve = files.file("cd.csv");
  const ProcessResult described =
      volo_sim(files.command({"--format", "json", "--drag-curve-out", curve}));
  ASSERT_EQ(described.status, 0) << described.errors;
  const json d = json::parse(described.output);
  const json design = flown(files.fly({"--to-apogee"}))["summary"];
  const json quantities = flown(
      {"fly", "--model", "physical", "--motor", files.file("motors/estes.eng") + ":C6", "--rocket",
       d["dry_mass_g"].dump(), "--diameter", d["reference_diameter_mm"].dump(), "--drag-curve",
       curve, "--delay", "5", "--to-apogee", "--format", "json", "--summary-only"})["summary"];
  ASSERT_TRUE(design.is_object() && quantities.is_object());
  EXPECT_EQ(design["burnout_time_s"], quantities["burnout_time_s"]);
  const auto near = [&](const char* field, double share) {
    const double a = design[field].get<double>(), b = quantities[field].get<double>();
    EXPECT_NEAR(a, b, std::fabs(b) * share) << field;
  };
  near("liftoff_thrust_to_weight", 1e-6);
  near("rail_exit_velocity_m_s", 1e-3);
  near("max_velocity_m_s", 0.02);
  near("apogee_m", 0.02);
  near("apogee_time_s", 0.02);
}

// The design's own motors, delay, parachute and stored launch, and each of
// the options that replace them, as the flight's inputs say they flew.
TEST(DesignFlight, TheDesignsOwnAndTheCommandLinesInPlace) {
  const FlightFiles files;
  struct Case {
    std::vector<std::string> options;
    json inputs;  // members of physical_inputs
    const char* motor;
  };
  const Case cases[] = {
      {{},
       {{"config", "[C6-5]"},
        {"delay", 5},
        {"chute_diameter", 450},
        {"chute_cd", 0.75},
        {"wind_profile", "power"},
        {"cd_factor", 1},
        {"simulation", nullptr}},
       "C6-5"},
      {{"--config", "[A8-3]"}, {{"config", "[A8-3]"}, {"delay", 3}}, "A8-3"},
      {{"--delay", "2"}, {{"delay", 2}}, "C6-5"},
      {{"--chute-diameter", "600"}, {{"chute_diameter", 600}, {"chute_cd", 0.8}}, "C6-5"},
      {{"--simulation", "Windy day"},
       {{"config", "[A8-3]"},
        {"simulation", "Windy day"},
        {"wind", 5},
        {"wind_profile", "constant"},
        {"site_altitude", 1500},
        {"rail", 1},
        {"angle", 0}},
       "A8-3"},
      {{"--simulation", "Windy day", "--wind", "3"},
       {{"wind", 3}, {"wind_profile", "power"}},
       "A8-3"},
      {{"--simulation", "Windy day", "--wind-profile", "power"},
       {{"wind", 5}, {"wind_profile", "power"}},
       "A8-3"},
      {{"--wind", "4", "--wind-profile", "constant"}, {{"wind_profile", "constant"}}, "C6-5"},
      {{"--cd-factor", "1.5", "--dry-mass", "60"}, {{"cd_factor", 1.5}, {"dry_mass", 60}}, "C6-5"},
      {{"--motor", files.file("motors/estes.eng") + ":A8"}, {{"delay", 5}}, "A8"},
  };
  for (const Case& c : cases) {
    const json out = flown(files.fly(c.options));
    const std::string label = c.options.empty() ? "(none)" : c.options.front();
    for (const auto& [name, value] : c.inputs.items()) {
      EXPECT_EQ(out["physical_inputs"][name], value) << label << ": " << name;
    }
    EXPECT_EQ(out["inputs"]["motor"], c.motor) << label;
    EXPECT_EQ(out["inputs"]["burn"], nullptr) << label;
  }
  // An upright rail leaning into a stored simulation's wind stays 0, not -0.
  const ProcessResult windy = volo_sim(files.fly({"--simulation", "Windy day"}));
  EXPECT_NE(windy.output.find("\"angle\":0,"), std::string::npos) << windy.output;
  // The design's delay after its burnout, the given one in its place.
  for (const auto& [options, delay] : {std::pair{std::vector<std::string>{}, 5.0},
                                       std::pair{std::vector<std::string>{"--delay", "2"}, 2.0}}) {
    const json s = flown(files.fly(options))["summary"];
    EXPECT_NEAR(s["ejection_time_s"].get<double>() - s["burnout_time_s"].get<double>(), delay,
                1e-3);
  }
}

// sweep, disperse and fit-drag study the factor on the design's drag and
// its dry mass; the quantities a design gives cannot be studied.
TEST(DesignFlight, StudiesOfTheDesignsDragAndMass) {
  const FlightFiles files;
  const auto study = [&](std::vector<std::string> args) {
    args.insert(args.end(), {"--model", "physical", "--design", files.design, "--motor-dir",
                             files.motors, "--to-apogee", "--format", "json"});
    return volo_sim(args);
  };
  const ProcessResult sweep = study({"sweep", "--vary", "cd_factor=0.8,1,1.2"});
  ASSERT_EQ(sweep.status, 0) << sweep.errors;
  std::vector<double> apogees;
  for (const json& row : json::parse(sweep.output)) apogees.push_back(row["apogee_m"]);
  ASSERT_EQ(apogees.size(), 3u);
  EXPECT_GT(apogees[0], apogees[1]);
  EXPECT_GT(apogees[1], apogees[2]);

  const ProcessResult disperse = study({"disperse", "--spread", "dry_mass=5%", "--samples", "40"});
  ASSERT_EQ(disperse.status, 0) << disperse.errors;
  EXPECT_NE(disperse.output.find("apogee_m"), std::string::npos);

  std::ostringstream target;
  target.precision(17);
  target << apogees[2];
  const ProcessResult fit = study({"fit-drag", "--apogee", target.str()});
  ASSERT_EQ(fit.status, 0) << fit.errors;
  EXPECT_NEAR(json::parse(fit.output)["cd_factor"].get<double>(), 1.2, 1e-6) << fit.output;

  const ProcessResult quantity = study({"sweep", "--vary", "thrust=4,5"});
  EXPECT_EQ(quantity.status, 2);
  EXPECT_NE(quantity.errors.find("a design's flight has no quantities"), std::string::npos)
      << quantity.errors;
}

// Each row its own design, simulation and motor, paths from the CSV file's
// folder; a row naming what the design does not have is bad_input, and the
// others fly.
TEST(DesignFlight, BatchRowsNameTheirDesignAndSimulation) {
  const FlightFiles files;
  fixtures::write_file(files.file("rows.csv"),
                       "id,design,simulation,motor_file,cd_factor\n"
                       "a,rocket.ork,,,\n"
                       "b,rocket.ork,Windy day,,1.2\n"
                       "c,rocket.ork,,motors/estes.eng:A8,\n"
                       "d,rocket.ork,Calm,,\n");
  const ProcessResult run = volo_sim({"batch", "--model", "physical", "--motor-dir", files.motors,
                                      "--to-apogee", files.file("rows.csv"), "--format", "json"});
  EXPECT_EQ(run.status, 1) << run.errors;  // the bad row
  const json rows = json::parse(run.output);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]["physical_inputs"]["config"], "[C6-5]");
  EXPECT_EQ(rows[1]["physical_inputs"]["config"], "[A8-3]");
  EXPECT_EQ(rows[1]["physical_inputs"]["cd_factor"], 1.2);
  EXPECT_EQ(rows[1]["physical_inputs"]["wind"], 5);
  EXPECT_EQ(rows[2]["inputs"]["motor"], "A8");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i]["status"], "ok") << i;
  EXPECT_EQ(rows[3]["status"], "bad_input");
  EXPECT_NE(rows[3]["reason"].get<std::string>().find("simulation 'Calm' is unknown"),
            std::string::npos)
      << rows[3];
}

// The faults of a design's flight: one line, exit 2 for the command line
// and 1 for a file, and nothing flown or written.
TEST(DesignFlight, BadInputIsOneLineAndFliesNothing) {
  const FlightFiles files;
  const std::string missing = files.file("absent.ork");
  const std::string broken = fixtures::write_file(files.file("broken.ork"), "<openrocket><rocket>");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const auto fly = [&](std::vector<std::string> more) {
    std::vector<std::string> args{"fly", "--model", "physical", "--motor-dir", files.motors};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {fly({"--design", files.design, "--rocket", "40"}), 2,
       "--rocket: a design gives the rocket's masses, diameter, drag and motors"},
      {fly({"--design", files.design, "25", ".5"}), 2, "the values in order ('25' ...)"},
      {fly({"--design", files.design, "--drag-curve", files.file("none.csv")}), 1, "none.csv"},
      {fly({"--config", "[C6-5]", "--motor", files.file("motors/estes.eng") + ":C6", "--rocket",
            "40", "25", ".5"}),
       2, "--config needs --design FILE"},
      {fly({"--design", files.design, "--config", "[B4-2]"}), 2,
       "configuration '[B4-2]' is unknown; the design has '[C6-5]', '[A8-3]'"},
      {fly({"--design", files.design, "--simulation", "Calm"}), 2,
       "simulation 'Calm' is unknown; the design has 'Windy day'"},
      {fly({"--design", files.design, "--motor", files.file("wide.eng")}), 2,
       "its diameter 24 mm is wider than the tube's inside, 18 mm"},
      {fly({"--design", files.design, "--wind-profile", "gusty"}), 2,
       "--wind-profile 'gusty' is not a wind profile; expected constant or power"},
      {fly({"--design", missing}), 1, missing + ": cannot be read"},
      {fly({"--design", broken}), 1, broken + ": line 1: unreadable XML"},
      {{"fly", "--design", files.design}, 2, "--design needs --model physical"},
      {fly({"--design", files.design, "--rotation", "maybe"}), 2,
       "--rotation 'maybe' is not on or off; expected on or off"},
      {fly({"--rotation", "off", "--motor", files.file("motors/estes.eng") + ":C6", "--rocket",
            "40", "25", ".5"}),
       2, "--rotation needs --design FILE"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = volo_sim(c.args);
    EXPECT_EQ(run.status, c.status) << c.message << ": " << run.errors;
    EXPECT_EQ(run.output, "") << c.message;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  }
}

// A design turns by default: its rows add the angle of attack, the pitch and
// its rate, its summary the pitch at burnout and the greatest angle of
// attack; --rotation off flies the point mass, whose rows and summary have
// none of them. In a wind the turning rocket leans into it.
TEST(DesignFlight, TurnsUnlessRotationIsOff) {
  const FlightFiles files;
  const auto fly = [&](const std::string& rotation, const std::string& format) {
    const ProcessResult run =
        volo_sim({"fly", "--model", "physical", "--design", files.design, "--motor-dir",
                  files.motors, "--wind", "6", "--rotation", rotation, "--format", format});
    EXPECT_EQ(run.status, 0) << run.errors;
    return run.output;
  };
  const std::string turning = fly("on", "csv"), point = fly("off", "csv");
  const std::string header = turning.substr(0, turning.find('\n'));
  for (const char* column : {"angle_of_attack_deg", "pitch_deg", "pitch_rate_deg_s"}) {
    EXPECT_NE(header.find(column), std::string::npos) << header;
    EXPECT_EQ(point.substr(0, point.find('\n')).find(column), std::string::npos) << column;
  }
  const json on = json::parse(fly("on", "json")), off = json::parse(fly("off", "json"));
  EXPECT_EQ(on["physical_inputs"]["rotation"], "on");
  EXPECT_EQ(off["physical_inputs"]["rotation"], "off");
  EXPECT_LT(on["summary"]["burnout_pitch_deg"].get<double>(), 0);
  EXPECT_GT(on["summary"]["max_angle_of_attack_deg"].get<double>(), 0);
  EXPECT_TRUE(off["summary"]["burnout_pitch_deg"].is_null());
  EXPECT_TRUE(off["summary"]["max_angle_of_attack_deg"].is_null());
  EXPECT_FALSE(off["rows"][0].contains("pitch_deg"));
  const json& last = on["rows"].back();
  EXPECT_TRUE(last.contains("pitch_deg") && last.contains("angle_of_attack_deg"));
  // The table shows the pitch and angle of attack of a turning flight.
  const std::string table = fly("on", "table");
  EXPECT_NE(table.find("pitch"), std::string::npos);
  EXPECT_NE(table.find("Turning:"), std::string::npos);
  EXPECT_EQ(fly("off", "table").find("pitch"), std::string::npos);
}

}  // namespace
}  // namespace volo::testing
