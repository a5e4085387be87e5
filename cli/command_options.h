// Each command's options, added to its CLI11 table and bound to the fields of its
// record in CommandArgs. To add an option to a command, add one line to its function
// in command_options.cpp and a field to its record in command_args.h; its help line,
// its check and its place anywhere on the line come with it.
#pragma once

#include "cli/command_args.h"

namespace CLI {
class App;
}

void AddInfoOptions(CLI::App* command, CommandArgs& args);
void AddImportOptions(CLI::App* command, CommandArgs& args);
void AddExportOptions(CLI::App* command, CommandArgs& args);
void AddHelpOptions(CLI::App* command, CommandArgs& args);
