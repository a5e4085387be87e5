#include "cli/command_table.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "cli/base/usage_error.h"
#include "cli/export/export_encoding.h"
#include "cli/files/raw_input_format.h"
#include "minihost/convert/pcm_stream.h"

namespace {

constexpr const char kProgram[] = "minihost";

constexpr const char kProgramFooter[] =
    "The program's options may stand anywhere on the line, a command's anywhere after the\n"
    "command, before, between or after its files; -- ends the options. `minihost help\n"
    "COMMAND` or `minihost COMMAND --help` shows a command's options.\n"
    "\n"
    "Exit status: 0 done; 1 the run failed (one line on stderr naming the file, what went\n"
    "wrong and the result code); 2 the command line was wrong.\n"
    "\n"
    "Examples:\n"
    "  minihost info tone.au\n"
    "  minihost import tone.au tone.wav\n"
    "  minihost export sweep.wav sweep.au --rate keep --channels keep --bits 16";

// A whole number in [low, high] or "keep"; anything else is refused with the option's name.
ShapeChoice ParseShape(const std::string& option, const std::string& text, int32_t high, const char* what) {
  ShapeChoice choice;
  if (text == "keep") {
    choice.kind = ShapeChoice::Kind::kKeep;
    return choice;
  }
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > high)
    throw CLI::ValidationError(
        option, text + " is not " + what + ": give a whole number from 1 to " + std::to_string(high) + ", or keep");
  choice.kind = ShapeChoice::Kind::kValue;
  choice.value = static_cast<int32_t>(value);
  return choice;
}

CLI::Option* AddShapeOption(CLI::App* command, const std::string& name, ShapeChoice& choice, int32_t high,
                            const char* what, const std::string& help) {
  return command
      ->add_option_function<std::string>(
          name, [name, &choice, high, what](const std::string& text) { choice = ParseShape(name, text, high, what); },
          help)
      ->type_name(name == "--rate" ? "HZ|keep" : "N|keep");
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : "|") + name;
  return text;
}

// One of a fixed set of values; the set shows in the option's type name, not twice.
template <class T>
CLI::Validator Choice(const std::vector<T>& values) {
  return CLI::IsMember(values).description("");
}
CLI::Validator Choice(std::initializer_list<const char*> values) {
  return Choice(std::vector<std::string>(values.begin(), values.end()));
}

// Usage lines that read as the user types them: "minihost export", not "export".
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() {
    label("Subcommands", "Commands");
    label("SUBCOMMAND", "COMMAND");
    label("Positionals", "Arguments");
  }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    return CLI::Formatter::make_usage(app, app->get_parent() ? std::string(kProgram) + " " + name : name);
  }
};

// ---- One table for each command ---------------------------------------------------------

void AddInfoOptions(CLI::App* command, InfoArgs& args) {
  command->add_option("FILE", args.files, "AU files, one or more")->type_name("")->required();
  command->add_flag("--json", args.json, "one JSON object per file (an array for several), for scripts");
}

void AddImportOptions(CLI::App* command, ImportArgs& args) {
  command->add_option("IN", args.in, "the AU file")->type_name("")->required();
  command
      ->add_option("OUT", args.out,
                   "OUT.wav: a PCM WAV file; OUT.raw, OUT.pcm or a name without an extension: the raw "
                   "bytes (OUT.au with --mode file); a name of another kind, such as OUT.au, is refused; "
                   "-: standard output (raw bytes, or a WAV file with --type wav)")
      ->type_name("")
      ->required();
  // sox's -t, for the output only: the one way to ask for a WAV file where the name
  // cannot say it (standard output, a FIFO, a name without an extension).
  command
      ->add_option("-t,--type", args.type,
                   "the kind of OUT where its name does not say it: wav: a WAV file of decoded sound; raw: "
                   "the bytes (default: OUT's extension; raw for - and names without one); a name that "
                   "says another kind is refused")
      ->check(Choice({"wav", "raw"}))
      ->type_name("wav|raw");
  command->add_option("--receptor", args.receptor, "how the host receives the sound: as a stream or in buffers")
      ->check(Choice({"stream", "buffer"}))
      ->type_name("stream|buffer")
      ->capture_default_str();
  command
      ->add_option(
          "--mode", args.mode,
          "decoded: linear samples (a WAV file for OUT.wav or --type wav); data: the sound data as stored; file: "
          "every byte of the file")
      ->check(Choice({"decoded", "data", "file"}))
      ->type_name("decoded|data|file")
      ->capture_default_str();
}

void AddExportOptions(CLI::App* command, ExportArgs& args) {
  command->add_option("IN", args.in, "an AU file, a file libsndfile reads, or raw samples with --input")
      ->type_name("")
      ->required();
  command
      ->add_option("OUT", args.out,
                   "the AU file to write: OUT.au, OUT.snd or a name without an extension; a name of another kind, "
                   "such as OUT.wav, is refused")
      ->type_name("")
      ->required();
  AddShapeOption(command, "--rate", args.rate, 1000000, "a rate",
                 "frame rate of the output; keep: the input's (default: the writer's, 8000)");
  // The host mixes channels up to its converter's limit: a count past it is refused
  // here, in the words of every other bad value, rather than by the export.
  AddShapeOption(command, "--channels", args.channels, minihost::PcmStream::kMaxChannels, "a channel count",
                 "channels of the output, at most " + std::to_string(minihost::PcmStream::kMaxChannels) +
                     "; keep: the input's (default: the writer's, 1)");
  std::vector<int32_t> widths = ExportBitWidths();
  std::sort(widths.begin(), widths.end());
  std::string widthNames;
  std::string alone;  // what a lone --bits picks, from the same table as the choice itself
  for (int32_t w : widths) {
    widthNames += (widthNames.empty() ? "" : "|") + std::to_string(w);
    const ExportEncoding* picked = ChooseExportEncoding(w, "");
    alone += (alone.empty() ? "" : ", ") + std::to_string(w) + " " +
             (IsNullId(picked->compressorId) ? std::string("linear") : std::string(picked->compressor));
  }
  command
      ->add_option("--bits", args.bits,
                   "bits per sample; alone, the first encoding of that width: " + alone + " (default: the writer's, 8)")
      ->check(Choice(widths))
      ->type_name(widthNames);
  const std::vector<std::string> names = ExportCompressorNames();
  command
      ->add_option("--compressor", args.compressor,
                   "how samples are coded; none: linear (8 or 16 bits); pcm24, pcm32: linear, "
                   "float, double: IEEE floats, by the host's codecs (default: the writer's, ulaw)")
      ->check(Choice(names))
      ->type_name(JoinNames(names));
  command->add_flag("--dither", args.dither,
                    "triangular dither of one step where samples are narrowed (to 8 bits, from a float, "
                    "after a rate change); off: rounded to the nearest");
  command
      ->add_option_function<std::string>(
          "--input",
          [&args](const std::string& text) {
            const std::string wrong = ParseRawInputFormat(text, &args.rawShape);
            if (!wrong.empty()) throw CLI::ValidationError("--input", wrong);
            args.rawInput = true;
          },
          "IN holds headerless samples of this type, rate and channel count, as sox's -t raw")
      ->type_name(RawSampleTypeNames() + ",HZ,N");
}

void AddHelpOptions(CLI::App* command, HelpArgs& args) {
  command->add_option("COMMAND", args.command, "the command to explain")->type_name("");
}

// ---- Turning CLI11's refusals into one line ---------------------------------------------

std::string HelpHint(const std::string& command) {
  return command.empty() ? "; try minihost --help" : "; try minihost " + command + " --help";
}

std::string Prefix(const std::string& command) { return command.empty() ? "" : command + ": "; }

// The option the line gave more than once, if any.
const CLI::Option* RepeatedOption(const CLI::App& app, const CLI::App* command) {
  for (const CLI::App* level : {&app, command}) {
    if (!level) continue;
    for (const CLI::Option* option : level->get_options())
      if (option->count() > 1 && option->get_expected_max() == 1) return option;
  }
  return nullptr;
}

std::string DescribeExtra(const std::string& word, const std::string& command) {
  if (word.size() > 1 && word[0] == '-') return Prefix(command) + "unknown option " + word + HelpHint(command);
  if (command.empty()) return word + ": unknown command" + HelpHint(command);
  return command + ": unexpected argument " + word + HelpHint(command);
}

}  // namespace

CommandTable::CommandTable()
    : app_(std::make_unique<CLI::App>("minihost: imports and exports sound files through the AU plug-in, on a stand-in "
                                      "host.",
                                      kProgram)) {
  CLI::App& app = *app_;
  // A repeated option is refused rather than the last one silently winning. Flags
  // may repeat: --quiet twice is still quiet.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  // Options of the program are taken after the command too.
  app.fallthrough();
  // "/x" is a path, on Windows as elsewhere (CLI11 would take it for an option there).
  app.allow_windows_style_options(false);
  app.require_subcommand(0, 1);
  app.formatter(std::make_shared<HelpFormatter>());
  app.footer(kProgramFooter);
  app.add_option("--module", global.modulePath, "the plug-in module (default: au_plugin beside this program)")
      ->type_name("PATH");
  app.add_flag("--quiet", global.quiet, "no progress or warnings on stderr");
  app.add_flag("--strict", global.strict,
               "refuse a damaged AU file (one shorter than its header says) instead of reading what it holds");
  app.add_flag("--version", versionAsked_, "the versions of this program and the libraries it runs with");

  struct Entry {
    const char* name;
    const char* summary;
    const char* example;
  };
  auto add = [&app](const Entry& e) {
    CLI::App* command = app.add_subcommand(e.name, e.summary);
    command->fallthrough();
    command->group("Commands");
    command->footer(std::string("Example:\n  ") + e.example +
                    "\n\nThe program's options (--module PATH, --quiet) may stand here too; see minihost --help.");
    return command;
  };
  add({"info", "the header of each AU file, as the plug-in parses it and as the file says it",
       "minihost info tone.au voice.au --json"});
  add({"import", "read an AU file through the plug-in into a WAV file or raw bytes",
       "minihost import tone.au tone.wav\n"
       "  minihost import tone.au - --type wav | sox -t wav - tone.flac"});
  add({"export", "write a sound file as an AU file through the plug-in",
       "minihost export sweep.wav sweep.au --rate keep --channels keep --bits 16\n"
       "  minihost export voice.raw voice.au --input s16le,8000,1"});
  add({"classes", "the classes and interfaces the module declares", "minihost classes"});
  add({"registry", "the registry entries of the module and the host", "minihost registry"});
  add({"version", "the versions of this program and the libraries it runs with", "minihost version"});
  add({"help", "the help of the program or of one command", "minihost help export"});
}

CommandTable::~CommandTable() = default;

// A command's option table is built when the line names that command, all of them
// when it names none or `help`: building every table for every run was most of the
// program's own start-up work. Help prints only after Parse, from tables built here.
void CommandTable::AddOptionsOf(const std::string& command) {
  if (!optionsAdded_.insert(command).second) return;
  CLI::App* sub = app_->get_subcommand(command);
  if (command == "info") AddInfoOptions(sub, info);
  if (command == "import") AddImportOptions(sub, import);
  if (command == "export") AddExportOptions(sub, exportArgs);
  if (command == "help") AddHelpOptions(sub, help);
}

void CommandTable::AddAllOptions() {
  for (const char* command : {"info", "import", "export", "help"}) AddOptionsOf(command);
}

// The command a line names: its first word that is neither an option of the
// program nor --module's value. Empty when that is unclear (a "--" first, a word
// that is no command), and then every table is built, so that whatever CLI11 says
// of the line is what it says with all of them.
std::string CommandTable::NamedCommand(const std::vector<std::string>& words) const {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") return std::string();
    if (word == "--module") {
      ++i;
      continue;
    }
    if (word.size() > 1 && word[0] == '-') continue;
    try {
      app_->get_subcommand(word);
    } catch (const CLI::OptionNotFound&) {
      return std::string();
    }
    // `help COMMAND` shows another command's table.
    return word == "help" ? std::string() : word;
  }
  return std::string();
}

void CommandTable::Parse(const std::vector<std::string>& words) {
  CLI::App& app = *app_;
  const std::string named = NamedCommand(words);
  if (named.empty())
    AddAllOptions();
  else
    AddOptionsOf(named);
  // CLI11 takes the words last first.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  const CLI::App* chosen = nullptr;
  auto chosenName = [&]() -> std::string {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    chosen = parsed.empty() ? nullptr : parsed.front();
    return chosen ? chosen->get_name() : std::string();
  };
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    command_ = chosenName();
    helpAsked_ = true;
    return;
  } catch (const CLI::ExtrasError&) {
    command_ = chosenName();
    const std::vector<std::string> extras = app.remaining(true);
    const std::string extra = extras.empty() ? std::string("?") : extras.front();
    // A word before the command is the program's to refuse, not the command's.
    const auto at = [&words](const std::string& word) { return std::find(words.begin(), words.end(), word); };
    throw UsageError(DescribeExtra(extra, at(extra) < at(command_) ? std::string() : command_));
  } catch (const CLI::ArgumentMismatch& e) {
    command_ = chosenName();
    if (const CLI::Option* repeated = RepeatedOption(app, chosen))
      throw UsageError(Prefix(command_) + repeated->get_name() + " is given more than once; give it once" +
                       HelpHint(command_));
    // CLI11's text is "--rate: 1 required HZ|keep missing": the option's name first.
    const std::string what = e.what();
    if (what.size() > 8 && what.compare(what.size() - 8, 8, " missing") == 0)
      throw UsageError(Prefix(command_) + what.substr(0, what.find(':')) + " needs a value" + HelpHint(command_));
    throw UsageError(Prefix(command_) + what + HelpHint(command_));
  } catch (const CLI::ParseError& e) {
    command_ = chosenName();
    throw UsageError(Prefix(command_) + e.what() + HelpHint(command_));
  }
  command_ = chosenName();
}

std::string CommandTable::Help(const std::string& command) const {
  // The formatter, not App::help, which would show the help of the command parsed.
  const CLI::App* app = app_.get();
  if (!command.empty()) {
    try {
      app = app_->get_subcommand(command);
    } catch (const CLI::OptionNotFound&) {
      throw UsageError("help: " + command + ": unknown command" + HelpHint(""));
    }
  }
  return app_->get_formatter()->make_help(app, app->get_name(), CLI::AppFormatMode::Normal);
}
