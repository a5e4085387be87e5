// import's row in the table of commands, and its option records.
#include "cli/batch/batch_options.h"
#include "cli/files/raw_input_option.h"
#include "cli/import/import_args.h"

namespace {

// Each record holds the address of a field of args, so args must stay where it is while the
// records are in use. Fields are filled as the line is parsed, and a --type that is not given
// leaves args.type empty, which WavAsked reads as leaving the choice to OUT's name.
std::vector<OptionRecord> ImportOptions(ImportArgs& args) {
  std::vector<OptionRecord> options = {
      // IN may be left out where -T names the inputs: the plan says when it is missing.
      Operand("IN", &args.in, "the AU file, or headerless G.711 (.ul, .al) or samples with --input", false),
      Operand("OUT", &args.out,
              "OUT.wav: a WAV file (of the data as stored with --mode data: mu-law, A-law, linear or float); "
              "OUT.raw, OUT.pcm or a name without an extension: the raw bytes (OUT.au with --mode file); a name of "
              "another kind, such as OUT.au, is refused; -: standard output (raw "
              "bytes, or a WAV file with --type wav); with --out-dir, an input",
              false),
  };
  // The extensions in this text repeat by hand the rule in ImportPlan, so the two change together:
  // --mode data alone gives .raw, --mode data with --type wav gives .wav, and --mode file gives
  // .au whatever --type says.
  for (OptionRecord& batch :
       BatchOptions(args.batch, ".wav (.raw for raw bytes and --mode data without --type wav, .au with --mode file)"))
    options.push_back(batch);
  // sox's -t, for the output only: the one way to ask for a WAV file where the name
  // cannot say it (standard output, a FIFO, a name without an extension).
  options.push_back(Choice("-t,--type", {"wav", "raw"}, &args.type,
                           "the kind of OUT where its name does not say it: wav: a WAV file (of decoded sound, or of "
                           "the data with --mode data); raw: "
                           "the bytes (default: OUT's extension; raw for - and names without one); a name that "
                           "says another kind is refused",
                           OptionCategory::kOutput));
  // Without this option rawInput has no type, and HeaderlessInputOf goes by IN's name. The types
  // listed in the text are written out here, while CheckHeaderlessInput takes its list from the
  // table of raw types.
  options.push_back(RawInputOption(args.rawInput,
                                   "IN holds headerless sound of this type, rate and channel count, which the module "
                                   "reads as the same bytes in an AU file: ulaw, alaw, s8, s16be, s24be, s32be, "
                                   "f32be, f64be; IN named .ul, .ulaw or .mu (mu-law) or .al, .alaw (A-law) is "
                                   "headerless G.711 at 8000 Hz, mono, without it"));
  // ReceptorKindNamed takes every name but "buffer" as the stream, so this list is what keeps
  // other names out.
  options.push_back(Choice("--receptor", {"stream", "buffer"}, &args.receptor,
                           "how the host receives the sound: as a stream or in buffers", OptionCategory::kInput)
                        .WithDefault("stream"));
  // ModeNamed turns any name it does not know into decoded; a mode added here alone would run as
  // decoded without an error.
  options.push_back(
      Choice("--mode", {"decoded", "data", "file"}, &args.mode,
             "decoded: linear samples (a WAV file for OUT.wav or --type wav); data: the sound data as "
             "stored (in a WAV file of the same encoding for OUT.wav or --type wav); file: every byte of the file",
             OptionCategory::kOutput)
          .WithDefault("decoded"));
  return options;
}

std::unique_ptr<CommandArgs> NewImportArgs() {
  return std::make_unique<ArgsOf<ImportArgs>>(ImportOptions, CheckImportArgs, RunImport);
}

}  // namespace

// The row is built on the first call and lasts as long as the program, so callers may keep the
// reference.
const Command& ImportCommand() {
  static const Command row = {
      "import",
      "read an AU file through the plug-in into a WAV file or raw bytes",
      true,
      {
          {"minihost import tone.au tone.wav", "tone.au decoded into a 16-bit WAV file"},
          {"minihost import tone.au - --type wav | sox -t wav - tone.flac",
           "a WAV file on standard output, for another program to read"},
          {"minihost import calls/*.au --out-dir wav/ --no-clobber",
           "every AU file of calls/ into wav/, those already there left as they are"},
      },
      {},
      NewImportArgs,
  };
  return row;
}
