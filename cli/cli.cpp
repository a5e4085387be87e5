#include "cli/cli.h"

#include <new>

#include "cli/base/command_error.h"
#include "cli/base/usage_error.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/files/platform.h"
#include "cli/session/session.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The commands that need no module: help and version. True when the line was one.
bool RunWithoutModule(const CommandTable& table, std::ostream& out) {
  if (table.helpAsked()) {
    out << table.Help(table.command());
    return true;
  }
  if (table.versionAsked() || table.command() == "version") {
    PrintVersion(out);
    return true;
  }
  if (table.command() == "help") {
    out << table.Help(table.help.command);
    return true;
  }
  if (table.command().empty()) throw UsageError("no command given; try minihost --help");
  return false;
}

void CheckBeforeLoading(const CommandTable& table) {
  if (table.command() == "import") CheckImportArgs(table.import);
  if (table.command() == "export") CheckExportArgs(table.exportArgs);
}

void RunCommand(const CommandTable& table, Session& session, std::ostream& out, std::ostream& err) {
  const std::string& command = table.command();
  if (command == "info") return RunInfo(session, table.info, out, err);
  if (command == "import") return RunImport(session, table.import, out);
  if (command == "export") return RunExport(session, table.exportArgs, out);
  if (command == "classes") return RunClasses(session, out);
  if (command == "registry") return RunRegistry(session, out);
  throw UsageError(command + ": unknown command; try minihost --help");
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const char* argv0) {
  CommandTable table;
  table.Parse(args);
  if (RunWithoutModule(table, out)) return kExitDone;
  CheckBeforeLoading(table);

  GlobalOptions options;
  options.modulePath = table.global.modulePath.empty() ? DefaultModulePath(argv0) : table.global.modulePath;
  options.quiet = table.global.quiet;
  options.progress = !options.quiet && StderrIsTerminal();
  options.strict = table.global.strict;
  options.warnings = &err;
  Session session(options);
  RunCommand(table, session, out, err);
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
  } catch (const FailureReported&) {
    out.flush();
  } catch (const CommandError& e) {
    out.flush();
    err << FormatCommandError(e) << "\n";
  } catch (const std::bad_alloc&) {
    err << FormatCommandError(CommandError("", "out of memory", ErrOutOfMemory)) << "\n";
  } catch (const std::exception& e) {
    err << FormatCommandError(CommandError("", std::string("internal error: ") + e.what(), ErrBadParameter)) << "\n";
  }
  return kExitFailed;
}
