// Choosing a motor configuration or a stored simulation by name, as the
// design program shows them.
#include <gtest/gtest.h>

#include <string>

#include "design/configuration.h"
#include "design/error.h"
#include "design/read.h"
#include "support/design_fixtures.h"

namespace volo::design {
namespace {

// Looks `name` up among the simulations or the configurations and keeps only the complaint; what
// was found is dropped. A successful lookup gives "(found)", which equals none of the messages
// expected below.
std::string lookup_error(const Design& design, std::string_view name, bool simulation) {
  try {
    if (simulation)
      find_simulation(design, name);
    else
      find_configuration(design, name);
  } catch (const DesignError& error) {
    return error.what();
  }
  return "(found)";
}

TEST(DesignConfiguration, ByNameIdOrSimulation) {
  // "c6" holds a C6-5, "a8" an A8-3; a third is named by its designer, and a
  // fourth has the same motor as the first.
  std::string xml = fixtures::rocket_xml(
      "", "",
      "<motorconfiguration configid=\"own\"><name>Windy {motors}</name></motorconfiguration>",
      "<simulation><name>First flight</name><conditions><configid>a8</configid></conditions>"
      "</simulation>");
  // Gives "own" a motor in the same mount, ahead of a8's. The checks below still expect "own"
  // third, so the configurations do not follow the order of the motors.
  const std::string a8 = "<motor configid=\"a8\">";
  xml.insert(xml.find(a8),
             "<motor configid=\"own\"><designation>B4</designation><delay>none</delay></motor>");
  const Design design = parse_design(xml, "rocket.ork");
  // A configuration without a name of its own is shown as its motors in brackets, designation and
  // delay joined by a dash. In a given name {motors} stands for the same text without brackets,
  // and a delay of none is written P.
  EXPECT_EQ(configuration_name(design, design.configurations[0]), "[C6-5]");
  EXPECT_EQ(configuration_name(design, design.configurations[1]), "[A8-3]");
  EXPECT_EQ(configuration_name(design, design.configurations[2]), "Windy B4-P");
  EXPECT_EQ(default_configuration(design)->id, "c6");
  struct Case {
    const char* name;
    const char* id;
  };
  // Brackets may be left out, case does not matter, and an id serves as well as a name.
  const Case cases[] = {
      {"[C6-5]", "c6"}, {"c6-5", "c6"}, {"[a8-3]", "a8"}, {"a8", "a8"}, {"windy b4-p", "own"}};
  for (const Case& c : cases) EXPECT_EQ(find_configuration(design, c.name).id, c.id) << c.name;
  EXPECT_EQ(lookup_error(design, "[D12-5]", false),
            "rocket.ork: configuration '[D12-5]' is unknown; the design has '[C6-5]', '[A8-3]', "
            "'Windy B4-P'");

  // The simulation's name is matched without regard to case too, and its configid leads to the
  // configuration it flies.
  const Simulation& first = find_simulation(design, "first FLIGHT");
  EXPECT_EQ(configuration_of(design, first).id, "a8");
  EXPECT_EQ(lookup_error(design, "Second", true),
            "rocket.ork: simulation 'Second' is unknown; the design has 'First flight'");
}

TEST(DesignConfiguration, TwoConfigurationsOfOneNameAskForTheId) {
  // The name written here equals the one made up for c6 from its motor, so a given and a derived
  // name collide.
  std::string xml = fixtures::rocket_xml(
      "", "", "<motorconfiguration configid=\"again\"><name>[C6-5]</name></motorconfiguration>");
  const Design design = parse_design(xml, "twice.ork");
  EXPECT_EQ(lookup_error(design, "[C6-5]", false),
            "twice.ork: configuration '[C6-5]' names 2 configurations; give one of their ids: "
            "'c6', 'again'");
  // The id still picks out one configuration where the name cannot.
  EXPECT_EQ(find_configuration(design, "again").id, "again");
}

}  // namespace
}  // namespace volo::design
