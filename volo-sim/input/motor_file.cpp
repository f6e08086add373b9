#include "volo-sim/input/motor_file.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "volo-sim/input/entry.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/text.h"

namespace volo::vsim {
namespace {

// Real motor files are a few kilobytes; these bound what a file that is no
// motor file costs.
constexpr std::size_t motor_line_limit = 1 << 20;   // bytes
constexpr std::size_t motor_file_limit = 16 << 20;  // bytes

constexpr std::string_view header_fields =
    "name, diameter (mm), length (mm), delays, propellant mass (kg), loaded mass (kg), maker";

// A decimal number written as [sign] digits [. digits] [e [sign] digits],
// scaled by 10^shift without rounding the text first: the double nearest to
// the written value times 10^shift. Empty when the text is not such a number
// or its value is beyond the double range.
std::optional<double> parse_decimal(std::string_view text, int shift = 0) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t mantissa_start = i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  const std::size_t mantissa_end = i;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t exponent_start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == exponent_start) return std::nullopt;
    if (negative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  std::string scaled(text.substr(0, mantissa_end));
  if (scaled[mantissa_start] == '.') scaled.insert(mantissa_start, "0");
  scaled += 'e';
  scaled += std::to_string(exponent + shift);
  double value = 0;
  const char* begin = scaled.data();
  if (*begin == '+') ++begin;
  const auto [end, error] = std::from_chars(begin, scaled.data() + scaled.size(), value);
  if (error != std::errc() || end != scaled.data() + scaled.size()) {
    // Too small for a double is zero; too large has no value.
    if (error == std::errc::result_out_of_range && exponent + shift < 0) return 0.0;
    return std::nullopt;
  }
  return value;
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

class MotorReader {
 public:
  MotorReader(std::istream& in, std::string_view file_name) : in_(in), file_name_(file_name) {}

  std::vector<Motor> read() {
    std::string line;
    while (read_line(line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string_view text = line;
      if (is_blank(text) || trimmed(text).front() == ';') continue;
      // A comment may also follow the fields.
      const std::size_t comment = text.find(';');
      if (comment != std::string_view::npos) text = text.substr(0, comment);
      const std::vector<std::string_view> fields = split_fields(text);
      if (fields.empty()) continue;
      // A thrust point begins with a number; a header with a name, which may
      // begin with a digit too (1/2A6). A line of one or two fields is no
      // header (it has seven): a point whose number is wrong ("nan 5").
      const bool point = parse_decimal(fields.front()).has_value() || fields.size() <= 2;
      if (point) {
        if (motors_.empty()) {
          fail("expected a header line (" + std::string(header_fields) +
               ") before the thrust curve, found '" + printable(fields.front()) + "'");
        }
        read_point(fields);
      } else {
        finish_motor();
        read_header(fields);
      }
    }
    if (motors_.empty()) {
      fail_input_output(std::string(file_name_) + ": holds no motor; expected a header line (" +
                        std::string(header_fields) + ") and a thrust curve");
    }
    finish_motor();
    return std::move(motors_);
  }

 private:
  // The next line, without its LF; false at the end of the file. A line or
  // a file longer than the limits is an error, so that what is kept of a
  // file that is no motor file (/dev/zero) stays small.
  bool read_line(std::string& line) {
    line.clear();
    std::streambuf& buffer = *in_.rdbuf();
    const int number = line_number_ + 1;  // this line's
    bool any = false;
    for (int c = buffer.sbumpc(); c != std::char_traits<char>::eof(); c = buffer.sbumpc()) {
      any = true;
      if (++bytes_ > motor_file_limit) {
        line_number_ = number;
        fail("the file is longer than " + std::to_string(motor_file_limit) +
             " bytes; expected a motor file");
      }
      if (c == '\n') break;
      if (line.size() == motor_line_limit) {
        line_number_ = number;
        fail("a line longer than " + std::to_string(motor_line_limit) +
             " bytes; expected the lines of a motor file");
      }
      line += static_cast<char>(c);
    }
    if (any) line_number_ = number;
    return any;
  }

  [[noreturn]] void fail(const std::string& what) {
    fail_input_output(std::string(file_name_) + ":" + std::to_string(line_number_) + ": " + what);
  }
  [[noreturn]] void fail_at(int line, const std::string& what) {
    line_number_ = line;
    fail(what);
  }

  // A number of the file times 10^shift, which the flight stores as a
  // binary32 value: one beyond its range is an error at its line.
  double number_field(std::string_view field, std::string_view what, int shift = 0) {
    const std::optional<double> value = parse_decimal(field, shift);
    if (!value) {
      fail("expected " + std::string(what) + " as a number, found '" + printable(field) + "'");
    }
    if (std::fabs(*value) > std::numeric_limits<float>::max()) {
      fail("expected " + std::string(what) + " within the binary32 range (about 3.4e38" +
           (shift == 3 ? " once in grams" : "") + "), found '" + printable(field) + "'");
    }
    return *value;
  }

  void read_header(const std::vector<std::string_view>& fields) {
    if (fields.size() < 7) {
      fail("the header has " + std::to_string(fields.size()) + " field" +
           (fields.size() == 1 ? "" : "s") + "; expected 7: " + std::string(header_fields));
    }
    Motor motor;
    motor.header_line = line_number_;
    motor.name = printable(fields[0]);
    number_field(fields[1], "the diameter (mm)");
    number_field(fields[2], "the length (mm)");
    read_delays(fields[3], motor);
    motor.propellant_kg = number_field(fields[4], "the propellant mass (kg)");
    motor.loaded_kg = number_field(fields[5], "the loaded mass (kg)");
    motor.propellant_g = number_field(fields[4], "the propellant mass (kg)", 3);
    motor.loaded_g = number_field(fields[5], "the loaded mass (kg)", 3);
    if (motor.propellant_kg < 0 || motor.loaded_kg < 0) fail("a mass is negative");
    if (motor.propellant_kg > motor.loaded_kg) {
      fail("the propellant mass " + std::string(fields[4]) + " kg is above the loaded mass " +
           std::string(fields[5]) + " kg");
    }
    // The seventh field, the maker, is not used.
    motors_.push_back(std::move(motor));
  }

  // "3-5-7", "0", "P" (plugged), or a mixture such as "5-P".
  void read_delays(std::string_view field, Motor& motor) {
    std::size_t start = 0;
    bool any_number = false;
    while (start <= field.size()) {
      std::size_t end = field.find('-', start);
      if (end == std::string_view::npos) end = field.size();
      const std::string_view item = field.substr(start, end - start);
      if (item == "P" || item == "p") {
        motor.plugged = true;
      } else {
        const EntryReading reading = read_entry(item);
        const std::optional<double> plain = parse_decimal(item);
        if (!reading.value || !plain || *plain < 0) {
          fail("expected the delays in seconds, such as 3-5-7, or P for a plugged motor, found '" +
               printable(field) + "'");
        }
        motor.delays_s.push_back(*reading.value);
        any_number = true;
      }
      start = end + 1;
    }
    if (any_number) motor.plugged = false;
  }

  void read_point(const std::vector<std::string_view>& fields) {
    Motor& motor = motors_.back();
    if (fields.size() != 2) {
      fail("expected a thrust point: a time (s) and a thrust (N), found " +
           std::to_string(fields.size()) + " field" + (fields.size() == 1 ? "" : "s"));
    }
    const double time = number_field(fields[0], "the time (s)");
    const double thrust = number_field(fields[1], "the thrust (N)");
    if (time < 0) fail("the time " + std::string(fields[0]) + " s is negative");
    if (thrust < 0) fail("the thrust " + std::string(fields[1]) + " N is negative");
    if (!motor.curve.empty() && !(time > motor.curve.back().time_s)) {
      std::ostringstream previous;
      previous << motor.curve.back().time_s;
      fail("the time " + std::string(fields[0]) + " s does not come after the time " +
           previous.str() + " s of the line before");
    }
    motor.curve.push_back({time, thrust});
    last_point_line_ = line_number_;
  }

  void finish_motor() {
    if (motors_.empty()) return;
    const Motor& motor = motors_.back();
    if (motor.curve.empty()) {
      fail_at(motor.header_line, "motor " + motor.name +
                                     " has no thrust curve; expected lines of a time (s) and a "
                                     "thrust (N) after its header");
    }
    if (!(motor.burn_time_s() > 0)) {
      fail_at(last_point_line_, "motor " + motor.name +
                                    " burns for no time; expected a last "
                                    "time above 0 s");
    }
    if (!std::isfinite(motor.total_impulse_ns()) || !(motor.total_impulse_ns() > 0)) {
      fail_at(last_point_line_, "motor " + motor.name +
                                    " gives no impulse; expected a thrust "
                                    "above 0 N somewhere on its curve");
    }
  }

  std::istream& in_;
  std::string_view file_name_;
  std::size_t bytes_ = 0;
  int line_number_ = 0;
  int last_point_line_ = 0;
  std::vector<Motor> motors_;
};

}  // namespace

double Motor::total_impulse_ns() const {
  double impulse = 0;
  double time = 0;
  double thrust = 0;
  for (const ThrustPoint& point : curve) {
    impulse += (point.time_s - time) * (point.thrust_n + thrust) / 2;
    time = point.time_s;
    thrust = point.thrust_n;
  }
  return impulse;
}

std::vector<Motor> parse_motor_file(std::istream& in, std::string_view file_name) {
  return MotorReader(in, file_name).read();
}

namespace {

// A file read once: its motors, or the failure it gave.
struct ReadFile {
  std::vector<Motor> motors;
  std::optional<Failure> failure;
};

std::shared_ptr<const ReadFile> read_file_once(const std::string& path, std::ifstream& in) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const ReadFile>> files;
  std::lock_guard lock(mutex);
  auto found = files.find(path);
  if (found != files.end()) return found->second;
  auto read = std::make_shared<ReadFile>();
  try {
    read->motors = parse_motor_file(in, path);
  } catch (const Failure& failure) {
    read->failure = failure;
  }
  files.emplace(path, read);
  return read;
}

std::string motor_names(const std::vector<Motor>& motors) {
  std::string names;
  for (const Motor& motor : motors) names += (names.empty() ? "" : ", ") + motor.name;
  return names;
}

}  // namespace

std::shared_ptr<const Motor> load_motor(std::string_view reference) {
  std::string path(reference);
  std::string name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const std::size_t colon = reference.rfind(':');
    if (colon != std::string_view::npos) {
      path = std::string(reference.substr(0, colon));
      name = std::string(reference.substr(colon + 1));
      in.open(path, std::ios::binary);
    }
    if (!in) fail_input_output(path + ": cannot be opened for reading");
  }
  const std::shared_ptr<const ReadFile> file = read_file_once(path, in);
  if (file->failure) throw *file->failure;
  const std::vector<Motor>& motors = file->motors;
  // The motor within the file's, which it keeps.
  const auto shared = [&file](const Motor& motor) {
    return std::shared_ptr<const Motor>(file, &motor);
  };
  if (name.empty()) {
    if (motors.size() == 1) return shared(motors.front());
    fail_usage(path + " holds " + std::to_string(motors.size()) + " motors (" +
               motor_names(motors) + "); pick one with " + path + ":NAME");
  }
  for (const Motor& motor : motors) {
    if (motor.name == name) return shared(motor);
  }
  fail_usage(path + " holds no motor named " + name + "; its motors: " + motor_names(motors));
}

}  // namespace volo::vsim
