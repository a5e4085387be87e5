/*
 * Runs one minihost command from its argument words and turns the outcome into an exit code.
 * Global options are read up to the command word; the words after it go to the command unexamined.
 * Command results go to out, while failures become a single message on err and exit code 1.
 */
#include "tools/cli.h"

#include <new>

#include "tools/command_error.h"
#include "tools/commands.h"
#include "tools/platform.h"
#include "tools/session.h"

namespace {

// Command names appear here and in FindCommand, so a change to one needs the other.
constexpr const char kUsage[] =
    "usage: minihost [--module PATH] [--quiet] COMMAND ...\n"
    "\n"
    "  info FILE.au                       the header as the plug-in parses it\n"
    "  import FILE.au OUT [--receptor stream|buffer] [--mode decoded|data|file]\n"
    "                                     OUT.wav: a PCM WAV file; any other name: the raw\n"
    "                                     samples (decoded), the data as stored, or the file\n"
    "  export IN OUT.au [--rate HZ] [--channels N] [--bits 8|16] [--compressor ulaw|alaw|none]\n"
    "                                     options not given keep the writer's defaults:\n"
    "                                     8000 Hz, 1 channel, 8 bits, mu-law\n"
    "                                     (16-bit linear: --bits 16 --compressor none)\n"
    "  classes                            the classes and interfaces the module declares\n"
    "  registry                           the registry entries of the module and the host\n"
    "\n"
    "  --module PATH   the plug-in module (default: au_plugin beside this program)\n"
    "  --quiet         no progress on stderr\n";

using Command = void (*)(Session&, const std::vector<std::string>&, std::ostream&);

// Names must match exactly; the caller has to test for nullptr before calling the result.
Command FindCommand(const std::string& name) {
  if (name == "info") return RunInfo;
  if (name == "import") return RunImport;
  if (name == "export") return RunExport;
  if (name == "classes") return RunClasses;
  if (name == "registry") return RunRegistry;
  return nullptr;
}

// Reads the options before the command; returns the index of the command word.
size_t ParseGlobalOptions(const std::vector<std::string>& args, GlobalOptions* options, bool* help) {
  // Declared outside the loop because it is the result. For --quiet --module p info a.au it ends
  // at 3, the index of info; with no command it equals args.size().
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Parsing continues after a help request, so an unknown option following it is still an error.
    if (word == "--help" || word == "-h") {
      *help = true;
    } else if (word == "--quiet") {
      options->quiet = true;
    } else if (word == "--module") {
      if (i + 1 == args.size()) throw CommandError("", "--module needs a path", ErrBadParameter);
      options->modulePath = args[++i];
    } else if (word.compare(0, 9, "--module=") == 0) {
      // The prefix is 9 characters long. An empty path after it leaves modulePath empty, and the
      // default is used.
      options->modulePath = word.substr(9);
    } else if (word.size() > 1 && word[0] == '-') {
      throw CommandError("", "unknown option " + word + "; try minihost --help", ErrBadParameter);
    } else {
      break;
    }
  }
  return i;
}

int Run(const std::vector<std::string>& args, std::ostream& out, const char* argv0) {
  GlobalOptions options;
  bool help = false;
  const size_t at = ParseGlobalOptions(args, &options, &help);
  // Help is answered before the command is looked at, so it works without one and needs no module.
  if (help) {
    out << kUsage;
    return 0;
  }
  if (at == args.size()) throw CommandError("", "no command given; try minihost --help", ErrBadParameter);
  const Command command = FindCommand(args[at]);
  // Mistakes in the command word are reported before a Session is created.
  if (!command) throw CommandError("", args[at] + ": unknown command; try minihost --help", ErrBadParameter);
  if (options.modulePath.empty()) options.modulePath = DefaultModulePath(argv0);
  options.progress = !options.quiet && StderrIsTerminal();

  Session session(options);
  // The + 1 drops the command word itself.
  command(session, std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end()), out);
  // Checked once the command has returned, when its local objects are gone and can no longer hold
  // on to the module.
  session.CheckModuleUnloadable();
  out.flush();
  return 0;
}

}  // namespace

// No exception derived from std::exception leaves this function. The specific handlers must stand
// before the std::exception one, which would otherwise catch std::bad_alloc too.
int RunMinihost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const char* argv0) {
  try {
    return Run(args, out, argv0);
  } catch (const CommandError& e) {
    // Flushing first puts partial results ahead of the error message when both streams go to the
    // same terminal.
    out.flush();
    err << FormatCommandError(e) << "\n";
  } catch (const std::bad_alloc&) {
    err << FormatCommandError(CommandError("", "out of memory", ErrOutOfMemory)) << "\n";
  } catch (const std::exception& e) {
    // Reached by exceptions that no command expects, such as std::out_of_range from
    // Arguments::Value.
    err << FormatCommandError(CommandError("", std::string("internal error: ") + e.what(), ErrBadParameter)) << "\n";
  }
  return 1;
}
