// minihost(1), the manual page in roff, written from the option records: every command
// with every option, its values and its default, its examples and notes, and the
// sections --help does not have (the rules of output names, headerless G.711 and
// batches, the exit status, environment, files).
#pragma once

#include <string>

#include "cli/manual/command_line_grammar.h"

// version: the product's, for the page's footer.
std::string ManPage(const CommandLineGrammar& grammar, const std::string& version);
