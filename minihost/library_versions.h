// The versions of the libraries this host runs with, as each library reports it at
// run time (not the headers it was built against), for `minihost --version`.
#pragma once

#include <string>
#include <vector>

namespace minihost {

struct LibraryVersion {
  std::string name;     // "libsndfile", "libsoxr"
  std::string version;  // as the library says it
};

// Only the libraries this build has; empty where it has neither (win32).
std::vector<LibraryVersion> LibraryVersions();

}  // namespace minihost
