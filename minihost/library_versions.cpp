#include "minihost/library_versions.h"

#if MINIHOST_HAVE_SNDFILE
#include <sndfile.h>
#endif
#if MINIHOST_HAVE_SOXR
#include <soxr.h>
#endif

namespace minihost {

namespace {

// "libsndfile-1.2.0", "libsoxr-0.1.3": the number alone. The libraries are loaded when
// first called; one that cannot be loaded answers null.
[[maybe_unused]] LibraryVersion Reported(const std::string& name, const char* text) {
  if (!text) return {name, "(cannot be loaded)"};
  std::string version = text;
  const std::string prefix = name + "-";
  if (version.compare(0, prefix.size(), prefix) == 0) version.erase(0, prefix.size());
  return {name, version};
}

}  // namespace

std::vector<LibraryVersion> LibraryVersions() {
  std::vector<LibraryVersion> versions;
#if MINIHOST_HAVE_SNDFILE
  versions.push_back(Reported("libsndfile", sf_version_string()));
#endif
#if MINIHOST_HAVE_SOXR
  versions.push_back(Reported("libsoxr", soxr_version()));
#endif
  return versions;
}

}  // namespace minihost
