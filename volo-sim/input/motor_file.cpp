/*
 * Turns the text of motor files into checked Motor values, and a reference such as "FILE.eng:NAME"
 * into one shared motor. A reference passes from load_motor to read_motor_file, which keeps a
 * result per path, and on to parse_motors, which chooses between the RASP reader here and the
 * RockSim parser. Parsing reports a fault by throwing a Failure; try_read_motors turns that into a
 * message, which read_motor_file keeps and throws again for later callers. Its map of files is
 * shared between threads under a mutex. A reference that names no file and does not look like a
 * path goes to find_motor.
 */
#include "volo-sim/input/motor_file.h"

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "volo-sim/input/decimal.h"
#include "volo-sim/input/entry.h"
#include "volo-sim/input/input_file.h"
#include "volo-sim/input/motor_catalogue.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/text.h"

namespace volo::vsim {
namespace {

// Real motor files are a few kilobytes (a compilation of hundreds of motors
// a few hundred); this bounds what a file that is no motor file costs.
constexpr std::size_t motor_file_limit = 16 << 20;  // bytes

constexpr std::string_view header_fields =
    "name, diameter (mm), length (mm), delays, propellant mass (kg), loaded mass (kg), maker";

// The fields are views into the text behind `line` and last no longer than it does. A run of
// blanks and tabs is one gap, and a blank line gives no fields.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // After trailing blanks i equals start, which must not add an empty field.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Reads the text in one pass: a header puts a motor at the back of motors_, the points after it go
// to that motor, and the next header or the end of the text has it checked. The text and the file
// name are held as views and must outlive the reader. read() gives motors_ away, so it is for one
// call.
class RaspReader {
 public:
  RaspReader(std::string_view text, std::string_view file_name)
      : text_(text), file_name_(file_name) {}

  std::vector<Motor> read() {
    std::string_view line;
    while (next_line(line)) {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // The blank test must come first, as front() of an empty text is undefined.
      if (is_blank(line) || trimmed(line).front() == ';') continue;
      // A comment may also follow the fields.
      const std::size_t comment = line.find(';');
      if (comment != std::string_view::npos) line = line.substr(0, comment);
      const std::vector<std::string_view> fields = split_fields(line);
      if (fields.empty()) continue;
      // A thrust point begins with a number; a header with a name, which may
      // begin with a digit too (1/2A6). A line of one or two fields is no
      // header (it has seven): a point whose number is wrong ("nan 5").
      const bool point = read_decimal(fields.front()).problem != DecimalProblem::not_a_number ||
                         fields.size() <= 2;
      // "1/2A6" followed by six more fields is a header, and "0.1 5" is a point. "0.1 5 7" begins
      // with a number too, so it goes to read_point, which refuses its three fields.
      if (point) {
        if (motors_.empty()) {
          fail("expected a header line (" + std::string(header_fields) +
               ") before the thrust curve, found '" + printable(fields.front()) + "'");
        }
        read_point(fields);
      } else {
        // finish_motor looks at the back of motors_, so it must run before read_header adds the
        // next motor. At the first header it does nothing.
        finish_motor();
        read_header(fields);
      }
    }
    if (motors_.empty()) {
      fail_input_output(std::string(file_name_) + ": holds no motor; expected a header line (" +
                        std::string(header_fields) + ") and a thrust curve");
    }
    finish_motor();
    // A member is not moved out by a plain return; without std::move the motors would be copied.
    return std::move(motors_);
  }

 private:
  // The next line, without its LF; false at the end of the text.
  bool next_line(std::string_view& line) {
    if (position_ >= text_.size()) return false;
    // A last line without an LF gives npos, which min turns into the end of the text. position_
    // may then lie one past the end, so the test above is >= and not ==.
    const std::size_t end = std::min(text_.find('\n', position_), text_.size());
    line = text_.substr(position_, end - position_);
    position_ = end + 1;
    ++line_number_;
    return true;
  }

  [[noreturn]] void fail(const std::string& what) {
    fail_input_output(std::string(file_name_) + ":" + std::to_string(line_number_) + ": " + what);
  }
  // For faults noticed after the reader has moved past the line they belong to. The line counter
  // can be overwritten because fail does not return.
  [[noreturn]] void fail_at(int line, const std::string& what) {
    line_number_ = line;
    fail(what);
  }

  // A number of the file times 10^scale, which the flight stores as a
  // binary32 value: one beyond its range is an error at its line.
  double number_field(std::string_view field, std::string_view what, int scale = 0) {
    const DecimalReading value = read_decimal(field, {.scale = scale});
    if (value.problem == DecimalProblem::not_a_number) {
      fail("expected " + std::string(what) + " as a number, found '" + printable(field) + "'");
    }
    // The limit applies after scaling: a mass of 10^36 kg is refused, since it would be 10^39 g.
    if (!value || std::fabs(value.value) > std::numeric_limits<float>::max()) {
      fail("expected " + std::string(what) + " within the binary32 range (about 3.4e38" +
           (scale == 3 ? " once in grams" : "") + "), found '" + printable(field) + "'");
    }
    return value.value;
  }

  // The motor joins motors_ only once its whole header has passed, so read_point can rely on the
  // masses and sizes of the motor it adds to.
  void read_header(const std::vector<std::string_view>& fields) {
    if (fields.size() < 7) {
      fail("the header has " + std::to_string(fields.size()) + " field" +
           (fields.size() == 1 ? "" : "s") + "; expected 7: " + std::string(header_fields));
    }
    Motor motor;
    motor.line = line_number_;
    motor.name = printable(fields[0]);
    motor.diameter_mm = number_field(fields[1], "the diameter (mm)");
    motor.length_mm = number_field(fields[2], "the length (mm)");
    if (!read_delay_list(fields[3], '-', motor)) {
      fail("expected the delays in seconds, such as 3-5-7, or P for a plugged motor, found '" +
           printable(fields[3]) + "'");
    }
    motor.propellant_g = number_field(fields[4], "the propellant mass (kg)", 3);
    motor.loaded_g = number_field(fields[5], "the loaded mass (kg)", 3);
    if (motor.diameter_mm < 0 || motor.length_mm < 0) fail("a size is negative");
    if (motor.propellant_g < 0 || motor.loaded_g < 0) fail("a mass is negative");
    if (motor.propellant_g > motor.loaded_g) {
      fail("the propellant mass " + std::string(fields[4]) + " kg is above the loaded mass " +
           std::string(fields[5]) + " kg");
    }
    // The maker: the rest of the line (a few files write it in words).
    std::string maker(fields[6]);
    // Words of the maker are joined by single blanks, however far apart the line has them.
    for (std::size_t i = 7; i < fields.size(); ++i) (maker += ' ') += fields[i];
    motor.manufacturer = printable(maker);
    motors_.push_back(std::move(motor));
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
    // Times must rise strictly, so a repeated time is refused as well. The first point has no such
    // test, and a curve may begin at time 0.
    if (!motor.curve.empty() && !(time > motor.curve.back().time_s)) {
      std::ostringstream previous;
      previous << motor.curve.back().time_s;
      fail("the time " + std::string(fields[0]) + " s does not come after the time " +
           previous.str() + " s of the line before");
    }
    motor.curve.push_back({time, thrust});
    last_point_line_ = line_number_;
  }

  // Checks the motor whose curve has just ended. By then line_number_ is at the next header or the
  // end of the text, so the message takes the line of the motor's header or of its last point.
  void finish_motor() {
    if (motors_.empty()) return;
    const Motor& motor = motors_.back();
    if (motor.curve.empty()) {
      fail_at(motor.line, "motor " + motor.name +
                              " has no thrust curve; expected lines of a time (s) and a "
                              "thrust (N) after its header");
    }
    const std::string problem = curve_problem(motor);
    if (!problem.empty()) fail_at(last_point_line_, problem);
  }

  std::string_view text_;
  std::string_view file_name_;
  std::size_t position_ = 0;
  int line_number_ = 0;
  int last_point_line_ = 0;
  std::vector<Motor> motors_;
};

}  // namespace

// Appends to motor.delays_s as it goes, so after a false return the motor may hold part of the
// list and should be dropped, as read_header does by throwing.
bool read_delay_list(std::string_view field, char separator, Motor& motor) {
  std::size_t start = 0;
  bool any_number = false;
  while (start <= field.size()) {
    std::size_t end = field.find(separator, start);
    if (end == std::string_view::npos) end = field.size();
    const std::string_view item = trimmed(field.substr(start, end - start));
    if (item == "P" || item == "p") {
      motor.plugged = motor.plugged_listed = true;
    } else {
      // Read as the dialogue reads an entry, as the ejection delay it is
      // compared with is.
      const EntryReading reading = read_entry(item);
      // Both readings must succeed: the entry gives the value to keep, the plain decimal shows the
      // sign. The sign matters for separators other than '-', since a list split at '-' has none
      // left in its items.
      const DecimalReading plain = read_decimal(item);
      if (!reading.value || !plain || plain.value < 0) return false;
      motor.delays_s.push_back(*reading.value);
      any_number = true;
    }
    start = end + 1;
  }
  // "P" alone leaves plugged and plugged_listed true. "3-5-P" ends with plugged false,
  // plugged_listed true and the delays 3 and 5.
  if (any_number) motor.plugged = false;
  return true;
}

// The order of the tests matters: burn_time_s() takes the last point of the curve, which an empty
// curve does not have.
std::string curve_problem(const Motor& motor) {
  if (motor.curve.empty()) return "motor " + motor.name + " has no thrust curve";
  if (!(motor.burn_time_s() > 0)) {
    return "motor " + motor.name + " burns for no time; expected a last time above 0 s";
  }
  if (!std::isfinite(motor.total_impulse_ns()) || !(motor.total_impulse_ns() > 0)) {
    return "motor " + motor.name +
           " gives no impulse; expected a thrust above 0 N somewhere on its curve";
  }
  return {};
}

// Points (0.5 s, 10 N) and (1 s, 0 N) give 0.5 * 10 / 2 + 0.5 * 10 / 2 = 5 N s. A first point at
// time 0 adds a trapezoid of no width, so its thrust counts only from there to the next point.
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

std::vector<Motor> parse_rasp_motors(std::string_view text, std::string_view file_name) {
  return RaspReader(text, file_name).read();
}

// The extension wins over the content, in any case of letters. Only a name with neither extension
// has its text looked at, and a text of nothing but blanks then goes to the RASP reader, which
// reports that it holds no motor.
std::vector<Motor> parse_motors(std::string_view text, std::string_view file_name) {
  const std::string name = lower_trimmed(file_name);
  if (name.ends_with(".rse")) return parse_rse_motors(text, file_name);
  if (name.ends_with(".eng")) return parse_rasp_motors(text, file_name);
  std::string_view start = text;
  if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);  // a byte order mark
  const std::size_t first = start.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && start[first] == '<') {
    return parse_rse_motors(text, file_name);
  }
  return parse_rasp_motors(text, file_name);
}

namespace {

// A file read once: its motors, or the message of why it could not be.
struct ReadFile {
  // Null exactly when failure is set.
  std::shared_ptr<const std::vector<Motor>> motors;
  std::optional<std::string> failure;
};

std::string motor_names(const std::vector<Motor>& motors) {
  std::string names;
  for (const Motor& motor : motors) names += (names.empty() ? "" : ", ") + motor.name;
  return names;
}

}  // namespace

std::optional<std::vector<Motor>> try_read_motors(const std::string& path, std::string& problem) {
  const std::optional<std::string> text =
      try_read_input_file(path, motor_file_limit, "a motor file", problem);
  if (!text) return std::nullopt;
  // Only a Failure becomes a message; other exceptions, such as running out of memory, pass
  // through to the caller.
  try {
    return parse_motors(*text, path);
  } catch (const Failure& failure) {
    problem = failure.what();
    return std::nullopt;
  }
}

// Failures are kept like motors, so a bad file is read once and gives the same message again, even
// if it has changed on disk since.
std::shared_ptr<const std::vector<Motor>> read_motor_file(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, ReadFile> files;
  {
    std::lock_guard lock(mutex);
    auto found = files.find(path);
    if (found != files.end()) {
      if (found->second.failure) fail_input_output(*found->second.failure);
      return found->second.motors;
    }
  }
  // Read outside the lock: the guards make sure that no read waits.
  ReadFile read;
  std::string problem;
  if (std::optional<std::vector<Motor>> motors = try_read_motors(path, problem)) {
    read.motors = std::make_shared<const std::vector<Motor>>(std::move(*motors));
  } else {
    read.failure = problem;
  }
  std::lock_guard lock(mutex);
  // Two threads may both have read the same new path. emplace keeps the entry that came first and
  // drops the other, so both callers share one vector.
  const ReadFile& kept = files.emplace(path, std::move(read)).first->second;
  if (kept.failure) fail_input_output(*kept.failure);
  return kept.motors;
}

namespace {

// A path as a user writes one, rather than a motor's name.
bool looks_like_path(std::string_view reference) {
  const std::string lower = lower_trimmed(reference);
  return reference.find('/') != std::string_view::npos || lower.ends_with(".eng") ||
         lower.ends_with(".rse");
}

}  // namespace

std::shared_ptr<const Motor> load_motor(std::string_view reference) {
  std::string path(reference);
  std::string name;
  // Existing files come first: a file whose own name holds a ':' is found whole before the text is
  // split, and a file named like a motor hides the motor of that name. A path that is missing but
  // looks like one goes on to read_motor_file, so that the message is about the file and not about
  // an unknown motor.
  if (path_kind(path) == PathKind::missing) {
    const std::size_t colon = reference.rfind(':');
    // The split is at the last ':', so earlier ones may belong to the path.
    if (colon != std::string_view::npos && path_kind(path.substr(0, colon)) != PathKind::missing) {
      path = std::string(reference.substr(0, colon));
      name = std::string(reference.substr(colon + 1));
    } else if (!looks_like_path(reference)) {
      return find_motor(reference);
    }
  }
  const std::shared_ptr<const std::vector<Motor>> file = read_motor_file(path);
  const std::vector<Motor>& motors = *file;
  // The motor within the file's, which it keeps.
  const auto shared = [&file](const Motor& motor) {
    // Points at one motor but shares ownership of the whole vector, which therefore lives as long
    // as the motor is held, without a copy.
    return std::shared_ptr<const Motor>(file, &motor);
  };
  // "FILE.eng:" with nothing after the colon counts as giving no name.
  if (name.empty()) {
    if (motors.size() == 1) return shared(motors.front());
    fail_usage(path + " holds " + std::to_string(motors.size()) + " motors (" +
               motor_names(motors) + "); pick one with " + path + ":NAME");
  }
  // An exact name wins over the looser match below, and of several motors with that same name the
  // first in the file is taken.
  for (const Motor& motor : motors) {
    if (motor.name == name) return shared(motor);
  }
  // Else as a name is matched in the motor folders: any case, with a delay.
  std::vector<CatalogueMotor> candidates;
  for (const Motor& motor : motors) {
    // Added before it is tested because the match needs the maker's usual name, and taken off
    // again if it fails. Several that remain are left to pick_motor.
    candidates.push_back({shared(motor), manufacturer_name(motor.manufacturer), path});
    if (!match_motor(motor, candidates.back().manufacturer, split_motor_name(name)).matches) {
      candidates.pop_back();
    }
  }
  if (candidates.empty()) {
    fail_usage(path + " holds no motor named " + name + "; its motors: " + motor_names(motors));
  }
  return pick_motor(candidates, name, "in " + path);
}

// With the folder "batch", "C6.eng:C6" becomes "batch/C6.eng:C6", whether or not the file exists,
// so a message about it names the joined path. "C6-5" stays as it is unless the folder holds
// something of that name.
std::string motor_reference_in(const std::filesystem::path& folder, const std::string& reference) {
  if (folder.empty() || !std::filesystem::path(reference).is_relative()) return reference;
  const std::string joined = (folder / reference).string();
  const std::size_t colon = joined.rfind(':');
  const bool file_there =
      path_kind(joined) != PathKind::missing ||
      (colon != std::string::npos && path_kind(joined.substr(0, colon)) != PathKind::missing);
  return file_there || looks_like_path(reference) ? joined : reference;
}

}  // namespace volo::vsim
