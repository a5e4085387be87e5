// info's row in the table of commands, and its option records.
#include "cli/info/info_args.h"

namespace {

std::vector<OptionRecord> InfoOptions(InfoArgs& args) {
  return {
      Operand("FILE", &args.files, "AU files, one or more", true),
      Flag("--json", &args.json, "an array of one JSON object per file, for scripts", OptionCategory::kReport),
  };
}

std::unique_ptr<CommandArgs> NewInfoArgs() { return std::make_unique<ArgsOf<InfoArgs>>(InfoOptions, nullptr, RunInfo); }

}  // namespace

const Command& InfoCommand() {
  static const Command row = {
      "info", "the header of each AU file, as the plug-in parses it and as the file says it",
      true,   {{"minihost info tone.au voice.au --json", "the headers of two files, as one JSON array"}},
      {},     NewInfoArgs,
  };
  return row;
}
