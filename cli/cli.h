// The command line as a function, so that tests can run it in their own process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs `minihost args...` (args without the program name): 0 on success; 1 when the
// run failed and 2 when the command line was wrong, each with one line on err.
// argv0 locates the default module (beside the program).
int RunMinihost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const char* argv0);
