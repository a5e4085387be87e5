// The bash completion of minihost, written from the command line's option tables:
// commands, each command's options and the program's, the values of options a set
// checks, command names after a command that takes one, files elsewhere.
#pragma once

#include <string>

#include "cli/manual/command_line_grammar.h"

std::string BashCompletion(const CommandLineGrammar& grammar);
