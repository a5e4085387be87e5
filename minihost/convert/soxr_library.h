// What the stand-in for libsoxr's functions (soxr_library.cpp) tells beside libsoxr's
// own API: why the library could not be loaded, where that was the machine's shortage
// rather than the library's absence.
#pragma once

#include <string>

namespace minihost {

// The words that name the shortage when loading libsoxr failed for want of memory or
// open files (a failure of the machine, not of the file or the request); empty
// otherwise.
std::string SoxrLoadShortage();

}  // namespace minihost
