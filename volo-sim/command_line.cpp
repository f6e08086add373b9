/*
 * Turns the program's arguments into one run of a command and an exit status. The commands declare
 * their options through CommandLine, which takes names, help texts and permitted values from the
 * shared option descriptions, so parsing, help and error messages draw on the same data. Parsing
 * stores the values in variables the commands own and then, still inside the parse call, runs the
 * chosen command's callback. Usage errors, from CLI11 or from the checks here, become Failure
 * exceptions that end as one line on standard error. Arithmetic has to be selected before the
 * parse, because both the reading of entries and the flights depend on it.
 */
#include "volo-sim/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <sstream>

#include "platform/standard_streams.h"
#include "volo-sim/commands.h"
#include "volo-sim/failure.h"
#include "volo-sim/job_runner.h"
#include "volo-sim/quantities.h"

namespace volo::vsim {
namespace {

// One line on standard error.
void report(const std::string& message) {
  // Output still held by stdio goes out first, so that the message follows it when both streams
  // reach the same terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
}

// Where a usage error sends the user.
std::string see_help(std::string_view command) {
  // With "batch" this gives " (see volo-sim batch --help)"; with an empty command, " (see volo-sim
  // --help)".
  return " (see volo-sim " + (command.empty() ? std::string() : std::string(command) + " ") +
         "--help)";
}

// "a, b or c"; a choice that is not a word ("," or ";") in single quotes.
std::string either(std::span<const std::string_view> names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) text += i + 1 == names.size() ? " or " : ", ";
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
    const bool word = std::all_of(names[i].begin(), names[i].end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c));
    });
    text += word ? std::string(names[i]) : "'" + std::string(names[i]) + "'";
  }
  return text;
}

// The described option typed as `flag`, if any.
const OptionInfo* option_typed(std::string_view flag) {
  for (const OptionInfo& info : option_infos()) {
    if (!info.positional && option_flag(info) == flag) return &info;
  }
  return nullptr;
}

// CLI11's own messages as one line in the program's words: what was typed,
// in single quotes, and what was expected.
std::string usage_message(const CLI::ParseError& error, std::string_view command) {
  std::string message = error.what();
  // CLI11 can spread a message over several lines, while report promises one.
  for (char& c : message) {
    if (c == '\n') c = ' ';
  }
  while (!message.empty() && message.back() == ' ') message.pop_back();
  // Each case below rewords one kind of CLI11 error by taking its text apart. When the text lacks
  // the expected form or the option has no described value, control falls through and CLI11's own
  // wording is returned.
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // "The following argument(s) was (were) not expected: A B"
    const std::size_t colon = message.find(": ");
    if (colon != std::string::npos) {
      // Of several leftovers only the first is named: "A B" gives "A".
      std::string first = message.substr(colon + 2);
      first = first.substr(0, first.find(' '));
      if (first.starts_with("-")) return "unknown option '" + first + "'";
      for (const CommandInfo& info : command_infos()) {
        if (info.name != command) continue;
        return "unexpected value '" + first + "'; expected volo-sim " + std::string(info.name) +
               " [OPTIONS] " + std::string(info.arguments);
      }
      return "unexpected value '" + first + "'";
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // "--vary: 1 required TEXT missing"
    const std::string flag = message.substr(0, message.find(": "));
    // The value's placeholder comes from the description, so the message shows the same form as
    // the help.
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

// An option's value checked as its description says, with the program's
// usage errors: one of its choices, or a whole number in its range.
CLI::Validator value_check(const OptionInfo& info) {
  // The lambda keeps a reference to the description, which must therefore outlive the parser. A
  // bad value leaves by fail_usage's exception, not by the returned text, so CLI11 adds no words
  // of its own; the empty text returned means the value passes.
  return CLI::Validator(
      [&info](std::string& value) -> std::string {
        const std::string typed = option_flag(info) + " '" + value + "'";
        if (!info.choices.empty()) {
          if (std::find(info.choices.begin(), info.choices.end(), value) == info.choices.end()) {
            fail_usage(typed + " is not one of its choices; expected " + either(info.choices));
          }
          return {};
        }
        const std::string expected = "; expected a whole number from " +
                                     std::to_string(info.minimum) + " to " +
                                     std::to_string(info.maximum);
        std::uint64_t number = 0;
        const char* end = value.data() + value.size();
        // from_chars takes no blank or sign for an unsigned number, so " 5" and "-5" are refused,
        // and "12x" is refused because the reading stops before the end. A number too large for 64
        // bits is still a whole number and goes on to the next test.
        const auto [stop, problem] = std::from_chars(value.data(), end, number);
        if (value.empty() || stop != end ||
            (problem != std::errc() && problem != std::errc::result_out_of_range)) {
          fail_usage(typed + " is not a whole number" + expected);
        }
        // This has to come before the test against the minimum: on overflow number is still 0 and
        // would be reported as too small.
        if (problem == std::errc::result_out_of_range || number > info.maximum) {
          fail_usage(typed + " is above " + std::to_string(info.maximum) + expected);
        }
        if (number < info.minimum) {
          fail_usage(typed + " is below " + std::to_string(info.minimum) + expected);
        }
        return {};
      },
      "");
}

// CLI11's help with its texts filled to the width of a terminal.
class HelpFormatter : public CLI::Formatter {
 public:
  static constexpr std::size_t width = 79;

  HelpFormatter() {
    // Names take 30 columns, which leaves 79 - 30 = 49 for the descriptions filled below.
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

// Counts the fewest single-letter insertions, deletions and replacements that turn a into b;
// "swep" to "sweep" is 1. One row of the usual table is enough: after round i, row[j] is the
// distance from the first i letters of a to the first j of b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, since it is the diagonal neighbour of the next column.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Joins the names with commas, and with last_joint before the final one: " or " for a choice, ", "
// for a plain list.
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

// A format given by the user wins over both defaults. JSON is never chosen unasked.
OutputFormat CommonOptions::format_or(bool table_by_default) const {
  if (format) return *format;
  return table_by_default || standard_output_is_terminal() ? OutputFormat::table
                                                           : OutputFormat::csv;
}

unsigned CommonOptions::threads() const { return jobs ? *jobs : default_thread_count(); }

// The subcommand belongs to app, and common is held by reference, so both must live until the
// parse has ended.
CommandLine::CommandLine(CLI::App& app, Command command, CommonOptions& common)
    : command_(command), common_(common) {
  const CommandInfo& info = command_info(command);
  app_ = app.add_subcommand(std::string(info.name), std::string(info.summary));
  app_->footer(help_footer(&info));
  app_->set_help_flag("--help", option_help(option_info("help")));
}

// Guards the helpers below against a command adding an option that its description does not list.
// Since run_command_line adds the commands before it parses, such a mismatch ends the program at
// every start, whatever the user typed.
const OptionInfo& CommandLine::own(std::string_view name) const {
  const OptionInfo& info = option_info(name);
  if (!info.commands.has(command_)) std::abort();  // described for other commands only
  return info;
}

// Gives an option its value placeholder, help section and check. A maximum of 0 without choices
// means no check, so a minimum takes effect only beside a nonzero maximum.
CLI::Option* CommandLine::describe(CLI::Option* option, const OptionInfo& info) {
  option->option_text(std::string(info.value))->group(std::string(section_title(info.section)));
  if (!info.choices.empty() || info.maximum != 0) option->check(value_check(info));
  return option;
}

// The store function runs during the parse, only if the option was given, and must not refer to
// anything that is gone by then.
CLI::Option* CommandLine::option(std::string_view name,
                                 std::function<void(const std::string&)> store) {
  const OptionInfo& info = own(name);
  return describe(app_->add_option_function<std::string>(option_flag(info), std::move(store),
                                                         option_help(info)),
                  info);
}

CLI::Option* CommandLine::text(std::string_view name, std::string& target) {
  const OptionInfo& info = own(name);
  return describe(app_->add_option(option_flag(info), target, option_help(info)), info);
}

// The target stays empty when the option is absent, which keeps "not given" apart from any text
// that was given.
CLI::Option* CommandLine::text(std::string_view name, std::optional<std::string>& target) {
  return option(name, [&target](const std::string& value) { target = value; });
}

CLI::Option* CommandLine::texts(std::string_view name, std::vector<std::string>& target) {
  const OptionInfo& info = own(name);
  CLI::Option* option = app_->add_option(option_flag(info), target, option_help(info));
  // A repeated option takes one value each time: the values after it are
  // the command's own.
  if (!info.positional) option->allow_extra_args(false);
  return describe(option, info);
}

CLI::Option* CommandLine::flag(std::string_view name, bool& target) {
  const OptionInfo& info = own(name);
  return describe(app_->add_flag(option_flag(info), target, option_help(info)), info);
}

CLI::Option* CommandLine::number(std::string_view name, std::uint64_t& target) {
  const OptionInfo& info = own(name);
  return describe(app_->add_option(option_flag(info), target, option_help(info)), info);
}

// value_check compares in 64 bits and knows nothing of int: a described maximum beyond int's range
// would let values through that CLI11 then fails to convert.
CLI::Option* CommandLine::number(std::string_view name, int& target) {
  const OptionInfo& info = own(name);
  return describe(app_->add_option(option_flag(info), target, option_help(info)), info);
}

// The options write straight into given, which must stay in place until the parse is over.
void CommandLine::quantities(QuantityTexts& given) {
  for (const QuantityInfo& quantity : quantity_infos()) {
    std::optional<std::string>& target = given.named[static_cast<std::size_t>(quantity.name)];
    // Asked here first because text goes through own, which aborts for a quantity not described
    // for this command.
    if (option_info(quantity.key).commands.has(command_)) {
      text(quantity.key, target);
    } else {
      // A quantity the command finds itself: taken, unlisted, so that the
      // error can say so (read_quantities).
      app_->add_option_function<std::string>(
              "--" + std::string(quantity.key),
              [&target](const std::string& value) { target = value; }, "")
          ->group("");
    }
  }
  texts("quantities", given.positional);
  text("motor", given.motor);
  text(rocket_info().key, given.rocket);
}

void CommandLine::common_options() {
  // Static because the lambda reads it during the parse, after this function has returned. Its
  // keys must cover the choices described for the option, or at() would throw for a choice that
  // passed the check.
  static const std::map<std::string, OutputFormat> formats{
      {"table", OutputFormat::table}, {"csv", OutputFormat::csv}, {"json", OutputFormat::json}};
  // The lambdas outlive this object: they hold the common options themselves.
  CommonOptions& common = common_;
  option("format", [&common](const std::string& name) { common.format = formats.at(name); });
  option("units", [&common](const std::string& name) {
    common.units = name == "imperial" ? Units::imperial : Units::metric;
  });
  // strtoul reports nothing about a bad text here; the only checks are those describe attached.
  option("jobs", [&common](const std::string& text) {
    common.jobs = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
  });
}

// NO87 counts by being set, whatever its value, even an empty one. Without a coprocessor software
// is used in any case.
ArithmeticKind arithmetic_from_environment() {
  const bool software = std::getenv("NO87") != nullptr || !coprocessor_available();
  return software ? ArithmeticKind::software : ArithmeticKind::coprocessor;
}

std::optional<std::string_view> nearest_command(std::string_view name) {
  std::optional<std::string_view> nearest;
  std::size_t best = 3;  // at most two letters wrong
  for (const CommandInfo& command : command_infos()) {
    const std::size_t distance = edit_distance(name, command.name);
    // Being strictly less keeps the first of equally near names. The second test matters for names
    // of one or two letters: "xy" is 2 away from "ab", within the limit, yet shares no letter with
    // it.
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
  // No command at all is accepted here, so that --manual can stand alone; a missing command is
  // reported after the parse.
  app.require_subcommand(0, 1);
  add_fly_command(app, common);
  add_batch_command(app, common);
  add_sweep_command(app, common);
  add_fit_drag_command(app, common);
  add_disperse_command(app, common);

  // The command is the first argument that is not an option of the program.
  std::string_view command;
  // Found ahead of the parse so that an error message can name the command. The program's own
  // options are flags without a separate value, so a word after one of them cannot belong to it.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("-")) continue;
    command = argument;
    break;
  }
  try {
    const auto is_command = [&] {
      for (const CommandInfo& info : command_infos()) {
        if (info.name == command) return true;
      }
      return false;
    };
    // Tested before CLI11 sees the arguments, so a misspelt command is reported even when --help
    // stands beside it.
    if (!command.empty() && !is_command()) {
      const std::optional<std::string_view> nearest = nearest_command(command);
      // Copied because command is emptied next, and the handler at the end reads command to choose
      // which help to point to.
      const std::string typed(command);
      command = {};  // the help to see is the program's
      fail_usage("unknown command '" + typed + "'; " +
                 (nearest ? "did you mean '" + std::string(*nearest) + "'?"
                          : "expected " + command_names(" or ")));
    }
    try {
      // The handlers that follow take only CLI11's own exceptions; a Failure from a value check or
      // from the running command passes on to the outer ones.
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      // CLI11 hands this call on to the subcommand when one was given, so it also serves a
      // command's --help.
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
      // The requests for help and version are ParseErrors in CLI11 too, so this general handler
      // has to come after them.
      fail_usage(usage_message(error, command));
    }
    // With a command present --manual has no effect, as that command has already run inside the
    // parse.
    if (manual && app.get_subcommands().empty()) {
      standard_output().write(manual_page());
    } else if (app.get_subcommands().empty()) {
      fail_usage("expected a command: " + command_names(", "));
    }
    // Flushed inside the try, so that an exception from the last write is still reported and sets
    // the exit status.
    standard_output().flush();
  } catch (const Failure& failure) {
    // Only a usage error points to the help; other failures are not mended by reading it.
    report(failure.status() == ExitStatus::usage ? failure.what() + see_help(command)
                                                 : failure.what());
    return static_cast<int>(failure.status());
  } catch (const std::bad_alloc&) {
    // bad_alloc is a std::exception as well and must be caught first to get this plainer message.
    report("out of memory");
    return static_cast<int>(ExitStatus::input_output);
  } catch (const std::exception& error) {
    report(error.what());
    return static_cast<int>(ExitStatus::input_output);
  }
  return 0;
}

}  // namespace volo::vsim
