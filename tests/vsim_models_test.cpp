// The same command cases run on both flight models: each command is written
// once, so a rule that holds for one model holds for the other (the sweep's
// limit, the range parser, --units in every table, fit-drag's rounding, the
// messages of the command line, disperse's one CSV table).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/c6_files.h"
#include "tests/support/process.h"
#include "tests/support/volo_sim_process.h"

namespace volo::testing {
namespace {

// A case: a command line (the rocket's quantities filled in by the test),
// and what must hold of its result on either model.
struct Case {
  // Shown by SCOPED_TRACE with the model, as a check that several cases share would not say which
  // of them failed.
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the motor, rocket and diameter
  // Gets the finished run, so it judges exit status, output and errors together. It runs once per
  // model and must hold for both.
  std::function<void(const ProcessResult&)> check;
};

// Builds the command line for one model. For instance sweep, @, --drag, .75 becomes sweep --motor
// (the c6.eng path) --rocket 45 --diameter 25 --drag .75 --model volo. A case therefore must not
// give --model itself.
std::vector<std::string> with_model(const Files& files, const Case& c, const char* model) {
  std::vector<std::string> args;
  for (const std::string& a : c.arguments) {
    // Placeholders are compared as whole arguments, so "@motor" is not taken for "@" and an "@"
    // inside a longer argument stays as written.
    if (a == "@motor") {
      args.push_back(files("c6.eng"));
    } else if (a == "@") {
      args.insert(args.end(), {"--motor", files("c6.eng"), "--rocket", "45", "--diameter", "25"});
    } else {
      args.push_back(a);
    }
  }
  args.insert(args.end(), {"--model", model});
  return args;
}

// What a refused command line must look like: status 2, nothing on standard output, and a single
// line of errors that begins with the program's name and holds the part given.
void usage_error(const ProcessResult& r, const std::string& part) {
  EXPECT_EQ(r.status, 2) << r.errors;
  EXPECT_EQ(r.output, "");
  // rfind with position 0 can match only at the start, so this is a prefix test. It also catches
  // empty errors, which the next check would let through: find gives npos, and 0 - 1 wraps round
  // to the same value.
  EXPECT_EQ(r.errors.rfind("volo-sim: ", 0), 0u) << r.errors;
  // The first newline must be the last character, which means one line, properly ended.
  EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line: " << r.errors;
  EXPECT_NE(r.errors.find(part), std::string::npos) << r.errors;
}

// getline drops the newline, and one at the end of the text adds no empty last line, so the size
// is the number of written lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counts commas and adds one. Quotes are not understood, so a comma inside a quoted field would
// count as a separator.
std::size_t fields_of(const std::string& line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
}

const std::vector<Case>& cases() {
  // Built on the first call and shared from then on. In the first case each range alone has about
  // ten million steps, so it is their product, near 10 to the 14th, that passes the limit of
  // 1000000000 flights.
  static const std::vector<Case> all = {
      {"a sweep beyond the flight limit is refused before flying",
       {"sweep", "@", "--drag", ".75", "--vary", "burn=0.1:1000:0.0001", "--vary",
        "thrust=1:1000:0.0001"},
       [](const ProcessResult& r) { usage_error(r, "flights, more than 1000000000"); }},
      {"a range's mistake has the one message of the range parser",
       {"sweep", "@", "--drag", ".75", "--vary", "thrust=1:5:0"},
       [](const ProcessResult& r) { usage_error(r, "STEP '0' of a range is zero"); }},
      {"a list's mistake too",
       {"sweep", "@", "--drag", ".75", "--vary", "thrust=1,,2"},
       [](const ProcessResult& r) { usage_error(r, "has an empty value"); }},
      {"an unknown variable names those there are",
       {"sweep", "@", "--drag", ".75", "--vary", "mass=1,2"},
       [](const ProcessResult& r) { usage_error(r, "'mass' cannot be varied; expected burn,"); }},
      {"fit-drag's table rounds its figures and honours --units",
       {"fit-drag", "@", "--apogee", "150", "--units", "imperial"},
       [](const ProcessResult& r) {
         // A failed ASSERT returns from this lambda only; the loop of the test goes on with the
         // next model or case.
         ASSERT_EQ(r.status, 0) << r.errors;
         // 150 m / 0.3048 is 492.13 ft, hence 492.1 with one decimal. The apogee found is matched
         // by its shape alone, as its digits may differ between the models.
         EXPECT_TRUE(std::regex_search(
             r.output, std::regex("\nApogee: [0-9]+\\.[0-9] ft \\(measured 492\\.1 ft\\)\n")))
             << r.output;
       }},
      {"fit-drag's answer flies to within 0.05% of the measured apogee",
       {"fit-drag", "@", "--apogee", "150", "--format", "json"},
       [](const ProcessResult& r) {
         ASSERT_EQ(r.status, 0) << r.errors;
         const nlohmann::json fit = nlohmann::json::parse(r.output);
         // The tolerance is 150 x 0.0005 = 0.075 m, so 149.925 to 150.075 passes.
         EXPECT_NEAR(fit["apogee_m"].get<double>(), 150, 150 * 0.0005);
         EXPECT_EQ(fit["measured_apogee_m"], 150);
       }},
      {"fit-drag refuses an apogee above the one without drag",
       {"fit-drag", "@", "--apogee", "5000"},
       [](const ProcessResult& r) { usage_error(r, "above the apogee without drag"); }},
      {"fly's summary in the units asked",
       {"fly", "@", "--drag", ".75", "--summary-only", "--units", "imperial"},
       [](const ProcessResult& r) {
         ASSERT_EQ(r.status, 0) << r.errors;
         // 2.434 oz is about 69.0 g, 24 g more than the 45 g given by --rocket.
         EXPECT_NE(r.output.find("full mass 2.434 oz"), std::string::npos) << r.output;
         EXPECT_TRUE(std::regex_search(r.output, std::regex("\nApogee: [0-9.]+ ft at ")))
             << r.output;
         // A metric speed left anywhere in the summary would mean that one figure missed the
         // conversion.
         EXPECT_EQ(r.output.find(" m/s"), std::string::npos) << r.output;
       }},
      {"a sweep's table in the units asked",
       {"sweep", "@", "--vary", "drag=0.5,1", "--format", "table", "--units", "imperial"},
       [](const ProcessResult& r) {
         ASSERT_EQ(r.status, 0) << r.errors;
         EXPECT_NE(r.output.find("apogee_ft"), std::string::npos) << r.output;
         // Both checks are needed: the first alone would pass a table that carried the metric
         // column beside the imperial one.
         EXPECT_EQ(r.output.find("apogee_m"), std::string::npos) << r.output;
       }},
      {"a dispersion's table in the units asked",
       {"disperse", "@", "--drag", ".75", "--spread", "drag=10%", "--samples", "40", "--format",
        "table", "--units", "imperial"},
       [](const ProcessResult& r) {
         ASSERT_EQ(r.status, 0) << r.errors;
         // The row must start a line and have ft as its unit, followed by a figure.
         EXPECT_TRUE(std::regex_search(r.output, std::regex("\napogee +ft +[0-9]"))) << r.output;
       }},
      {"a dispersion's CSV is one table",
       {"disperse", "@", "--drag", ".75", "--spread", "drag=10%", "--samples", "40", "--format",
        "csv"},
       [](const ProcessResult& r) {
         ASSERT_EQ(r.status, 0) << r.errors;
         const std::vector<std::string> lines = lines_of(r.output);
         // Stops here on short output, since lines[0] is read below.
         ASSERT_GT(lines.size(), 10u);
         EXPECT_EQ(lines[0].rfind("kind,name,value,count,left_out,share,mean,", 0), 0u) << lines[0];
         // One flag for each kind of row, so the rows may come in any order.
         bool figure = false, status = false, setup = false;
         for (const std::string& line : lines) {
           // One table means one width: a second table with other columns, or a blank line between
           // two, would break the count.
           EXPECT_EQ(fields_of(line), fields_of(lines[0])) << line;
           // By the header's order the value is empty and the count is 40, one for each sample.
           figure = figure || line.rfind("figure,apogee_m,,40,", 0) == 0;
           // Count 40 with left_out empty and share 1: the forty flights all ended ok.
           status = status || line.rfind("status,ok,,40,,1,", 0) == 0;
           // Here 40 stands in the value column, as a setting and not as a count.
           setup = setup || line.rfind("setup,samples,40,", 0) == 0;
         }
         EXPECT_TRUE(figure && status && setup) << r.output;
       }},
      {"an option given twice is named",
       {"fly", "@", "--drag", ".75", "--drag", ".8"},
       [](const ProcessResult& r) { usage_error(r, "--drag is given more than once"); }},
      {"an unknown option gets the nearest one",
       {"fly", "@", "--drag", ".75", "--rockt", "40"},
       [](const ProcessResult& r) {
         usage_error(r, "unknown option '--rockt'; did you mean '--rocket'?");
       }},
      {"--plot-figure names only a figure of the summary",
       {"sweep", "@", "--vary", "drag=0.5,1", "--plot-figure", "apogee"},
       [](const ProcessResult& r) { usage_error(r, "--plot-figure 'apogee' is not a figure"); }},
      {"a mass that looks like kilograms gets a hint, and flies",
       {"fly", "--motor", "@motor", "--rocket", "0.045", "--diameter", "25", "--drag", ".75",
        "--summary-only"},
       [](const ProcessResult& r) {
         // A hint is no refusal: the flight is made and the status stays 0.
         EXPECT_EQ(r.status, 0) << r.errors;
         // The whole text is compared, so a second hint or message would fail the case. 0.045 is
         // what 45 g reads as in kilograms.
         EXPECT_EQ(r.errors,
                   "volo-sim: hint: a rocket's mass of 0.045 g is lighter than any model rocket; "
                   "were kilograms written? The masses are in grams\n");
       }},
      {"a diameter that looks like metres gets a hint",
       {"fly", "--motor", "@motor", "--rocket", "45", "--diameter", "0.025", "--drag", ".75",
        "--summary-only"},
       [](const ProcessResult& r) {
         // 0.025 is 25 mm written in metres. Only the hint is asked for here, not how the flight
         // ends.
         EXPECT_NE(r.errors.find("hint: a diameter of 0.025 mm is thinner than any body tube"),
                   std::string::npos)
             << r.errors;
       }},
      {"a spread of a variable twice",
       {"disperse", "@", "--drag", ".75", "--spread", "drag=1%", "--spread", "drag=2%"},
       [](const ProcessResult& r) { usage_error(r, "--spread names drag twice"); }},
  };
  return all;
}

TEST(BothModels, EachCommandCaseHoldsForEither) {
  const Files files;
  for (const Case& c : cases()) {
    for (const char* model : {"volo", "physical"}) {
      SCOPED_TRACE(std::string(c.name) + ", --model " + model);
      c.check(volo_sim(with_model(files, c, model)));
    }
  }
}

// Every study gives the same bytes for any number of threads, whatever the
// model.
TEST(BothModels, StudiesAreTheSameBytesForAnyJobs) {
  const Files files;
  // One study of each kind: a sweep over a grid of two variables, and a dispersion of 60 samples.
  // Each has more flights than the five jobs used below, so the work is shared out.
  const std::vector<std::vector<std::string>> studies = {
      {"sweep", "@", "--vary", "drag=0.4:1:0.2", "--vary", "thrust=4,6", "--format", "json"},
      {"disperse", "@", "--drag", ".75", "--spread", "thrust=5%", "--samples", "60", "--format",
       "json"},
  };
  for (const std::vector<std::string>& study : studies) {
    for (const char* model : {"volo", "physical"}) {
      // A Case made only to reuse with_model, which reads its arguments alone; the empty name and
      // check are not touched.
      std::vector<std::string> one = with_model(files, {"", study, {}}, model);
      // Copied before --jobs is added, so that each line carries the option once and differs in
      // nothing else.
      std::vector<std::string> many = one;
      one.insert(one.end(), {"--jobs", "1"});
      many.insert(many.end(), {"--jobs", "5"});
      const ProcessResult a = volo_sim(one), b = volo_sim(many);
      // Two failed runs could both print nothing and compare equal, so the first must have
      // succeeded.
      ASSERT_EQ(a.status, 0) << study.front() << " " << model << ": " << a.errors;
      EXPECT_EQ(a.output, b.output) << study.front() << " " << model;
    }
  }
}

}  // namespace
}  // namespace volo::testing
