// The command line as its option tables define it, read back from CLI11's App
// objects: the program's options, then each command with its arguments and options,
// their help texts, defaults and, where a set checks the value, that set. The man page
// and the shell completion are written from this, so that they say what --help says.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

struct CommandLineGrammar {
  struct Option {
    std::vector<std::string> names;  // as typed: "-t", "--type"
    std::string valueName;           // as --help shows it ("wav|raw", "PATH"); empty for a flag
    std::string help;
    std::string defaultValue;         // empty when the table gives none
    std::vector<std::string> values;  // the values a set check allows; empty for a free value
  };
  struct Argument {
    std::string name;  // "IN", "FILE"
    std::string help;
    bool required = false;
    bool repeated = false;  // takes one or more words
  };
  struct Command {
    std::string name;
    std::string summary;
    std::string footer;  // --help's last paragraphs: examples, notes
    std::vector<Argument> arguments;
    std::vector<Option> options;  // the command's own, the help option last
  };

  std::string program;
  std::string description;
  std::string footer;
  std::vector<Option> options;  // the program's, the help option last
  std::vector<Command> commands;
};

// Reads every option table of app, which must hold every command's options. Options
// that --help hides are left out.
CommandLineGrammar ReadCommandLineGrammar(const CLI::App& app);
