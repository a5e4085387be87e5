#include "cli/manual/bash_completion.h"

namespace {

using CommandOptions = CommandLineGrammar::CommandOptions;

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

// The names of the options that keep passes, operands left out.
template <class Keep>
std::vector<std::string> OptionNames(const std::vector<OptionRecord>& options, Keep keep) {
  std::vector<std::string> names;
  for (const OptionRecord& option : options) {
    if (option.IsOperand() || !keep(option)) continue;
    const std::vector<std::string> list = option.NameList();
    names.insert(names.end(), list.begin(), list.end());
  }
  return names;
}

bool Any(const OptionRecord&) { return true; }
// After a command, the program's options that may stand there: not --help (the
// command's own is offered) or --version, which stand for the whole line.
bool StandsAfterACommand(const OptionRecord& option) { return option.category == OptionCategory::kProgram; }

std::vector<std::string> CommandNames(const CommandLineGrammar& grammar) {
  std::vector<std::string> names;
  for (const CommandOptions& command : grammar.commands) names.emplace_back(command.row->name);
  return names;
}

// What the command's operands are: a command's name (help COMMAND), files, or none.
std::string OperandAction(const CommandOptions& command) {
  std::string action = ":";
  for (const OptionRecord& option : command.options) {
    if (!option.IsOperand()) continue;
    if (option.names == "COMMAND") return "_minihost_words \"$commands\"";
    action = "_minihost_files";
  }
  return action;
}

// What follows an option that takes a value: its choices; a file for a PATH, a folder
// for a DIR; nothing to offer for another free value (a rate, a count).
std::string ValueAction(const OptionRecord& option) {
  if (!option.choices.empty()) return "_minihost_words " + Words(option.choices);
  if (option.valueName == "PATH") return "_minihost_files";
  if (option.valueName == "DIR") return "_minihost_folders";
  return ":";
}

// One case pattern for each option name, as "COMMAND OPTION"; the program's options
// stand after any command, or none.
std::string ValueCases(const std::string& commandPattern, const std::vector<OptionRecord>& options) {
  std::string out;
  for (const OptionRecord& option : options) {
    if (option.IsOperand() || option.IsFlag() || !option.valueAlone.empty()) continue;  // no value word follows
    std::string patterns;
    for (const std::string& name : option.NameList())
      patterns += (patterns.empty() ? "" : "|") + commandPattern + "' '" + Quoted(name);
    out += "    " + patterns + ") " + ValueAction(option) + "; return ;;\n";
  }
  return out;
}

// The program's options that take a value, whose value is no command.
std::string ProgramValueOptions(const CommandLineGrammar& grammar) {
  std::string patterns;
  for (const OptionRecord& option : grammar.options)
    if (!option.IsFlag() && option.valueAlone.empty())
      for (const std::string& name : option.NameList()) patterns += (patterns.empty() ? "" : "|") + Quoted(name);
  return patterns.empty() ? "''" : patterns;
}

// The script, with @NAME@ for what the tables fill in.
constexpr const char kScript[] = R"(# bash completion for @PROGRAM@: written by `@PROGRAM@ --generate complete-bash`
# from the option records that print --help.

_minihost_words() {
  mapfile -t COMPREPLY < <(compgen -W "$1" -- "$cur")
}

_minihost_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

_minihost_folders() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}

_minihost() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands=@COMMANDS@
  local program_options=@PROGRAM_OPTIONS@ command_program_options=@COMMAND_PROGRAM_OPTIONS@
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
      if [[ -z $command ]]; then
        _minihost_words "$program_options"
      else
        _minihost_words "$options $command_program_options"
      fi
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
  std::string valueCases = ValueCases("*", grammar.options);
  std::string commandOptions;
  std::string commandArguments;
  for (const CommandOptions& command : grammar.commands) {
    const std::string name = Quoted(command.row->name);
    valueCases += ValueCases(name, command.options);
    commandOptions += "      " + name + ") options=" + Words(OptionNames(command.options, Any)) + " ;;\n";
    commandArguments += "  " + name + ") " + OperandAction(command) + " ;;\n";
  }
  std::string script = kScript;
  Replace(script, "COMMANDS", Words(CommandNames(grammar)));
  Replace(script, "PROGRAM_OPTIONS", Words(OptionNames(grammar.options, Any)));
  Replace(script, "COMMAND_PROGRAM_OPTIONS", Words(OptionNames(grammar.options, StandsAfterACommand)));
  Replace(script, "PROGRAM_VALUE_OPTIONS", ProgramValueOptions(grammar));
  Replace(script, "VALUE_CASES", valueCases);
  Replace(script, "COMMAND_OPTIONS", commandOptions);
  Replace(script, "COMMAND_ARGUMENTS", commandArguments);
  Replace(script, "PROGRAM", Quoted(grammar.program));
  return script;
}
