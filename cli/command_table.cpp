#include "cli/command_table.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "cli/base/option_refused.h"
#include "cli/base/usage_error.h"
#include "cli/manual/generated_text.h"

namespace {

constexpr const char kProgram[] = "minihost";

constexpr const char kProgramFooter[] =
    "The program's options may stand anywhere on the line, a command's anywhere after the\n"
    "command, before, between or after its files; -- ends the options. `minihost help\n"
    "COMMAND` or `minihost COMMAND --help` shows a command's options.\n"
    "\n"
    "Exit status: 0 done; 1 the run failed (one line on stderr naming the file, what went\n"
    "wrong and the result code); 2 the command line was wrong.\n"
    "\n"
    "Examples:\n"
    "  minihost info tone.au\n"
    "  minihost import tone.au tone.wav\n"
    "  minihost export sweep.wav sweep.au --rate keep --channels keep --bits 16";

// Usage lines that read as the user types them: "minihost export", not "export".
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() {
    label("Subcommands", "Commands");
    label("SUBCOMMAND", "COMMAND");
    label("Positionals", "Arguments");
  }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    const std::string full = app->get_parent() ? std::string(kProgram) + " " + name : name;
    std::string usage = CLI::Formatter::make_usage(app, full);
    // The converting commands take IN OUT, or every operand as an input with --out-dir:
    // two forms, said as two lines.
    const std::string operands = " IN [OUT] [MORE...]";
    const size_t at = usage.find(operands);
    if (at != std::string::npos)
      usage.replace(at, operands.size(), " IN OUT\n   or: " + full + " [OPTIONS] IN... --out-dir DIR");
    return usage;
  }
};

// ---- Turning the parser's refusals into one line ----------------------------------------

std::string HelpHint(const std::string& command) {
  return command.empty() ? "; try minihost --help" : "; try minihost " + command + " --help";
}

std::string Prefix(const std::string& command) { return command.empty() ? "" : command + ": "; }

// The option the line gave more than once, if any.
const CLI::Option* RepeatedOption(const CLI::App& app, const CLI::App* command) {
  for (const CLI::App* level : {&app, command}) {
    if (!level) continue;
    for (const CLI::Option* option : level->get_options())
      if (option->count() > 1 && option->get_expected_max() == 1) return option;
  }
  return nullptr;
}

std::string DescribeExtra(const std::string& word, const std::string& command) {
  if (word.size() > 1 && word[0] == '-') return Prefix(command) + "unknown option " + word + HelpHint(command);
  if (command.empty()) return word + ": unknown command" + HelpHint(command);
  return command + ": unexpected argument " + word + HelpHint(command);
}

// The required argument the line left out, first in the order the table declares them.
const CLI::Option* MissingRequired(const CLI::App* level) {
  if (!level) return nullptr;
  for (const CLI::Option* option : level->get_options())
    if (option->get_required() && option->count() == 0) return option;
  return nullptr;
}

// The option whose value the line left out: the parser runs out of words only after
// the last one, so it is the option that word names ("--rate", or "--rate=" with
// nothing after the sign).
const CLI::Option* ValueMissing(const CLI::App& app, const CLI::App* command, const std::vector<std::string>& words) {
  if (words.empty()) return nullptr;
  const std::string last = words.back().substr(0, words.back().find('='));
  if (last.size() < 2 || last[0] != '-') return nullptr;
  for (const CLI::App* level : {command, &app}) {
    if (!level) continue;
    const CLI::Option* option = level->get_option_no_throw(last);
    if (option && option->get_items_expected_min() > 0) return option;
  }
  return nullptr;
}

}  // namespace

CommandTable::CommandTable()
    : app_(std::make_unique<CLI::App>("minihost: imports and exports sound files through the AU plug-in, on a stand-in "
                                      "host.",
                                      kProgram)) {
  CLI::App& app = *app_;
  // A repeated option is refused rather than the last one silently winning. Flags
  // may repeat: --quiet twice is still quiet.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  // Options of the program are taken after the command too.
  app.fallthrough();
  // "/x" is a path, on Windows as elsewhere (CLI11 would take it for an option there).
  app.allow_windows_style_options(false);
  app.require_subcommand(0, 1);
  app.formatter(std::make_shared<HelpFormatter>());
  app.footer(kProgramFooter);
  app.add_option(
         "--module", args.global.modulePath,
         "the plug-in module (default: au_plugin beside this program, else in ../lib/minihost/ from its folder)")
      ->type_name("PATH");
  app.add_flag("--quiet", args.global.quiet, "no progress or warnings on stderr");
  app.add_flag("--strict", args.global.strict,
               "refuse a damaged AU file (one shorter than its header says) instead of reading what it holds");
  // The options a command's line may carry too, named from the program's own table:
  // those above, not --help or --version, which stand alone.
  std::string programOptions;
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_name() == "--help") continue;
    const std::string type = option->get_type_name();
    programOptions += (programOptions.empty() ? "" : ", ") + option->get_name() + (type.empty() ? "" : " " + type);
  }
  app.add_flag("--version", args.versionAsked, "the versions of this program and the libraries it runs with");
  // Hidden (no group): the build writes the man page and the completion with it.
  app.add_option("--generate", args.global.generate, "the man page or the bash completion, from these tables")
      ->check(CLI::Validator(
          [](std::string& kind) -> std::string {
            const std::vector<std::string>& kinds = GeneratedTextKinds();
            if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) return std::string();
            std::string names;
            for (const std::string& name : kinds) names += (names.empty() ? "" : ", ") + name;
            throw OptionRefused("--generate", kind + " is none of " + names);
          },
          ""))
      ->group("");

  for (const Command& row : Commands()) {
    CLI::App* command = app.add_subcommand(row.name, row.summary);
    command->fallthrough();
    command->group("Commands");
    std::string example = row.example;
    for (size_t at = example.find('\n'); at != std::string::npos; at = example.find('\n', at + 3))
      example.replace(at, 1, "\n  ");
    std::string footer = "Example:\n  " + example;
    footer += "\n\nThe program's options (";
    footer += programOptions;
    footer += ") may stand here too; see minihost --help.";
    command->footer(footer);
  }
}

CommandTable::~CommandTable() = default;

// A command's option table is built when the line names that command, all of them
// when it names none or `help`: building every table for every run was most of the
// program's own start-up work. Help prints only after Parse, from tables built here.
void CommandTable::AddOptionsOf(const Command& command) {
  if (!optionsAdded_.insert(command.name).second || !command.addOptions) return;
  command.addOptions(app_->get_subcommand(command.name), args);
}

void CommandTable::AddAllOptions() {
  for (const Command& command : Commands()) AddOptionsOf(command);
}

const CLI::App& CommandTable::Grammar() {
  AddAllOptions();
  return *app_;
}

// The command a line names: its first word that is neither an option of the
// program nor --module's value. Empty when that is unclear (a "--" first, a word
// that is no command), and then every table is built, so that whatever CLI11 says
// of the line is what it says with all of them.
std::string CommandTable::NamedCommand(const std::vector<std::string>& words) const {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") return std::string();
    if (word == "--module") {
      ++i;
      continue;
    }
    if (word.size() > 1 && word[0] == '-') continue;
    // `help COMMAND` shows another command's table.
    if (!FindCommand(word) || word == "help") return std::string();
    return word;
  }
  return std::string();
}

void CommandTable::Parse(const std::vector<std::string>& words) {
  CLI::App& app = *app_;
  const Command* named = FindCommand(NamedCommand(words));
  if (named)
    AddOptionsOf(*named);
  else
    AddAllOptions();
  // CLI11 takes the words last first.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  const auto chosen = [&app]() -> const Command* {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    return parsed.empty() ? nullptr : FindCommand(parsed.front()->get_name());
  };
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    command_ = chosen();
    helpAsked_ = true;
    return;
  } catch (const CLI::ParseError&) {
    command_ = chosen();
    Refuse(words);
  } catch (const OptionRefused&) {
    command_ = chosen();
    Refuse(words);
  }
  command_ = chosen();
}

// The refusal being handled, as one line that names the command and its help. Each
// kind of refusal is told by its exception's type and the options' state, never by
// the parser's wording, so that what users read is this program's.
void CommandTable::Refuse(const std::vector<std::string>& words) {
  const std::string name = command_ ? command_->name : "";
  const CLI::App* level = command_ ? app_->get_subcommand(name) : nullptr;
  const auto usage = [&name](const std::string& what) { return UsageError(Prefix(name) + what + HelpHint(name)); };
  try {
    throw;
  } catch (const OptionRefused& e) {
    throw usage(e.what());
  } catch (const CLI::ExtrasError&) {
    const std::vector<std::string> extras = app_->remaining(true);
    const std::string extra = extras.empty() ? std::string("?") : extras.front();
    // A word before the command is the program's to refuse, not the command's.
    const auto at = [&words](const std::string& word) { return std::find(words.begin(), words.end(), word); };
    // A file named like an option (import -x.au o.wav) leaves the command a file short:
    // that is the fault to name, with the way to give such a name.
    const CLI::Option* out = level ? level->get_option_no_throw("OUT") : nullptr;
    if (out && out->count() == 0 && extra.size() > 1 && extra[0] == '-' && at(extra) > at(name))
      throw usage("unknown option " + extra + " (-- ends the options: minihost " + name + " -- " + extra +
                  " reads a file of that name)");
    throw UsageError(DescribeExtra(extra, at(extra) < at(name) ? std::string() : name));
  } catch (const CLI::RequiredError& e) {
    // A file named like an option (-x.au) was taken for an unknown one, which is then
    // the fault to name, with the way to give such a name.
    for (const std::string& extra : app_->remaining(true))
      if (extra.size() > 1 && extra[0] == '-') {
        std::string message = "unknown option " + extra;
        message += " (-- ends the options: minihost ";
        message += name;
        message += " -- ";
        message += extra;
        message += " reads a file of that name)";
        throw usage(message);
      }
    if (const CLI::Option* missing = MissingRequired(level)) throw usage(missing->get_name() + " is required");
    throw usage(e.what());
  } catch (const CLI::ArgumentMismatch& e) {
    if (const CLI::Option* repeated = RepeatedOption(*app_, level))
      throw usage(repeated->get_name() + " is given more than once; give it once");
    if (const CLI::Option* bare = ValueMissing(*app_, level, words)) throw usage(bare->get_name() + " needs a value");
    throw usage(e.what());
  } catch (const CLI::ParseError& e) {
    // A refusal this program has no words of its own for: the parser's.
    throw usage(e.what());
  }
}

std::string CommandTable::Help(const std::string& command) const {
  // The formatter, not App::help, which would show the help of the command parsed.
  const CLI::App* app = app_.get();
  if (!command.empty()) {
    if (!FindCommand(command)) throw UsageError("help: " + command + ": unknown command" + HelpHint(""));
    app = app_->get_subcommand(command);
  }
  return app_->get_formatter()->make_help(app, app->get_name(), CLI::AppFormatMode::Normal);
}
