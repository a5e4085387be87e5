// What the stand-in for libsndfile's functions (sndfile_library.cpp) tells beside
// libsndfile's own API: why the library could not be loaded, where that was the
// machine's shortage rather than the library's absence.
#pragma once

#include <string>

namespace minihost {

// True, with the words that name the shortage in *message, when loading libsndfile
// failed for want of memory or open files: a failure of the machine, not of the file.
bool SndfileShortOfResources(std::string* message);

}  // namespace minihost
