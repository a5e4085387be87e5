// The command table: every row reaches the parser, the help and the dispatch, every
// option can be walked with its help text, and every refusal of a line reads in this
// program's own words.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command.h"
#include "cli/command_table.h"

namespace {

TEST(CommandTable, EveryRowIsACommandWithItsSummaryAndExample) {
  CommandTable table;
  const CLI::App& grammar = table.Grammar();
  ASSERT_FALSE(Commands().empty());
  for (const Command& row : Commands()) {
    SCOPED_TRACE(row.name);
    const CLI::App* command = grammar.get_subcommand(row.name);
    EXPECT_EQ(command->get_description(), row.summary);
    EXPECT_NE(command->get_footer().find(std::string(row.example).substr(0, 12)), std::string::npos);
    EXPECT_NE(table.Help("").find(row.name), std::string::npos);
    EXPECT_TRUE(row.run != nullptr);
    EXPECT_EQ(FindCommand(row.name), &row);
  }
  EXPECT_EQ(FindCommand("frobnicate"), nullptr);
}

// What a man page or a completion script walks: each option of each command, with
// its help text; a command with options has them all built by Grammar().
TEST(CommandTable, EveryOptionCanBeWalkedWithItsHelp) {
  CommandTable table;
  const CLI::App& grammar = table.Grammar();
  size_t walked = 0;
  for (const Command& row : Commands()) {
    const CLI::App* command = grammar.get_subcommand(row.name);
    const std::vector<const CLI::Option*> options = command->get_options();
    for (const CLI::Option* option : options) {
      if (option->get_name() == "--help") continue;
      EXPECT_FALSE(option->get_description().empty()) << row.name << " " << option->get_name();
      ++walked;
    }
    // A row that adds options has more than --help.
    EXPECT_EQ(options.size() > 1, row.addOptions != nullptr) << row.name;
  }
  EXPECT_GE(walked, 15u);
  const CLI::Option* receptor = grammar.get_subcommand("import")->get_option("--receptor");
  EXPECT_EQ(receptor->get_default_str(), "stream");
  EXPECT_EQ(receptor->get_type_name(), "stream|buffer");
}

struct Refusal {
  const char* name;
  std::vector<std::string> line;
  const char* message;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Every refusal, told by the parser's exception and the options' state: one line,
// exit 2, before any module is needed.
TEST_P(Refusals, ReadInTheProgramsOwnWords) {
  const Refusal& c = GetParam();
  std::vector<std::string> line = {"--module", "no_such_module"};
  line.insert(line.end(), c.line.begin(), c.line.end());
  std::ostringstream out, err;
  EXPECT_EQ(RunMinihost(line, out, err, "minihost"), 2);
  EXPECT_EQ(err.str(), std::string("minihost: ") + c.message + "\n");
  EXPECT_EQ(out.str(), "");
}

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
