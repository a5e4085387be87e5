// The table of commands: one line for each, in the order help lists them. A command is
// its folder under cli/, which defines its row (its name, summary, examples, options,
// check and run) in the function named here.
#include "cli/command.h"

const Command& InfoCommand();
const Command& ImportCommand();
const Command& ExportCommand();
const Command& ClassesCommand();
const Command& RegistryCommand();
const Command& VersionCommand();
const Command& HelpCommand();

const std::vector<const Command*>& Commands() {
  static const std::vector<const Command*> commands = {
      &InfoCommand(),     &ImportCommand(),  &ExportCommand(), &ClassesCommand(),
      &RegistryCommand(), &VersionCommand(), &HelpCommand(),
  };
  return commands;
}

const Command* FindCommand(const std::string& name) {
  for (const Command* command : Commands())
    if (name == command->name) return command;
  return nullptr;
}
