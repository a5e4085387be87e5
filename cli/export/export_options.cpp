// export's row in the table of commands, and its option records.
#include <algorithm>

#include "cli/base/option_refused.h"
#include "cli/base/whole_number.h"
#include "cli/batch/batch_options.h"
#include "cli/export/export_args.h"
#include "cli/export/export_encoding.h"
#include "cli/export/resample_quality.h"
#include "cli/files/raw_input_option.h"
#include "minihost/convert/export_request.h"
#include "minihost/convert/pcm_stream.h"

namespace {

// A whole number in [1, high] or "keep"; anything else is refused with the option's
// name. A rate may also be written in thousands with sox's k suffix (8k, 44.1k).
ShapeChoice ParseShape(const std::string& option, const std::string& text, int32_t high, const char* what) {
  // The result is built in a local and returned by value, so a refused text throws before the
  // caller's earlier choice is touched.
  ShapeChoice choice;
  if (text == "keep") {
    choice.kind = ShapeChoice::Kind::kKeep;
    return choice;
  }
  // The long option name decides whether the k suffix is understood: "8k" is a rate of 8000, but
  // as a channel count it is refused. Renaming --rate means changing this test and the one in
  // ShapeOption.
  const bool rate = option == "--rate";
  if (rate ? !ParseWholeNumberOrThousands(text, 1, high, &choice.value)
           : !ParseWholeNumber(text, 1, high, &choice.value))
    throw OptionRefused(
        option, text + " is not " + what + ": give a whole number from 1 to " + std::to_string(high) + ", or keep");
  choice.kind = ShapeChoice::Kind::kValue;
  return choice;
}

// shortName: sox's letter for the option (-r, -c), which export takes as the long name.
OptionRecord ShapeOption(const std::string& shortName, const std::string& name, ShapeChoice& choice, int32_t high,
                         const char* what, const std::string& help) {
  // The reader runs after this function has returned, so name is captured by value. The choice is
  // captured by reference and must outlive the record; what is kept as a bare pointer, so it has
  // to be a string literal or something that lives as long.
  const auto read = [name, &choice, high, what](const std::string& text) {
    choice = ParseShape(name, text, high, what);
  };
  return Value(shortName + "," + name, name == "--rate" ? "HZ|keep" : "N|keep", read, help, OptionCategory::kSound);
}

// A level in dB as the line writes it: an optional sign, digits and an optional
// decimal point ("6", "-3", "+1.5"), read without the locale, within the converter's
// range; refused otherwise with the option's name.
double ParseDecibels(const std::string& option, const std::string& text) {
  // Reads the sign first, then builds the magnitude digit by digit and puts the sign back at the
  // end. For "-1.5" value goes 1, then 1 + 5 * 0.1 = 1.5, and the result is -1.5.
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  double value = 0;
  double scale = 0;  // 0 until the decimal point, then the weight of the next digit
  bool digits = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // The point is accepted only while scale is 0, so a second one, as in "1.5.2", drops to the
    // last branch and is refused.
    if (c == '.' && scale == 0) {
      scale = 0.1;
    } else if (c >= '0' && c <= '9' && value <= minihost::kMaxLevelDb * 10) {
      // Records that at least one digit was seen, which is what refuses an empty text, a lone sign
      // and a lone point. The size test in the condition above stops a long run of digits from
      // growing value without bound: once it is past ten times the limit, the next digit ends the
      // loop.
      digits = true;
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        // Each digit after the point counts a tenth of the one before: in "0.25" the 2 adds 0.2
        // and the 5 adds 0.05.
        value += (c - '0') * scale;
        scale /= 10;
      }
    } else {
      // Clearing the flag sends a bad character to the same refusal as a text without digits, so
      // "6dB" is not taken as 6.
      digits = false;
      break;
    }
  }
  // The magnitude is tested before the sign is applied, so the range is the same on both sides and
  // includes its ends.
  if (!digits || value > minihost::kMaxLevelDb)
    throw OptionRefused(option, text + " is not a level: give decibels from -" +
                                    std::to_string(int(minihost::kMaxLevelDb)) + " to " +
                                    std::to_string(int(minihost::kMaxLevelDb)) + ", as 6, -3 or 1.5");
  return negative ? -value : value;
}

// Both the accepted widths and the help text are worked out from the encoding table. With the
// present rows the help lists "8 ulaw, 16 linear, 24 pcm24, 32 pcm32, 64 double".
OptionRecord BitsOption(int32_t& bits) {
  std::vector<int32_t> widths = ExportBitWidths();
  // The widths come in table order; sorting keeps the list and the help ascending wherever a new
  // row is put.
  std::sort(widths.begin(), widths.end());
  std::vector<std::string> widthNames;
  std::string alone;  // what a lone --bits picks, from the same table as the choice itself
  for (int32_t w : widths) {
    widthNames.push_back(std::to_string(w));
    // Cannot be null here: w is not 0 and was taken from a row, so at least that row matches.
    const ExportEncoding* picked = ChooseExportEncoding(w, "");
    alone += (alone.empty() ? "" : ", ") + std::to_string(w) + " " +
             (IsNullId(picked->compressorId) ? std::string("linear") : std::string(picked->compressor));
  }
  return Choice("-b,--bits", widthNames, &bits,
                "bits per sample; alone, the first encoding of that width: " + alone + " (default: the writer's, 8)",
                OptionCategory::kSound);
}

// Builds the records for one parse. They write straight into args through pointers and references,
// so args must stay in place for as long as the records are used.
std::vector<OptionRecord> ExportOptions(ExportArgs& args) {
  std::vector<OptionRecord> options = {
      // IN may be left out where -T names the inputs: the plan says when it is missing.
      Operand("IN", &args.in,
              "an AU file, a file libsndfile reads, headerless G.711 (.ul, .al) or raw samples with --input", false),
      Operand("OUT", &args.out,
              "the file to write: OUT.au, OUT.snd or a name without an extension: an AU file; OUT.wav: the same "
              "sound in a WAV file (mu-law with format tag 7, A-law 6, linear, float); OUT.ul, OUT.ulaw, OUT.mu: "
              "headerless mu-law, OUT.al, OUT.alaw: headerless A-law (the AU file's data alone); OUT.sln: "
              "headerless 16-bit little-endian linear at 8000 Hz, mono (OUT.sln16 at 16000 Hz, and so on); a name "
              "of another kind, such as OUT.flac, is refused; with --out-dir, an input",
              false),
  };
  // The batch options are joined to the same list right after the operands, and they fill
  // args.batch, so one parse reads both sets.
  for (OptionRecord& batch : BatchOptions(args.batch, ".au (with --type, the type's name: .wav, .ulaw, .sln ...)"))
    options.push_back(batch);
  // The rate limit of 1000000 is inclusive and is also the number named in the refusal, because
  // ParseShape uses the same value for both.
  options.push_back(ShapeOption("-r", "--rate", args.rate, 1000000, "a rate",
                                "frame rate of the output, in Hz or in thousands with k (8k, 44.1k); keep: the "
                                "input's (default: the writer's, 8000)"));
  // The host mixes channels up to its converter's limit: a count past it is refused
  // here, in the words of every other bad value, rather than by the export.
  options.push_back(ShapeOption("-c", "--channels", args.channels, minihost::PcmStream::kMaxChannels, "a channel count",
                                "channels of the output, at most " + std::to_string(minihost::PcmStream::kMaxChannels) +
                                    "; keep: the input's (default: the writer's, 1)"));
  // Each option is checked here by itself. Whether a width and a compressor go together is a
  // question for ChooseExportEncoding, which needs both values.
  options.push_back(BitsOption(args.bits));
  // The accepted names follow the encoding table, but this help text is written by hand, so a new
  // codec has to be described here as well.
  options.push_back(Choice("--compressor", ExportCompressorNames(), &args.compressor,
                           "how samples are coded; none: linear (8 or 16 bits; alone, 8-bit linear); pcm24, pcm32: "
                           "linear, float, double: IEEE floats, by the host's codecs (default: the writer's, ulaw)",
                           OptionCategory::kSound));
  // unsigned-integer is taken, not offered: the export refuses it saying that AU files
  // hold no such samples, which says more than "not in" would.
  options.push_back(Choice("-e", SoxEncodingNames(true), &args.encoding,
                           "the encoding by sox's name, for --compressor: signed-integer (none, pcm24 or pcm32 by "
                           "the width), floating-point (float or double), mu-law or u-law (ulaw), a-law (alaw); AU "
                           "files hold no unsigned-integer samples",
                           OptionCategory::kSound)
                        .AlsoTaking(SoxEncodingNames(false)));
  options.push_back(Choice("--quality", ResampleQualityNames(), &args.quality,
                           "the resampler's quality, as sox's rate -q, -l, -m, -h, -v: libsoxr's quick, low, medium, "
                           "high or very high recipe (default: very high for sound wider than 16 bits, high "
                           "otherwise)",
                           OptionCategory::kSound));
  options.push_back(Flag("--dither", &args.dither,
                         "triangular dither of one step where samples are narrowed (to 8 bits, from a float, after a "
                         "rate change); off: rounded to the nearest",
                         OptionCategory::kSound));
  // How the two combine is left to no guess: sox's gain -n normalises and then adds a
  // gain, which --norm=DB says in one word, so the two together are refused.
  options.push_back(Value(
                        "--gain", "DB",
                        [&args](const std::string& text) {
                          // The value is parsed before the flag is set, so a refused level leaves
                          // gainGiven as it was.
                          args.gainDb = ParseDecibels("--gain", text);
                          // The flag is needed because 0 dB is a level the user may give, so
                          // gainDb alone cannot tell "not given" from "0". It also lets a request
                          // for both --gain and --norm be recognised whichever came first.
                          args.gainGiven = true;
                        },
                        "change the level by DB decibels (negative: quieter), as sox's gain, after the channels and "
                        "the rate and before the samples are coded; samples pushed past full scale are clipped and "
                        "counted",
                        OptionCategory::kSound)
                        .WithLongHelp("The gain is applied in floating point, once the channels are mixed and the "
                                      "rate converted, so that the warning of samples clipped counts what the gain "
                                      "pushed past the output's range; a float output keeps them. Not with --norm."));
  // The "0" is the level a bare --norm stands for, given as text like a typed value. A level of
  // its own has to be joined with an equals sign, so that in "--norm out.au" the file name is not
  // read as decibels.
  options.push_back(OptionalValue(
                        "--norm", "DB", "0",
                        [&args](const std::string& text) {
                          args.normDb = ParseDecibels("--norm", text);
                          // Kept apart from normDb for the same reason as with the gain: the usual
                          // level is 0, which would look like no request at all.
                          args.normalize = true;
                        },
                        "normalise: the peak made DB dBFS (default 0: full scale), as sox's norm; the value only "
                        "as --norm=-3",
                        OptionCategory::kSound)
                        .WithLongHelp("The peak is that of the sound as exported, after the channels and the rate "
                                      "are converted: the input is read twice, first for its peak (a pipe or "
                                      "standard input from its temporary copy). At an integer width 0 dBFS is the "
                                      "largest positive sample. Silence is left as it is. Not with --gain: give the "
                                      "level as --norm=DB."));
  // Describes only the input. The type, rate and channel count given here say how IN is to be
  // read, while --rate, --channels and --bits shape the output, so "--input s16le,8000,1" alone
  // still writes the default mu-law.
  options.push_back(
      RawInputOption(args.rawInput,
                     "IN holds headerless samples of this type, rate and channel count, as sox's -t "
                     "raw; IN named .ul, .ulaw or .mu (mu-law) or .al, .alaw (A-law) is headerless "
                     "G.711 at 8000 Hz, mono, and IN named .sln 16-bit little-endian linear at 8000 Hz, mono "
                     "(.sln16 at 16000 Hz ...), without it")
          .WithLongHelp("TYPE is `u8` (unsigned) or `s8`, signed `s16`, `s24`, `s32` or IEEE float "
                        "`f32`, `f64`, each in little-endian (`le`) or big-endian (`be`) order, or G.711 "
                        "`ulaw`, `alaw`; HZ the frame rate and N the channel count, as in `--input "
                        "s16le,8000,1`. A last frame the file holds only part of is left out."));
  // The kinds are a fixed list, unlike the encodings, so a new kind of output has to be added to
  // both the list and the help. The number after sln is the rate in thousands, and sln without a
  // number means 8000 Hz.
  options.push_back(Choice("-t,--type",
                           {"au", "wav", "ul", "ulaw", "al", "alaw", "sln", "sln12", "sln16", "sln24", "sln32", "sln44",
                            "sln48", "sln96", "sln192"},
                           &args.type,
                           "the kind of OUT where its name does not say it: au: an AU file; wav: a WAV file; ul, "
                           "ulaw, al, alaw: headerless mu-law or A-law, the AU file's data alone; sln, sln16 ...: "
                           "headerless 16-bit little-endian linear, mono, at 8000, 16000 ... Hz (default: OUT's "
                           "extension; au for - and names without one); a name that says another kind is refused",
                           OptionCategory::kOutput));
  return options;
}

// Each call makes a new object with its own ExportArgs, tied to the function that lists its
// options, the one that checks them and the one that runs the export. Values read for one command
// line therefore do not carry over into another.
std::unique_ptr<CommandArgs> NewExportArgs() {
  return std::make_unique<ArgsOf<ExportArgs>>(ExportOptions, CheckExportArgs, RunExport);
}

}  // namespace

// The row is built on the first call and kept until the program ends, so the reference may be
// stored. It holds the function NewExportArgs and not a set of arguments, so the row itself
// carries no state from a parse.
const Command& ExportCommand() {
  static const Command row = {
      "export",
      "write a sound file as an AU file through the plug-in",
      true,
      {
          {"minihost export sweep.wav sweep.au --rate keep --channels keep --bits 16",
           "a 16-bit linear AU file of the input's own rate and channels"},
          {"minihost export voice.raw voice.au --input s16le,8000,1",
           "headerless 16-bit little-endian samples, 8000 Hz mono, into the writer's default mu-law"},
          {"minihost export prompts/*.wav --out-dir ulaw/ --type ul --jobs 0",
           "every WAV file of prompts/ as headerless mu-law, one worker process per processor"},
      },
      {},
      NewExportArgs,
  };
  return row;
}
