// The texts written from the command line's option tables at build time, by the
// hidden option `minihost --generate KIND`: the man page and the bash completion.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

// The kinds --generate takes: "man", "complete-bash".
const std::vector<std::string>& GeneratedTextKinds();

// The text of one kind, from app, which must hold every command's options.
std::string GeneratedText(const std::string& kind, const CLI::App& app);
