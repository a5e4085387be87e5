/*
 * Carries one command line from its arguments to an exit status. The inner function parses the
 * line, answers help and generated text first, then runs the command, either without a session or
 * with one built from the global options. What goes wrong travels as an exception to the outer
 * function, which picks the status and writes a message on err unless the failure was already
 * reported.
 */
#include "cli/cli.h"

#include <new>

#include "cli/base/command_error.h"
#include "cli/base/usage_error.h"
#include "cli/command_table.h"
#include "cli/files/ending_signals.h"
#include "cli/files/module_location.h"
#include "cli/files/open_files.h"
#include "cli/manual/generated_text.h"
#include "cli/session/session.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// sysexits' EX_TEMPFAIL: at least one failure was the machine's, and a retry may mend it,
// as job runners (Slurm's RequeueExit, GNU parallel's --retries) take it.
constexpr int kExitMachineFailure = 75;

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const char* argv0) {
  // From the start: a copy of standard input is written before any output is opened.
  IgnoreFileSizeSignal();
  CommandTable table;
  table.Parse(args);
  // Tested before the check for a missing command, so that --help on its own ends with 0 instead
  // of a usage error.
  if (table.helpAsked()) {
    out << table.Help(table.command() ? table.command()->name : "");
    return kExitDone;
  }
  const GlobalArgs& global = table.global();
  if (!global.generate.empty()) {
    out << GeneratedText(global.generate, table.Grammar());
    return kExitDone;
  }
  // --version is the version command, whatever else the line names.
  const Command* command = global.version ? FindCommand("version") : table.command();
  if (!command) throw UsageError("no command given; try minihost --help");
  const CommandArgs& asked = table.ArgsOf(*command);
  asked.Check();
  if (!command->needsModule) {
    asked.Run({table, nullptr, out, err});
    return kExitDone;
  }

  GlobalOptions options;
  // The list of other places looked in is filled only when the default path is worked out; a path
  // given on the line leaves it as constructed.
  options.modulePath =
      global.modulePath.empty() ? DefaultModulePath(argv0, &options.moduleAlsoLookedIn) : global.modulePath;
  options.quiet = global.quiet;
  options.verbose = global.verbose;
  options.progress = !options.quiet && StderrIsTerminal();
  options.strict = global.strict;
  options.warnings = &err;
  Session session(options);
  asked.Run({table, &session, out, err});
  session.CheckModuleUnloadable();
  out.flush();
  return kExitDone;
}

}  // namespace

int RunMinihost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const char* argv0) {
  try {
    return Run(args, out, err, argv0);
  } catch (const UsageError& e) {
    out.flush();
    err << "minihost: " << e.what() << "\n";
    return kExitUsage;
  } catch (const FailureReported& e) {
    // The message is already out, so only the status is chosen; a failure that is not the
    // machine's falls to the last return, status 1.
    out.flush();
    if (e.machine()) return kExitMachineFailure;
  } catch (const CommandError& e) {
    out.flush();
    err << FormatCommandError(e) << "\n";
    if (IsMachineFailure(e)) return kExitMachineFailure;
  } catch (const std::bad_alloc&) {
    // Must stay ahead of the std::exception handler: bad_alloc derives from it and would otherwise
    // end as an internal error with status 1.
    err << FormatCommandError(CommandError("", "out of memory", ErrOutOfMemory)) << "\n";
    return kExitMachineFailure;
  } catch (const std::exception& e) {
    err << FormatCommandError(CommandError("", std::string("internal error: ") + e.what(), ErrBadParameter)) << "\n";
  }
  return kExitFailed;
}
