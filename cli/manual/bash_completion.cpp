/*
 * Turns the command line's grammar into a bash script by filling the @NAME@ marks of one fixed
 * template. Word lists and case branches are built first, for the program's options and then for
 * each command, and Replace puts them in. When it runs, the script finds the command among the
 * words typed so far. It then offers the values of the option before the cursor, option names
 * after a dash, or else command names or the command's arguments. Words from the grammar pass
 * through Quoted before they become shell text.
 */
#include "cli/manual/bash_completion.h"

namespace {

using Option = CommandLineGrammar::Option;
using Command = CommandLineGrammar::Command;

// A word as the shell reads it: as it is when it holds nothing the shell treats
// specially, else in single quotes.
std::string Quoted(const std::string& word) {
  // An empty word is not plain: unquoted it would vanish from the script, so it becomes ''.
  bool plain = !word.empty();
  for (char c : word)
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string("-_.,+/:@%").find(c) != std::string::npos);
  if (plain) return word;
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
  // added and the quoting opened again: it's becomes 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The list is joined first and quoted as a whole, so wav and raw become the one shell word 'wav
// raw', which compgen -W splits again. An empty list gives ''.
std::string Words(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return Quoted(text);
}

// Every spelling counts as a name of its own, so -t and --type are both offered.
std::vector<std::string> OptionNames(const std::vector<Option>& options) {
  std::vector<std::string> names;
  for (const Option& option : options) names.insert(names.end(), option.names.begin(), option.names.end());
  return names;
}

std::vector<std::string> CommandNames(const CommandLineGrammar& grammar) {
  std::vector<std::string> names;
  for (const Command& command : grammar.commands) names.push_back(command.name);
  return names;
}

// A command whose one argument is a command's name (help COMMAND).
bool TakesCommandName(const Command& command) {
  // Goes by the argument's name in the table; with another name the command would complete files.
  return command.arguments.size() == 1 && command.arguments.front().name == "COMMAND";
}

// What follows an option that takes a value: its set's values; a file for a PATH;
// nothing to offer for another free value (a rate, a count).
std::string ValueAction(const Option& option) {
  // A checked set comes before the PATH test, so an option that has both offers its values.
  if (!option.values.empty()) return "_minihost_words " + Words(option.values);
  if (option.valueName == "PATH") return "_minihost_files";
  // The shell's command that does nothing: COMPREPLY stays empty, as _minihost set it.
  return ":";
}

// One case pattern for each option name, as "COMMAND OPTION"; the program's options
// stand after any command, or none.
std::string ValueCases(const std::string& commandPattern, const std::vector<Option>& options) {
  std::string out;
  for (const Option& option : options) {
    // A flag gets no branch, so the word after it is completed as an option or argument.
    if (option.valueName.empty()) continue;
    std::string patterns;
    // The quoted space keeps command and option one pattern. A command import with -t and --type
    // gives import' '-t|import' '--type, matched against "$command $prev".
    for (const std::string& name : option.names)
      patterns += (patterns.empty() ? "" : "|") + commandPattern + "' '" + Quoted(name);
    // The return keeps the script from going on to option names and arguments once a value was
    // due.
    out += "    " + patterns + ") " + ValueAction(option) + "; return ;;\n";
  }
  return out;
}

// The program's options that take a value, whose value is no command.
std::string ProgramValueOptions(const CommandLineGrammar& grammar) {
  std::string patterns;
  for (const Option& option : grammar.options)
    if (!option.valueName.empty())
      for (const std::string& name : option.names) patterns += (patterns.empty() ? "" : "|") + Quoted(name);
  // The case branch in the script needs some pattern to be valid shell, even when no option takes
  // a value.
  return patterns.empty() ? "''" : patterns;
}

// The script, with @NAME@ for what the tables fill in.
constexpr const char kScript[] = R"(# bash completion for @PROGRAM@: written by `@PROGRAM@ --generate complete-bash`
# from the option tables that print --help.

_minihost_words() {
  mapfile -t COMPREPLY < <(compgen -W "$1" -- "$cur")
}

_minihost_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

_minihost() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands=@COMMANDS@
  local program_options=@PROGRAM_OPTIONS@
  local command='' ended='' i word options=''
  COMPREPLY=()
  # --type=wav reaches here as three words: --type, = and wav.
  if [[ $cur == = ]]; then
    cur=''
  elif [[ $prev == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  # The command is the first word that is neither an option of the program nor the
  # value of one; -- ends the options.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -n $command ]]; then
      [[ $word == -- ]] && ended=1
      continue
    fi
    case $word in
    @PROGRAM_VALUE_OPTIONS@)
      if [[ ${COMP_WORDS[i + 1]} == = ]]; then ((i += 2)); else ((i += 1)); fi ;;
    --) ended=1; break ;;
    -*) ;;
    *) command=$word ;;
    esac
  done
  if [[ -z $ended ]]; then
    case "$command $prev" in
@VALUE_CASES@    esac
    if [[ $cur == -* ]]; then
      case $command in
@COMMAND_OPTIONS@      esac
      _minihost_words "$options $program_options"
      return
    fi
  fi
  case $command in
  '') _minihost_words "$commands" ;;
@COMMAND_ARGUMENTS@  esac
}
complete -F _minihost @PROGRAM@
)";

void Replace(std::string& text, const std::string& name, const std::string& value) {
  // The closing @ is part of the key, so PROGRAM does not match the start of @PROGRAM_OPTIONS@.
  const std::string key = "@" + name + "@";
  // Replaces every occurrence and goes on after the inserted value, so a value that held its own
  // key could not make the loop endless.
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
}

}  // namespace

std::string BashCompletion(const CommandLineGrammar& grammar) {
  // These branches come first, and case takes the first match, so a program option wins over a
  // command's option of the same name. The * also matches an empty command.
  std::string valueCases = ValueCases("*", grammar.options);
  std::string commandOptions;
  std::string commandArguments;
  for (const Command& command : grammar.commands) {
    valueCases += ValueCases(Quoted(command.name), command.options);
    commandOptions += "      " + Quoted(command.name) + ") options=" + Words(OptionNames(command.options)) + " ;;\n";
    // Files are the default; the two tests below cannot both hold, since a command that takes a
    // command's name has exactly one argument.
    std::string action = "_minihost_files";
    if (command.arguments.empty()) action = ":";
    if (TakesCommandName(command)) action = "_minihost_words \"$commands\"";
    commandArguments += "  " + Quoted(command.name) + ") " + action + " ;;\n";
  }
  std::string script = kScript;
  Replace(script, "COMMANDS", Words(CommandNames(grammar)));
  Replace(script, "PROGRAM_OPTIONS", Words(OptionNames(grammar.options)));
  Replace(script, "PROGRAM_VALUE_OPTIONS", ProgramValueOptions(grammar));
  // Each branch brings its own indentation and newline, as the mark shares its line with the esac
  // that follows.
  Replace(script, "VALUE_CASES", valueCases);
  Replace(script, "COMMAND_OPTIONS", commandOptions);
  Replace(script, "COMMAND_ARGUMENTS", commandArguments);
  Replace(script, "PROGRAM", Quoted(grammar.program));
  return script;
}
