// volo-sim design: a design's figures in JSON, CSV and the table; the
// configuration chosen by name, id or stored simulation; the motors found
// by name or given on the command line; the design written as TOML and read
// back; its drag curve flown; and the designs and names it refuses.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "design/mass.h"
#include "design/read.h"
#include "tests/support/design_fixtures.h"
#include "tests/support/svg_text.h"
#include "tests/support/volo_sim_process.h"
#include "tests/support/vsim_design_files.h"
#include "volo-sim/pictures/chart.h"
#include "volo-sim/pictures/rocket_view.h"

namespace volo::testing {
namespace {

using nlohmann::json;

json described(const DesignFiles& files, std::vector<std::string> more = {}) {
  more.insert(more.end(), {"--format", "json"});
  const ProcessResult run = volo_sim(files.command(more));
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  return run.status == 0 ? json::parse(run.output) : json();
}

TEST(DesignCommand, TheJsonFiguresHoldTogether) {
  const DesignFiles files;
  const json d = described(files);
  for (const char* name :
       {"name", "length_m", "reference_diameter_mm", "dry_mass_g", "mass_g", "cg_m", "cp_m",
        "stability_margin_cal", "burnout_stability_margin_cal", "drag", "parts", "warnings"}) {
    EXPECT_TRUE(d.contains(name)) << name;
  }
  EXPECT_EQ(d["name"], "Test rocket");
  EXPECT_EQ(d["configuration"], "[C6-5]");
  EXPECT_DOUBLE_EQ(d["length_m"].get<double>(), 0.4);
  EXPECT_DOUBLE_EQ(d["reference_diameter_mm"].get<double>(), 25);
  // The motor's masses loaded and burnt out, on the rocket without it.
  const double dry = d["dry_mass_g"];
  EXPECT_NEAR(d["mass_g"].get<double>() - dry, c6_loaded_g, 1e-9);
  EXPECT_NEAR(d["burnout_mass_g"].get<double>() - dry, c6_loaded_g - c6_propellant_g, 1e-9);
  // The motor sits at the tail: loaded, the CG lies further back, and
  // burning moves it forwards again.
  EXPECT_GT(d["cg_m"].get<double>(), d["burnout_cg_m"].get<double>());
  EXPECT_GT(d["burnout_cg_m"].get<double>(), d["dry_cg_m"].get<double>());
  // The margins: the CP behind each CG, in reference diameters.
  const double diameter_m = d["reference_diameter_mm"].get<double>() / 1000;
  EXPECT_NEAR(d["stability_margin_cal"].get<double>(),
              (d["cp_m"].get<double>() - d["cg_m"].get<double>()) / diameter_m, 1e-9);
  EXPECT_NEAR(d["burnout_stability_margin_cal"].get<double>(),
              (d["cp_m"].get<double>() - d["burnout_cg_m"].get<double>()) / diameter_m, 1e-9);
  // The parts from the nose down, each inside another after it, whose
  // masses make the rocket's without motors.
  double parts_g = 0;
  std::vector<std::string> names;
  for (const json& part : d["parts"]) {
    names.push_back(part["name"]);
    parts_g += part["mass_g"].get<double>();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Nose", "Tube", "Mount", "Fins"}));
  EXPECT_EQ(d["parts"][2]["depth"], 1);
  EXPECT_EQ(d["parts"][2]["kind"], "innertube");
  EXPECT_NEAR(parts_g, dry, 1e-9);
  // The drag from Mach 0.05 to 2, each row the sum of its parts.
  const json& drag = d["drag"];
  ASSERT_EQ(drag.size(), 40u);
  EXPECT_EQ(drag.front()["mach"], 0.05);
  EXPECT_EQ(drag[2]["mach"], 0.15);
  EXPECT_EQ(drag.back()["mach"], 2.0);
  for (const json& row : drag) {
    EXPECT_NEAR(row["cd"].get<double>(),
                row["friction_cd"].get<double>() + row["pressure_cd"].get<double>() +
                    row["base_cd"].get<double>(),
                1e-12);
  }
  EXPECT_EQ(d["warnings"], json::array());
}

TEST(DesignCommand, SmallFinsAreWarnedOf) {
  // Loaded and burnt out, the margins of the three spans: below 0 with 1 cm
  // fins, between 0 and 1 with 3 cm, above 1 with 5 cm.
  for (const auto& [span, warnings] :
       {std::pair{"0.01", json{"unstable"}}, std::pair{"0.03", json{"marginal_stability"}},
        std::pair{"0.05", json::array()}}) {
    const DesignFiles files(fixtures::rocket_xml(fins_xml(span)));
    EXPECT_EQ(described(files)["warnings"], warnings) << span;
  }
  // A pod is not modelled: its mass counts, and a warning names it.
  const DesignFiles pod(fixtures::rocket_xml(
      fins_xml("0.05") +
      "<podset><name>Pod</name><position type=\"top\">0.15</position><subcomponents>"
      "<bodytube><name>Pod tube</name><length>0.05</length><radius>0.004</radius>"
      "<thickness>0.0005</thickness></bodytube></subcomponents></podset>"));
  const json warnings = described(pod)["warnings"];
  ASSERT_EQ(warnings.size(), 1u) << warnings;
  EXPECT_NE(warnings[0].get<std::string>().find("'Pod'"), std::string::npos) << warnings;
}

TEST(DesignCommand, TheMachOptionsMoveTheCpAndTheRows) {
  const DesignFiles files;
  const json slow = described(files);
  const json fast = described(files, {"--mach", "0.9", "--mach-step", "0.25"});
  EXPECT_EQ(fast["cp_mach"], 0.9);
  EXPECT_NE(fast["cp_m"], slow["cp_m"]);
  std::vector<double> machs;
  for (const json& row : fast["drag"]) machs.push_back(row["mach"]);
  EXPECT_EQ(machs, (std::vector<double>{0.05, 0.3, 0.55, 0.8, 1.05, 1.3, 1.55, 1.8}));
  for (const auto& [option, value] :
       {std::pair{"--mach", "2.5"}, std::pair{"--mach", "fast"}, std::pair{"--mach-step", "0"}}) {
    const ProcessResult run = volo_sim(files.command({option, value}));
    EXPECT_EQ(run.status, 2) << option << " " << value;
    EXPECT_NE(run.errors.find(std::string(option) + " '" + value + "'"), std::string::npos)
        << run.errors;
  }
}

TEST(DesignCommand, CsvAndTheTableGiveTheJsonFigures) {
  const DesignFiles files;
  const json d = described(files);
  const ProcessResult csv = volo_sim(files.command({"--format", "csv"}));
  ASSERT_EQ(csv.status, 0) << csv.errors;
  // Three tables: the figures, the parts and the drag, an empty line between.
  std::vector<std::string> tables;
  std::istringstream in(csv.output);
  std::string table;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      tables.push_back(table);
      table.clear();
    } else {
      table += line + "\n";
    }
  }
  tables.push_back(table);
  ASSERT_EQ(tables.size(), 3u) << csv.output;
  EXPECT_EQ(tables[0].substr(0, tables[0].find(',')), "name");
  std::string mass = d["mass_g"].dump();
  mass.insert(0, 1, ',').push_back(',');
  EXPECT_NE(tables[0].find(mass), std::string::npos) << tables[0];
  EXPECT_EQ(std::count(tables[1].begin(), tables[1].end(), '\n'), 5) << tables[1];
  EXPECT_EQ(std::count(tables[2].begin(), tables[2].end(), '\n'), 41) << tables[2];

  const ProcessResult text = volo_sim(files.command({}));
  ASSERT_EQ(text.status, 0) << text.errors;
  for (const char* line : {"Design: Test rocket", "Configuration: [C6-5]", "Length: 400.0 mm",
                           "Stability margin: ", "Drag coefficient against Mach"}) {
    EXPECT_NE(text.output.find(line), std::string::npos) << line << "\n" << text.output;
  }
}

TEST(DesignCommand, TheConfigurationIsChosenByNameIdOrStoredSimulation) {
  const DesignFiles files;
  struct Case {
    std::vector<std::string> options;
    const char* configuration;
    double motor_g;
  };
  const Case cases[] = {
      {{}, "[C6-5]", c6_loaded_g},
      {{"--config", "[A8-3]"}, "[A8-3]", a8_loaded_g},
      {{"--config", "a8-3"}, "[A8-3]", a8_loaded_g},
      {{"--config", "a8"}, "[A8-3]", a8_loaded_g},
      {{"--simulation", "windy DAY"}, "[A8-3]", a8_loaded_g},
      {{"--simulation", "Windy day", "--config", "[C6-5]"}, "[C6-5]", c6_loaded_g},
  };
  for (const Case& c : cases) {
    const json d = described(files, c.options);
    EXPECT_EQ(d["configuration"], c.configuration) << c.options.size();
    EXPECT_NEAR(d["mass_g"].get<double>() - d["dry_mass_g"].get<double>(), c.motor_g, 1e-9);
  }
  // The stored simulation's site, 1500 m up, has thinner air: at the same
  // Mach, lower Reynolds numbers and a greater friction coefficient.
  EXPECT_GT(described(files, {"--simulation", "Windy day"})["drag"][0]["friction_cd"],
            described(files, {"--config", "a8"})["drag"][0]["friction_cd"]);
}

TEST(DesignCommand, AMotorOnTheCommandLineReplacesTheDesigns) {
  const DesignFiles files;
  const json a8 = described(files, {"--motor", "Estes A8"});
  EXPECT_NEAR(a8["mass_g"].get<double>() - a8["dry_mass_g"].get<double>(), a8_loaded_g, 1e-9);
  const json file = described(files, {"--motor", files.file("motors/estes.eng") + ":A8"});
  EXPECT_EQ(file["mass_g"], a8["mass_g"]);
}

TEST(DesignCommand, TheTomlWrittenReadsBackToTheSameFigures) {
  const DesignFiles files;
  const ProcessResult toml = volo_sim({"design", files.design, "--format", "toml"});
  ASSERT_EQ(toml.status, 0) << toml.errors;
  const std::string path = fixtures::write_file(files.file("rocket.toml"), toml.output);
  const ProcessResult again = volo_sim({"design", path, "--motor-dir", files.motors, "--format",
                                        "json", "--simulation", "Windy day"});
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(json::parse(again.output), described(files, {"--simulation", "Windy day"}));
}

TEST(DesignCommand, TheDragCurveWrittenIsTheOneFlown) {
  const DesignFiles files;
  const std::string curve = files.file("cd.csv");
  const json d = described(files, {"--drag-curve-out", curve});
  std::ifstream in(curve);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "mach,cd");
  std::size_t rows = 0;
  for (std::string line; std::getline(in, line); ++rows) {
    ASSERT_LT(rows, d["drag"].size());
    EXPECT_EQ(line, d["drag"][rows]["mach"].dump() + "," + d["drag"][rows]["cd"].dump());
  }
  EXPECT_EQ(rows, d["drag"].size());
  const ProcessResult flown =
      volo_sim({"fly", "--model", "physical", "--motor", files.file("motors/estes.eng") + ":C6",
                "--rocket", "40", "--diameter", "25", "--drag-curve", curve, "--summary-only"});
  EXPECT_EQ(flown.status, 0) << flown.errors;
}

// The side view of the fixture's rocket: the nose and tube, the fins at the
// tube's tail above and below it, the motor in its mount standing 5 mm out of
// the tail, and the marks where they were asked for.
TEST(RocketView, PartsAreDrawnWhereTheDesignPutsThem) {
  const design::Design d = design::parse_design(fixtures::rocket_xml(fins_xml("0.05")), "test");
  const std::vector<design::MotorPlace> places = design::motor_places(d, "c6");
  const design::Motor c6{"Estes", "C6", 0.018, 0.07, 0.0231, 0.0108, 1.86, {}};
  const vsim::RocketView view = vsim::rocket_view(d, places, {c6}, 0.25, 0.33);
  using vsim::OutlineKind;
  struct Expected {
    OutlineKind kind;
    std::vector<double> x, y;
  };
  const Expected expected[] = {
      {OutlineKind::body, {0, 100, 100, 0}, {0, 12.5, -12.5, -0.0}},
      {OutlineKind::body, {100, 400, 400, 100}, {12.5, 12.5, -12.5, -12.5}},
      {OutlineKind::fin, {350, 375, 400, 400}, {-12.5, -62.5, -62.5, -12.5}},
      {OutlineKind::fin, {350, 375, 400, 400}, {12.5, 62.5, 62.5, 12.5}},
      {OutlineKind::motor, {335, 335, 405, 405}, {-9, 9, 9, -9}},
  };
  ASSERT_EQ(view.outlines.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(view.outlines[i].kind, expected[i].kind) << i;
    ASSERT_EQ(view.outlines[i].x_mm.size(), expected[i].x.size()) << i;
    for (std::size_t k = 0; k < expected[i].x.size(); ++k) {
      EXPECT_NEAR(view.outlines[i].x_mm[k], expected[i].x[k], 1e-9) << i << " " << k;
      EXPECT_NEAR(view.outlines[i].y_mm[k], expected[i].y[k], 1e-9) << i << " " << k;
    }
  }
  EXPECT_DOUBLE_EQ(view.length_mm, 405);
  EXPECT_DOUBLE_EQ(view.height_mm, 62.5);
  ASSERT_EQ(view.marks.size(), 2u);
  EXPECT_DOUBLE_EQ(view.marks[0].x_mm, 250);
  EXPECT_DOUBLE_EQ(view.marks[1].x_mm, 330);
}

// A square 40 mm a side, drawn to scale: as many dots high as wide, or
// narrower to keep its proportions within the rows allowed; the marks'
// carets under their columns.
TEST(RocketView, TheTerminalViewKeepsItsProportions) {
  const vsim::PartOutline square[] = {
      {vsim::OutlineKind::body, {0, 0, 40, 40}, {-20, 20, 20, -20}}};
  const vsim::AxisMark marks[] = {{vsim::MarkKind::cg, 10, "CG"}, {vsim::MarkKind::cp, 30, "CP"}};
  const auto starred = [](const std::string& line) {
    const std::size_t first = line.find('*');
    return first == std::string::npos ? std::string()
                                      : line.substr(first, line.rfind('*') - first + 1);
  };
  // 49 dot columns across 40 mm: 49 dot rows, 13 lines of 4.
  std::vector<std::string> lines =
      vsim::outline_chart(square, marks, 40, 20, 25, 40, vsim::ChartGlyphs::ascii);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(starred(lines.front()), std::string(25, '*'));
  EXPECT_EQ(starred(lines[12]), std::string(25, '*'));
  for (std::size_t row = 1; row < 12; ++row) {
    EXPECT_EQ(starred(lines[row]), "*" + std::string(23, ' ') + "*") << row;
  }
  // 10 mm is dot 12, in cell 6; 30 mm dot 37, in cell 18.
  EXPECT_EQ(lines.back(), "      ^ CG        ^ CP");
  // Within 5 lines, 19 dot rows: the square 19 dots, 10 cells, wide.
  lines = vsim::outline_chart(square, marks, 40, 20, 25, 5, vsim::ChartGlyphs::ascii);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(starred(lines.front()), std::string(10, '*'));
}

TEST(DesignCommand, ThePicturesShowTheRocketAndItsMargins) {
  const DesignFiles files;
  const ProcessResult chart = volo_sim(files.command({"--chart", "--width", "80"}));
  ASSERT_EQ(chart.status, 0) << chart.errors;
  const json d = described(files);
  const std::size_t view = chart.output.find("\n\n", chart.output.find("Drag coefficient"));
  ASSERT_NE(view, std::string::npos) << chart.output;
  const std::string picture = chart.output.substr(view);
  EXPECT_NE(picture.find("^ CG"), std::string::npos) << picture;
  EXPECT_NE(picture.find("^ CP"), std::string::npos) << picture;
  EXPECT_NE(picture.find("[C6-5]: CG "), std::string::npos) << picture;
  EXPECT_NE(picture.find("stability margin "), std::string::npos) << picture;

  const std::string svg = files.file("rocket.svg");
  const ProcessResult plot = volo_sim(files.command({"--plot", svg, "--format", "csv"}));
  ASSERT_EQ(plot.status, 0) << plot.errors;
  std::ifstream in(svg);
  const std::string text = svg_text(std::string(std::istreambuf_iterator<char>(in), {}));
  for (const char* label : {"Test rocket: side view", "CG", "CP", "from the nose tip (mm)"}) {
    EXPECT_NE(text.find(label), std::string::npos) << label << " not in " << text;
  }
  // The chart is the table's; the TOML is the design alone.
  for (const auto& options : {std::vector<std::string>{"--chart", "--format", "json"},
                              std::vector<std::string>{"--format", "toml", "--plot", svg}}) {
    const ProcessResult refused = volo_sim(files.command(options));
    EXPECT_EQ(refused.status, 2) << refused.errors;
    EXPECT_EQ(refused.output, "");
  }
}

// The faults of a design and of the names given for it: one line naming the
// file (and its line or part), exit 1 for a file and 2 for the command
// line, and nothing written, not even the drag curve.
TEST(DesignCommand, BadInputIsOneLineAndWritesNothing) {
  const DesignFiles files;
  const std::string good = fixtures::rocket_xml();
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    return text;
  };
  const auto file = [&](const char* name, const std::string& bytes) {
    return fixtures::write_file(files.file(name), bytes);
  };
  const std::string huge(std::size_t{65} << 20, ' ');
  struct Case {
    const char* name;
    std::string design;
    std::vector<std::string> options;
    int status;
    std::string message;       // part of the line
    bool names_design = true;  // else the command line's motor
  };
  const Case cases[] = {
      {"damaged ZIP", file("damaged.ork", "PK\x03\x04 no archive"), {}, 1, "unreadable ZIP"},
      {"unreadable XML",
       file("broken.ork", replaced(good, "</nosecone>", "</nose>")),
       {},
       1,
       ": line 16: unreadable XML"},
      {"a size missing",
       file("nolength.ork", replaced(good, "<length>0.3</length>", "")),
       {},
       1,
       ": line 17: part 'Tube' (bodytube): length is missing"},
      {"a zero length",
       file("zero.ork", replaced(good, "<length>0.3</length>", "<length>0</length>")),
       {},
       1,
       "the length is 0 mm; expected a size above 0"},
      {"a negative radius",
       file("negative.ork", replaced(good, "<outerradius>0.0095", "<outerradius>-0.0095")),
       {},
       1,
       "the outer radius is -9.5 mm"},
      {"ZIP bomb",
       fixtures::write_zip(files.file("bomb.ork"), {{"rocket.ork", huge}}),
       {},
       1,
       "rocket.ork expands beyond 64 MiB"},
      {"no stage",
       file("nostage.ork", replaced(good, "stage>", "storey>")),
       {},
       1,
       "the design has no stage"},
      {"no motor mount",
       file("nomount.ork", replaced(good, "motormount>", "bracket>")),
       {},
       1,
       "the design has no motor mount"},
      {"a folder", files.motors, {}, 1, "is a folder; expected a design file"},
      {"the design's motor not found",
       file("unknown.ork", replaced(good, "<designation>C6", "<designation>C7")),
       {},
       2,
       "the motor of part 'Mount' (innertube): no motor 'Estes C7'"},
      {"unknown motor", files.design, {"--motor", "Estes Q99"}, 2, "no motor 'Estes Q99'", false},
      {"unknown configuration",
       files.design,
       {"--config", "[B6-4]"},
       2,
       "configuration '[B6-4]' is unknown; the design has '[C6-5]', '[A8-3]'"},
      {"unknown simulation",
       files.design,
       {"--simulation", "Calm"},
       2,
       "simulation 'Calm' is unknown; the design has 'Windy day'"},
      {"a motor too wide",
       files.design,
       {"--motor", files.file("wide.eng")},
       2,
       "motor D12 does not fit part 'Mount' (innertube): its diameter 24 mm is wider than the "
       "tube's "
       "inside, 18 mm"},
      {"a motor too long",
       files.design,
       {"--motor", files.file("long.eng")},
       2,
       "its length 100 mm is longer than the tube with its overhang, 75 mm"},
  };
  const std::string curve = files.file("never.csv");
  for (const Case& c : cases) {
    std::vector<std::string> args{"design",     c.design,           "--motor-dir",
                                  files.motors, "--drag-curve-out", curve};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult run = volo_sim(args);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.errors;
    EXPECT_EQ(run.output, "") << c.name;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << c.name << ": " << run.errors;
    if (c.names_design) {
      EXPECT_EQ(run.errors.rfind("volo-sim: " + c.design, 0), 0u) << c.name << ": " << run.errors;
    }
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << ": " << run.errors;
    EXPECT_FALSE(std::filesystem::exists(curve)) << c.name;
  }
}

}  // namespace
}  // namespace volo::testing
