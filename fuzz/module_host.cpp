/*
 * Loads one module into one shared host; SetModulePath must precede the first ModuleHost call, as
 * a later path is never loaded.
 */
#include "fuzz/module_host.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/harnesses.h"

namespace {

std::string& ModulePath() {
  static std::string path;
  return path;
}

}  // namespace

void SetModulePath(const std::string& path) { ModulePath() = path; }

minihost::Host& ModuleHost() {
  static const std::unique_ptr<minihost::Host> host = [] {
    auto h = std::make_unique<minihost::Host>();
    if (h->LoadModule(ModulePath()) != kOk) {
      std::fprintf(stderr, "fuzz harness: cannot load %s: %s\n", ModulePath().c_str(), h->LoadError().c_str());
      // Ends the process, so a failed load never passes for a harness result.
      std::abort();
    }
    return h;
  }();
  return *host;
}
