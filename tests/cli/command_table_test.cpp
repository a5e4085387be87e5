// The command table: every row reaches the parser, the help and the dispatch, every
// option can be walked with its help text, and every refusal of a line reads in this
// program's own words.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command.h"
#include "cli/command_table.h"

namespace {

// Holds each row of Commands() against what CommandTable makes of it: the row's own help, the
// program's help, and lookup by name. The check that the list isn't empty comes first, because the
// loop below would pass without testing anything on an empty one.
TEST(CommandTable, EveryRowIsACommandWithItsSummaryAndExample) {
  CommandTable table;
  ASSERT_FALSE(Commands().empty());
  for (const Command* row : Commands()) {
    SCOPED_TRACE(row->name);
    const std::string help = table.Help(row->name);
    // rfind with position 0 can match only at the very start, so this asks that the help begins
    // with the summary, not merely that it holds it somewhere.
    EXPECT_EQ(help.rfind(row->summary, 0), 0u) << help;
    // An ASSERT leaves the whole test, so the first row without an example also ends the checks of
    // the rows after it.
    ASSERT_FALSE(row->examples.empty());
    for (const CommandExample& example : row->examples) {
      // The two spaces and the newline are part of the search: an example has to end its line, so
      // one that is only the beginning of a longer line in the help doesn't count.
      EXPECT_NE(help.find("  " + example.line + "\n"), std::string::npos) << example.line;
      EXPECT_FALSE(example.does.empty());
    }
    EXPECT_NE(table.Help("").find(row->name), std::string::npos);
    EXPECT_TRUE(row->newArgs != nullptr);
    // Compares addresses: the lookup has to give back the very row in Commands(), not an equal
    // copy.
    EXPECT_EQ(FindCommand(row->name), row);
  }
  // An unknown name is answered with a null pointer, not an exception, so callers have to test the
  // result before using it.
  EXPECT_EQ(FindCommand("frobnicate"), nullptr);
}

// What a man page or a completion script walks: each option of each command, with
// its help text, and the help option of each.
TEST(CommandTable, EveryOptionCanBeWalkedWithItsHelp) {
  CommandTable table;
  const CommandLineGrammar grammar = table.Grammar();
  size_t walked = 0;
  // Ties the grammar to the table by number, so a command dropped from or added to the grammar
  // alone fails here before the walk.
  ASSERT_EQ(grammar.commands.size(), Commands().size());
  for (const CommandLineGrammar::CommandOptions& command : grammar.commands) {
    bool help = false;
    for (const OptionRecord& option : command.options) {
      EXPECT_FALSE(option.help.empty()) << command.row->name << " " << option.names;
      // names holds all spellings of one option joined by a comma, so the comparison is with the
      // whole string; a record with just one of the two spellings wouldn't count.
      help = help || option.names == "-h,--help";
      ++walked;
    }
    EXPECT_TRUE(help) << command.row->name;
  }
  // A floor, not an exact count: new options don't disturb it, while a walk that finds hardly any
  // records fails. The help option of each command counts towards it.
  EXPECT_GE(walked, 15u);
  // Relies on import being the second row. The name check on the next line stops the test if the
  // rows are reordered, before another command's options are searched.
  const CommandLineGrammar::CommandOptions& import = grammar.commands[1];
  ASSERT_STREQ(import.row->name, "import");
  const auto receptor = std::find_if(import.options.begin(), import.options.end(),
                                     [](const OptionRecord& option) { return option.names == "--receptor"; });
  // Has to be fatal, since the lines below dereference the iterator.
  ASSERT_NE(receptor, import.options.end());
  EXPECT_EQ(receptor->defaultValue, "stream");
  EXPECT_EQ(receptor->ShownValueName(), "stream|buffer");
  // The line is put together from the parts checked above: the option's names, a space, the shown
  // value name, then = and the default, giving "--receptor stream|buffer=stream".
  EXPECT_NE(table.Help("import").find("  --receptor stream|buffer=stream\n"), std::string::npos);
  // The hidden option is in no help.
  for (const OptionRecord& option : grammar.options) EXPECT_NE(option.names, "--generate");
}

// One refused command line. The line leaves out the --module pair that the test puts in front, and
// the message leaves out the "minihost: " prefix and the closing newline that the test adds.
struct Refusal {
  // Becomes the end of the test's name, so it has to be unique in the table and made of letters
  // and digits.
  const char* name;
  std::vector<std::string> line;
  const char* message;
};
// googletest finds this by argument-dependent lookup, so it has to stay in Refusal's namespace;
// failures then show the case's name instead of the raw bytes of the struct.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Every refusal, told by the parser's exception and the options' state: one line,
// exit 2, before any module is needed.
TEST_P(Refusals, ReadInTheProgramsOwnWords) {
  const Refusal& c = GetParam();
  // Naming a module that doesn't exist proves the order: if a line were refused only after the
  // module was loaded, the missing module would be reported instead of the expected text.
  std::vector<std::string> line = {"--module", "no_such_module"};
  line.insert(line.end(), c.line.begin(), c.line.end());
  std::ostringstream out, err;
  EXPECT_EQ(RunMinihost(line, out, err, "minihost"), 2);
  // Compares the whole of the error stream, so a second line or any extra notice fails too.
  EXPECT_EQ(err.str(), std::string("minihost: ") + c.message + "\n");
  EXPECT_EQ(out.str(), "");
}

// The hint at the end of each message follows how far the line was understood: once a known
// command is recognised it names that command's help, as in "try minihost export --help"; with no
// command or an unknown one it falls back to "minihost --help".
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::ValuesIn(std::vector<Refusal>{
        {"NoCommand", {}, "no command given; try minihost --help"},
        {"UnknownCommand", {"frobnicate"}, "frobnicate: unknown command; try minihost --help"},
        {"HelpOfUnknown", {"help", "nosuch"}, "help: nosuch: unknown command; try minihost --help"},
        {"RequiredFirst", {"import"}, "import: IN is required; try minihost import --help"},
        {"RequiredSecond", {"export", "a"}, "export: OUT is required; try minihost export --help"},
        {"RequiredList", {"info"}, "info: FILE is required; try minihost info --help"},
        {"ValueMissing", {"export", "a", "b", "--rate"}, "export: --rate needs a value; try minihost export --help"},
        {"ValueMissingAfterSign",
         {"export", "a", "b", "--bits="},
         "export: --bits needs a value; try minihost export --help"},
        {"ProgramValueMissing", {"info", "x", "--module"}, "info: --module needs a value; try minihost info --help"},
        {"Repeated",
         {"export", "a", "b", "--rate", "1", "--rate", "2"},
         "export: --rate is given more than once; give it once; try minihost export --help"},
        {"RateOutOfRange",
         {"export", "a", "b", "--rate", "0"},
         "export: --rate: 0 is not a rate: give a whole number from 1 to 1000000, or keep; try minihost export "
         "--help"},
        {"ChannelsTooMany",
         {"export", "a", "b", "--channels", "2000"},
         "export: --channels: 2000 is not a channel count: give a whole number from 1 to 1024, or keep; try "
         "minihost export --help"},
        {"BitsNotAWidth",
         {"export", "a", "b", "--bits", "7"},
         "export: --bits: 7 not in {8,16,24,32,64}; try minihost export --help"},
        {"BitsNotANumber",
         {"export", "a", "b", "--bits", "abc"},
         "export: --bits: abc not in {8,16,24,32,64}; try minihost export --help"},
        {"CompressorUnknown",
         {"export", "a", "b", "--compressor", "zip"},
         "export: --compressor: zip not in {ulaw,alaw,none,pcm24,pcm32,float,double}; try minihost export --help"},
        {"TypeShortUnknown",
         {"import", "a", "b", "-t", "au"},
         "import: --type: au not in {wav,raw}; try minihost import --help"},
        {"InputShape",
         {"export", "a", "b", "--input", "s16le"},
         "export: --input: s16le is not TYPE,RATE,CHANNELS (such as s16le,8000,1); try minihost export --help"},
        {"InputRate",
         {"export", "a", "b", "--input", "u8,0,1"},
         "export: --input: rate 0 is not a whole number from 1 to 1000000; try minihost export --help"},
        {"UnknownOption", {"export", "a", "b", "-z", "8000"}, "export: unknown option -z; try minihost export --help"},
        {"UnknownProgramOption", {"--bogus", "info", "x"}, "unknown option --bogus; try minihost --help"},
        {"UnexpectedArgument", {"classes", "extra"}, "classes: unexpected argument extra; try minihost classes --help"},
    }),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

}  // namespace
