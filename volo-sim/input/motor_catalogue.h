// Motors by name: the motor files (.eng, .rse) of the folders given with
// --motor-dir and in VOLO_MOTORS, read once per process when a name is first
// looked up, and matched by designation and maker as rocketeers write them.
//
// Matching: a name is a designation, alone or after the maker ("C6-5",
// "Estes C6-5", "AT J570W"), compared without regard to case. The
// designation matches a motor's with or without one of its listed delays
// (C6, C6-5 for a C6 listing 0-3-5-7; C6-P for a plugged one); the maker
// matches in full or by its usual abbreviation (Estes/ES, AeroTech/AT,
// Cesaroni/CTI, Quest/Q, Apogee/AP, Klima/KL, WECO/SF). The same motor found
// in several files (a .eng and its .rse) is one motor; of motors that differ,
// a name matching several is ambiguous.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "volo-sim/input/motor_file.h"

namespace volo::vsim {

// The folders named on the command line, in order; each must be a folder.
// Looked in before those of VOLO_MOTORS.
void add_motor_folder(const std::string& folder);
// Those, then VOLO_MOTORS's (a ':'-separated list; entries that are no
// folder are passed over, as a search path's are).
std::vector<std::string> motor_folders();

struct CatalogueMotor {
  std::shared_ptr<const Motor> motor;
  std::string manufacturer;  // the maker's usual name: "Estes" for ES
  std::string file;          // the path it was read from
};

struct MotorCatalogue {
  std::vector<std::string> folders;
  std::vector<CatalogueMotor> motors;  // folder by folder, files by name, motors in file order
  std::vector<std::string> problems;   // a line for each file that could not be read
};

// The catalogue of the folders, made on first use (safe on any thread).
const MotorCatalogue& motor_catalogue();

// The motor files of the folders, read anew: what motor_catalogue() keeps.
// Only files named *.eng and *.rse (any case) are read; a file that is no
// regular file or is longer than a motor file could be is passed over
// unread, with a problem.
MotorCatalogue scan_motor_folders(const std::vector<std::string>& folders);

// The maker's usual name for any of its names and abbreviations, or the text
// as written for a maker not known.
std::string manufacturer_name(std::string_view maker);

// Whether the text is one of the names of a maker known by several names.
bool is_known_manufacturer(std::string_view maker);
// Whether the two texts name the same maker (Estes and ES; other makers'
// names compared without regard to case, blanks and punctuation).
bool same_manufacturer(std::string_view a, std::string_view b);

// What a name asks for: a maker (may be empty) and a designation.
struct MotorName {
  std::string maker;
  std::string designation;
};
MotorName split_motor_name(std::string_view name);

// How a motor answers a name: not at all, by its designation, or by its
// designation with one of its delays (which the name then chooses).
struct MotorMatch {
  bool matches = false;
  bool delay_chosen = false;
  std::vector<Single> delays_s;  // the chosen delay (none when plugged)
  bool plugged = false;
};
MotorMatch match_motor(const Motor& motor, std::string_view manufacturer, const MotorName& name);

// The motor the name matches among `motors`, with the delay it chooses, if
// any (then the motor's only listed delay, and its name says it: "C6-5").
// A name that matches no motor, or several that differ, is a Failure
// (usage) whose message says which are nearest, or lists the candidates;
// `where` says where they were looked for ("in the motor folders (...)").
std::shared_ptr<const Motor> pick_motor(const std::vector<CatalogueMotor>& motors,
                                        std::string_view name, const std::string& where);

// The motor of that name in the catalogue's folders.
std::shared_ptr<const Motor> find_motor(std::string_view name);

// The impulse class of a total impulse: A up to 2.5 N s, each letter after
// it twice the one before; below A, 1/2A, 1/4A and 1/8A.
std::string impulse_class(double total_impulse_ns);

// The delays as a RASP header writes them: "0-3-5-7", "P", or "" for none.
std::string delays_text(const Motor& motor);

}  // namespace volo::vsim
