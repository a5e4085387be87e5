// The texts written from the option records at build time, by the hidden option
// `minihost --generate KIND`: the man page and the bash completion.
#pragma once

#include <string>
#include <vector>

#include "cli/manual/command_line_grammar.h"

// The kinds --generate takes: "man", "complete-bash".
const std::vector<std::string>& GeneratedTextKinds();

// The text of one kind, from grammar, which holds every command's records.
std::string GeneratedText(const std::string& kind, const CommandLineGrammar& grammar);
