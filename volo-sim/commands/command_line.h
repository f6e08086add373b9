// The command line of volo-sim: one CLI11 application with a subcommand per
// command. Each command is added by its own add_<command>_command function
// (commands.h), which binds its options and sets its callback; every command
// and option, its help, value text, default and check come from their
// descriptions (command_descriptions.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/arithmetic.h"
#include "volo-sim/commands/command_descriptions.h"
#include "volo-sim/input/quantities.h"
#include "volo-sim/models/flight_model.h"
#include "volo-sim/output/record_writer.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace volo::vsim {

struct PictureOptions;

inline constexpr const char* program_name = "volo-sim";
inline constexpr const char* program_version = "1.0";

// The options shared by the commands, as given, and the arithmetic of the
// flights, chosen once for the process before any command runs.
struct CommonOptions {
  std::optional<OutputFormat> format;
  Units units = Units::metric;  // of the table format
  std::optional<unsigned> jobs;
  ArithmeticKind arithmetic = ArithmeticKind::software;

  // --format as given, else table on a terminal (or when the command's
  // default is table), else csv.
  OutputFormat format_or(bool table_by_default) const;
  // --jobs as given, else the number of cores.
  unsigned threads() const;
};

// The texts of a flight's inputs as the command line gives them: the
// quantities, --model and the models' own options.
struct ModelTexts {
  QuantityTexts quantities;
  std::optional<std::string> model;
  OptionTexts options;
};

// One command on the command line: its CLI11 subcommand made from its
// description, and its options added from theirs. A command can only add
// options described as its own.
class CommandLine {
 public:
  CommandLine(CLI::App& app, Command command, CommonOptions& common);

  CLI::App& app() { return *app_; }
  Command command() const { return command_; }

  // The described option `name`; its text goes to `store`.
  CLI::Option* option(std::string_view name, std::function<void(const std::string&)> store);
  CLI::Option* text(std::string_view name, std::string& target);
  CLI::Option* text(std::string_view name, std::optional<std::string>& target);
  // A repeated option or a positional taking several values.
  CLI::Option* texts(std::string_view name, std::vector<std::string>& target);
  CLI::Option* flag(std::string_view name, bool& target);
  // A whole number within the described range.
  CLI::Option* number(std::string_view name, std::uint64_t& target);
  CLI::Option* number(std::string_view name, int& target);

  // The quantities this command takes (--burn ... --drag), their values in
  // order, --motor, --motor-dir and --rocket.
  void quantities(QuantityTexts& texts);
  // --motor-dir, as often as given: the folders a motor's name is looked up in.
  void motor_folders();
  // The quantities, --model and every model's own options.
  void model_options(ModelTexts& texts);
  // --plot FILE and --plot-size WxH, and --chart with --width N for the
  // commands that draw in the terminal.
  void picture_options(PictureOptions& options);
  // --format alone, into the common options (for a command that flies
  // nothing).
  void format_option();
  // The options every command takes, into the common options: --format,
  // --units and --jobs (a new option of every command is added here).
  void common_options();

 private:
  CLI::Option* describe(CLI::Option* option, const OptionInfo& info);
  const OptionInfo& own(std::string_view name) const;

  CLI::App* app_;
  Command command_;
  CommonOptions& common_;
};

// The name of the model `texts` ask for, once the command line is read: an
// option given that the model does not read (--wind without --model
// physical, --every with it) is a usage error naming the model that does.
std::string_view chosen_model(CLI::App& command, const ModelTexts& texts);

// A line on standard error for each quantity that looks written in other
// units (unit_hints); the flight flies as given.
void hint_units(const Quantities& quantities);

// The arithmetic of the flights as the environment asks for it: the software
// one when NO87 is in the environment (as for volo), else the coprocessor
// where there is one.
ArithmeticKind arithmetic_from_environment();

}  // namespace volo::vsim
