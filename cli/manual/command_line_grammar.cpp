#include "cli/manual/command_line_grammar.h"

#include <CLI/CLI.hpp>

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// CLI11 keeps a set check as a function, not as its members. The alternatives the
// option's value name lists ("wav|raw", as --help shows them) are its members when
// the option has checks and every one of them accepts each alternative (a check
// refuses by its message or by throwing); a value name that is no list of values
// (HZ|keep, on an option checked by its own parser) gives none. CLI11 lends an
// option's checks only to a caller that may change them; they are only called here.
std::vector<std::string> CheckedValues(const CLI::Option& option, const std::string& valueName) {
  CLI::Option& checked = const_cast<CLI::Option&>(option);
  std::vector<const CLI::Validator*> checks;
  for (int i = 0;; ++i) {
    try {
      checks.push_back(checked.get_validator(i));
    } catch (const CLI::OptionNotFound&) {
      break;
    }
  }
  if (checks.empty()) return {};
  std::vector<std::string> candidates = Split(valueName, '|');
  for (const std::string& candidate : candidates) {
    for (const CLI::Validator* check : checks) {
      std::string value = candidate;
      try {
        if (!(*check)(value).empty()) return {};
      } catch (const std::exception&) {
        return {};
      }
    }
  }
  return candidates;
}

CommandLineGrammar::Option ReadOption(const CLI::Option& option) {
  CommandLineGrammar::Option row;
  for (const std::string& name : option.get_snames()) row.names.push_back("-" + name);
  for (const std::string& name : option.get_lnames()) row.names.push_back("--" + name);
  if (option.get_type_size() != 0) row.valueName = option.get_type_name();
  row.help = option.get_description();
  row.defaultValue = option.get_default_str();
  if (!row.valueName.empty()) row.values = CheckedValues(option, row.valueName);
  return row;
}

CommandLineGrammar::Argument ReadArgument(const CLI::Option& option) {
  CommandLineGrammar::Argument row;
  row.name = option.get_name();
  row.help = option.get_description();
  row.required = option.get_required();
  row.repeated = option.get_expected_max() > 1;
  return row;
}

// The options of one level, hidden ones left out (an empty group is CLI11's way of
// hiding one), the help option last.
std::vector<CommandLineGrammar::Option> ReadOptions(const CLI::App& app) {
  std::vector<CommandLineGrammar::Option> rows;
  const CLI::Option* help = app.get_help_ptr();
  for (const CLI::Option* option : app.get_options()) {
    if (option == help || option->get_positional() || option->get_group().empty()) continue;
    rows.push_back(ReadOption(*option));
  }
  if (help) rows.push_back(ReadOption(*help));
  return rows;
}

CommandLineGrammar::Command ReadCommand(const CLI::App& app) {
  CommandLineGrammar::Command command;
  command.name = app.get_name();
  command.summary = app.get_description();
  command.footer = app.get_footer();
  for (const CLI::Option* option : app.get_options())
    if (option->get_positional()) command.arguments.push_back(ReadArgument(*option));
  command.options = ReadOptions(app);
  return command;
}

}  // namespace

CommandLineGrammar ReadCommandLineGrammar(const CLI::App& app) {
  CommandLineGrammar grammar;
  grammar.program = app.get_name();
  grammar.description = app.get_description();
  grammar.footer = app.get_footer();
  grammar.options = ReadOptions(app);
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    if (!command->get_group().empty()) grammar.commands.push_back(ReadCommand(*command));
  return grammar;
}
