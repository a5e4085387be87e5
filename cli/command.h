// A command of the program, as one row: its name, what help says of it, its examples
// and notes, whether it needs the module, and how its arguments are made. Each command's
// folder defines its row beside its arguments, its option records and its run; the
// table (cli/commands.cpp) gathers the rows, and the parser, help, the dispatch, the
// man page and the completion all read them from there.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/base/option_record.h"

class CommandTable;
class Session;

// What a command's run is given. session is null for a command that needs no module.
struct CommandRun {
  const CommandTable& table;
  Session* session;
  std::ostream& out;
  std::ostream& err;
};

// One command's arguments, as its options fill them in, with what it does with them.
class CommandArgs {
 public:
  virtual ~CommandArgs() = default;
  // The command's options and operands, bound to this object's fields, in the order
  // help lists them.
  virtual std::vector<OptionRecord> Options() = 0;
  // What can be refused before the module is loaded; throws UsageError.
  virtual void Check() const = 0;
  virtual void Run(const CommandRun& run) const = 0;
};

// A command line that shows the command, and what it does.
struct CommandExample {
  std::string line;  // as typed: "minihost info tone.au"
  std::string does;  // for the man page: "shows the header of tone.au"
};

struct Command {
  const char* name;
  const char* summary;  // one line, for the program's help
  bool needsModule;     // false: run before any module is loaded, and without one
  std::vector<CommandExample> examples;
  std::vector<std::string> notes;  // paragraphs the man page adds to the command's section
  std::unique_ptr<CommandArgs> (*newArgs)();
};

// A command's arguments of type Args (a struct whose fields its options fill in), with
// the functions of its folder that list its options, check them and run it.
template <class Args>
class ArgsOf final : public CommandArgs {
 public:
  using OptionsOf = std::vector<OptionRecord> (*)(Args& args);
  using CheckOf = void (*)(const Args& args);
  using RunOf = void (*)(const Args& args, const CommandRun& run);

  ArgsOf(OptionsOf options, CheckOf check, RunOf run) : options_(options), check_(check), run_(run) {}
  std::vector<OptionRecord> Options() override { return options_ ? options_(args_) : std::vector<OptionRecord>{}; }
  void Check() const override {
    if (check_) check_(args_);
  }
  void Run(const CommandRun& run) const override { run_(args_, run); }
  const Args& args() const { return args_; }

 private:
  Args args_;
  OptionsOf options_;
  CheckOf check_;
  RunOf run_;
};

// The arguments of a command that takes none.
struct NoArgs {};

// Every command, in the order help lists them.
const std::vector<const Command*>& Commands();
// The command of that name; null for none.
const Command* FindCommand(const std::string& name);
