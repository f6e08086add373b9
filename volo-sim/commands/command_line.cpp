/*
 * Turns option descriptions into CLI11 options on one subcommand and carries the typed values to
 * the structures the command reads. Binding goes through describe, which sets the help text,
 * section and check; while CLI11 parses, the check sees the text first and only then is the value
 * stored. Values are stored through references to the caller's structures, so these must outlive
 * parsing, though the CommandLine itself need not. The functions at the end work after that:
 * chosen_model needs a parsed command line, because it asks which options were given.
 */
#include "volo-sim/commands/command_line.h"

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
#include "volo-sim/input/motor_catalogue.h"
#include "volo-sim/input/quantities.h"
#include "volo-sim/models/models.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/text.h"
#include "volo-sim/pictures/picture_options.h"
#include "volo-sim/studies/job_runner.h"

namespace volo::vsim {
namespace {

// "a, b or c"; a choice that is not a word ("," or ";") in single quotes.
std::string either(std::span<const std::string_view> names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) text += i + 1 == names.size() ? " or " : ", ";
    // Anything other than letters and digits brings quotes, a hyphen included. The cast is needed
    // because isalnum is undefined for negative char values.
    const bool word = std::all_of(names[i].begin(), names[i].end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c));
    });
    text += word ? std::string(names[i]) : "'" + std::string(names[i]) + "'";
  }
  return text;
}

// An option's value checked as its description says, with the program's
// usage errors: one of its choices, or a whole number in its range.
CLI::Validator value_check(const OptionInfo& info) {
  // Holds the description by reference, so it must live until parsing is over. An empty string
  // tells CLI11 the value is good; a bad one leaves through fail_usage, and the code after each
  // such call relies on its not returning.
  return CLI::Validator(
      [&info](std::string& value) -> std::string {
        const std::string typed = option_flag(info) + " '" + value + "'";
        if (!info.choices.empty()) {
          // The match is exact, upper and lower case included.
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
        // from_chars takes neither leading spaces nor a sign for an unsigned number, so "+5" and
        // "-5" stop at once, and "12x" stops before the x. A number too big for 64 bits is read to
        // its last digit but leaves number at 0.
        const auto [stop, problem] = std::from_chars(value.data(), end, number);
        if (value.empty() || stop != end ||
            (problem != std::errc() && problem != std::errc::result_out_of_range)) {
          fail_usage(typed + " is not a whole number" + expected);
        }
        // The overflow is tested before the minimum: number is still 0 then, and a huge value
        // would otherwise be reported as too small.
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

}  // namespace

OutputFormat CommonOptions::format_or(bool table_by_default) const {
  // A format that was given wins over both the command's default and the terminal. With none, the
  // same command writes a table on a terminal and csv into a pipe, unless its default is the
  // table.
  if (format) return *format;
  return table_by_default || standard_output_is_terminal() ? OutputFormat::table
                                                           : OutputFormat::csv;
}

unsigned CommonOptions::threads() const { return jobs ? *jobs : default_thread_count(); }

CommandLine::CommandLine(CLI::App& app, Command command, CommonOptions& common)
    : command_(command), common_(common) {
  const CommandInfo& info = command_info(command);
  app_ = app.add_subcommand(std::string(info.name), std::string(info.summary));
  app_->footer(help_footer(&info));
  // Takes the place of the help flag CLI11 gives a subcommand, so that its name and text come from
  // the descriptions too.
  app_->set_help_flag("--help", option_help(option_info("help")));
}

// The command is part of the lookup, so a name that two commands share, like --diameter, finds the
// right description.
const OptionInfo& CommandLine::own(std::string_view name) const {
  return option_info(name, command_);
}

CLI::Option* CommandLine::describe(CLI::Option* option, const OptionInfo& info) {
  option->option_text(std::string(info.value))->group(std::string(section_title(info.section)));
  // An option given twice is a mistake the message names.
  if (!info.repeated && !info.positional && !info.value.empty()) {
    // Flags are left out, being the options with an empty value text; so are positionals, which
    // may collect several values.
    option->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  }
  // A maximum of 0 with no choices means that no check is attached: such a text arrives as typed,
  // and whoever reads it must check it.
  if (!info.choices.empty() || info.maximum != 0) option->check(value_check(info));
  return option;
}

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

// The target stays empty when the option is not given, so a command can tell a missing option from
// an empty text.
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

// The check reads 64 bits, so an option bound here needs a described maximum that fits an int.
CLI::Option* CommandLine::number(std::string_view name, int& target) {
  const OptionInfo& info = own(name);
  return describe(app_->add_option(option_flag(info), target, option_help(info)), info);
}

void CommandLine::quantities(QuantityTexts& given) {
  for (const QuantityInfo& quantity : quantity_infos()) {
    // The quantity's enum value is its index, so named needs a slot for every quantity.
    std::optional<std::string>& target = given.named[static_cast<std::size_t>(quantity.name)];
    // Looked up by name alone, since own expects an option that this command takes, and this one
    // may not be.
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
  motor_folders();
  text(rocket_info().key, given.rocket);
}

void CommandLine::motor_folders() {
  const OptionInfo& info = own("motor-dir");
  // The folders are added during parsing, in the order typed, and so are known before the
  // command's callback looks for a motor.
  CLI::Option* option = app_->add_option_function<std::vector<std::string>>(
      option_flag(info),
      [](const std::vector<std::string>& folders) {
        for (const std::string& folder : folders) add_motor_folder(folder);
      },
      option_help(info));
  option->allow_extra_args(false);
  describe(option, info);
}

void CommandLine::model_options(ModelTexts& texts) {
  // batch reads its quantities from the rows.
  if (option_info("burn").commands.has(command_)) quantities(texts.quantities);
  text("model", texts.model);
  OptionTexts& given = texts.options;
  for (const ModelInfo* model : model_infos()) {
    for (const InputInfo& input : model->inputs) {
      // The first model to list an option binds it, and its value is recorded under that model's
      // input name. CLI11 would throw if the same option were added twice.
      if (input.option.empty() || app_->get_option_no_throw("--" + std::string(input.option))) {
        continue;  // none, or bound for another model that reads it too
      }
      if (input.flag) {
        const OptionInfo& info = own(input.option);
        describe(
            app_->add_flag_function(
                option_flag(info),
                [&given, &input](std::int64_t) { given.given.emplace_back(input.name, "true"); },
                option_help(info)),
            info);
        continue;
      }
      option(input.option, [&given, &input](const std::string& value) {
        given.given.emplace_back(input.name, value);
      });
    }
  }
}

void CommandLine::picture_options(PictureOptions& options) {
  text("plot", options.plot);
  option("plot-size", [&options](const std::string& text) {
    if (!read_plot_size(text, options.plot_size)) {
      fail_usage("--plot-size '" + text +
                 "' is not WIDTHxHEIGHT in pixels, each 100 to 20000 (like 1000x750)");
    }
  });
  // A command without --chart gets no --width either.
  if (!option_info("chart").commands.has(command_)) return;
  flag("chart", options.chart);
  // stoi throws its own exceptions on a bad number, so this counts on the described range having
  // been checked first.
  option("width", [&options](const std::string& width) { options.width = std::stoi(width); });
}

void CommandLine::format_option() {
  // Static because the lambda uses it long after this function has returned. The names must cover
  // the described choices, as at throws for any other; design has a further choice, toml, and
  // binds --format itself.
  static const std::map<std::string, OutputFormat> formats{
      {"table", OutputFormat::table}, {"csv", OutputFormat::csv}, {"json", OutputFormat::json}};
  // The lambda outlives this object: it holds the common options themselves.
  CommonOptions& common = common_;
  option("format", [&common](const std::string& name) { common.format = formats.at(name); });
}

void CommandLine::common_options() {
  // The lambdas outlive this object: they hold the common options themselves.
  CommonOptions& common = common_;
  format_option();
  option("units", [&common](const std::string& name) {
    common.units = name == "imperial" ? Units::imperial : Units::metric;
  });
  option("jobs", [&common](const std::string& text) {
    // strtoul gives 0 for text that is no number, so this too leans on the check made before it.
    common.jobs = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
  });
}

std::string_view chosen_model(CLI::App& command, const ModelTexts& texts) {
  // Without --model the first of model_infos is flown, so their order matters. The returned view
  // may point into texts, which must outlive it.
  const std::string_view name =
      texts.model ? std::string_view(*texts.model) : model_infos().front()->name;
  for (const OptionInfo& info : option_infos()) {
    if (info.positional || read_by(info, name)) continue;
    const std::string flag = option_flag(info);
    // The null test comes first because count throws for an option the command does not have.
    if (command.get_option_no_throw(flag) == nullptr || command.count(flag) == 0) continue;
    fail_usage(flag + " needs " + models_text(info));
  }
  return name;
}

void hint_units(const Quantities& quantities) {
  for (const std::string& hint : unit_hints(quantities)) {
    std::fprintf(stderr, "%s: hint: %s\n", program_name, hint.c_str());
  }
}

ArithmeticKind arithmetic_from_environment() {
  // Only the presence of NO87 counts, not its value: "NO87=0" also selects the software
  // arithmetic.
  const bool software = std::getenv("NO87") != nullptr || !coprocessor_available();
  return software ? ArithmeticKind::software : ArithmeticKind::coprocessor;
}

}  // namespace volo::vsim
