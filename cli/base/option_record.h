// One option of the command line, or one of a command's operands, as one record: its
// names, its value, the words it takes, its help, its default, its category and what
// it binds to. The parser's table, --help, the man page and the bash completion are
// all written from these records (cli/command_table.cpp, cli/manual/), so that none of
// them says what the others do not.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

// Where an option stands on the line and where the man page lists it. A command's
// options are listed by category, in this order.
enum class OptionCategory {
  kOperand,  // a command's file or word, named in upper case (IN, OUT, FILE)
  kInput,    // how the input is read
  kOutput,   // what kind of output is written
  kSound,    // the sound the output holds: rate, channels, encoding
  kBatch,    // many files in one run
  kReport,   // what a command prints
  kProgram,  // the program's, which may stand anywhere on the line
  kAlone,    // --help, --version: they stand for the whole line
  kHidden,   // the build's own (--generate): in no help
};

// What the parser fills in when the option is given. A flag binds a bool; a value
// binds the field it is kept in, or a function that reads it (and throws
// OptionRefused for a word it does not take).
using OptionTarget =
    std::variant<bool*, std::string*, int32_t*, std::vector<std::string>*, std::function<void(const std::string&)>>;

struct OptionRecord {
  // As CLI11 takes them: "-t,--type", "--out-dir"; an operand's name alone ("IN").
  std::string names;
  // The value's name as help shows it ("DIR", "HZ|keep"); empty for a flag, and for an
  // option of choices, whose name is the choices themselves. "PATH" completes to files,
  // "DIR" to folders.
  std::string valueName;
  // The words the value may be, and no other: help shows them, the completion offers
  // them, the parser refuses the rest naming them.
  std::vector<std::string> choices;
  // Words the parser takes besides the choices, offered nowhere: a command refuses them
  // later, in more words than "not one of" would say.
  std::vector<std::string> alsoTaken;
  std::string help;      // one line, for --help
  std::string longHelp;  // what the man page adds after the line; empty: nothing
  // The value when the option is not given, where it is one the user could write;
  // shown by --help ("=stream") and the man page. A default that is no such word (the
  // writer's own) is said in the help.
  std::string defaultValue;
  // Not empty: the value is optional and is given joined by '=' alone (--norm=-3), so
  // that the next word is never taken for it; the option alone means this word. Help
  // shows the value as [=DB].
  std::string valueAlone;
  OptionCategory category = OptionCategory::kOperand;
  bool required = false;  // an operand the line must give
  OptionTarget target;

  bool IsFlag() const { return std::holds_alternative<bool*>(target); }
  bool IsOperand() const { return category == OptionCategory::kOperand; }
  // An operand of one or more words (FILE...).
  bool IsRepeated() const { return std::holds_alternative<std::vector<std::string>*>(target); }
  // The names as typed: "-t", "--type"; an operand's name.
  std::vector<std::string> NameList() const;
  // The value's name as help shows it: valueName, or the choices joined by '|'; [=DB]
  // for a value that may be left out.
  std::string ShownValueName() const;

  // The fields a few records set, chained onto the makers below.
  OptionRecord& WithDefault(const std::string& value) {
    defaultValue = value;
    return *this;
  }
  OptionRecord& WithLongHelp(const std::string& text) {
    longHelp = text;
    return *this;
  }
  OptionRecord& AlsoTaking(const std::vector<std::string>& words) {
    alsoTaken = words;
    return *this;
  }
};

// The makers of records, one for each shape: an operand (required, or not), a flag, a
// free value and a value of choices.
OptionRecord Operand(const std::string& name, OptionTarget target, const std::string& help, bool required);
OptionRecord Flag(const std::string& names, bool* target, const std::string& help, OptionCategory category);
OptionRecord Value(const std::string& names, const std::string& valueName, OptionTarget target, const std::string& help,
                   OptionCategory category);
OptionRecord Choice(const std::string& names, const std::vector<std::string>& choices, OptionTarget target,
                    const std::string& help, OptionCategory category);
// A value that may be left out (--norm, --norm=-3): the option alone means valueAlone.
OptionRecord OptionalValue(const std::string& names, const std::string& valueName, const std::string& valueAlone,
                           OptionTarget target, const std::string& help, OptionCategory category);

// The heading of a category's options in the man page ("Batch options").
const char* CategoryHeading(OptionCategory category);
