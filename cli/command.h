// The program's commands, one row each: what help says of it, its options, what is
// checked before the module is loaded and what it runs. The table (cli/commands.cpp)
// is the one list of commands: the parser, help, the dispatch and whatever else walks
// the commands (the man page, the completion) all read it.
#pragma once

#include <ostream>
#include <vector>

#include "cli/command_args.h"

namespace CLI {
class App;
}
class CommandTable;
class Session;

// What a command's run is given. session is null for a command that needs no module.
struct CommandRun {
  const CommandArgs& args;
  const CommandTable& table;
  Session* session;
  std::ostream& out;
  std::ostream& err;
};

struct Command {
  const char* name;
  const char* summary;  // one line, for the program's help
  const char* example;  // one command line or more, one to a line
  bool needsModule;     // false: run before any module is loaded, and without one
  // Adds the command's options to its CLI11 table, bound to their fields of args.
  // Null: the command takes none.
  void (*addOptions)(CLI::App* command, CommandArgs& args);
  // What can be refused before the module is loaded; throws UsageError. Null: nothing.
  void (*check)(const CommandArgs& args);
  void (*run)(const CommandRun& run);
};

// Every command, in the order help lists them.
const std::vector<Command>& Commands();
// The command of that name; null for none.
const Command* FindCommand(const std::string& name);
