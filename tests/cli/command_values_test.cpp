// The numbers of export's --rate and --channels as the command table reads them: the
// bounds taken with their values, keep, the writer's default when not given, and
// every other word refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/base/usage_error.h"
#include "cli/command_table.h"
#include "cli/export/export_args.h"

namespace {

using Kind = ShapeChoice::Kind;

// Parses an export line with the given options and returns what the table stored for the command.
// Both operands are supplied, so a refusal can only come from the options; the UsageError then
// passes through to the caller.
ExportArgs ParseExport(const std::vector<std::string>& options) {
  std::vector<std::string> words = {"export", "in.wav", "out.au"};
  words.insert(words.end(), options.begin(), options.end());
  CommandTable table;
  table.Parse(words);
  // The cast is unchecked and holds only because the row looked up is export's. The arguments are
  // returned by value, since the table that owns them ends with this function.
  return static_cast<const ArgsOf<ExportArgs>&>(table.ArgsOf(*FindCommand("export"))).args();
}

// The expected numbers are compared only where the kind is kValue; the zeros beside the other
// kinds are fillers.
struct ValueCase {
  std::vector<std::string> options;
  Kind rateKind;
  int32_t rate;
  Kind channelsKind;
  int32_t channels;
};

// The first and last cases show that the two options are independent: giving only --channels
// leaves the rate at the writer's default. The = form is taken as well as the separate word.
TEST(CommandValues, RateAndChannelsTakeTheirBoundsAndKeep) {
  for (const ValueCase& c : std::vector<ValueCase>{
           {{}, Kind::kWriterDefault, 0, Kind::kWriterDefault, 0},
           {{"--rate", "1", "--channels", "1"}, Kind::kValue, 1, Kind::kValue, 1},
           {{"--rate", "1000000", "--channels", "1024"}, Kind::kValue, 1000000, Kind::kValue, 1024},
           {{"--rate=44100", "--channels=2"}, Kind::kValue, 44100, Kind::kValue, 2},
           {{"--rate", "keep", "--channels", "keep"}, Kind::kKeep, 0, Kind::kKeep, 0},
           {{"--channels", "keep"}, Kind::kWriterDefault, 0, Kind::kKeep, 0},
       }) {
    std::string line;
    for (const std::string& word : c.options) line += word + " ";
    SCOPED_TRACE(line);
    const ExportArgs args = ParseExport(c.options);
    EXPECT_EQ(args.rate.kind, c.rateKind);
    // For keep and the writer's default only the kind is checked, so nothing here promises what
    // value holds then.
    if (c.rateKind == Kind::kValue) {
      EXPECT_EQ(args.rate.value, c.rate);
    }
    EXPECT_EQ(args.channels.kind, c.channelsKind);
    if (c.channelsKind == Kind::kValue) {
      EXPECT_EQ(args.channels.value, c.channels);
    }
  }
}

struct RefusalCase {
  std::vector<std::string> options;
  const char* refusal;  // the start of UsageError's text
};

// Each case passes one bad option and expects ParseExport to throw.
TEST(CommandValues, EveryOtherWordIsRefusedNamingTheOption) {
  const std::string rate = "export: --rate: ";
  const std::string channels = "export: --channels: ";
  // The two longest numbers guard against overflow: 4294967297 is 2^32 + 1 and would wrap to a
  // valid 1 in 32 bits, and 99999999999999999999 is beyond even an unsigned 64-bit integer.
  for (const RefusalCase& c : std::vector<RefusalCase>{
           {{"--rate", "1000001"}, "1000001 is not a rate: give a whole number from 1 to 1000000, or keep"},
           {{"--rate", "-8000"}, "-8000 is not a rate"},
           {{"--rate", "8000x"}, "8000x is not a rate"},
           {{"--rate", "8e3"}, "8e3 is not a rate"},
           // Digits only: no sign, no space, no other base.
           {{"--rate", "+8000"}, "+8000 is not a rate"},
           {{"--rate", " 8000"}, " 8000 is not a rate"},
           {{"--rate", "0x1F40"}, "0x1F40 is not a rate"},
           {{"--rate", "Keep"}, "Keep is not a rate"},
           {{"--rate", "99999999999999999999"}, "99999999999999999999 is not a rate"},
           {{"--channels", "1025"}, "1025 is not a channel count: give a whole number from 1 to 1024, or keep"},
           {{"--channels", "1.5"}, "1.5 is not a channel count"},
           {{"--channels", "4294967297"}, "4294967297 is not a channel count"},
       }) {
    // The prefix is chosen by the option's name, so {"--rate", "8e3"} expects "export: --rate: 8e3
    // is not a rate".
    const std::string expected = (c.options[0].rfind("--rate", 0) == 0 ? rate : channels) + c.refusal;
    try {
      ParseExport(c.options);
      // Reached only when nothing was thrown. The failure isn't fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << c.options[0] << " " << (c.options.size() > 1 ? c.options[1] : "") << " was taken";
    } catch (const UsageError& e) {
      // Cuts the message to the expected length, which lets most cases give just the beginning;
      // the cases 1000001 and 1025 also spell out the range.
      EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
    }
  }
}

}  // namespace
