// The command line as its records define it: the program with its options, notes,
// examples and exit statuses, then each command's row with its option records. The
// man page and the shell completion are written from this, as --help is from the same
// records, so that they say what --help says.
#pragma once

#include <string>
#include <vector>

#include "cli/base/option_record.h"
#include "cli/command.h"
#include "cli/program.h"

struct CommandLineGrammar {
  struct CommandOptions {
    const Command* row;
    std::vector<OptionRecord> options;  // its operands and options, the help option among them
  };

  std::string program;
  std::string description;
  std::vector<std::string> notes;
  std::vector<CommandExample> examples;
  std::vector<ExitStatus> exitStatuses;
  std::vector<OptionRecord> options;  // the program's, the help option among them, hidden ones left out
  std::vector<CommandOptions> commands;
};
