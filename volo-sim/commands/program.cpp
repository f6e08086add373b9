// The program: its command line parsed, the command run, every failure
// reported as one line on standard error and turned into the exit status.
#include "volo-sim/commands/program.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <sstream>

#include "volo-sim/commands/command_descriptions.h"
#include "volo-sim/commands/command_line.h"
#include "volo-sim/commands/commands.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/output/text.h"

namespace volo::vsim {
namespace {

// One line on standard error.
void report(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
}

// Where a usage error sends the user.
std::string see_help(std::string_view command) {
  return " (see volo-sim " + (command.empty() ? std::string() : std::string(command) + " ") +
         "--help)";
}

// The described option typed as `flag`, if any.
const OptionInfo* option_typed(std::string_view flag) {
  for (const OptionInfo& info : option_infos()) {
    if (!info.positional && option_flag(info) == flag) return &info;
  }
  return nullptr;
}

// The option of `command` nearest to a mistyped one, if one is near enough
// (at most two letters wrong).
std::optional<std::string> nearest_option(std::string_view typed, std::string_view command) {
  typed = typed.substr(0, typed.find('='));
  const CommandInfo* info = nullptr;
  for (const CommandInfo& c : command_infos()) {
    if (c.name == command) info = &c;
  }
  std::optional<std::string> nearest;
  std::size_t best = 3;
  for (const OptionInfo& option : option_infos()) {
    if (option.positional || (info != nullptr && !option.commands.has(info->command))) continue;
    const std::string flag = option_flag(option);
    const std::size_t distance = edit_distance(typed, flag);
    if (distance < best) {
      best = distance;
      nearest = flag;
    }
  }
  return nearest;
}

// CLI11's own messages as one line in the program's words: what was typed,
// in single quotes, and what was expected.
std::string usage_message(const CLI::ParseError& error, std::string_view command) {
  std::string message = error.what();
  for (char& c : message) {
    if (c == '\n') c = ' ';
  }
  while (!message.empty() && message.back() == ' ') message.pop_back();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // "The following argument(s) was (were) not expected: A B"
    const std::size_t colon = message.find(": ");
    if (colon != std::string::npos) {
      std::string first = message.substr(colon + 2);
      first = first.substr(0, first.find(' '));
      if (first.starts_with("-")) {
        const std::optional<std::string> nearest = nearest_option(first, command);
        return "unknown option '" + first + "'" +
               (nearest ? "; did you mean '" + *nearest + "'?" : std::string());
      }
      for (const CommandInfo& info : command_infos()) {
        if (info.name != command) continue;
        return "unexpected value '" + first + "'; expected volo-sim " + std::string(info.name) +
               " [OPTIONS] " + std::string(info.arguments);
      }
      return "unexpected value '" + first + "'";
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // "--every: At Most 1 required but received 2"; "--vary: 1 required TEXT missing"
    const std::string flag = message.substr(0, message.find(": "));
    if (message.find("At Most") != std::string::npos) {
      return flag + " is given more than once; give it once";
    }
    if (const OptionInfo* info = option_typed(flag); info != nullptr && !info->value.empty()) {
      return flag + " is given without its value; expected " + flag + " " +
             std::string(info->value);
    }
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    // "--vary is required"
    const std::string flag = message.substr(0, message.find(' '));
    if (const OptionInfo* info = option_typed(flag); info != nullptr && !info->value.empty()) {
      return flag + " is required; expected " + flag + " " + std::string(info->value);
    }
  }
  if (message.empty()) message = "the arguments cannot be read";
  return message;
}

// CLI11's help with its texts filled to the width of a terminal.
class HelpFormatter : public CLI::Formatter {
 public:
  static constexpr std::size_t width = 79;

  HelpFormatter() {
    column_width(30);
    label("SUBCOMMAND", "COMMAND");
    label("Subcommands", "Commands");
  }
  std::string make_option_desc(const CLI::Option* option) const override {
    return filled(option->get_description(), width - get_column_width());
  }
  std::string make_subcommand(const CLI::App* command) const override {
    std::stringstream out;
    CLI::detail::format_help(out, command->get_display_name(true),
                             filled(command->get_description(), width - get_column_width()),
                             get_column_width());
    return out.str();
  }
  std::string make_description(const CLI::App* app) const override {
    return filled(app->get_description(), width) + "\n";
  }
};

std::string command_names(std::string_view last_joint) {
  std::string names;
  const std::span<const CommandInfo> commands = command_infos();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (i != 0) names += i + 1 == commands.size() ? std::string(last_joint) : ", ";
    names += commands[i].name;
  }
  return names;
}

}  // namespace

std::optional<std::string_view> nearest_command(std::string_view name) {
  std::optional<std::string_view> nearest;
  std::size_t best = 3;  // at most two letters wrong
  for (const CommandInfo& command : command_infos()) {
    const std::size_t distance = edit_distance(name, command.name);
    if (distance < best && distance < command.name.size()) {
      best = distance;
      nearest = command.name;
    }
  }
  return nearest;
}

int run_command_line(int argc, char** argv) {
  // A write past a file-size limit fails with EFBIG and is reported, instead
  // of the signal ending the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  standard_output();  // sets the output's buffer before anything is written
  CommonOptions common;
  // Chosen once, for the process: the entries are read with it as well as
  // the flights flown.
  common.arithmetic = arithmetic_from_environment();
  select_arithmetic(common.arithmetic);

  CLI::App app(std::string(program_description), program_name);
  app.formatter(std::make_shared<HelpFormatter>());
  app.footer(help_footer(nullptr));
  app.set_help_flag("--help", "shows the commands, with examples");
  app.set_version_flag("--version", std::string(program_name) + " " + program_version,
                       "shows the version");
  bool manual = false;
  app.add_flag("--manual", manual)->group("");  // writes the manual page (hidden)
  app.require_subcommand(0, 1);

  // The command is the first argument that is not an option of the program.
  std::string_view command;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("-")) continue;
    command = argument;
    break;
  }
  // Only the command run is made with its options; the others are listed
  // by their names and summaries for the program's help. A run then builds
  // and touches no more than it needs (it starts in the time of a small
  // program, in little memory).
  using Add = void (*)(CLI::App&, CommonOptions&);
  constexpr std::pair<Command, Add> adders[] = {
      {Command::fly, add_fly_command},           {Command::batch, add_batch_command},
      {Command::sweep, add_sweep_command},       {Command::fit_drag, add_fit_drag_command},
      {Command::disperse, add_disperse_command}, {Command::motors, add_motors_command},
      {Command::design, add_design_command},
  };
  for (const auto& [which, add] : adders) {
    const CommandInfo& info = command_info(which);
    if (info.name == command) {
      add(app, common);
    } else {
      app.add_subcommand(std::string(info.name), std::string(info.summary));
    }
  }
  try {
    const auto is_command = [&] {
      for (const CommandInfo& info : command_infos()) {
        if (info.name == command) return true;
      }
      return false;
    };
    if (!command.empty() && !is_command()) {
      const std::optional<std::string_view> nearest = nearest_command(command);
      const std::string typed(command);
      command = {};  // the help to see is the program's
      fail_usage("unknown command '" + typed + "'; " +
                 (nearest ? "did you mean '" + std::string(*nearest) + "'?"
                          : "expected " + command_names(" or ")));
    }
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      std::fputs(app.help().c_str(), stdout);
      standard_output().flush();
      return 0;
    } catch (const CLI::CallForVersion&) {
      std::printf("%s %s\n", program_name, program_version);
      standard_output().flush();
      return 0;
    } catch (const CLI::CallForAllHelp&) {
      std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
      standard_output().flush();
      return 0;
    } catch (const CLI::ParseError& error) {
      fail_usage(usage_message(error, command));
    }
    if (manual && app.get_subcommands().empty()) {
      standard_output().write(manual_page());
    } else if (app.get_subcommands().empty()) {
      fail_usage("expected a command: " + command_names(", "));
    }
    standard_output().flush();
  } catch (const Failure& failure) {
    report(failure.status() == ExitStatus::usage ? failure.what() + see_help(command)
                                                 : failure.what());
    return static_cast<int>(failure.status());
  } catch (const std::bad_alloc&) {
    report("out of memory");
    return static_cast<int>(ExitStatus::input_output);
  } catch (const std::exception& error) {
    report(error.what());
    return static_cast<int>(ExitStatus::input_output);
  }
  return 0;
}

}  // namespace volo::vsim
