#include "volo-sim/input/motor_catalogue.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <span>
#include <thread>

#include "volo-sim/input/entry.h"
#include "volo-sim/input/input_file.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/text.h"

namespace volo::vsim {
namespace {

// The environment variable of the motor folders, a ':'-separated list.
constexpr const char* folders_variable = "VOLO_MOTORS";

// The files are read on a thread for every this many, up to the limit: a
// thread costs about what reading a few files does.
constexpr std::size_t files_per_thread = 32;
constexpr std::size_t scan_thread_limit = 8;

// How many candidates or near names a message lists, so that it stays a
// line a person reads.
constexpr std::size_t listed_at_most = 8;

// The makers whose motors rocketeers fly most, by their usual name, then the
// other names and abbreviations that motor files and people write for them
// (as keys: lower case, letters and digits only).
struct Maker {
  std::string_view name;
  std::span<const std::string_view> keys;
};
constexpr std::string_view estes[] = {"estes", "es", "estesindustries", "estescox"};
constexpr std::string_view aerotech[] = {"aerotech", "at", "aerotechrcs",
                                         "aerotechconsumeraerospace"};
constexpr std::string_view cesaroni[] = {"cesaroni", "cti", "cesaronitechnology",
                                         "cesaronitechnologyinc"};
constexpr std::string_view quest[] = {"quest", "q", "questaerospace"};
constexpr std::string_view apogee[] = {"apogee", "ap", "apogeecomponents"};
constexpr std::string_view klima[] = {"klima", "kl", "raketenmodellbauklima",
                                      "raketenmodellbauklimagmbh"};
constexpr std::string_view weco[] = {"weco", "sf", "sachsenfeuerwerk", "wecofeuerwerk",
                                     "sachsenfeuerwerkwecofeuerwerk"};
constexpr Maker makers[] = {
    {"Estes", estes},   {"AeroTech", aerotech}, {"Cesaroni", cesaroni}, {"Quest", quest},
    {"Apogee", apogee}, {"Klima", klima},       {"WECO", weco},
};

// A maker's name as it is compared: lower case, letters and digits only.
std::string maker_key(std::string_view maker) {
  std::string key;
  for (char c : maker) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
  }
  return key;
}

std::string lower(std::string_view text) { return lower_trimmed(text); }

// The designation without a trailing "-D" whose D is one of its listed
// delays ("D12-5" listing 5 is the D12), in lower case.
std::string base_designation(const Motor& motor) {
  const std::string name = lower(motor.name);
  const std::size_t dash = name.rfind('-');
  if (dash == std::string::npos || dash == 0) return name;
  const std::string_view suffix = std::string_view(name).substr(dash + 1);
  if (suffix == "p" && motor.plugged_listed) return name.substr(0, dash);
  const EntryReading delay = read_entry(suffix);
  for (Single listed : motor.delays_s) {
    if (delay.value && delay.value->bits() == listed.bits()) return name.substr(0, dash);
  }
  return name;
}

bool same_motor(const CatalogueMotor& a, const CatalogueMotor& b) {
  const Motor& x = *a.motor;
  const Motor& y = *b.motor;
  const auto same_curve = [&] {
    return std::equal(x.curve.begin(), x.curve.end(), y.curve.begin(), y.curve.end(),
                      [](const ThrustPoint& p, const ThrustPoint& q) {
                        return p.time_s == q.time_s && p.thrust_n == q.thrust_n;
                      });
  };
  const auto same_delays = [&] {
    return std::equal(x.delays_s.begin(), x.delays_s.end(), y.delays_s.begin(), y.delays_s.end(),
                      [](Single p, Single q) { return p.bits() == q.bits(); });
  };
  return maker_key(a.manufacturer) == maker_key(b.manufacturer) && lower(x.name) == lower(y.name) &&
         x.diameter_mm == y.diameter_mm && x.length_mm == y.length_mm &&
         x.propellant_g == y.propellant_g && x.loaded_g == y.loaded_g &&
         x.plugged_listed == y.plugged_listed && same_delays() && same_curve();
}

// "Estes C6 (motors/estes.eng)".
std::string described(const CatalogueMotor& m, bool with_file) {
  std::string text = m.manufacturer.empty() ? m.motor->name : m.manufacturer + " " + m.motor->name;
  if (with_file) text += " (" + m.file + ")";
  return text;
}

std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < listed_at_most; ++i) {
    text += (i == 0 ? "" : ", ") + items[i];
  }
  if (items.size() > listed_at_most) {
    text += " and " + std::to_string(items.size() - listed_at_most) + " more";
  }
  return text;
}

// For a name of a designation and a delay ("C6-4"), each motor of that
// designation with the delays it lists: "Estes C6 lists 0-3-5-7".
std::vector<std::string> delays_of_designation(const std::vector<CatalogueMotor>& motors,
                                               const MotorName& name) {
  std::vector<std::string> listing;
  const std::string wanted = lower(name.designation);
  const std::size_t dash = wanted.rfind('-');
  if (dash == std::string::npos) return listing;
  for (const CatalogueMotor& m : motors) {
    if (!name.maker.empty() && !same_manufacturer(m.manufacturer, name.maker)) continue;
    if (base_designation(*m.motor) != wanted.substr(0, dash)) continue;
    const std::string delays = delays_text(*m.motor);
    const std::string text =
        described(m, false) + (delays.empty() ? " lists none" : " lists " + delays);
    if (std::find(listing.begin(), listing.end(), text) == listing.end()) listing.push_back(text);
  }
  return listing;
}

// The motors whose designation is nearest to the name's; one of another
// maker than the one named counts as a letter further away.
std::vector<std::string> nearest_motors(const std::vector<CatalogueMotor>& motors,
                                        const MotorName& name) {
  const std::string wanted = lower(name.designation);
  std::size_t best = std::string::npos;
  std::vector<std::string> nearest;
  for (const CatalogueMotor& m : motors) {
    const std::size_t distance =
        edit_distance(wanted, base_designation(*m.motor)) +
        (!name.maker.empty() && !same_manufacturer(m.manufacturer, name.maker) ? 1 : 0);
    const std::string text = described(m, false);
    if (distance < best) {
      best = distance;
      nearest.clear();
    }
    if (distance == best && std::find(nearest.begin(), nearest.end(), text) == nearest.end()) {
      nearest.push_back(text);
    }
  }
  return nearest;
}

// A name that matches nothing: the delays its designation's motors list, or
// the motors nearest to it.
[[noreturn]] void fail_not_found(const std::vector<CatalogueMotor>& motors, const MotorName& name,
                                 std::string_view text, const std::string& where) {
  const std::string start = "no motor '" + std::string(text) + "' " + where;
  const std::vector<std::string> delays = delays_of_designation(motors, name);
  if (!delays.empty()) fail_usage(start + ": no such delay; " + listed(delays));
  const std::vector<std::string> nearest = nearest_motors(motors, name);
  if (nearest.empty()) fail_usage(start + "; they hold no motor");
  fail_usage(start + "; the nearest: " + listed(nearest));
}

struct Folders {
  std::mutex mutex;
  std::vector<std::string> command_line;
};
Folders& folders_given() {
  static Folders folders;
  return folders;
}

}  // namespace

void add_motor_folder(const std::string& folder) {
  const PathKind kind = path_kind(folder);
  if (kind != PathKind::folder) {
    fail_input_output(folder + ": " +
                      (kind == PathKind::missing ? std::string("does not exist; expected ")
                                                 : "is no folder; expected ") +
                      "a folder of motor files (.eng, .rse) for --motor-dir");
  }
  Folders& folders = folders_given();
  std::lock_guard lock(folders.mutex);
  folders.command_line.push_back(folder);
}

std::vector<std::string> motor_folders() {
  std::vector<std::string> folders;
  {
    Folders& given = folders_given();
    std::lock_guard lock(given.mutex);
    folders = given.command_line;
  }
  if (const char* variable = std::getenv(folders_variable)) {
    std::string_view list = variable;
    while (!list.empty()) {
      const std::size_t colon = std::min(list.find(':'), list.size());
      const std::string folder(list.substr(0, colon));
      list.remove_prefix(std::min(colon + 1, list.size()));
      if (!folder.empty() && path_kind(folder) == PathKind::folder) folders.push_back(folder);
    }
  }
  // A folder named twice is looked in once, where it is first named.
  std::vector<std::string> unique;
  for (std::string& folder : folders) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (std::find(unique.begin(), unique.end(), folder) == unique.end()) unique.push_back(folder);
  }
  return unique;
}

MotorCatalogue scan_motor_folders(const std::vector<std::string>& folders) {
  MotorCatalogue catalogue;
  catalogue.folders = folders;
  // The files' paths in order, folder by folder and by name.
  std::vector<std::string> paths;
  for (const std::string& folder : folders) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
      catalogue.problems.push_back(folder + ": cannot be read as a folder of motor files");
      continue;
    }
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = lower(entry->d_name);
      if (name.ends_with(".eng") || name.ends_with(".rse")) names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) paths.push_back(folder + "/" + name);
  }
  // Read side by side, each into its own place: the order stays the paths'.
  struct Read {
    std::optional<std::vector<Motor>> motors;
    std::string problem;
  };
  std::vector<Read> read(paths.size());
  std::atomic<std::size_t> next = 0;
  const auto work = [&] {
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      read[i].motors = try_read_motors(paths[i], read[i].problem);
    }
  };
  const std::size_t threads =
      std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()),
                             paths.size() / files_per_thread + 1, scan_thread_limit});
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();

  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!read[i].motors) {
      catalogue.problems.push_back(std::move(read[i].problem));
      continue;
    }
    const auto file = std::make_shared<const std::vector<Motor>>(std::move(*read[i].motors));
    for (const Motor& motor : *file) {
      catalogue.motors.push_back({std::shared_ptr<const Motor>(file, &motor),
                                  manufacturer_name(motor.manufacturer), paths[i]});
    }
  }
  return catalogue;
}

const MotorCatalogue& motor_catalogue() {
  static const MotorCatalogue catalogue = scan_motor_folders(motor_folders());
  return catalogue;
}

std::string manufacturer_name(std::string_view maker) {
  const std::string key = maker_key(maker);
  for (const Maker& known : makers) {
    if (std::find(known.keys.begin(), known.keys.end(), key) != known.keys.end()) {
      return std::string(known.name);
    }
  }
  return std::string(trimmed(maker));
}

bool is_known_manufacturer(std::string_view maker) {
  const std::string key = maker_key(maker);
  return std::any_of(std::begin(makers), std::end(makers), [&](const Maker& known) {
    return std::find(known.keys.begin(), known.keys.end(), key) != known.keys.end();
  });
}

bool same_manufacturer(std::string_view a, std::string_view b) {
  return maker_key(manufacturer_name(a)) == maker_key(manufacturer_name(b));
}

MotorName split_motor_name(std::string_view name) {
  name = trimmed(name);
  const std::size_t blank = name.find_last_of(" \t");
  if (blank == std::string_view::npos) return {"", std::string(name)};
  return {std::string(trimmed(name.substr(0, blank))), std::string(name.substr(blank + 1))};
}

MotorMatch match_motor(const Motor& motor, std::string_view manufacturer, const MotorName& name) {
  MotorMatch match;
  if (!name.maker.empty() && !same_manufacturer(name.maker, manufacturer)) return match;
  const std::string wanted = lower(name.designation);
  const std::string base = base_designation(motor);
  if (wanted == lower(motor.name) || wanted == base) {
    match.matches = true;
    return match;
  }
  if (!wanted.starts_with(base + "-")) return match;
  const std::string_view delay = std::string_view(wanted).substr(base.size() + 1);
  if (delay == "p") {
    match.matches = match.delay_chosen = match.plugged = motor.plugged_listed;
    return match;
  }
  const EntryReading reading = read_entry(delay);
  for (Single listed : motor.delays_s) {
    if (reading.value && reading.value->bits() == listed.bits()) {
      match.matches = match.delay_chosen = true;
      match.delays_s = {listed};
      return match;
    }
  }
  return match;
}

std::shared_ptr<const Motor> pick_motor(const std::vector<CatalogueMotor>& motors,
                                        std::string_view text, const std::string& where) {
  const MotorName name = split_motor_name(text);
  // The motors that match, the same motor of several files counted once.
  std::vector<std::pair<const CatalogueMotor*, MotorMatch>> found;
  for (const CatalogueMotor& m : motors) {
    MotorMatch match = match_motor(*m.motor, m.manufacturer, name);
    if (!match.matches) continue;
    const bool again = std::any_of(found.begin(), found.end(),
                                   [&](const auto& f) { return same_motor(*f.first, m); });
    if (!again) found.emplace_back(&m, std::move(match));
  }
  if (found.empty()) fail_not_found(motors, name, text, where);
  if (found.size() > 1) {
    std::vector<std::string> candidates;
    for (const auto& f : found) candidates.push_back(described(*f.first, true));
    // Two of the same maker and designation are told apart by their files.
    const CatalogueMotor& first = *found[0].first;
    const CatalogueMotor& second = *found[1].first;
    const bool same_name = maker_key(first.manufacturer) == maker_key(second.manufacturer) &&
                           lower(first.motor->name) == lower(second.motor->name);
    fail_usage("motor '" + std::string(text) + "' is ambiguous " + where + ": it matches " +
               listed(candidates) + "; expected one of them, " +
               (same_name ? "by its file, such as '" + first.file + ":" + first.motor->name + "'"
                          : "named with its maker, such as '" + described(first, false) + "'"));
  }
  const auto& [chosen, match] = found.front();
  if (!match.delay_chosen) return chosen->motor;
  // The motor with the delay the name chose as its only one.
  auto motor = std::make_shared<Motor>(*chosen->motor);
  motor->delays_s = match.delays_s;
  motor->plugged = motor->plugged_listed = match.plugged;
  motor->name = chosen->motor->name + "-" + (match.plugged ? "P" : delays_text(*motor));
  return motor;
}

std::shared_ptr<const Motor> find_motor(std::string_view name) {
  const MotorCatalogue& catalogue = motor_catalogue();
  if (catalogue.folders.empty()) {
    fail_usage("no motor file '" + std::string(name) +
               "', and no motor folder to look the name up in; expected a motor file (.eng or "
               ".rse), or a motor's name with --motor-dir DIR or " +
               folders_variable + " naming folders of motor files");
  }
  // Each name once per process: a batch may name the same motor in every row.
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const Motor>, std::less<>> picked;
  {
    std::lock_guard lock(mutex);
    if (auto found = picked.find(name); found != picked.end()) return found->second;
  }
  std::string where = "in the motor folders (" + listed(catalogue.folders) + ")";
  if (!catalogue.problems.empty()) {
    where += ", where " + std::to_string(catalogue.problems.size()) + " file" +
             (catalogue.problems.size() == 1 ? "" : "s") +
             " could not be read (volo-sim motors says why)";
  }
  std::shared_ptr<const Motor> motor = pick_motor(catalogue.motors, name, where);
  std::lock_guard lock(mutex);
  return picked.emplace(std::string(name), std::move(motor)).first->second;
}

std::string impulse_class(double total_impulse_ns) {
  // The classes of the motor code: class A's impulse is up to 2.5 N s, and
  // each letter's upper bound is twice the one before (B to 5, C to 10, ...);
  // the fractions of A halve it likewise.
  constexpr double class_a_top_ns = 2.5;
  if (total_impulse_ns <= class_a_top_ns / 4) {
    return total_impulse_ns <= class_a_top_ns / 8 ? "1/8A" : "1/4A";
  }
  if (total_impulse_ns <= class_a_top_ns / 2) return "1/2A";
  char letter = 'A';
  for (double top = class_a_top_ns; total_impulse_ns > top && letter < 'Z'; top *= 2) ++letter;
  return std::string(1, letter);
}

std::string delays_text(const Motor& motor) {
  std::string text;
  for (Single delay : motor.delays_s) {
    if (!text.empty()) text += '-';
    append_number(text, delay);
  }
  if (motor.plugged_listed) text += text.empty() ? "P" : "-P";
  return text;
}

}  // namespace volo::vsim
