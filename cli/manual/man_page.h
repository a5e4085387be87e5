// minihost(1), the manual page in roff, written from the command line's option
// tables: every command with every option, its values and its default, and the
// sections --help does not have (output names, environment, files).
#pragma once

#include <string>

#include "cli/manual/command_line_grammar.h"

// version: the product's, for the page's footer.
std::string ManPage(const CommandLineGrammar& grammar, const std::string& version);
