// version, --version: this program's version, which is the module's too (both come
// from the one project version), and those of the libraries it runs with.
#include "cli/commands.h"
#include "minihost/library_versions.h"
#include "qel_version.h"

void PrintVersion(std::ostream& out) {
  out << "minihost " << QEL_VERSION_STRING << "\n";
  for (const minihost::LibraryVersion& library : minihost::LibraryVersions())
    out << library.name << " " << library.version << "\n";
}
