// -T FILE / --files-from FILE: more inputs of a batch, named in a file (or on standard
// input, as "-"), one a line, or each ended by a NUL with -0 (as tar -T --null and
// xargs -0 read them). Names are taken as they are written: a leading "-" is part of a
// name, and so are spaces and, in a NUL-separated list, new lines. Empty entries are
// skipped.
#pragma once

#include <string>

#include "cli/batch/name_list.h"

// Appends the names the list at path holds to *names. Throws CommandError when the list
// cannot be opened or read.
void ReadFileList(const std::string& path, bool nullSeparated, NameList* names);
