// The commands of the command line. Each throws CommandError when the run fails and
// UsageError when the line asks for what cannot be done; output that is the
// command's result goes to `out`.
#pragma once

#include <ostream>

#include "cli/command_args.h"

class Session;

// Failures of single files go to err as they come; FailureReported ends the run.
void RunInfo(Session& session, const InfoArgs& args, std::ostream& out, std::ostream& err);
void RunImport(Session& session, const ImportArgs& args, std::ostream& out, std::ostream& err);
void RunExport(Session& session, const ExportArgs& args, std::ostream& out, std::ostream& err);
void RunClasses(Session& session, std::ostream& out);
void RunRegistry(Session& session, std::ostream& out);
void PrintVersion(std::ostream& out);

// What the line asks that no module is needed to refuse: checked before the module
// is loaded. Throw UsageError.
void CheckImportArgs(const ImportArgs& args);
void CheckExportArgs(const ExportArgs& args);
