// Motors by name: RockSim engine files read as RASP files are, the folders'
// catalogue, the matching of names as rocketeers write them, and the motors
// command that lists them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/volo_sim_process.h"
#include "volo-sim/input/motor_catalogue.h"
#include "volo-sim/input/motor_file.h"
#include "volo-sim/output/failure.h"

namespace volo::testing {
namespace {

using vsim::Motor;

// The same motor in the two formats: kilograms and "0-3-5-7" in RASP, grams
// and "0,3,5,7" in RockSim, whose curve begins with a (0, 0) row.
constexpr const char* estes_eng =
    "; Estes-shaped test motors\n"
    "C6 18 70 0-3-5-7 0.0108 0.0231 ES\n"
    "0.1 10\n0.5 4\n1.8 4\n1.86 0\n"
    "D12-5 24 70 5 0.0211 0.0426 ES\n"  // a designation that carries its delay
    "0.3 15\n1.6 6\n1.65 0\n";
// The masses are those of estes_eng times 1000: 0.0108 kg is 10.8 g. Each row has both m and cg,
// which the test of the propellant left and the CG relies on.
constexpr const char* estes_rse =
    "<engine-database>\n"
    " <engine-list>\n"
    "  <engine mfg=\"Estes\" code=\"C6\" dia=\"18.\" len=\"70.\" initWt=\"23.1\" "
    "propWt=\"10.8\" delays=\"0,3,5,7\" Itot=\"8.8\">\n"
    "   <data>\n"
    "    <eng-data t=\"0.\" f=\"0.\" m=\"10.8\" cg=\"35.\"/>\n"
    "    <eng-data t=\"0.1\" f=\"10\" m=\"10.5\" cg=\"35.\"/>\n"
    "    <eng-data t=\"0.5\" f=\"4\" m=\"8\" cg=\"36.\"/>\n"
    "    <eng-data t=\"1.8\" f=\"4\" m=\"0.4\" cg=\"38.\"/>\n"
    "    <eng-data t=\"1.86\" f=\"0\" m=\"0\" cg=\"38.\"/>\n"
    "   </data>\n"
    "  </engine>\n"
    " </engine-list>\n"
    "</engine-database>\n";
// Lists no 7 s delay, unlike the Estes C6, which is what makes C6-7 clear while C6 alone is
// ambiguous.
constexpr const char* weco_eng =
    "; WECO-shaped\n"
    "C6 18 70 0-3-5 0.01248 0.022 SF\n"
    "0.2 12\n0.4 3\n1.9 3\n2 0\n";
// Called D9, yet its curve gives 23.06 N s, which is class E; the class filters below depend on
// that. P beside the numbers means it can be had plugged as well as with a delay.
constexpr const char* klima_eng =
    "D9 18 70 0-3-5-7-P 0.0161 0.0271 Klima\n"
    "0.2 25\n0.6 9\n2.2 8\n2.24 0\n";
// Two motors in one file, the J before the H, so a listing in file order can be told from a sorted
// one.
constexpr const char* aerotech_eng =
    "J570W 38 479 0 0.5479 0.8861 AT\n"
    "0.04 1150\n1.4 300\n2.05 0\n"
    "H242T 38 152 10 0.1165 0.2688 AT\n"
    "0.03 164\n1.4 200\n1.6 0\n";
// The maker is written in full, the rows have neither m nor cg, and P is the only delay.
constexpr const char* cesaroni_rse =
    "<engine-database><engine-list>"
    "<engine mfg=\"Cesaroni Technology\" code=\"H100\" dia=\"29\" len=\"152\" initWt=\"250\" "
    "propWt=\"120\" delays=\"P\"><data>"
    "<eng-data t=\"0.1\" f=\"120\"/><eng-data t=\"2.5\" f=\"90\"/><eng-data t=\"2.6\" f=\"0\"/>"
    "</data></engine>"
    "</engine-list></engine-database>";

// A folder of eight motors in six files, with one file that is not for motors. The Estes C6 is
// there twice, once in each format. Tests add their own broken files to it.
struct MotorFolder {
  // The files live in this directory, so a MotorFolder must outlast the runs that read its paths.
  TemporaryDirectory dir;
  MotorFolder() {
    write_file(dir.file("estes.eng"), estes_eng);
    // The suffix is in capitals to show that its case does not matter; the capital E also sorts
    // this file before the others.
    write_file(dir.file("Estes_C6.RSE"), estes_rse);
    write_file(dir.file("weco.eng"), weco_eng);
    write_file(dir.file("klima.eng"), klima_eng);
    write_file(dir.file("aerotech.eng"), aerotech_eng);
    write_file(dir.file("cesaroni.rse"), cesaroni_rse);
    // Passed over in silence: the tests that count problems do not find it among them.
    write_file(dir.file("notes.txt"), "not a motor file, not read\n");
  }
  std::string path() const { return dir.path(); }
  std::string file(const std::string& name) const { return dir.file(name); }
};

// Takes the bits of a Single as a float, with no conversion that could round.
float f(Single s) { return std::bit_cast<float>(s.bits()); }

// The delays as plain floats, in the order listed, so that they can be compared with literals. A
// motor that is only plugged gives an empty list.
std::vector<float> delays(const Motor& m) {
  std::vector<float> out;
  for (Single d : m.delays_s) out.push_back(f(d));
  return out;
}

TEST(RockSimFile, ReadsTheSameMotorAsItsRaspFile) {
  // The RASP file holds two motors; the C6 is the first.
  const Motor rasp = vsim::parse_rasp_motors(estes_eng, "estes.eng").front();
  // Through parse_motors and not parse_rse_motors, so the format has to be recognised too.
  const std::vector<Motor> read = vsim::parse_motors(estes_rse, "Estes_C6.RSE");
  ASSERT_EQ(read.size(), 1u);
  const Motor& rse = read.front();
  EXPECT_EQ(rse.name, rasp.name);
  // The files write the maker as Estes and as ES, so the names are compared only after
  // manufacturer_name has made them alike.
  EXPECT_EQ(vsim::manufacturer_name(rse.manufacturer), vsim::manufacturer_name(rasp.manufacturer));
  EXPECT_EQ(rse.diameter_mm, rasp.diameter_mm);
  EXPECT_EQ(rse.length_mm, rasp.length_mm);
  // Compared exactly: 23.1 g and 0.0231 kg must end as the same value, with no trace of the
  // conversion.
  EXPECT_EQ(rse.loaded_g, rasp.loaded_g);
  EXPECT_EQ(rse.propellant_g, rasp.propellant_g);
  EXPECT_EQ(delays(rse), delays(rasp));
  EXPECT_EQ(rse.plugged, rasp.plugged);
  // Must stop on a difference, since the loop uses one index for both curves. Five rows less the
  // (0, 0) one leave four.
  ASSERT_EQ(rse.curve.size(), rasp.curve.size());  // the (0, 0) row is the implied start
  for (std::size_t i = 0; i < rse.curve.size(); ++i) {
    EXPECT_EQ(rse.curve[i].time_s, rasp.curve[i].time_s);
    EXPECT_EQ(rse.curve[i].thrust_n, rasp.curve[i].thrust_n);
  }
  // The trapezoids of the curve add up to 0.5 + 2.8 + 5.2 + 0.12 = 8.62 N s, while the RockSim
  // file states Itot as 8.8. The two motors agree only if the impulse comes from the curve.
  EXPECT_EQ(rse.total_impulse_ns(), rasp.total_impulse_ns());
  // What only the RockSim file gives: the propellant left and the CG.
  EXPECT_EQ(rse.propellant_left_g, (std::vector<double>{10.5, 8, 0.4, 0}));
  // One value for each point of the curve: the 35 of the (0, 0) row went with that row, and the
  // first here belongs to 0.1 s.
  EXPECT_EQ(rse.cg_mm, (std::vector<double>{35, 36, 38, 38}));
  EXPECT_TRUE(rasp.propellant_left_g.empty());

  // Without m and cg on every row there are none; P alone is plugged.
  const Motor cti = vsim::parse_rse_motors(cesaroni_rse, "cesaroni.rse").front();
  EXPECT_TRUE(cti.propellant_left_g.empty());
  EXPECT_TRUE(cti.plugged);
  // The motor keeps the maker as the file writes it; the short form is made by manufacturer_name
  // when asked for.
  EXPECT_EQ(cti.manufacturer, "Cesaroni Technology");
  EXPECT_EQ(vsim::manufacturer_name(cti.manufacturer), "Cesaroni");
}

TEST(RockSimFile, MalformedFilesNameFileLineAndWhatWasExpected) {
  const auto engine = [](const std::string& attributes, const std::string& rows) {
    return "<engine-database><engine-list>\n<engine " + attributes + ">\n<data>\n" + rows +
           "</data></engine></engine-list></engine-database>";
  };
  // Attributes without a mistake, for the cases whose fault lies in the rows; the other cases pair
  // faulty attributes with the sound rows below.
  const std::string good =
      "code=\"C6\" mfg=\"Estes\" dia=\"18\" len=\"70\" initWt=\"23\" "
      "propWt=\"11\" delays=\"3,5\"";
  const std::string rows = "<eng-data t=\"0.5\" f=\"5\"/>\n<eng-data t=\"1\" f=\"0\"/>\n";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases{
      {"<engine-database>\n<engine-list>\n<engine code=\"C6\"\n</engine-list>",
       "bad.rse:4: the XML cannot be read ("},
      {"<motors/>", "bad.rse: holds no motor; expected <engine-database>"},
      {engine("mfg=\"Estes\" dia=\"18\"", rows), "bad.rse:2: <engine> has no code"},
      {engine("code=\"C6\" len=\"70\" initWt=\"23\" propWt=\"11\"", rows),
       "bad.rse:2: <engine> has no dia; expected the diameter (mm)"},
      {engine("code=\"C6\" dia=\"x\" len=\"70\" initWt=\"23\" propWt=\"11\"", rows),
       "bad.rse:2: expected the diameter (mm) as a number within the binary32 range in dia, "
       "found 'x'"},
      {engine("code=\"C6\" dia=\"18\" len=\"70\" initWt=\"23\" propWt=\"30\"", rows),
       "bad.rse:2: the propellant mass 30 g is above the loaded mass 23 g"},
      {engine("code=\"C6\" dia=\"18\" len=\"70\" initWt=\"23\" propWt=\"11\" delays=\"3,x\"", rows),
       "bad.rse:2: expected the delays in seconds, such as 3,5,7, or P for a plugged motor, "
       "found '3,x'"},
      {engine(good, ""), "bad.rse:2: motor C6 has no thrust curve"},
      {engine(good, "<eng-data t=\"0.5\" f=\"5\"/>\n<eng-data t=\"0.4\" f=\"0\"/>\n"),
       "bad.rse:5: the time 0.4 s does not come after the time of the row before"},
      {engine(good, "<eng-data t=\"0.5\" f=\"-5\"/>\n"), "bad.rse:4: the thrust -5 N is negative"},
      {engine(good, "<eng-data t=\"0.5\"/>\n"), "bad.rse:4: <eng-data> has no f"},
      {engine(good, "<eng-data t=\"0.5\" f=\"0\"/>\n"), "bad.rse:4: motor C6 gives no impulse"},
  };
  for (const Case& c : cases) {
    try {
      // The result is dropped: the call is expected to throw, and coming back from it is the
      // failure.
      vsim::parse_rse_motors(c.text, "bad.rse");
      ADD_FAILURE() << c.message << ": no error";
    } catch (const vsim::Failure& failure) {
      // A bad file counts as an input error, not as a mistake in the command line.
      EXPECT_EQ(failure.status(), vsim::ExitStatus::input_output);
      // Only the start is compared, as the XML case ends in the parser's own words.
      EXPECT_EQ(std::string(failure.what()).rfind(c.message, 0), 0u) << failure.what();
    }
  }
}

TEST(MotorCatalogue, FolderReadInOrderWithWhatCannotBeReadPassedOver) {
  const MotorFolder folder;
  // A header of three fields, too few for a motor.
  write_file(folder.file("broken.eng"), "C6 18 70\n");
  make_fifo(folder.file("pipe.eng"));  // read, it would wait for ever
  // A folder with a motor file's suffix: the name alone would let it through, so what lies behind
  // it has to be looked at.
  std::filesystem::create_directory(folder.file("folder.rse"));
  // The scan does not throw for the three bad entries; it returns the motors it could read and one
  // problem for each of the others.
  const vsim::MotorCatalogue catalogue = vsim::scan_motor_folders({folder.path()});
  std::vector<std::string> found;
  for (const vsim::CatalogueMotor& m : catalogue.motors) {
    // Maker, designation and file in one string, so that a single comparison covers both the
    // content and the order.
    found.push_back(m.manufacturer + " " + m.motor->name + " " +
                    std::filesystem::path(m.file).filename().string());
  }
  // Files by name (byte order: capitals first), motors in file order.
  EXPECT_EQ(found,
            (std::vector<std::string>{"Estes C6 Estes_C6.RSE", "AeroTech J570W aerotech.eng",
                                      "AeroTech H242T aerotech.eng", "Cesaroni H100 cesaroni.rse",
                                      "Estes C6 estes.eng", "Estes D12-5 estes.eng",
                                      "Klima D9 klima.eng", "WECO C6 weco.eng"}));
  // The entries below are read by index, so a wrong number must stop the test. The problems come
  // in the order of the file names.
  ASSERT_EQ(catalogue.problems.size(), 3u);
  EXPECT_EQ(catalogue.problems[0].rfind(folder.file("broken.eng") + ":1: the header has 3", 0), 0u)
      << catalogue.problems[0];
  EXPECT_EQ(catalogue.problems[1],
            folder.file("folder.rse") + ": is a folder; expected a motor file");
  EXPECT_EQ(catalogue.problems[2].rfind(folder.file("pipe.eng") + ": is a named pipe", 0), 0u);
}

TEST(MotorCatalogue, NamesMatchedAsRocketeersWriteThem) {
  const MotorFolder folder;
  const vsim::MotorCatalogue catalogue = vsim::scan_motor_folders({folder.path()});
  struct Case {
    const char* name;
    std::string motor;            // the name picked, or a part of the error
    std::vector<float> delays{};  // the listed delays of the motor picked
    // Says which outcome is expected, and so how the motor field is to be read.
    bool error = false;
  };
  const std::string weco = folder.file("weco.eng");
  // The names cover makers by code, short name and full name, in either case, with and without a
  // delay. For C6-4 both makers have a C6 but neither lists 4, so the message gives the delays
  // there are in place of the nearest names. Choosing P leaves a motor with no delays.
  const std::vector<Case> cases{
      {"Estes C6", "C6", {0, 3, 5, 7}},
      {"es c6-5", "C6-5", {5}},  // the delay chosen becomes the only one
      {"C6-7", "C6-7", {7}},     // only Estes lists a 7 s delay
      {"SF C6", "C6", {0, 3, 5}},
      {"weco c6-3", "C6-3", {3}},
      {"Sachsen Feuerwerk C6", "C6", {0, 3, 5}},
      {"J570W", "J570W", {0}},
      {"at j570w", "J570W", {0}},
      {"AeroTech H242T-10", "H242T-10", {10}},
      {"D12", "D12-5", {5}},  // its own designation carries the delay
      {"d12-5", "D12-5", {5}},
      {"KL D9", "D9", {0, 3, 5, 7}},
      {"D9-P", "D9-P", {}},
      {"CTI H100", "H100", {}},
      {"Cesaroni H100-P", "H100-P", {}},
      // The Estes C6 of estes.eng and of Estes_C6.RSE is one motor; WECO's
      // is another.
      {"C6",
       "motor 'C6' is ambiguous in the folder: it matches Estes C6 (" +
           folder.file("Estes_C6.RSE") + "), WECO C6 (" + weco +
           "); expected one of them, named with its maker, such as 'Estes C6'",
       {},
       true},
      {"C7", "no motor 'C7' in the folder; the nearest: Estes C6, WECO C6", {}, true},
      {"Quest C6", "no motor 'Quest C6' in the folder; the nearest: Estes C6, WECO C6", {}, true},
      {"C6-4",
       "no motor 'C6-4' in the folder: no such delay; Estes C6 lists 0-3-5-7, WECO C6 lists "
       "0-3-5",
       {},
       true},
      {"J570W-P",
       "no motor 'J570W-P' in the folder: no such delay; AeroTech J570W lists 0",
       {},
       true},
  };
  for (const Case& c : cases) {
    try {
      // The last argument is put into the messages as it stands, which is where their words "in
      // the folder" come from.
      const std::shared_ptr<const Motor> motor =
          vsim::pick_motor(catalogue.motors, c.name, "in the folder");
      // Reached only when a motor was picked, so a case that should have been refused fails here.
      EXPECT_FALSE(c.error) << c.name;
      EXPECT_EQ(motor->name, c.motor) << c.name;
      EXPECT_EQ(delays(*motor), c.delays) << c.name;
    } catch (const vsim::Failure& failure) {
      EXPECT_TRUE(c.error) << c.name << ": " << failure.what();
      // A name that fits no motor, or several, is a usage error, unlike a file that cannot be
      // read.
      EXPECT_EQ(failure.status(), vsim::ExitStatus::usage);
      // The whole message is compared here, with the files it names and the order of the
      // suggestions.
      EXPECT_EQ(failure.what(), c.motor);
    }
  }

  // Two files that differ on the same maker's motor are told apart by file.
  TemporaryDirectory other;
  write_file(other.file("a.eng"), estes_eng);
  // Differs from the C6 of a.eng in its loaded mass, 24.0 g against 23.1 g, and in its curve, so
  // the two cannot be taken for one motor.
  write_file(other.file("b.eng"), "C6 18 70 0-3-5-7 0.0108 0.0240 ES\n0.1 10\n1.86 0\n");
  try {
    vsim::pick_motor(vsim::scan_motor_folders({other.path()}).motors, "Estes C6", "there");
    ADD_FAILURE() << "two Estes C6 that differ";
  } catch (const vsim::Failure& failure) {
    // Naming the maker cannot help here, so the message has to offer the form FILE:DESIGNATION.
    EXPECT_NE(
        std::string(failure.what()).find("by its file, such as '" + other.file("a.eng") + ":C6'"),
        std::string::npos)
        << failure.what();
  }
}

// Through the program: --motor NAME in the folders of --motor-dir and of
// VOLO_MOTORS, for fly and for a batch's motor_file column.
TEST(MotorCatalogue, FlightsOfMotorsByName) {
  const MotorFolder folder;
  // Uses EXPECT because a lambda that returns a value cannot hold an ASSERT. After a failed run
  // the parse may throw, which also fails the test, with the errors already shown.
  const auto json = [](const ProcessResult& r) {
    EXPECT_EQ(r.status, 0) << r.errors;
    return nlohmann::json::parse(r.output);
  };
  // The reference flight. The :C6 is needed since estes.eng holds two motors.
  const nlohmann::json by_file =
      json(volo_sim({"fly", "--motor", folder.file("estes.eng") + ":C6", "--rocket", "40", "25",
                     ".75", "--format", "json", "--summary-only"}));
  const nlohmann::json by_name =
      json(volo_sim({"fly", "--motor-dir", folder.path(), "--motor", "Estes C6-5", "--rocket", "40",
                     "25", ".75", "--format", "json", "--summary-only"}));
  // The delay chosen by name becomes part of the motor's name.
  EXPECT_EQ(by_name["inputs"]["motor"], "C6-5");
  // The delay does not enter into the apogee, so the flight by name must reach exactly the height
  // of the flight by file.
  EXPECT_EQ(by_name["summary"]["apogee_m"], by_file["summary"]["apogee_m"]);
  // 5 is the only delay left after the name C6-5, so no other can be recommended.
  EXPECT_EQ(by_name["summary"]["recommended_delay_s"], 5);

  ProcessOptions options;
  options.arguments = {"batch", "--format", "json"};
  // Folders are separated by a colon. The first does not exist, and the names must still be found
  // in the second.
  options.environment["VOLO_MOTORS"] = "/no/such/folder:" + folder.path();
  // The table comes on standard input. Its first name fits one motor; its second fits both the
  // Estes and the WECO C6.
  options.input = "motor_file,rocket,diameter,drag\nweco c6,40,25,.75\nC6,40,25,.75\n";
  const ProcessResult batch = run_process(VOLO_SIM_BINARY, options);
  EXPECT_EQ(batch.status, 1);  // the second row's name is ambiguous
  const nlohmann::json rows = nlohmann::json::parse(batch.output);
  // One bad row does not stop the batch: the other is flown, and both are in the output in the
  // order of the input.
  EXPECT_EQ(rows[0]["status"], "ok") << rows[0].dump();
  EXPECT_EQ(rows[0]["inputs"]["motor"], "C6");
  EXPECT_EQ(rows[1]["status"], "bad_input");
  EXPECT_EQ(rows[1]["reason"].get<std::string>().rfind("motor 'C6' is ambiguous", 0), 0u);

  // From a CSV file: a relative path starts from its folder, a name is a name.
  TemporaryDirectory table;
  // Put beside the table and not in the motor folder, so c6.eng:C6 is found only if paths start
  // from the table's own folder.
  write_file(table.file("c6.eng"), estes_eng);
  write_file(table.file("flights.csv"),
             "motor_file,rocket,diameter,drag\nc6.eng:C6,40,25,.75\nEstes C6,40,25,.75\n");
  const nlohmann::json from_file = json(volo_sim(
      {"batch", table.file("flights.csv"), "--motor-dir", folder.path(), "--format", "json"}));
  // The same motor reached by path in one row and by name in the other, so the apogees must be
  // equal.
  EXPECT_EQ(from_file[0]["apogee_m"], from_file[1]["apogee_m"]) << from_file.dump();
  EXPECT_EQ(from_file[1]["status"], "ok");

  struct Refused {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  // The statuses differ by kind: a name with no folder to look in is a usage error, 2, while a
  // folder or file that cannot be read gives 1. The slash in motors/c6.eng makes it a path, so it
  // is not looked up as a name.
  const std::vector<Refused> refused{
      {{"--motor", "C6"},
       2,
       "no motor file 'C6', and no motor folder to look the name up in; expected a motor file "
       "(.eng or .rse), or a motor's name with --motor-dir DIR or VOLO_MOTORS"},
      {{"--motor-dir", folder.file("estes.eng"), "--motor", "C6"},
       1,
       folder.file("estes.eng") + ": is no folder; expected a folder of motor files"},
      {{"--motor", "motors/c6.eng"}, 1, "motors/c6.eng: cannot be opened for reading"},
  };
  for (const Refused& c : refused) {
    std::vector<std::string> arguments{"fly", "--rocket", "40", "25", ".75"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ProcessOptions run;
    run.arguments = arguments;
    // Keeps a VOLO_MOTORS set where the tests run from giving the first case a folder to look in.
    run.environment["VOLO_MOTORS"] = std::nullopt;
    const ProcessResult r = run_process(VOLO_SIM_BINARY, run);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors.rfind("volo-sim: " + c.message, 0), 0u) << r.errors;
  }
}

// Splits output or errors into lines; a newline at the end adds no empty one.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(MotorsCommand, ListsTheMotorsKeptByQueryAndFilters) {
  const MotorFolder folder;
  // Runs the motors command and returns the first column of its CSV, the header's word included.
  // The lists expected below therefore start with "designation".
  const auto designations = [&](std::vector<std::string> arguments) {
    // Put in front, since the command has to come before the query and the filters.
    arguments.insert(arguments.begin(),
                     {"motors", "--motor-dir", folder.path(), "--format", "csv"});
    const ProcessResult r = volo_sim(arguments);
    EXPECT_EQ(r.status, 0) << r.errors;
    std::vector<std::string> out;
    // Cuts at the first comma, which is enough because no designation here contains one.
    for (const std::string& line : lines(r.output)) out.push_back(line.substr(0, line.find(',')));
    return out;
  };
  using Names = std::vector<std::string>;
  // The catalogue's order, with both Estes C6 entries: listing does not merge equal motors as
  // picking one by name does.
  EXPECT_EQ(designations({}),
            (Names{"designation", "C6", "J570W", "H242T", "H100", "C6", "D12-5", "D9", "C6"}));
  EXPECT_EQ(designations({"estes"}), (Names{"designation", "C6", "C6", "D12-5"}));
  EXPECT_EQ(designations({"AT"}), (Names{"designation", "J570W", "H242T"}));
  EXPECT_EQ(designations({"c6-7"}), (Names{"designation", "C6", "C6"}));  // WECO's lists no 7
  // The class follows the impulse, not the letter in the name: the D12-5 gives 16.05 N s and is a
  // D, while the D9 with 23.06 N s is an E and is left out.
  EXPECT_EQ(designations({"--class", "D"}), (Names{"designation", "D12-5"}));
  // Both ends of the range count, and small letters are accepted.
  EXPECT_EQ(designations({"--class", "d-E"}), (Names{"designation", "D12-5", "D9"}));
  // The J stays ahead of the H motors: a filter drops rows but does not sort them.
  EXPECT_EQ(designations({"--class", "H-J"}), (Names{"designation", "J570W", "H242T", "H100"}));
  EXPECT_EQ(designations({"--diameter", "38"}), (Names{"designation", "J570W", "H242T"}));
  // Keeps the 29 mm and 24 mm motors and drops those of 18 and 38 mm.
  EXPECT_EQ(designations({"--diameter", "20:30"}), (Names{"designation", "H100", "D12-5"}));
  // An open end has no limit: 1106.5, 271.8 and 262.5 N s pass, and the next below is the D9 with
  // 23.06.
  EXPECT_EQ(designations({"--impulse", "200:"}), (Names{"designation", "J570W", "H242T", "H100"}));
  // A query that fits nothing is no error: the status is 0 and the header stands alone.
  EXPECT_EQ(designations({"Quest"}), (Names{"designation"}));

  // Every column, the figures in full in JSON.
  const ProcessResult json =
      volo_sim({"motors", "--motor-dir", folder.path(), "klima d9", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.errors;
  // at(0) throws on an empty array, so a query that found nothing fails here and not in the
  // comparisons.
  const nlohmann::json d9 = nlohmann::json::parse(json.output).at(0);
  EXPECT_EQ(d9["designation"], "D9");
  EXPECT_EQ(d9["manufacturer"], "Klima");
  EXPECT_EQ(d9["diameter_mm"], 18);
  EXPECT_EQ(d9["length_mm"], 70);
  // 0.2 x 25 / 2 + 0.4 x 34 / 2 + 1.6 x 17 / 2 + 0.04 x 8 / 2
  EXPECT_DOUBLE_EQ(d9["total_impulse_ns"].get<double>(), 2.5 + 6.8 + 13.6 + 0.16);
  // 23.06 N s lies between 20 and 40, the range of class E, whatever the name D9 says.
  EXPECT_EQ(d9["class"], "E");
  // The impulse over the burn time: 23.06 / 2.24 is about 10.3 N.
  EXPECT_DOUBLE_EQ(d9["average_thrust_n"].get<double>(), (2.5 + 6.8 + 13.6 + 0.16) / 2.24);
  EXPECT_EQ(d9["burn_time_s"], 2.24);
  EXPECT_EQ(d9["delays"], "0-3-5-7-P");
  // Compared exactly: 0.0161 kg in the file must come out as 16.1, with no digits added by the
  // change of unit.
  EXPECT_EQ(d9["propellant_mass_g"], 16.1);
  EXPECT_EQ(d9["total_mass_g"], 27.1);
  EXPECT_EQ(d9["file"], folder.file("klima.eng"));

  // The table, rounded for reading, with short column names.
  const ProcessResult table =
      volo_sim({"motors", "--motor-dir", folder.path(), "J570W", "--format", "table"});
  // The whole table is compared, column widths included. The J570W's curve gives 23 + 986 + 97.5 =
  // 1106.5 N s, and over 2.05 s that is an average of 539.8 N.
  EXPECT_EQ(lines(table.output),
            (std::vector<std::string>{
                "motor  maker     dia mm  len mm  N s   class  avg N  burn s  delays  prop g  "
                "total g  file",
                "J570W  AeroTech  38      479     1106  J      539.8  2.05    0       547.9   "
                "886.1    " +
                    folder.file("aerotech.eng")}));
}

TEST(MotorsCommand, FilesPassedOverAndBadOptions) {
  const MotorFolder folder;
  write_file(folder.file("broken.eng"), "C6 18 70\n");
  make_fifo(folder.file("pipe.eng"));
  // Class J keeps one motor, which shows that a filter on the list does not hide the files that
  // failed.
  const ProcessResult r =
      volo_sim({"motors", "--motor-dir", folder.path(), "--format", "csv", "--class", "J"});
  // The status tells of the unread files although the list itself was printed.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines(r.output).size(), 2u) << r.output;  // the header and the J570W
  const std::vector<std::string> errors = lines(r.errors);
  // One line for each file passed over and one with their number; the next checks read them by
  // index.
  ASSERT_EQ(errors.size(), 3u) << r.errors;
  EXPECT_EQ(errors[0].rfind("volo-sim: " + folder.file("broken.eng") + ":1: the header has 3", 0),
            0u);
  EXPECT_NE(errors[0].find("; passed over"), std::string::npos);
  EXPECT_EQ(errors[1].rfind("volo-sim: " + folder.file("pipe.eng") + ": is a named pipe", 0), 0u);
  EXPECT_EQ(errors[2], "volo-sim: 2 motor files could not be read; the others are listed");

  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // A diameter may be a single value or a range, but an impulse must be a range, so 20 alone is
  // refused there. A range needs at least one end, and its ends must be in rising order.
  const std::vector<Case> cases{
      {{"--class", "B-A"}, "--class 'B-A' is no impulse class or range of them"},
      {{"--class", "C++"}, "--class 'C++' is no impulse class"},
      {{"--diameter", "big"}, "--diameter 'big' is not a number; expected MM or FROM:TO"},
      {{"--impulse", "20:5"}, "--impulse '20:5' runs backwards; expected FROM:TO"},
      {{"--impulse", "20"}, "--impulse '20' is no range; expected FROM:TO in newton seconds"},
      {{"--impulse", ":"}, "--impulse ':' gives neither end"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"motors", "--motor-dir", folder.path()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // The folder is a good one, so the option under test is the only cause for the refusal.
    const ProcessResult bad = volo_sim(arguments);
    EXPECT_EQ(bad.status, 2) << c.message;
    EXPECT_EQ(bad.output, "");
    EXPECT_EQ(bad.errors.rfind("volo-sim: " + c.message, 0), 0u) << bad.errors;
  }
  ProcessOptions none;
  none.arguments = {"motors"};
  // Without this a folder named in the surrounding environment would be listed, and the command
  // would not fail.
  none.environment["VOLO_MOTORS"] = std::nullopt;
  const ProcessResult no_folder = run_process(VOLO_SIM_BINARY, none);
  // With no folder to read, the command line itself is incomplete, hence 2 and not the 1 of
  // unreadable files.
  EXPECT_EQ(no_folder.status, 2);
  EXPECT_EQ(
      no_folder.errors.rfind("volo-sim: no motor folder to list; expected --motor-dir DIR", 0), 0u)
      << no_folder.errors;
}

}  // namespace
}  // namespace volo::testing
