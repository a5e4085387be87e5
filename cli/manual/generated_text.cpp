/*
 * Picks the writer for a kind: "man" gives the man page, any other string the bash completion, so
 * ProgramOptions checks the kind against GeneratedTextKinds first.
 */
#include "cli/manual/generated_text.h"

#include "cli/manual/bash_completion.h"
#include "cli/manual/man_page.h"
#include "qel_version.h"

const std::vector<std::string>& GeneratedTextKinds() {
  static const std::vector<std::string> kinds = {"man", "complete-bash"};
  return kinds;
}

std::string GeneratedText(const std::string& kind, const CommandLineGrammar& grammar) {
  if (kind == "man") return ManPage(grammar, QEL_VERSION_STRING);
  return BashCompletion(grammar);
}
