// Random and mangled input for the CSV reader and the motor-file reader:
// each input either reads or gives its one-line error, never a crash or a
// hang, and what is read keeps the readers' promises.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "volo-sim/input/csv_reader.h"
#include "volo-sim/input/motor_file.h"
#include "volo-sim/input/quantities.h"
#include "volo-sim/output/failure.h"

namespace volo::testing {
namespace {

constexpr int rounds = 4000;

// Bytes drawn mostly from those that mean something to the readers.
std::string random_text(std::mt19937& random, std::size_t max_size) {
  static const std::string meaningful = ",\"\r\n \t;.-+eE0123456789PabcM";
  std::uniform_int_distribution<std::size_t> size(0, max_size);
  std::uniform_int_distribution<int> pick(0, 9);
  std::string text(size(random), ' ');
  for (char& c : text) {
    c = pick(random) < 8 ? meaningful[random() % meaningful.size()]
                         : static_cast<char>(random() % 256);
  }
  return text;
}

// A valid text with a few bytes changed, dropped or doubled.
std::string mangled(std::mt19937& random, std::string text) {
  const int changes = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < changes && !text.empty(); ++i) {
    const std::size_t at = random() % text.size();
    switch (random() % 3) {
      case 0:
        text[at] = static_cast<char>(random() % 256);
        break;
      case 1:
        text.erase(at, 1);
        break;
      default:
        text.insert(at, 1, text[at]);
        break;
    }
  }
  return text;
}

// A temporary file holding `text`, read from its start.
std::FILE* file_holding(const std::string& text) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
  std::rewind(file);
  return file;
}

constexpr const char* valid_csv =
    "id,burn,full,empty,thrust,diameter,drag\r\n"
    "a,1,60,50,5,25,.75\n"
    "\"b, \"\"c\"\"\",1,60,50,5,25,.75\n"
    "\"multi\nline\",2,90,70,8,25,.8\n";

// Reads every record; gives the number read, or -1 after an error. A record
// that cannot be read is the line it began on, and reading goes on after
// it: only a stray byte before the first record ends the reading.
long read_csv(const std::string& text, std::optional<char> separator = std::nullopt) {
  std::FILE* file = file_holding(text);
  vsim::CsvReader reader(fileno(file), "fuzz.csv", separator);
  vsim::CsvRecord record;
  long records = 0;
  std::size_t last_line = 0;
  try {
    while (reader.next(record)) {
      ++records;
      EXPECT_FALSE(record.fields.empty());
      EXPECT_GT(record.line, last_line) << "each record begins on a line of its own";
      last_line = record.line;
      if (!record.problem.empty()) {
        for (const std::string& field : record.fields) {
          EXPECT_EQ(field.find('\n'), std::string::npos) << "a bad record is one line";
        }
      }
      if (records > static_cast<long>(text.size()) + 1) {
        ADD_FAILURE() << "more records than bytes";
        break;
      }
    }
  } catch (const vsim::Failure& failure) {
    EXPECT_EQ(failure.status(), vsim::ExitStatus::input_output);
    EXPECT_EQ(std::string(failure.what()).rfind("fuzz.csv:1: the text is not CSV", 0), 0u)
        << failure.what();
    records = -1;
  }
  std::fclose(file);
  return records;
}

void read_motors(const std::string& text) {
  try {
    for (const vsim::Motor& motor : vsim::parse_rasp_motors(text, "fuzz.eng")) {
      ASSERT_FALSE(motor.curve.empty());
      EXPECT_GT(motor.burn_time_s(), 0);
      EXPECT_GT(motor.total_impulse_ns(), 0);
      for (std::size_t i = 1; i < motor.curve.size(); ++i) {
        EXPECT_GT(motor.curve[i].time_s, motor.curve[i - 1].time_s);
        EXPECT_GE(motor.curve[i].thrust_n, 0);
      }
      EXPECT_LE(motor.propellant_g, motor.loaded_g);
    }
  } catch (const vsim::Failure& failure) {
    const std::string message = failure.what();
    EXPECT_EQ(message.rfind("fuzz.eng", 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

TEST(Fuzz, CsvReader) {
  std::mt19937 random(3);
  const std::string valid = valid_csv;
  EXPECT_EQ(read_csv(valid), 4);
  for (int i = 0; i < rounds; ++i) {
    const std::optional<char> separator =
        i % 3 == 0 ? std::optional<char>() : std::optional<char>(i % 3 == 1 ? ',' : ';');
    read_csv(random_text(random, 300), separator);
    read_csv(mangled(random, valid), separator);
  }
}

// Every record of a text, with its line and problem, as one string.
std::string records_of(int fd, std::optional<char> separator) {
  vsim::CsvReader reader(fd, "fuzz.csv", separator);
  vsim::CsvRecord record;
  std::string out;
  try {
    while (reader.next(record)) {
      out += std::to_string(record.line) + ":" + record.problem + ":";
      for (const std::string& field : record.fields) out += "[" + field + "]";
      out += "\n";
    }
  } catch (const vsim::Failure& failure) {
    out += failure.what();
  }
  return out;
}

// The records do not depend on how the input comes in: read from a file at
// once, or from a pipe a few bytes at a time (so that records, quotes, CR LF
// and bad records that are read again fall across the reader's refills).
TEST(Fuzz, CsvReaderSameRecordsInAnyPieces) {
  std::mt19937 random(9);
  for (int round = 0; round < 40; ++round) {
    std::string text;
    while (text.size() < 200000) text += mangled(random, valid_csv);
    const std::optional<char> separator =
        round % 2 == 0 ? std::optional<char>() : std::optional<char>(';');
    std::FILE* file = file_holding(text);
    const std::string whole = records_of(fileno(file), separator);
    std::fclose(file);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&, seed = random()] {
      std::mt19937 pieces(static_cast<std::mt19937::result_type>(seed));
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t size = std::min<std::size_t>(1 + pieces() % 5000, text.size() - at);
        const ssize_t put = ::write(ends[1], text.data() + at, size);
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
      }
      ::close(ends[1]);
    });
    const std::string piecewise = records_of(ends[0], separator);
    writer.join();
    ::close(ends[0]);
    EXPECT_EQ(piecewise, whole) << "round " << round;
  }
}

TEST(Fuzz, MotorFileReader) {
  std::mt19937 random(5);
  const std::string valid =
      "; a test motor\n"
      "T7 24 70 3-5-7 0.0050 0.0164 Test\n"
      "0.1 10\n0.5 10\n1.0 0\n"
      "B6 18 50 P 0.004 0.012 Test\r\n0.25 12\r\n0.5 0";
  read_motors(valid);
  for (int i = 0; i < rounds; ++i) {
    read_motors(random_text(random, 300));
    read_motors(mangled(random, valid));
  }
}

// A batch row's cells go through the entry reading: a value, or a problem.
TEST(Fuzz, EntryReading) {
  std::mt19937 random(7);
  for (int i = 0; i < rounds; ++i) {
    const vsim::EntryReading reading = vsim::read_entry(random_text(random, 40));
    EXPECT_NE(reading.value.has_value(), !reading.problem.empty());
  }
}

}  // namespace
}  // namespace volo::testing
