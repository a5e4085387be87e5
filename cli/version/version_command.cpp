// version, --version: this program's version, which is the module's too (both come
// from the one project version), and those of the libraries it runs with.
#include "cli/command.h"
#include "minihost/library_versions.h"
#include "qel_version.h"

namespace {

void RunVersion(const NoArgs&, const CommandRun& run) {
  run.out << "minihost " << QEL_VERSION_STRING << "\n";
  for (const minihost::LibraryVersion& library : minihost::LibraryVersions())
    run.out << library.name << " " << library.version << "\n";
}

std::unique_ptr<CommandArgs> NewVersionArgs() { return std::make_unique<ArgsOf<NoArgs>>(nullptr, nullptr, RunVersion); }

}  // namespace

const Command& VersionCommand() {
  static const Command row = {
      "version",
      "the versions of this program and the libraries it runs with",
      false,
      {{"minihost version", "the versions, one to a line"}},
      {"minihost --version, anywhere on a line, is the same command."},
      NewVersionArgs,
  };
  return row;
}
