// Every option record reaches the three texts written from it: --help, the man page and
// the bash completion, each with the option's names, and its choices or value name
// where it takes a value; what the records hide reaches none of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/manual/bash_completion.h"
#include "cli/manual/man_page.h"

namespace {

// A word as the man page writes it: its hyphens as minus signs.
std::string ManWord(const std::string& word) {
  std::string out;
  for (char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// The man page's entry head of an option: ".TP", then its names in bold.
std::string ManHead(const OptionRecord& option) {
  std::string head;
  for (const std::string& name : option.NameList())
    head += (head.empty() ? "" : ", ") + ("\\fB" + ManWord(name) + "\\fR");
  return ".TP\n" + head;
}

// The part of the completion script that lists a command's options.
std::string CompletionLine(const std::string& script, const std::string& command) {
  const size_t at = script.find("      " + command + ") options=");
  if (at == std::string::npos) return "";
  return script.substr(at, script.find('\n', at) - at);
}

class OptionRecords : public ::testing::Test {
 protected:
  CommandTable table;
  const CommandLineGrammar grammar = table.Grammar();
  const std::string man = ManPage(grammar, "1.0");
  const std::string completion = BashCompletion(grammar);
};

TEST_F(OptionRecords, EveryCommandsRecordIsInHelpTheManPageAndTheCompletion) {
  ASSERT_FALSE(grammar.commands.empty());
  for (const CommandLineGrammar::CommandOptions& command : grammar.commands) {
    const std::string name = command.row->name;
    const std::string help = table.Help(name);
    const size_t section = man.find(".SS " + ManWord(name) + "\n");
    ASSERT_NE(section, std::string::npos) << name;
    const std::string manSection = man.substr(section, man.find("\n.SS ", section + 1) - section);
    const std::string options = CompletionLine(completion, "'" + name + "'") + CompletionLine(completion, name);
    ASSERT_FALSE(options.empty()) << name;
    for (const OptionRecord& option : command.options) {
      SCOPED_TRACE(name + " " + option.names);
      if (option.IsOperand()) {
        EXPECT_NE(help.find("  " + option.names), std::string::npos);
        EXPECT_NE(manSection.find(".TP\n\\fI" + option.names + "\\fR\n"), std::string::npos);
        continue;
      }
      EXPECT_NE(help.find(option.names + (option.IsFlag() ? "" : " " + option.ShownValueName())), std::string::npos);
      EXPECT_NE(manSection.find(ManHead(option)), std::string::npos);
      for (const std::string& word : option.NameList()) EXPECT_NE(options.find(word), std::string::npos) << word;
      // A choice is offered after the option, a word it only takes is not.
      if (!option.choices.empty()) {
        std::string words;
        for (const std::string& choice : option.choices) words += (words.empty() ? "" : " ") + choice;
        const std::string offer = "' '" + option.NameList().back() + ") _minihost_words '" + words + "'";
        EXPECT_NE(completion.find(offer), std::string::npos) << offer;
      }
      for (const std::string& word : option.alsoTaken) {
        EXPECT_EQ(help.find(word + "|"), std::string::npos) << word;
        EXPECT_EQ(help.find("|" + word), std::string::npos) << word;
      }
      if (!option.defaultValue.empty()) {
        EXPECT_NE(help.find(option.ShownValueName() + "=" + option.defaultValue), std::string::npos);
        EXPECT_NE(manSection.find("Default: \\fB" + ManWord(option.defaultValue) + "\\fR."), std::string::npos);
      }
    }
  }
}

TEST_F(OptionRecords, EveryProgramRecordIsInHelpTheManPageAndTheCompletion) {
  const std::string help = table.Help("");
  const size_t options = man.find(".SH OPTIONS\n");
  ASSERT_NE(options, std::string::npos);
  const std::string manOptions = man.substr(options, man.find(".SH COMMANDS\n") - options);
  const size_t line = completion.find("local program_options=");
  ASSERT_NE(line, std::string::npos);
  const std::string offered = completion.substr(line, completion.find('\n', line) - line);
  ASSERT_FALSE(grammar.options.empty());
  for (const OptionRecord& option : grammar.options) {
    SCOPED_TRACE(option.names);
    EXPECT_NE(help.find(option.names), std::string::npos);
    EXPECT_NE(manOptions.find(ManHead(option)), std::string::npos);
    for (const std::string& word : option.NameList()) EXPECT_NE(offered.find(word), std::string::npos) << word;
  }
  // --generate is the build's: in none of the three.
  EXPECT_EQ(help.find("--generate"), std::string::npos);
  EXPECT_EQ(man.find("\\-\\-generate"), std::string::npos);
  EXPECT_EQ(offered.find("--generate"), std::string::npos);
}

// The man page has a section for each of the rules, and an entry for each exit status.
TEST_F(OptionRecords, TheManPageHasTheRulesSections) {
  for (const char* heading : {".SH OUTPUT NAMES\n", ".SH HEADERLESS G.711\n", ".SH BATCHES\n", ".SH EXIT STATUS\n"})
    EXPECT_NE(man.find(heading), std::string::npos) << heading;
  const std::string exits = man.substr(man.find(".SH EXIT STATUS\n"));
  for (const ExitStatus& status : grammar.exitStatuses)
    EXPECT_NE(exits.find(".TP\n\\fB" + std::to_string(status.code) + "\\fR\n" + status.meaning), std::string::npos)
        << status.code;
}

}  // namespace
