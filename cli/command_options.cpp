/*
 * Declares the options and operands of info, import, export and help on CLI11 commands and binds
 * them to fields of one CommandArgs. Parsing writes through those references later, so the
 * CommandArgs must outlive the parse. Shared helpers take the values a plain binding cannot judge:
 * a number or keep, one name out of a set, a raw input shape, a job count. They refuse a bad value
 * by throwing OptionRefused with the option's name, while the parse is still going on. Whether
 * several options agree with each other is not looked at here.
 */
#include "cli/command_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "cli/base/option_refused.h"
#include "cli/base/whole_number.h"
#include "cli/export/export_encoding.h"
#include "cli/export/resample_quality.h"
#include "cli/files/raw_input_format.h"
#include "minihost/convert/pcm_stream.h"

// The highest count --jobs takes. The check and the refusal's text both read it, so a change here
// reaches both.
constexpr int32_t kMaxJobs = 256;

namespace {

// The separator goes in front of a name once there is text before it: au and wav with "|" give
// "au|wav", one name stands alone, and an empty list gives an empty string.
std::string JoinNames(const std::vector<std::string>& names, const char* separator) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : separator) + name;
  return text;
}

// A whole number in [1, high] or "keep"; anything else is refused with the option's
// name. A rate may also be written in thousands with sox's k suffix (8k, 44.1k).
ShapeChoice ParseShape(const std::string& option, const std::string& text, int32_t high, const char* what) {
  // Built apart and returned whole: a refused text throws before the caller assigns, so the bound
  // field keeps what it held. For keep, value stays 0 and only kind carries meaning.
  ShapeChoice choice;
  if (text == "keep") {
    choice.kind = ShapeChoice::Kind::kKeep;
    return choice;
  }
  // The long name picks the grammar, so callers must pass exactly "--rate", without sox's letter.
  // With it 8k is read as 8000; under --channels, 2 passes and 2k is refused.
  const bool rate = option == "--rate";
  if (rate ? !ParseWholeNumberOrThousands(text, 1, high, &choice.value)
           : !ParseWholeNumber(text, 1, high, &choice.value))
    throw OptionRefused(
        option, text + " is not " + what + ": give a whole number from 1 to " + std::to_string(high) + ", or keep");
  choice.kind = ShapeChoice::Kind::kValue;
  return choice;
}

// shortName: sox's letter for the option (-r, -c), which export takes as the long name.
CLI::Option* AddShapeOption(CLI::App* command, const std::string& shortName, const std::string& name,
                            ShapeChoice& choice, int32_t high, const char* what, const std::string& help) {
  // The callback runs during the parse, after this function has returned. It therefore copies name
  // and high, and holds choice by reference because that is where the result goes. Of what it
  // copies only the pointer, so the text behind it must live until then, as a string literal does.
  return command
      ->add_option_function<std::string>(
          shortName + "," + name,
          [name, &choice, high, what](const std::string& text) { choice = ParseShape(name, text, high, what); }, help)
      ->type_name(name == "--rate" ? "HZ|keep" : "N|keep");
}

// The option takes one of names and nothing else, compared as written (so that a
// number's option refuses "abc" as it refuses "7"); the set shows in the option's
// type name, not twice.
CLI::Option* OneOf(CLI::Option* option, const std::vector<std::string>& names) {
  // Read now and copied into the check, which has no other way to name the option when it refuses.
  // CLI11 gives the long name where there is one: "--type" for "-t,--type", but "-e" for an option
  // with a letter alone.
  const std::string name = option->get_name();
  option->check(CLI::Validator(
      [name, names](std::string& text) -> std::string {
        // An exact match of the text: WAV is refused where wav is listed, and 08 is refused for
        // --bits even though it would convert to 8.
        if (std::find(names.begin(), names.end(), text) == names.end())
          throw OptionRefused(name, text + " not in {" + JoinNames(names, ",") + "}");
        // An empty string is how a CLI11 validator says the value is good. A refusal never comes
        // back this way; it is thrown above, so that it keeps the option's name apart from the
        // reason.
        return std::string();
      },
      ""));
  return option->type_name(JoinNames(names, "|"));
}

// --input TYPE,RATE,CHANNELS into input.
CLI::Option* AddRawInputOption(CLI::App* command, RawInput& input, const std::string& help) {
  return command
      ->add_option_function<std::string>(
          "--input",
          [&input](const std::string& text) {
            // The parser answers with the reason for a refusal, or an empty string when the text
            // was good.
            const std::string wrong = ParseRawInputFormat(text, &input);
            if (!wrong.empty()) throw OptionRefused("--input", wrong);
          },
          help)
      ->type_name(RawSampleTypeNames() + ",HZ,N");
}

// The operands after IN OUT, and the options of a run of several files.
void AddBatchOptions(CLI::App* command, BatchArgs& batch, const std::string& extensions) {
  // CLI11 fills positionals in the order they were added, so callers must add IN and OUT before
  // calling this. The operands a b c d then give in = a, out = b and more = c, d. With --out-dir,
  // b is an input too, although it sits in the OUT field.
  command->add_option("MORE", batch.more, "more inputs, with --out-dir")->type_name("");
  command
      ->add_option("--out-dir", batch.outDir,
                   "every operand is an input, each written to DIR/<its name without its extension>" + extensions +
                       "; DIR is made if missing")
      ->type_name("DIR");
  command
      ->add_option_function<std::string>(
          "-j,--jobs",
          [&batch](const std::string& text) {
            // Taken as text, not bound as a number, so that abc and 300 meet the same refusal. 0
            // is stored as 0; turning it into a processor count is left to whoever reads the
            // field.
            if (!ParseWholeNumber(text, 0, kMaxJobs, &batch.jobs))
              throw OptionRefused("--jobs", text +
                                                " is not a number of jobs: give a whole number from 0 (one per "
                                                "processor) to " +
                                                std::to_string(kMaxJobs));
          },
          "with --out-dir, N worker processes share the files; 0: one per processor (default: 1)")
      ->type_name("N");
  command->add_flag("-n,--no-clobber", batch.noClobber,
                    "an existing output is left as it is, and said so: a batch run again converts only what is new");
}

}  // namespace

void AddInfoOptions(CLI::App* command, CommandArgs& all) {
  InfoArgs& args = all.info;
  command->add_option("FILE", args.files, "AU files, one or more")->type_name("")->required();
  command->add_flag("--json", args.json, "an array of one JSON object per file, for scripts");
}

void AddImportOptions(CLI::App* command, CommandArgs& all) {
  ImportArgs& args = all.import;
  command->add_option("IN", args.in, "the AU file, or headerless G.711 (.ul, .al) or samples with --input")
      ->type_name("")
      ->required();
  // Not marked required, because with --out-dir a single input is a whole line: IN takes it and
  // args.out stays empty. Code that reads the arguments has to tell that case from a forgotten
  // OUT.
  command
      ->add_option("OUT", args.out,
                   "OUT.wav: a WAV file (of the data as stored with --mode data: mu-law, A-law, linear or "
                   "float); OUT.raw, OUT.pcm or a name without an extension: the raw "
                   "bytes (OUT.au with --mode file); a name of another kind, such as OUT.au, is refused; "
                   "-: standard output (raw bytes, or a WAV file with --type wav); with --out-dir, an input")
      ->type_name("");
  // Help joins this text directly to "<its name without its extension>", so it has to begin with
  // the dot.
  AddBatchOptions(command, args.batch,
                  ".wav (.raw for raw bytes and --mode data without --type wav, .au with --mode file)");
  // sox's -t, for the output only: the one way to ask for a WAV file where the name
  // cannot say it (standard output, a FIFO, a name without an extension).
  OneOf(command->add_option("-t,--type", args.type,
                            "the kind of OUT where its name does not say it: wav: a WAV file (of decoded sound, or of "
                            "the data with --mode data); raw: "
                            "the bytes (default: OUT's extension; raw for - and names without one); a name that "
                            "says another kind is refused"),
        {"wav", "raw"});
  AddRawInputOption(command, args.rawInput,
                    "IN holds headerless sound of this type, rate and channel count, which the module reads as "
                    "the same bytes in an AU file: ulaw, alaw, s8, s16be, s24be, s32be, f32be, f64be; IN named "
                    ".ul, .ulaw or .mu (mu-law) or .al, .alaw (A-law) is headerless G.711 at 8000 Hz, mono, "
                    "without it");
  // The default shown in help is read from the field at this moment. The field's initial value in
  // ImportArgs is therefore the real default, and since the check sees only what is typed, that
  // value must be kept among these names by hand.
  OneOf(command->add_option("--receptor", args.receptor, "how the host receives the sound: as a stream or in buffers"),
        {"stream", "buffer"})
      ->capture_default_str();
  OneOf(command->add_option(
            "--mode", args.mode,
            "decoded: linear samples (a WAV file for OUT.wav or --type wav); data: the sound data as stored (in a "
            "WAV file of the same encoding for OUT.wav or --type wav); file: every byte of the file"),
        {"decoded", "data", "file"})
      ->capture_default_str();
}

void AddExportOptions(CLI::App* command, CommandArgs& all) {
  ExportArgs& args = all.exportArgs;
  command
      ->add_option("IN", args.in,
                   "an AU file, a file libsndfile reads, headerless G.711 (.ul, .al) or raw samples with --input")
      ->type_name("")
      ->required();
  command
      ->add_option("OUT", args.out,
                   "the file to write: OUT.au, OUT.snd or a name without an extension: an AU file; OUT.wav: the "
                   "same sound in a WAV file (mu-law with format tag 7, A-law 6, linear, float); OUT.ul, OUT.ulaw, "
                   "OUT.mu: headerless mu-law, OUT.al, OUT.alaw: headerless A-law (the AU file's data alone); "
                   "OUT.sln: headerless 16-bit little-endian linear at 8000 Hz, mono (OUT.sln16 at 16000 Hz, and "
                   "so on); a name of another kind, such as OUT.flac, is refused; with --out-dir, an input")
      ->type_name("");
  AddBatchOptions(command, args.batch, ".au (with --type, the type's name: .wav, .ulaw, .sln ...)");
  AddShapeOption(command, "-r", "--rate", args.rate, 1000000, "a rate",
                 "frame rate of the output, in Hz or in thousands with k (8k, 44.1k); keep: the input's "
                 "(default: the writer's, 8000)");
  // The host mixes channels up to its converter's limit: a count past it is refused
  // here, in the words of every other bad value, rather than by the export.
  AddShapeOption(command, "-c", "--channels", args.channels, minihost::PcmStream::kMaxChannels, "a channel count",
                 "channels of the output, at most " + std::to_string(minihost::PcmStream::kMaxChannels) +
                     "; keep: the input's (default: the writer's, 1)");
  // Sorted on a copy so that help lists the widths upwards, whatever order the encoding table has.
  std::vector<int32_t> widths = ExportBitWidths();
  std::sort(widths.begin(), widths.end());
  std::vector<std::string> widthNames;
  std::string alone;  // what a lone --bits picks, from the same table as the choice itself
  for (int32_t w : widths) {
    widthNames.push_back(std::to_string(w));
    // Relies on each width from ExportBitWidths having an encoding when no compressor is named:
    // the pointer is used at once, without a test for null.
    const ExportEncoding* picked = ChooseExportEncoding(w, "");
    // Builds entries of the form width, space, encoding, parted by commas. An encoding with a null
    // compressor id is written as linear; the others go by their compressor's name.
    alone += (alone.empty() ? "" : ", ") + std::to_string(w) + " " +
             (IsNullId(picked->compressorId) ? std::string("linear") : std::string(picked->compressor));
  }
  // The field is a number but the check compares text, before CLI11 converts it, so only the
  // listed widths reach the conversion. Left out, the field stays 0, which means not given.
  OneOf(command->add_option(
            "-b,--bits", args.bits,
            "bits per sample; alone, the first encoding of that width: " + alone + " (default: the writer's, 8)"),
        widthNames);
  OneOf(command->add_option("--compressor", args.compressor,
                            "how samples are coded; none: linear (8 or 16 bits; alone, 8-bit linear); pcm24, "
                            "pcm32: linear, float, double: IEEE floats, by the host's codecs (default: the "
                            "writer's, ulaw)"),
        ExportCompressorNames());
  // Only the name is checked here. A line may give -e together with --compressor or --bits, and
  // each passes on its own; this function does not compare them.
  OneOf(command->add_option("-e", args.encoding,
                            "the encoding by sox's name, for --compressor: signed-integer (none, pcm24 or pcm32 by "
                            "the width), floating-point (float or double), mu-law or u-law (ulaw), a-law (alaw); "
                            "AU files hold no unsigned-integer samples"),
        SoxEncodingNames());
  OneOf(command->add_option("--quality", args.quality,
                            "the resampler's quality, as sox's rate -q, -l, -m, -h, -v: libsoxr's quick, low, medium, "
                            "high or very high recipe (default: very high for sound wider than 16 bits, high "
                            "otherwise)"),
        ResampleQualityNames());
  command->add_flag("--dither", args.dither,
                    "triangular dither of one step where samples are narrowed (to 8 bits, from a float, "
                    "after a rate change); off: rounded to the nearest");
  AddRawInputOption(command, args.rawInput,
                    "IN holds headerless samples of this type, rate and channel count, as sox's -t raw; IN named "
                    ".ul, .ulaw or .mu (mu-law) or .al, .alaw (A-law) is headerless G.711 at 8000 Hz, mono, "
                    "and IN named .sln 16-bit little-endian linear at 8000 Hz, mono (.sln16 at 16000 Hz ...), "
                    "without it");
  // These names are written out by hand, unlike the sets for --bits, --compressor, -e and
  // --quality, which come from functions. A new kind of output is refused by --type until it is
  // added to this list.
  OneOf(command->add_option("-t,--type", args.type,
                            "the kind of OUT where its name does not say it: au: an AU file; wav: a WAV file; ul, "
                            "ulaw, al, alaw: headerless mu-law or A-law, the AU file's data alone; sln, sln16 ...: "
                            "headerless 16-bit little-endian linear, mono, at 8000, 16000 ... Hz (default: OUT's "
                            "extension; au for - and names without one); a name that says another kind is refused"),
        {"au", "wav", "ul", "ulaw", "al", "alaw", "sln", "sln12", "sln16", "sln24", "sln32", "sln44", "sln48", "sln96",
         "sln192"});
}

// The operand is optional and its text is not checked: without it the field stays empty, which
// stands for the whole program, and an unknown command name passes through as typed.
void AddHelpOptions(CLI::App* command, CommandArgs& all) {
  command->add_option("COMMAND", all.help.command, "the command to explain")->type_name("");
}
