// The command line's parser, written with CLI11 from the records: the program's own
// options and, for each row of the command table (cli/command.h), a table of that
// command's options. --help and `minihost help COMMAND` print from the same tables,
// and the man page and the completion from the same records, so that help, manual and
// behaviour cannot drift apart.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/manual/command_line_grammar.h"
#include "cli/program.h"

namespace CLI {
class App;
}

class CommandTable {
 public:
  CommandTable();
  ~CommandTable();
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;

  // Reads the words after the program's name into the arguments. Throws UsageError for
  // a line the tables do not allow.
  void Parse(const std::vector<std::string>& words);

  // The command asked for; null when the line named none.
  const Command* command() const { return command_; }
  // -h or --help was given: the help of command(), or the program's.
  bool helpAsked() const { return helpAsked_; }
  const GlobalArgs& global() const { return global_; }
  // The arguments of a command the line named, as its options filled them in.
  const CommandArgs& ArgsOf(const Command& command);

  // The help text of a command, or of the whole program for an empty name. Throws
  // UsageError for a name that is no command.
  std::string Help(const std::string& command) const;

  // The program and every command with its option records: for what walks them (the
  // man page, the completion).
  CommandLineGrammar Grammar();

 private:
  // A command's arguments and its option table are made when the line names it.
  CommandArgs& AddOptionsOf(const Command& command);
  void AddAllOptions();
  std::string NamedCommand(const std::vector<std::string>& words) const;
  [[noreturn]] void Refuse(const std::vector<std::string>& words);

  GlobalArgs global_;
  std::vector<OptionRecord> programOptions_;
  std::unique_ptr<CLI::App> app_;
  struct Made {
    std::unique_ptr<CommandArgs> args;
    std::vector<OptionRecord> options;
  };
  std::map<std::string, Made> made_;
  const Command* command_ = nullptr;
  bool helpAsked_ = false;
};
