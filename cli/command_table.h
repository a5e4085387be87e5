// The command line's grammar, read with CLI11: the program's own options and, for each
// row of the command table (cli/command.h), a table of that command's options. --help
// and `minihost help COMMAND` print from the same tables, so that help and behaviour
// cannot drift apart.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/command_args.h"

namespace CLI {
class App;
}

class CommandTable {
 public:
  CommandTable();
  ~CommandTable();
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;

  // Reads the words after the program's name into args. Throws UsageError for a line
  // the tables do not allow.
  void Parse(const std::vector<std::string>& words);

  // The command asked for; null when the line named none.
  const Command* command() const { return command_; }
  // -h or --help was given: the help of command(), or the program's.
  bool helpAsked() const { return helpAsked_; }

  // The help text of a command, or of the whole program for an empty name. Throws
  // UsageError for a name that is no command.
  std::string Help(const std::string& command) const;

  // The program's options and its commands as CLI11 holds them, each command's
  // options built: for what walks them (the man page, the completion). A command's
  // table is its subcommand of the same name.
  const CLI::App& Grammar();

  CommandArgs args;

 private:
  // The commands' option tables are built by Parse, for the command the line names.
  void AddOptionsOf(const Command& command);
  void AddAllOptions();
  std::string NamedCommand(const std::vector<std::string>& words) const;
  [[noreturn]] void Refuse(const std::vector<std::string>& words);

  std::unique_ptr<CLI::App> app_;
  std::set<std::string> optionsAdded_;
  const Command* command_ = nullptr;
  bool helpAsked_ = false;
};
