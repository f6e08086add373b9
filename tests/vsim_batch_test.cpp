// volo-sim batch: one output row per input row in order, the same bytes on
// any number of threads, other columns carried over, bad rows reported in
// their row, broken input an error after the rows before it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <sstream>

#include "tests/support/volo_sim_process.h"

namespace volo::testing {
namespace {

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
    ASSERT_EQ(one.status, 0) << one.errors;
    ASSERT_EQ(eight.status, 0) << eight.errors;
    EXPECT_EQ(one.output, eight.output) << format;
    EXPECT_TRUE(one.errors.empty());
  }
}

TEST(Batch, RowsInOrderColumnsCarriedBadRowsReported) {
  const std::string input = rows_file(400);
  const ProcessResult r = volo_sim({"batch", "--format", "json", "-"}, input);
  ASSERT_EQ(r.status, 0) << r.errors;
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
  const ProcessResult batch = volo_sim(
      {"batch", "--format", "csv"},
      "label,burn,full,empty,thrust,diameter,drag\nexample,1,60,50,5,25,.75\nheavy,1,0,50,5,25,.75\n");
  ASSERT_EQ(batch.status, 0) << batch.errors;
  const std::vector<std::string> lines = lines_of(batch.output);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("label,burn,full,empty,thrust,diameter,drag,motor,status,", 0), 0u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 15), "warnings,reason");
  const ProcessResult fly = volo_sim({"fly", "1", "60", "50", "5", "25", ".75", "--format", "csv"});
  const std::vector<std::string> fly_lines = lines_of(fly.output);
  EXPECT_EQ(lines[1], "example," + fly_lines.back() + ",");
  EXPECT_NE(lines[2].find(",error,11,Division by zero,"), std::string::npos) << lines[2];
}

// JSON members stay unique: a carried column with no name, a repeated name
// or the name of an output member is named by its position.
TEST(Batch, CarriedJsonNamesAreUnique) {
  const ProcessResult r =
      volo_sim({"batch", "--format", "json"},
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
  const std::string input = "id,motor_file,rocket,diameter,drag,thrust\n"
                            "a," + motor + ",35,25,.75,\n"
                            "b," + motor + ",35,25,.75,9\n"
                            "c," + motor + ",,25,.75,\n"
                            "d," + directory.file("bad.eng") + ",35,25,.75,\n"
                            "e,,35,25,.75,\n";
  const ProcessResult r = volo_sim({"batch", "--format", "json", "--jobs", "2"}, input);
  ASSERT_EQ(r.status, 0) << r.errors;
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
    std::size_t rows_before;  // output rows written before the error
  };
  const std::vector<Case> cases{
      {"empty input", "", "volo-sim: standard input: is empty; expected a header", 0},
      {"columns missing", "id,burn,full\n1,2,3\n",
       "volo-sim: standard input:1: the header has no column for empty, thrust, diameter, drag",
       0},
      {"column named twice", "burn,full,empty,thrust,diameter,drag,BURN\n",
       "volo-sim: standard input:1: the column burn is named twice", 0},
      {"quote left open",
       "burn,full,empty,thrust,diameter,drag,name\n1,60,50,5,25,.75,a\n1,60,50,5,25,.75,\"b\n",
       "volo-sim: standard input:3: a quoted field is not closed before the end", 1},
      {"text after a closing quote",
       "burn,full,empty,thrust,diameter,drag,name\n1,60,50,5,25,.75,\"b\"c\n",
       "volo-sim: standard input:2: expected a comma or the end of the line after a closing quote",
       0},
  };
  for (const Case& c : cases) {
    const ProcessResult r = volo_sim({"batch", "--format", "csv", "--jobs", "3"}, c.input);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.errors.rfind(c.message, 0), 0u) << c.what << ": " << r.errors;
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << c.what;
    const std::size_t lines = lines_of(r.output).size();
    EXPECT_EQ(lines, c.rows_before == 0 && r.output.empty() ? 0 : c.rows_before + 1) << c.what;
  }
}

}  // namespace
}  // namespace volo::testing
