// The command line's grammar: the program's own options and one table of options for
// each command, read with CLI11. --help and `minihost help COMMAND` print from the
// same tables, so that help and behaviour cannot drift apart.
//
// To add an option to a command, add one line to that command's Add...Options
// function in command_table.cpp and a field to its record in command_args.h; its
// help line, its check and its place anywhere on the line come with it.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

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

  // Reads the words after the program's name into the records below. Throws
  // UsageError for a line the tables do not allow.
  void Parse(const std::vector<std::string>& words);

  // The command asked for ("export", "help"...); empty when the line named none.
  const std::string& command() const { return command_; }
  // -h or --help was given: the help of command(), or the program's.
  bool helpAsked() const { return helpAsked_; }
  bool versionAsked() const { return versionAsked_; }

  // The help text of a command, or of the whole program for an empty name. Throws
  // UsageError for a name that is no command.
  std::string Help(const std::string& command) const;

  GlobalArgs global;
  InfoArgs info;
  ImportArgs import;
  ExportArgs exportArgs;
  HelpArgs help;

 private:
  // The commands' option tables are built by Parse, for the command the line names.
  void AddOptionsOf(const std::string& command);
  void AddAllOptions();
  std::string NamedCommand(const std::vector<std::string>& words) const;

  std::unique_ptr<CLI::App> app_;
  std::set<std::string> optionsAdded_;
  std::string command_;
  bool helpAsked_ = false;
  bool versionAsked_ = false;
};
