// The program itself, as help and the man page tell it: its name and description, its
// own options, the notes and examples of its help, and its exit statuses.
#pragma once

#include <string>
#include <vector>

#include "cli/base/option_record.h"
#include "cli/command.h"

constexpr const char kProgramName[] = "minihost";

// What the program's own options fill in.
struct GlobalArgs {
  std::string modulePath;  // empty: DefaultModulePath (cli/files/module_location.h)
  bool quiet = false;
  bool verbose = false;  // a line for each file a batch leaves, besides its summary
  bool strict = false;   // refuse damaged input instead of reading what it holds
  bool version = false;  // --version: the version command, whatever else the line names
  std::string generate;  // hidden: "man" or "complete-bash", written from the records
};

struct ExitStatus {
  int code;
  const char* meaning;  // "the command line was wrong", as help and the man page give it
};

// "minihost: imports and exports sound files ..."
const char* ProgramDescription();
// The paragraphs of help after the commands, before the exit status.
const std::vector<std::string>& ProgramNotes();
const std::vector<CommandExample>& ProgramExamples();
const std::vector<ExitStatus>& ExitStatuses();

// -h, --help: the one help option, of the program and of every command.
OptionRecord HelpOption();
// The program's options, bound to global, --help aside.
std::vector<OptionRecord> ProgramOptions(GlobalArgs& global);
