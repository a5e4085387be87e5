#include "cli/files/module_location.h"

#include <filesystem>

#include "cli/files/paths.h"

namespace {

#if defined(_WIN32)
constexpr const char kModuleFileName[] = "au_plugin.dll";
#else
constexpr const char kModuleFileName[] = "au_plugin.so";
#endif
// Where an installation puts the module, from the program's folder: lib/minihost/
// beside bin/ (the build sets the path from its install folders).
#if defined(MINIHOST_INSTALLED_MODULE_DIR)
constexpr const char kInstalledModuleDir[] = MINIHOST_INSTALLED_MODULE_DIR;
#else
constexpr const char kInstalledModuleDir[] = "../lib/minihost";
#endif

}  // namespace

const char* ModuleFileName() { return kModuleFileName; }
const char* InstalledModuleDir() { return kInstalledModuleDir; }

// Beside the program first, as in the build folder and the Windows release; then
// where an installation puts it. When neither holds the file, the path beside the
// program is the one the error names, and the other is told too (a program copied
// away from its module looked in both).
std::string DefaultModulePath(const char* argv0, std::string* alsoLookedIn) {
  const std::string folder = FolderOf(ExecutablePath(argv0));
  std::string beside = folder + "/" + kModuleFileName;
  if (InspectPath(beside).kind == PathKind::kRegular) return beside;
  std::string installed = folder + "/" + kInstalledModuleDir + "/" + kModuleFileName;
  if (InspectPath(installed).kind == PathKind::kRegular) return installed;
  if (alsoLookedIn != nullptr) *alsoLookedIn = std::filesystem::path(installed).lexically_normal().string();
  return beside;
}
