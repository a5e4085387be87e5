// The bash completion of minihost, written from the option records: commands, each
// command's options and the program's that may stand after it, the choices of options
// that have them, folders for a DIR, command names after help, files elsewhere.
#pragma once

#include <string>

#include "cli/manual/command_line_grammar.h"

std::string BashCompletion(const CommandLineGrammar& grammar);
