/*
 * Supplies what the program says of itself, as fixed texts, and the records of its own options.
 * The texts are function statics or literals, so references to them stay valid for the whole run.
 * ProgramOptions ties its records to a GlobalArgs of the caller, which parsing then fills in.
 */
#include "cli/program.h"

#include <algorithm>

#include "cli/base/option_refused.h"
#include "cli/manual/generated_text.h"

// NameLine in the man page cuts the leading "minihost: " and the final period, so a new wording
// should keep both.
const char* ProgramDescription() {
  return "minihost: imports and exports sound files through the AU plug-in, on a stand-in host.";
}

const std::vector<std::string>& ProgramNotes() {
  static const std::vector<std::string> notes = {
      "The program's options may stand anywhere on the line, a command's anywhere after the command, before, "
      "between or after its files; -- ends the options. `minihost help COMMAND` or `minihost COMMAND --help` "
      "shows a command's options.",
  };
  return notes;
}

const std::vector<CommandExample>& ProgramExamples() {
  static const std::vector<CommandExample> examples = {
      {"minihost info tone.au", "the header of tone.au, word by word"},
      {"minihost import tone.au tone.wav", "tone.au decoded by the plug-in into a WAV file"},
      {"minihost export sweep.wav sweep.au --rate keep --channels keep --bits 16",
       "sweep.wav written as a 16-bit linear AU file of its own rate and channels"},
  };
  return examples;
}

// The man page adds a period after each meaning, so they end without one.
const std::vector<ExitStatus>& ExitStatuses() {
  static const std::vector<ExitStatus> statuses = {
      {0, "done"},
      {1, "the run failed (one line on stderr naming the file, what went wrong and the result code)"},
      {2, "the command line was wrong"},
      {75,
       "the run failed, and at least one failure was the machine's, not the input's: no space or quota left, "
       "an I/O error, a stale network handle, memory or open files run short, a worker process lost; a retry "
       "may mend it (Slurm's RequeueExit=75, GNU parallel's --retries)"},
  };
  return statuses;
}

// Category kAlone keeps this option from counting as one of a command's options in its synopsis.
OptionRecord HelpOption() {
  return Flag("-h,--help", nullptr, "Print this help message and exit", OptionCategory::kAlone);
}

// The records point into global, and the --generate parser holds a reference to it, so global must
// outlive them.
std::vector<OptionRecord> ProgramOptions(GlobalArgs& global) {
  const auto generate = [&global](const std::string& kind) {
    const std::vector<std::string>& kinds = GeneratedTextKinds();
    // Refused here because GeneratedText would write the bash completion for any unknown kind.
    // "html" gives "html is none of man, complete-bash", and global.generate stays as it was.
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
      std::string names;
      for (const std::string& name : kinds) names += (names.empty() ? "" : ", ") + name;
      throw OptionRefused("--generate", kind + " is none of " + names);
    }
    global.generate = kind;
  };
  return {
      Value("--module", "PATH", &global.modulePath,
            "the plug-in module (default: au_plugin beside this program, else in ../lib/minihost/ from its folder)",
            OptionCategory::kProgram),
      Flag("--quiet", &global.quiet, "no progress or warnings on stderr", OptionCategory::kProgram),
      Flag("--strict", &global.strict,
           "refuse a damaged AU file (one shorter than its header says) instead of reading what it holds",
           OptionCategory::kProgram),
      Flag("-v,--verbose", &global.verbose,
           "a line for each output a batch leaves as it is (-n, -u), besides the line that counts them",
           OptionCategory::kProgram),
      Flag("--version", &global.version, "the versions of this program and the libraries it runs with",
           OptionCategory::kAlone),
      // The build writes the man page and the completion with it.
      Value("--generate", "KIND", generate, "the man page or the bash completion, from these records",
            OptionCategory::kHidden),
  };
}
