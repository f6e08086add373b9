// The designs and motor files of the tests of volo-sim with designs: the
// design library's fixture rocket with fins and a stored simulation, zipped as
// the design program saves it, and motor files for its mount, two of which do
// not fit it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/design_fixtures.h"

namespace volo::testing {

namespace fixtures = design::fixtures;

// The motors of the fixture's configurations, and two that do not fit its
// 18 mm mount of 75 mm with the overhang: one too wide, one too long.
constexpr const char* motors_file =
    "C6 18 70 0-3-5-7 0.0108 0.0231 Estes\n"
    "0.05 2\n0.2 14\n0.3 6\n1.8 4.5\n1.86 0\n"
    "A8 18 70 3-5 0.00312 0.0162 Estes\n"
    "0.05 2\n0.25 9\n0.5 1\n0.73 0\n";
constexpr const char* wide_motor = "D12 24 70 3-5-7 0.0211 0.0422 Estes\n0.1 20\n1.6 0\n";
constexpr const char* long_motor = "C11 18 100 3-5 0.012 0.03 Estes\n0.1 10\n1 0\n";

constexpr double c6_loaded_g = 23.1;
constexpr double c6_propellant_g = 10.8;
constexpr double a8_loaded_g = 16.2;

// Three fins at the tail of the fixture's tube, 5 cm root chord, 2.5 cm tip
// chord swept back 2.5 cm, and `span_m`.
std::string fins_xml(const char* span_m) {
  return std::string(
             "<trapezoidfinset><name>Fins</name><position type=\"bottom\">0</position>"
             "<material type=\"bulk\" density=\"160\">Balsa</material>"
             "<fincount>3</fincount><rootchord>0.05</rootchord><tipchord>0.025</tipchord>"
             "<height>") +
         span_m +
         "</height><sweeplength>0.025</sweeplength><thickness>0.002</thickness>"
         "</trapezoidfinset>";
}

constexpr const char* stored_simulation =
    "<simulation><name>Windy day</name><conditions><configid>a8</configid>"
    "<launchrodlength>1</launchrodlength><windaverage>5</windaverage>"
    "<launchaltitude>1500</launchaltitude></conditions></simulation>";

// A design of the fixture's rocket with 5 cm fins and a stored simulation,
// and the motor files, in a folder of their own.
struct DesignFiles {
  fixtures::TempFolder folder;
  std::string design;
  std::string motors;

  explicit DesignFiles(const std::string& xml = fixtures::rocket_xml(fins_xml("0.05"), "", "",
                                                                     stored_simulation)) {
    design = fixtures::write_zip(folder.file("rocket.ork"), {{"rocket.ork", xml}});
    std::filesystem::create_directories(folder.file("motors"));
    motors = folder.file("motors");
    fixtures::write_file(folder.file("motors/estes.eng"), motors_file);
    fixtures::write_file(folder.file("wide.eng"), wide_motor);
    fixtures::write_file(folder.file("long.eng"), long_motor);
  }
  std::vector<std::string> command(std::vector<std::string> more) const {
    std::vector<std::string> args{"design", design, "--motor-dir", motors};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::string file(const std::string& name) const { return folder.file(name); }
};

}  // namespace volo::testing
