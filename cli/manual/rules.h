// The rules a user of the command line needs beyond each option's help: how output
// names say the kind written, headerless G.711, batches, and what each exit status
// means. They are written once, here: the man page prints them as sections of their
// own, and docs/command-line.md points to them.
#pragma once

#include <string>
#include <vector>

struct RulesSection {
  const char* title;                    // the man page's heading: "OUTPUT NAMES"
  std::vector<std::string> paragraphs;  // `text in backquotes` is what the user types
};

const std::vector<RulesSection>& RulesSections();
// The paragraphs of the EXIT STATUS section after each status's entry.
const std::vector<std::string>& ExitStatusRules();
