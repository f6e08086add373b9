// volo-sim batch: one output row per input row in order, the same bytes on
// any number of threads, other columns carried over, bad rows reported in
// their row, broken input an error after the rows before it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>
#include <sstream>

#include "tests/support/volo_sim_process.h"

namespace volo::testing {
namespace {

std::size_t vsim_record_limit() { return std::size_t{1} << 20; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Rows of realistic quantities, every 97th one unreadable in a different way.
std::string rows_file(int count) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  std::ostringstream out;
  out << "id,Burn,name,full,empty,thrust,diameter,drag,note\n";
  const char* bad[] = {"abc", "", "1E39", "12abc", "1.5%"};
  for (int i = 0; i < count; ++i) {
    const double empty = 30 + 400 * unit(random);
    char row[256];
    std::snprintf(row, sizeof row, "%.2f,\"rocket, %d \"\"r\"\"\",%.1f,%.1f,%.1f,%d,%.2f",
                  0.3 + 3 * unit(random), i, empty + 5 + 50 * unit(random), empty,
                  3 + 40 * unit(random), 18 + static_cast<int>(50 * unit(random)),
                  0.5 + 0.5 * unit(random));
    std::string text = row;
    if (i % 97 == 5) text.replace(0, text.find(','), bad[(i / 97) % 5]);
    out << "r" << i << "," << text;
    if (i % 5 == 1) {
      out << ",1.6\" tube";  // a quote in an unquoted field's text
    } else if (i % 3 != 0) {
      out << ",note " << i;  // the others leave the last column out
    }
    out << (i % 2 ? "\r\n" : "\n");
  }
  return out.str();
}

TEST(Batch, SameBytesForAnyNumberOfThreads) {
  TemporaryDirectory directory;
  const std::string path = directory.file("rows.csv");
  write_file(path, rows_file(3000));
  for (const char* format : {"csv", "json"}) {
    const ProcessResult one = volo_sim({"batch", path, "--jobs", "1", "--format", format});
    const ProcessResult eight = volo_sim({"batch", path, "--jobs", "8", "--format", format});
    // Some rows cannot be read: status 1, and the same line on any threads.
    ASSERT_EQ(one.status, 1) << one.errors;
    ASSERT_EQ(eight.status, 1) << eight.errors;
    EXPECT_EQ(one.output, eight.output) << format;
    EXPECT_EQ(one.errors, eight.errors);
    // The columns no model reads are named once, then the bad rows counted.
    EXPECT_EQ(one.errors,
              "volo-sim: " + path +
                  ": the columns id, name and note are read by no model; carried over as they "
                  "are\nvolo-sim: " +
                  path + ": 31 rows could not be read (status bad_input), the first on line 7\n");
  }
}

TEST(Batch, RowsInOrderColumnsCarriedBadRowsReported) {
  const std::string input = rows_file(400);
  const ProcessResult r = volo_sim({"batch", "--format", "json", "-"}, input);
  ASSERT_EQ(r.status, 1) << r.errors;  // after every row, as the output is whole
  const auto rows = nlohmann::json::parse(r.output);
  ASSERT_EQ(rows.size(), 400u);
  const auto keys = [](const nlohmann::json& row) {
    std::vector<std::string> names;
    for (const auto& [key, value] : row.items()) names.push_back(key);
    return names;
  };
  for (int i = 0; i < 400; ++i) {
    const auto& row = rows[static_cast<std::size_t>(i)];
    EXPECT_EQ(keys(row), keys(rows[0])) << "every row has the same members";
    const std::string number = std::to_string(i);
    EXPECT_EQ(row["id"], std::string("r").append(number));
    EXPECT_EQ(row["name"], std::string("rocket, ").append(number).append(" \"r\""));
    if (i % 5 == 1) {
      EXPECT_EQ(row["note"], "1.6\" tube");
    } else if (i % 3 != 0) {
      EXPECT_EQ(row["note"], std::string("note ").append(number));
    } else {
      EXPECT_TRUE(row["note"].is_null());
    }
    if (i % 97 == 5) {
      EXPECT_EQ(row["status"], "bad_input") << row.dump();
      EXPECT_EQ(row["reason"].get<std::string>().rfind("burn ", 0), 0u) << row.dump();
    } else {
      EXPECT_NE(row["status"], "bad_input") << row.dump();
      EXPECT_TRUE(row["reason"].is_null());
      EXPECT_TRUE(row["inputs"]["burn"].is_number());
    }
  }
}

// A row's figures are those of the same flight flown alone.
TEST(Batch, RowEqualsFly) {
  const ProcessResult batch = volo_sim({"batch", "--format", "csv"},
                                       "label,burn,full,empty,thrust,diameter,drag\nexample,1,60,"
                                       "50,5,25,.75\nheavy,1,0,50,5,25,.75\n");
  ASSERT_EQ(batch.status, 0) << batch.errors;
  const std::vector<std::string> lines = lines_of(batch.output);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("label,burn,full,empty,thrust,diameter,drag,motor,status,", 0), 0u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 15), "warnings,reason");
  const ProcessResult fly =
      volo_sim({"fly", "1", "60", "50", "5", "25", ".75", "--format", "csv", "--summary-only"});
  const std::vector<std::string> fly_lines = lines_of(fly.output);
  EXPECT_EQ(lines[1], "example," + fly_lines.back() + ",");
  EXPECT_NE(lines[2].find(",error,11,Division by zero,"), std::string::npos) << lines[2];
}

// JSON members stay unique: a carried column with no name, a repeated name
// or the name of an output member is named by its position.
TEST(Batch, CarriedJsonNamesAreUnique) {
  const ProcessResult r = volo_sim(
      {"batch", "--format", "json"},
      "burn,full,empty,thrust,diameter,drag,note,note,,inputs\n1,60,50,5,25,.75,a,b,c,d\n");
  ASSERT_EQ(r.status, 0) << r.errors;
  const auto row = nlohmann::json::parse(r.output).at(0);
  EXPECT_EQ(row["note"], "a");
  EXPECT_EQ(row["column_8"], "b");
  EXPECT_EQ(row["column_9"], "c");
  EXPECT_EQ(row["column_10"], "d");
  EXPECT_EQ(row["inputs"]["burn"], 1);
}

// A file of results can be flown again: its output columns are replaced.
TEST(Batch, ResultsFlownAgain) {
  const std::string input = "id,burn,full,empty,thrust,diameter,drag\nA,1,60,50,5,25,.75\n";
  const ProcessResult first = volo_sim({"batch", "--format", "csv"}, input);
  const ProcessResult again = volo_sim({"batch", "--format", "csv"}, first.output);
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(again.output, first.output);
}

// Rows may take burn time, thrust and masses from motor files; a value in
// the row wins, each row's problem stays in its row.
TEST(Batch, MotorFiles) {
  TemporaryDirectory directory;
  const std::string motor = directory.file("t7.eng");
  write_file(motor, "T7 24 70 3-5-7 0.0050 0.0164 Test\n0.1 10\n0.5 10\n1.0 0\n");
  write_file(directory.file("bad.eng"), "T7 24 70 3-5-7 0.0050 0.0164 Test\n0.5 10\n0.4 0\n");
  const std::string input =
      "id,motor_file,rocket,diameter,drag,thrust\n"
      "a," +
      motor +
      ",35,25,.75,\n"
      "b," +
      motor +
      ",35,25,.75,9\n"
      "c," +
      motor +
      ",,25,.75,\n"
      "d," +
      directory.file("bad.eng") +
      ",35,25,.75,\n"
      "e,,35,25,.75,\n";
  const ProcessResult r = volo_sim({"batch", "--format", "json", "--jobs", "2"}, input);
  ASSERT_EQ(r.status, 1) << r.errors;
  const auto rows = nlohmann::json::parse(r.output);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0]["inputs"], nlohmann::json::parse(R"({"burn":1,"full":51.4,"empty":46.4,
      "thrust":7,"diameter":25,"drag":0.75,"motor":"T7"})"));
  EXPECT_EQ(rows[0]["recommended_delay_s"], 5);
  EXPECT_EQ(rows[0]["motor_file"], motor);
  EXPECT_EQ(rows[1]["inputs"]["thrust"], 9);
  const std::vector<std::string> reasons{
      "", "", "rocket is missing; expected the rocket's mass without a motor in grams",
      directory.file("bad.eng") + ":3: the time 0.4 s does not come after",
      "burn is missing; expected the burn time in seconds or a motor_file"};
  for (std::size_t i = 2; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]["status"], "bad_input");
    EXPECT_EQ(rows[i]["reason"].get<std::string>().rfind(reasons[i], 0), 0u) << rows[i].dump();
  }
}

TEST(Batch, InputErrors) {
  struct Case {
    const char* what;
    std::string input;
    const char* message;
  };
  const std::vector<Case> cases{
      {"empty input", "", "volo-sim: standard input: is empty; expected a header"},
      {"columns missing", "id,burn,full\n1,2,3\n",
       "volo-sim: standard input:1: the header has no column for empty, thrust, diameter, drag "
       "(it names id, burn, full)"},
      {"columns missing, semicolons", "Burn ;full;ID\n1;2;3\n",
       "volo-sim: standard input:1: the header has no column for empty, thrust, diameter, drag "
       "(it names Burn , full, ID)"},
      {"no header", "1,60,50,5,25,.75\n",
       "volo-sim: standard input:1: the header has no column for burn, full, empty, thrust, "
       "diameter, drag (it names 1, 60, 50, 5, 25, .75)"},
      {"column named twice", "burn,full,empty,thrust,diameter,drag,BURN\n",
       "volo-sim: standard input:1: the column burn is named twice"},
      {"header quote left open", "burn,full,empty,thrust,diameter,drag,\"name\n",
       "volo-sim: standard input:1: a quoted field is not closed before the end"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = volo_sim({"batch", "--format", "csv", "--jobs", "3"}, c.input);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.errors.rfind(c.message, 0), 0u) << c.what << ": " << r.errors;
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << c.what;
    EXPECT_EQ(r.output, "") << c.what;
  }
}

// A spreadsheet's CSV in a European locale: ';' between the fields and a
// decimal comma. It is read as such, and written with the same separator and
// decimal sign, so that it reads back alike.
TEST(Batch, SpreadsheetSemicolonsAndDecimalCommas) {
  const std::string commas =
      "id,burn,full,empty,thrust,diameter,drag,note\n"
      "A,1,60,50,5,25,0.75,first\n"
      "B,1.5,60.5,50,5,25,0.8,second\n";
  const std::string semicolons =
      "id;burn;full;empty;thrust;diameter;drag;note\r\n"
      "A;1;60;50;5;25;0,75;first\r\n"
      "B;1,5;60,5;50;5;25;0,8;second\r\n";
  const ProcessResult by_commas = volo_sim({"batch", "--format", "csv"}, commas);
  const ProcessResult by_semicolons = volo_sim({"batch", "--format", "csv"}, semicolons);
  ASSERT_EQ(by_commas.status, 0) << by_commas.errors;
  ASSERT_EQ(by_semicolons.status, 0) << by_semicolons.errors;
  // The same figures, with the other separator and decimal sign.
  std::string respelled = by_semicolons.output;
  std::replace(respelled.begin(), respelled.end(), ',', '.');
  std::replace(respelled.begin(), respelled.end(), ';', ',');
  EXPECT_EQ(respelled, by_commas.output);
  EXPECT_NE(by_semicolons.output.find(";0,75;"), std::string::npos) << by_semicolons.output;

  // Flown again, the output gives the same bytes; a bad row keeps its text,
  // and a field holding the separator is quoted.
  const std::string more = semicolons + "C;1,5x;60;50;5;25;0,75;a,b\nD;1;60;50;5;25;0,75;\"x;y\"\n";
  const ProcessResult first = volo_sim({"batch", "--format", "csv"}, more);
  const ProcessResult again = volo_sim({"batch", "--format", "csv"}, first.output);
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.output, first.output);
  const std::vector<std::string> lines = lines_of(first.output);
  ASSERT_EQ(lines.size(), 5u) << first.output;
  EXPECT_EQ(lines[3].rfind("C;a,b;1,5x;60;50;5;25;0,75;;bad_input;", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find("burn '1,5x' is not a number"), std::string::npos) << lines[3];
  EXPECT_EQ(lines[4].rfind("D;\"x;y\";1;60;50;5;25;0,75;;ok;", 0), 0u) << lines[4];

  // --separator forces one: a header with more commas than semicolons.
  const std::string forced =
      "id;burn;full;empty;thrust;diameter;drag;a,b,c,d,e,f,g,h\n"
      "A;1;60;50;5;25;0,75;x\n";
  const ProcessResult guessed = volo_sim({"batch", "--format", "csv"}, forced);
  EXPECT_EQ(guessed.status, 1);
  EXPECT_EQ(guessed.errors.rfind("volo-sim: standard input:1: the header has no column for ", 0),
            0u)
      << guessed.errors;
  const ProcessResult told = volo_sim({"batch", "--format", "csv", "--separator", ";"}, forced);
  EXPECT_EQ(told.status, 0) << told.errors;
  EXPECT_EQ(lines_of(told.output).at(0).rfind("id;a,b,c,d,e,f,g,h;burn;", 0), 0u) << told.output;
}

// A record that cannot be read is a bad_input row of the line it began on;
// reading goes on at the next line, every other row is flown and written,
// and the status is then 1.
TEST(Batch, BadRecordsResynchronize) {
  struct Case {
    const char* what;
    std::string bad_line;
    const char* reason;
  };
  const std::string long_field(vsim_record_limit() + 10, 'x');
  const std::vector<Case> cases{
      {"quote left open", "b,1,60,50,5,25,.75,\"open",
       "a quote is left open: expected a comma or the end of the line after a closing quote, "
       "found 'l' on line 4"},
      {"text after a closing quote", "b,1,60,50,5,25,.75,\"x\"y",
       "expected a comma or the end of the line after a closing quote, found 'y'"},
      {"a line over the limit", "b,1,60,50,5,25,.75," + long_field,
       "a record longer than 1048576 bytes"},
      {"a quote open over the limit", "b,1,60,50,5,25,.75,\"" + long_field,
       "a record longer than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    const std::string input =
        "id,burn,full,empty,thrust,diameter,drag,note\n"
        "a,1,60,50,5,25,.75,first\n" +
        c.bad_line + "\nc,1,60,50,5,25,.75,\"last\"\n";
    const ProcessResult r = volo_sim({"batch", "--format", "json", "--jobs", "2"}, input);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.errors,
              "volo-sim: standard input: the columns id and note are read by no model; carried "
              "over as they are\nvolo-sim: standard input: 1 row could not be read (status "
              "bad_input), the first on line 3\n")
        << c.what;
    const auto rows = nlohmann::json::parse(r.output);
    ASSERT_EQ(rows.size(), 3u) << c.what;
    EXPECT_EQ(rows[0]["status"], "ok") << c.what;
    EXPECT_EQ(rows[1]["id"], "b") << c.what;
    EXPECT_EQ(rows[1]["status"], "bad_input") << c.what;
    EXPECT_EQ(rows[1]["reason"].get<std::string>().rfind(c.reason, 0), 0u) << rows[1]["reason"];
    EXPECT_EQ(rows[2]["note"], "last") << c.what;
    EXPECT_EQ(rows[2]["status"], "ok") << c.what;
  }
}

// A cell's control bytes are shown as \xHH in its row's reason: a NUL does
// not cut the reason.
TEST(Batch, ControlBytesShownInTheReason) {
  struct Case {
    std::string full;
    const char* reason;
  };
  const std::vector<Case> cases{
      {std::string("6\0"
                   "0",
                   3),
       "full '6\\x000' is not a number"},
      {"6\x7F", "full '6\\x7F' is not a number"},
      {"6\x01x", "full '6\\x01x' is not a number"},
  };
  for (const Case& c : cases) {
    const std::string input =
        "burn,full,empty,thrust,diameter,drag\n1," + c.full + ",50,5,25,.75\n1,60,50,5,25,.75\n";
    const ProcessResult r = volo_sim({"batch", "--format", "json"}, input);
    EXPECT_EQ(r.status, 1) << c.reason;
    const auto rows = nlohmann::json::parse(r.output);
    ASSERT_EQ(rows.size(), 2u) << c.reason;
    EXPECT_EQ(rows[0]["reason"],
              std::string(c.reason) + "; expected the mass with a full motor in grams");
    EXPECT_EQ(rows[1]["status"], "ok") << c.reason;
  }
}

// A motor file named by a relative path is found beside the CSV file that
// names it, wherever the program runs; rows on standard input name it from
// the working folder.
TEST(Batch, MotorPathsRelativeToTheCsvFolder) {
  TemporaryDirectory directory;
  std::filesystem::create_directories(directory.file("rows/motors"));
  std::filesystem::create_directories(directory.file("shared"));
  const std::string motor = "T7 24 70 3-5-7 0.0050 0.0164 Test\n0.1 10\n0.5 10\n1.0 0\n";
  write_file(directory.file("rows/motors/t7.eng"), motor);
  write_file(directory.file("shared/t7.eng"), motor);
  const std::string rows =
      "id,motor_file,rocket,diameter,drag\n"
      "beside,motors/t7.eng,35,25,.75\n"
      "above,../shared/t7.eng:T7,35,25,.75\n"
      "absolute," +
      directory.file("shared/t7.eng") + ",35,25,.75\n";
  write_file(directory.file("rows/flights.csv"), rows);
  const ProcessResult r =
      volo_sim({"batch", directory.file("rows/flights.csv"), "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.errors;
  for (const auto& row : nlohmann::json::parse(r.output)) {
    EXPECT_EQ(row["inputs"]["motor"], "T7") << row.dump();
  }

  const std::string from_here = std::filesystem::relative(directory.file("shared/t7.eng")).string();
  const ProcessResult piped =
      volo_sim({"batch", "--format", "json"}, "motor_file,rocket,diameter,drag\n" + from_here +
                                                  ",35,25,.75\nmotors/t7.eng,35,25,.75\n");
  EXPECT_EQ(piped.status, 1);
  const auto piped_rows = nlohmann::json::parse(piped.output);
  EXPECT_EQ(piped_rows[0]["inputs"]["motor"], "T7") << piped_rows[0].dump();
  EXPECT_EQ(piped_rows[1]["reason"],
            "motors/t7.eng: cannot be opened for reading: No such file or directory");
}

// Rows for a long run: enough output that it goes out in many writes.
std::string many_rows(int count) {
  std::string rows = "id,burn,full,empty,thrust,diameter,drag\n";
  for (int i = 0; i < count; ++i) {
    rows += std::to_string(i) + ",1." + std::to_string(i % 10) + ",60,50,5,25,.75\n";
  }
  return rows;
}

// The lines of an output file that ends at a whole row: each has the
// header's number of fields.
std::size_t whole_rows(const std::string& output) {
  EXPECT_FALSE(output.empty());
  EXPECT_EQ(output.back(), '\n');
  const std::vector<std::string> lines = lines_of(output);
  if (lines.empty()) return 0;
  const std::size_t fields =
      static_cast<std::size_t>(std::count(lines[0].begin(), lines[0].end(), ',')) + 1;
  for (const std::string& line : lines) {
    EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1, fields)
        << line;
  }
  return lines.size() - 1;
}

// The line that names many_rows' column id, which no model reads.
constexpr const char* unread_id =
    "volo-sim: standard input: the column id is read by no model; carried over as it is\n";

// SIGINT or SIGTERM while rows are still to come: the rows read are written
// whole, one line says how many, and the program ends by the signal.
TEST(Batch, SignalEndsAtAWholeRow) {
  struct Case {
    int signal;
    const char* format;
    const char* name;
  };
  for (const Case c : {Case{SIGINT, "csv", "SIGINT"}, Case{SIGTERM, "json", "SIGTERM"}}) {
    TemporaryDirectory directory;
    ProcessOptions options;
    options.arguments = {"batch", "--format", c.format, "-"};
    options.input = many_rows(5000);
    options.output_path = directory.file("out");
    // Standard input stays open: the batch waits for more rows when the
    // signal comes, or is still flying the ones it has.
    options.signal = ProcessOptions::Signal{"", c.signal, 400};
    const ProcessResult r = run_process(VOLO_SIM_BINARY, options);
    EXPECT_EQ(r.status, 128 + c.signal) << c.name;
    const std::string output = read_file(directory.file("out"));
    std::size_t rows = 0;
    if (std::string(c.format) == "json") {
      rows = nlohmann::json::parse(output).size();  // closed after its last row
    } else {
      rows = whole_rows(output);
    }
    EXPECT_EQ(r.errors, std::string(unread_id) + "volo-sim: stopped by " + std::string(c.name) +
                            "; " + std::to_string(rows) + " rows written\n");
    EXPECT_LE(rows, 5000u) << c.name;
  }
}

// A file-size limit: the file ends at the last whole row within it, and the
// error says how many rows that is.
TEST(Batch, FileSizeLimitEndsAtAWholeRow) {
  TemporaryDirectory directory;
  ProcessOptions options;
  options.arguments = {"batch", "--format", "csv", "-"};
  options.input = many_rows(5000);
  options.output_path = directory.file("out");
  options.file_size_limit = 100000;
  const ProcessResult r = run_process(VOLO_SIM_BINARY, options);
  EXPECT_EQ(r.status, 1);
  const std::string output = read_file(directory.file("out"));
  EXPECT_LE(output.size(), 100000u);
  EXPECT_GT(output.size(), 99000u);
  const std::size_t rows = whole_rows(output);
  EXPECT_EQ(r.errors, std::string(unread_id) +
                          "volo-sim: cannot write standard output: File too large; " +
                          std::to_string(rows) + " rows written\n");
}

}  // namespace
}  // namespace volo::testing
