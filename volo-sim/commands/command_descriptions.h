// The commands and options of volo-sim, described once, as data: the command
// line (CLI11's options and their checks), each command's --help and the
// manual page are all made from these descriptions.
//
// A new option is one more OptionInfo in the table (command_descriptions.cpp)
// naming the commands that take it, and one line in each of those commands
// binding it to where its value goes (CommandLine::option and its kin).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace volo::vsim {

enum class Command { fly, batch, sweep, fit_drag, disperse, motors, design };

// A set of commands.
class Commands {
 public:
  constexpr Commands(std::initializer_list<Command> commands) {
    for (Command c : commands) bits_ |= bit(c);
  }
  static constexpr Commands all() {
    return {Command::fly,      Command::batch,    Command::sweep, Command::fit_drag,
            Command::disperse, Command::motors, Command::design};
  }
  // The commands that fly.
  static constexpr Commands flights() {
    return {Command::fly, Command::batch, Command::sweep, Command::fit_drag, Command::disperse};
  }
  constexpr bool has(Command c) const { return (bits_ & bit(c)) != 0; }
  constexpr bool operator==(const Commands&) const = default;

 private:
  static constexpr unsigned bit(Command c) { return 1u << static_cast<unsigned>(c); }
  unsigned bits_ = 0;
};

struct CommandInfo {
  Command command;
  std::string_view name;                       // "fit-drag"
  std::string_view arguments;                  // the synopsis after the name and [OPTIONS]
  std::string_view summary;                    // one sentence
  std::string_view details;                    // paragraphs, separated by an empty line
  std::span<const std::string_view> examples;  // each a whole command line
};

// Where an option is listed, in this order.
enum class Section { quantities, motor, design, model, study, output, pictures, running };
std::string_view section_title(Section section);

// Every member has its default, so that the table names only what it needs.
struct OptionInfo {
  std::string_view name{};          // "every": the option --every; a positional's name
  std::string_view value{};         // "N", as the help shows the value; empty: a flag
  std::string_view help{};          // what it gives
  std::string_view default_text{};  // the value without the option; empty: none to say
  // A whole number from minimum to maximum when maximum is not 0.
  std::uint64_t minimum = 0;
  std::uint64_t maximum = 0;
  std::span<const std::string_view> choices{};  // one of these when not empty
  Commands commands = Commands::all();
  Section section = Section::running;
  bool positional = false;
  bool repeated = false;  // may be given more than once
  // The models that read it (by name); none named: every model.
  std::array<std::string_view, 3> models{};
  std::string_view range_text{};  // a number's physical range, as the help says it
};

// Whether the model named `model` reads the option.
bool read_by(const OptionInfo& option, std::string_view model);
// "--model physical": the models that read an option, as a message names them.
std::string models_text(const OptionInfo& option);

// In the order of `volo-sim --help`.
std::span<const CommandInfo> command_infos();
const CommandInfo& command_info(Command command);
// Every option, the quantities' made from their QuantityInfo, in the order
// each command's --help lists them.
std::span<const OptionInfo> option_infos();
// The option of this name; there is one (a missing one is a programming error).
const OptionInfo& option_info(std::string_view name);
// The option of this name that `command` takes: two commands may take
// options of the same name that mean different things (fly's --diameter is
// the rocket's, motors' the motor's).
const OptionInfo& option_info(std::string_view name, Command command);

// "--every" or a positional's name.
std::string option_flag(const OptionInfo& option);
// The help text of an option: what it gives, then its range and default.
std::string option_help(const OptionInfo& option);
// A command's details, with the names that come from the models' own
// descriptions (their columns, variables) filled in.
std::string command_details(const CommandInfo& command);
// The help's text after the options of a command (or of the program for
// none): its details and examples, lines filled to `width` columns.
std::string help_footer(const CommandInfo* command, std::size_t width = 79);

// The program's description and exit statuses, as --help and the manual say them.
extern const std::string_view program_description;
extern const std::string_view exit_status_text;

// The manual page volo-sim(1), in roff.
std::string manual_page();

}  // namespace volo::vsim
