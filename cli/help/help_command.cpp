// help [COMMAND]: the help of the program, or of one command, as --help prints it.
#include "cli/command.h"
#include "cli/command_table.h"

namespace {

struct HelpArgs {
  std::string command;  // empty: the whole program
};

std::vector<OptionRecord> HelpOptions(HelpArgs& args) {
  return {Operand("COMMAND", &args.command, "the command to explain", false)};
}

void RunHelp(const HelpArgs& args, const CommandRun& run) { run.out << run.table.Help(args.command); }

std::unique_ptr<CommandArgs> NewHelpArgs() { return std::make_unique<ArgsOf<HelpArgs>>(HelpOptions, nullptr, RunHelp); }

}  // namespace

const Command& HelpCommand() {
  static const Command row = {
      "help", "the help of the program or of one command",
      false,  {{"minihost help export", "export's options, as minihost export --help shows them"}},
      {},     NewHelpArgs,
  };
  return row;
}
