// CheckImageExtents: whether a library file holds all that its headers say it does,
// before the loader maps it. A file cut short is mapped past its end, and the loader's
// first touch of a missing page ends the process by SIGBUS; checked first, it is
// refused with a message instead. ELF files (the program headers' file extents) and
// PE files (the headers and every section's raw data) are checked; a file of any other
// kind is left to the loader, which refuses what it does not know.
#pragma once

#include <string>

namespace minihost {

// False, with why in *error, for a file whose headers reach past its end.
bool CheckImageExtents(const std::string& path, std::string* error);

}  // namespace minihost
