// info's row in the table of commands, and its option records.
#include "cli/files/raw_input_option.h"
#include "cli/info/info_args.h"

namespace {

// The records are given places inside args to fill, so args must live as long as they are in use.
// Only --input's type being set tells RunInfo that the option was given.
std::vector<OptionRecord> InfoOptions(InfoArgs& args) {
  return {
      Operand("FILE", &args.files,
              "AU files, or headerless sound (.ul, .ulaw, .mu, .al, .alaw, .sln ... by its name, or with --input), "
              "one or more",
              true),
      Flag("--json", &args.json, "an array of one JSON object per file, for scripts", OptionCategory::kReport),
      RawInputOption(args.rawInput,
                     "every FILE holds headerless sound of this type, rate and channel count, as sox's -t raw; a FILE "
                     "named .ul, .ulaw or .mu (mu-law), .al, .alaw (A-law) or .sln (16-bit little-endian linear at "
                     "8000 Hz; .sln16 at 16000 Hz ...) is headerless sound of that kind without it"),
  };
}

// Each call makes a new InfoArgs, so no files or flags carry over from one command line to
// another. RunInfo is tied to it here and gets the filled object.
std::unique_ptr<CommandArgs> NewInfoArgs() { return std::make_unique<ArgsOf<InfoArgs>>(InfoOptions, nullptr, RunInfo); }

}  // namespace

const Command& InfoCommand() {
  static const Command row = {
      "info",
      "the header of each AU file, as the plug-in parses it and as the file says it",
      true,
      {{"minihost info tone.au voice.au --json", "the headers of two files, as one JSON array"},
       {"minihost info prompt.ul prompt.sln", "the encoding, rate, channels and length of headerless sound"}},
      {},
      NewInfoArgs,
  };
  // The row is built on the first call and lives until the program ends, so callers may keep the
  // reference.
  return row;
}
