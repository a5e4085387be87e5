#include "cli/command_table.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <stdexcept>

#include "cli/base/option_refused.h"
#include "cli/base/usage_error.h"

namespace {

constexpr const char* kProgram = kProgramName;

// Help's paragraphs are broken into lines of at most this many characters.
constexpr size_t kFooterWidth = 88;

// text in lines of at most kFooterWidth characters, broken at spaces.
std::string Wrapped(const std::string& text) {
  std::string out;
  size_t lineStart = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > kFooterWidth) {
      out += "\n";
      lineStart = out.size();
    } else if (out.size() > lineStart) {
      out += " ";
    }
    out += word;
    start = end + 1;
  }
  return out;
}

std::string ExampleLines(const std::vector<CommandExample>& examples) {
  std::string out;
  for (const CommandExample& example : examples) out += "\n  " + example.line;
  return out;
}

// The program's help after its commands: its notes, its exit statuses, its examples.
std::string ProgramFooter() {
  std::string footer;
  for (const std::string& note : ProgramNotes()) footer += Wrapped(note) + "\n\n";
  std::string statuses;
  for (const ExitStatus& status : ExitStatuses())
    statuses += (statuses.empty() ? "" : "; ") + std::to_string(status.code) + " " + status.meaning;
  footer += Wrapped("Exit status: " + statuses + ".") + "\n\n";
  return footer + "Examples:" + ExampleLines(ProgramExamples());
}

// The check of an option of choices: the value is one of them (or a word taken to be
// refused later), compared as written, so that a number's option refuses "abc" as it
// refuses "7"; the set shows in the option's value name, not twice.
CLI::Validator ChoiceCheck(const OptionRecord& record) {
  const std::string name = record.NameList().back();
  std::vector<std::string> taken = record.choices;
  taken.insert(taken.end(), record.alsoTaken.begin(), record.alsoTaken.end());
  std::string shown;
  for (const std::string& choice : record.choices) shown += (shown.empty() ? "" : ",") + choice;
  return CLI::Validator(
      [name, taken, shown](std::string& text) -> std::string {
        if (std::find(taken.begin(), taken.end(), text) == taken.end())
          throw OptionRefused(name, text + " not in {" + shown + "}");
        return std::string();
      },
      "");
}

template <class... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

// The record's option in app's table, bound to its target.
void AddRecord(CLI::App* app, OptionRecord& record) {
  if (record.NameList().back() == "--help") return;  // the table's own help flag
  const std::string& names = record.names;
  const std::string& help = record.help;
  // A value that may be left out is CLI11's flag with a value: the flag alone gives the
  // word in braces after its name, and --name=value the value; never the next word.
  if (!record.valueAlone.empty()) {
    std::function<void(const std::string&)> read;
    if (auto* text = std::get_if<std::string*>(&record.target)) {
      read = [text](const std::string& value) { **text = value; };
    } else if (auto* function = std::get_if<std::function<void(const std::string&)>>(&record.target)) {
      read = *function;
    } else {
      throw std::logic_error(names + ": a value that may be left out binds a text or a function");
    }
    app->add_flag(names + "{" + record.valueAlone + "}", help)->each(read)->type_name(record.ShownValueName());
    return;
  }
  CLI::Option* option =
      std::visit(Overloaded{
                     [&](bool* flag) { return app->add_flag(names, *flag, help); },
                     [&](std::string* text) {
                       if (!record.defaultValue.empty()) *text = record.defaultValue;
                       return app->add_option(names, *text, help);
                     },
                     [&](int32_t* number) { return app->add_option(names, *number, help); },
                     [&](std::vector<std::string>* words) { return app->add_option(names, *words, help); },
                     [&](const std::function<void(const std::string&)>& read) {
                       return app->add_option_function<std::string>(names, read, help);
                     },
                 },
                 record.target);
  if (!record.IsFlag()) option->type_name(record.IsOperand() ? "" : record.ShownValueName());
  if (!record.choices.empty()) option->check(ChoiceCheck(record));
  if (!record.defaultValue.empty()) option->default_str(record.defaultValue);
  if (record.required) option->required();
  if (record.category == OptionCategory::kHidden) option->group("");
}

// Usage lines that read as the user types them: "minihost export", not "export".
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() {
    label("Subcommands", "Commands");
    label("SUBCOMMAND", "COMMAND");
    label("Positionals", "Arguments");
  }
  // A flag's names without the value it gives alone ("--norm", not "--norm{0}").
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    for (size_t open = name.find('{'); open != std::string::npos; open = name.find('{', open)) {
      const size_t close = name.find('}', open);
      if (close == std::string::npos) break;
      name.erase(open, close - open + 1);
    }
    return name;
  }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    const std::string full = app->get_parent() ? std::string(kProgram) + " " + name : name;
    std::string usage = CLI::Formatter::make_usage(app, full);
    // The converting commands take IN OUT, or every operand as an input with --out-dir:
    // two forms, said as two lines.
    const std::string operands = " [IN] [OUT] [MORE...]";
    const size_t at = usage.find(operands);
    if (at != std::string::npos)
      usage.replace(at, operands.size(),
                    " IN OUT\n   or: " + full + " [OPTIONS] IN... --out-dir DIR\n   or: " + full +
                        " [OPTIONS] -T FILE [IN...] --out-dir DIR");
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

// The word of the line a refused extra came from, as it was typed: the parser splits a
// file named like a cluster of short options (-no.wav) into the flags it begins with
// (-n) and the rest (-o.wav, or -.wav of -n.wav), and the hint must name the file.
std::string TypedWord(const std::vector<std::string>& words, const std::string& extra) {
  if (std::find(words.begin(), words.end(), extra) != words.end() || extra.size() < 2) return extra;
  const std::string rest = extra.substr(1);
  for (const std::string& word : words)
    if (word.size() > rest.size() && word[0] == '-' && word[1] != '-' &&
        word.compare(word.size() - rest.size(), rest.size(), rest) == 0)
      return word;
  return extra;
}

// No option's name holds a dot or a separator: a word that does is a file's name.
bool NamesAFile(const std::string& word) { return word.find_first_of("./\\") != std::string::npos; }

// The refusal of a file named like an option, with the way to give such a name.
std::string FileLikeAnOption(const std::string& command, const std::string& word) {
  return "unknown option " + word + " (-- ends the options: minihost " + command + " -- " + word +
         " reads a file of that name)";
}

}  // namespace

CommandTable::CommandTable()
    : programOptions_(ProgramOptions(global_)), app_(std::make_unique<CLI::App>(ProgramDescription(), kProgram)) {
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
  app.footer(ProgramFooter());
  const OptionRecord help = HelpOption();
  app.set_help_flag(help.names, help.help);  // every command's table takes it from here
  // The options a command's line may carry too: those of the program that stand
  // anywhere, not --help or --version, which stand alone.
  std::string programOptions;
  for (OptionRecord& record : programOptions_) {
    AddRecord(&app, record);
    if (record.category != OptionCategory::kProgram) continue;
    const std::string value = record.ShownValueName();
    // Every name of each: "-v/--verbose".
    std::string names;
    for (const std::string& name : record.NameList()) names += (names.empty() ? "" : "/") + name;
    programOptions += (programOptions.empty() ? "" : ", ") + names + (value.empty() ? "" : " " + value);
  }

  for (const Command* row : Commands()) {
    CLI::App* command = app.add_subcommand(row->name, row->summary);
    command->fallthrough();
    command->group("Commands");
    std::string footer = "Example:" + ExampleLines(row->examples);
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
CommandArgs& CommandTable::AddOptionsOf(const Command& command) {
  Made& made = made_[command.name];
  if (made.args) return *made.args;
  made.args = command.newArgs();
  made.options = made.args->Options();
  CLI::App* table = app_->get_subcommand(command.name);
  for (OptionRecord& record : made.options) AddRecord(table, record);
  made.options.insert(made.options.begin(), HelpOption());
  return *made.args;
}

void CommandTable::AddAllOptions() {
  for (const Command* command : Commands()) AddOptionsOf(*command);
}

const CommandArgs& CommandTable::ArgsOf(const Command& command) { return AddOptionsOf(command); }

CommandLineGrammar CommandTable::Grammar() {
  AddAllOptions();
  CommandLineGrammar grammar;
  grammar.program = kProgram;
  grammar.description = ProgramDescription();
  grammar.notes = ProgramNotes();
  grammar.examples = ProgramExamples();
  grammar.exitStatuses = ExitStatuses();
  grammar.options.push_back(HelpOption());
  for (const OptionRecord& record : programOptions_)
    if (record.category != OptionCategory::kHidden) grammar.options.push_back(record);
  for (const Command* command : Commands()) grammar.commands.push_back({command, made_[command->name].options});
  return grammar;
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
  } catch (const CLI::RequiredError&) {
    // --version stands for the whole line: `export --version` is the program's version,
    // not a line short of its files.
    command_ = global_.version ? FindCommand("version") : chosen();
    if (!global_.version) Refuse(words);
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
    // In a batch every operand is an input, and OUT is no longer missing: a word that
    // can only be a file's name gets the same hint.
    const CLI::Option* out = level ? level->get_option_no_throw("OUT") : nullptr;
    const std::string typed = TypedWord(words, extra);
    if (out && (out->count() == 0 || NamesAFile(typed)) && extra.size() > 1 && extra[0] == '-' && at(typed) > at(name))
      throw usage(FileLikeAnOption(name, typed));
    throw UsageError(DescribeExtra(extra, at(extra) < at(name) ? std::string() : name));
  } catch (const CLI::RequiredError& e) {
    // A file named like an option (-x.au) was taken for an unknown one, which is then
    // the fault to name, with the way to give such a name.
    for (const std::string& extra : app_->remaining(true))
      if (extra.size() > 1 && extra[0] == '-') throw usage(FileLikeAnOption(name, TypedWord(words, extra)));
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
