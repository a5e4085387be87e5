// export's short options as sox spells them (-r, -c, -b, -e with sox's encoding
// names) and rates in thousands (8k, 44.1k): each line makes the very file its long
// spelling makes, and each pair that names nothing is refused naming what was given.
#include "tests/e2e/cli_fixture.h"

namespace e2e {
namespace {

// One row of the table below. Both option lists follow the same "export IN" with an output path,
// so a difference between the two files can come only from the options. The name also becomes the
// test's suffix, so it must be unique and hold only letters, digits and underscores.
struct Spelling {
  std::string name;
  std::vector<std::string> sox;    // the short forms
  // The trailing underscore is needed because long is a keyword.
  std::vector<std::string> long_;  // the same asked in long options
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type. Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const Spelling& c, std::ostream* os) { *os << c.name; }

class SoxSpelling : public CliTest, public ::testing::WithParamInterface<Spelling> {};

// The input is 3000 stereo frames of 16-bit linear at 8000 Hz, that is 6000 samples. Rows that ask
// for 8000 Hz therefore keep the rate as it is, and rows that ask for two channels keep the
// channels.
TEST_P(SoxSpelling, MakesTheFileTheLongOptionsMake) {
  const Spelling& c = GetParam();
  const std::string in = Make("in.au", AuFile(3, 8000, 2, Le16(TestSignal16(2 * 3000))));
  // The two exports read one input but write to different names, so the second cannot overwrite
  // the first before they are compared.
  std::vector<std::string> a = {"export", in, Path("short.au")};
  std::vector<std::string> b = {"export", in, Path("long.au")};
  a.insert(a.end(), c.sox.begin(), c.sox.end());
  b.insert(b.end(), c.long_.begin(), c.long_.end());
  Succeed(a);
  Succeed(b);
  // Equal bytes show only that the two spellings agree. A mistake made the same way in both files
  // would pass here.
  EXPECT_EQ(ReadFile(Path("short.au")), ReadFile(Path("long.au")));
}

// The order of -b and -e must not matter, so the rows use both orders. With signed-integer the
// width picks the compressor: 8 and 16 bits go with none, 24 with pcm24, 32 with pcm32. A missing
// -b falls back to 8 bits for signed-integer and to float for floating-point. A rate in thousands
// may carry zeros after the point, so 8.000k is 8000. Rows that move the rate away from 8000 Hz
// need the resampler and sit under its guard, which also holds the comma before them, since the
// list may not end in one.
INSTANTIATE_TEST_SUITE_P(
    Export, SoxSpelling,
    ::testing::Values(Spelling{"ChannelsBitsSigned16",
                               {"-c", "2", "-b", "16", "-e", "signed-integer"},
                               {"--channels", "2", "--bits", "16", "--compressor", "none"}},
                      Spelling{"Signed8", {"-e", "signed-integer", "-b", "8"}, {"--compressor", "none", "--bits", "8"}},
                      Spelling{"SignedAloneIs8Bit", {"-e", "signed-integer"}, {"--compressor", "none"}},
                      Spelling{"Signed24", {"-e", "signed-integer", "-b", "24"}, {"--compressor", "pcm24"}},
                      Spelling{"Signed32", {"-b", "32", "-e", "signed-integer"}, {"--compressor", "pcm32"}},
                      Spelling{"Float", {"-e", "floating-point"}, {"--compressor", "float"}},
                      Spelling{"Double", {"-e", "floating-point", "-b", "64"}, {"--compressor", "double"}},
                      Spelling{"MuLaw", {"-e", "mu-law"}, {"--compressor", "ulaw"}},
                      Spelling{"ULaw", {"-e", "u-law", "-c", "keep"}, {"--compressor", "ulaw", "--channels", "keep"}},
                      Spelling{"ALaw", {"-e", "a-law"}, {"--compressor", "alaw"}},
                      Spelling{"RateInThousands", {"-r", "8k", "-b", "16"}, {"--rate", "8000", "--bits", "16"}},
                      Spelling{"LongRateInThousands", {"--rate", "8.000k"}, {"--rate", "8000"}},
                      Spelling{"RateKeep", {"-r", "keep"}, {"--rate", "keep"}}
#if MINIHOST_HAVE_SOXR
                      ,
                      Spelling{"RateWithAPoint", {"-r", "11.025k", "-b", "16"}, {"--rate", "11025", "--bits", "16"}},
                      Spelling{"RateWithAPoint44", {"-r", "44.1k"}, {"--rate", "44100"}},
                      // The default quality for 16-bit sound is high.
                      Spelling{"QualityHighIs16BitDefault", {"-r", "6k", "--quality", "h"}, {"--rate", "6000"}}
#endif
                      ),
    [](const ::testing::TestParamInfo<Spelling>& i) { return i.param.name; });

// One command line that must be refused, with the message it must give.
struct Refusal {
  std::string name;
  std::vector<std::string> args;  // after "export IN OUT" unless they begin with "!"
  // The test adds the leading "minihost: " and the closing newline itself, so a row leaves both
  // out.
  std::string err;                // the whole line, "IN" and "OUT" standing for the paths
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class SoxRefusal : public CliTest, public ::testing::WithParamInterface<Refusal> {};

// Exit code 2 marks a wrong command line, while the import and export tests expect 1 for a file or
// sound that is refused. The message is compared whole, so any change of wording has to be made in
// these rows too.
TEST_P(SoxRefusal, IsAUsageErrorNamingWhatWasGiven) {
  const Refusal& c = GetParam();
  const std::string in = Make("in.au", AuFile(3, 8000, 1, Le16(TestSignal16(100))));
  std::vector<std::string> args;
  // The emptiness check comes first because args[0] may be read only if there is one.
  if (!c.args.empty() && c.args[0][0] == '!') {
    // Starting at 1 drops the "!" marker, and the rest is the full command line: {"!", "import",
    // "IN", "-r", "8000"} runs import on the input's path with -r 8000. Only IN is replaced here;
    // a word OUT would be passed on as it stands.
    for (size_t i = 1; i < c.args.size(); ++i) args.push_back(c.args[i] == "IN" ? in : c.args[i]);
  } else {
    args = {"export", in, Path("out.au")};
    args.insert(args.end(), c.args.begin(), c.args.end());
  }
  const RunResult r = Run(args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "minihost: " + c.err + "\n");
  // A refusal must come before the output file is created.
  EXPECT_FALSE(FileExists(Path("out.au")));
}

// Messages name --rate, --channels and --bits even when the short form was typed, but keep -e as
// it is. Clashes between options explain themselves, while a bad value or unknown option ends by
// pointing to --help. The rate rows sit at the edges: 8.0005k would be 8000.5, not a whole number,
// and 1000.001k is 1000001, one over the top. The name ulaw belongs to --compressor, so -e refuses
// it and takes u-law.
INSTANTIATE_TEST_SUITE_P(
    Export, SoxRefusal,
    ::testing::Values(
        Refusal{"FloatOf16Bits",
                {"-e", "floating-point", "-b", "16"},
                "export: --bits 16 and -e floating-point cannot go together: floating-point writes 32 or 64-bit "
                "samples"},
        Refusal{"MuLawOf16Bits",
                {"-b", "16", "-e", "mu-law"},
                "export: --bits 16 and -e mu-law cannot go together: mu-law writes 8-bit samples"},
        Refusal{"Unsigned8",
                {"-e", "unsigned-integer", "-b", "8"},
                "export: -e unsigned-integer and --bits 8 name no AU encoding: AU files hold signed-integer, "
                "floating-point, mu-law and a-law samples"},
        Refusal{"UnsignedAlone",
                {"-e", "unsigned-integer"},
                "export: -e unsigned-integer name no AU encoding: AU files hold signed-integer, floating-point, "
                "mu-law and a-law samples"},
        Refusal{"EncodingTwice",
                {"-e", "a-law", "--compressor", "alaw"},
                "export: -e a-law and --compressor alaw both name the encoding; give one of them"},
        Refusal{"UnknownEncoding",
                {"-e", "ulaw"},
                "export: -e: ulaw not in {signed-integer,floating-point,mu-law,u-law,a-law}; try minihost export "
                "--help"},
        Refusal{"RateNotWholeInThousands",
                {"-r", "8.0005k"},
                "export: --rate: 8.0005k is not a rate: give a whole number from 1 to 1000000, or keep; try minihost "
                "export --help"},
        Refusal{"RateOnlyK",
                {"--rate", "k"},
                "export: --rate: k is not a rate: give a whole number from 1 to 1000000, or keep; try minihost export "
                "--help"},
        Refusal{"RatePointWithoutDigits",
                {"-r", "8.k"},
                "export: --rate: 8.k is not a rate: give a whole number from 1 to 1000000, or keep; try minihost "
                "export --help"},
        Refusal{"RateOverTheTopInThousands",
                {"-r", "1000.001k"},
                "export: --rate: 1000.001k is not a rate: give a whole number from 1 to 1000000, or keep; try minihost "
                "export --help"},
        Refusal{"ChannelsInThousands",
                {"-c", "1k"},
                "export: --channels: 1k is not a channel count: give a whole number from 1 to 1024, or keep; try "
                "minihost export --help"},
        Refusal{"QualityUnknown",
                {"--quality", "x"},
                "export: --quality: x not in {q,l,m,h,v}; try minihost export --help"},
        // The short forms are export's, not the program's or another command's.
        Refusal{"RateBeforeTheCommand", {"!", "-r", "8000", "info", "IN"}, "unknown option -r; try minihost --help"},
        Refusal{"RateForImport",
                {"!", "import", "IN", "-r", "8000"},
                "import: unknown option -r; try minihost import --help"}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return i.param.name; });

// A file named like an option is taken for one; the message says so, and how to name
// it, with the name as it was typed: the parser splits -no.wav into -n and -o.wav. In
// a batch, where no operand is missing, a word that can only be a file's name gets the
// same hint.
TEST_F(CliTest, AFileNamedLikeAnOptionIsAnUnknownOptionWithTheWayOut) {
  // The words IN, OUT and DIR in a line are placeholders for paths in the test's folder; named is
  // the word the message must quote in full.
  struct DashCase {
    std::vector<std::string> line;
    const char* named;
  };
  // The vector's type is spelled out because a range-for cannot deduce it from nested braces. The
  // first three lines lose an operand to the dash, and the last two are batches with --out-dir.
  for (const DashCase& c : std::vector<DashCase>{
           {{"import", "-x.au", "OUT"}, "-x.au"},
           {{"export", "-no.wav", "OUT"}, "-no.wav"},
           {{"export", "-n.wav", "OUT"}, "-n.wav"},
           {{"export", "IN", "-no.wav", "IN", "--out-dir", "DIR"}, "-no.wav"},
           {{"import", "IN", "IN", "-x.au", "--out-dir", "DIR"}, "-x.au"},
       }) {
    // No input is made for these lines, so the refusal has to come from the command line alone,
    // before a file is opened.
    std::vector<std::string> line;
    for (const std::string& word : c.line)
      line.push_back(word == "OUT" ? Path("o.wav") : word == "IN" ? Path("in.au") : word == "DIR" ? Path("d") : word);
    SCOPED_TRACE(c.named);
    const RunResult r = Run(line);
    EXPECT_EQ(r.exitCode, 2);
    // line[0] is the command, so the hint repeats the one that was run. For the second row the
    // message must say -no.wav twice and never just -n.
    EXPECT_EQ(r.err, "minihost: " + line[0] + ": unknown option " + c.named + " (-- ends the options: minihost " +
                         line[0] + " -- " + c.named + " reads a file of that name); try minihost " + line[0] +
                         " --help\n");
  }
  // An unknown option that cannot be a file's name is only that.
  EXPECT_EQ(Run({"export", Path("in.au"), Path("in.au"), "--out-dir", Path("d"), "-z"}).err,
            "minihost: export: unknown option -z; try minihost export --help\n");
}

// The sentence is searched for as one unbroken string, so wrapping it differently in the help
// would fail this test as surely as leaving an option out.
TEST_F(CliTest, EachCommandsHelpNamesEveryProgramOption) {
  for (const char* command : {"info", "import", "export"}) {
    const RunResult r = Succeed({"help", command});
    EXPECT_NE(r.out.find("The program's options (--module PATH, --quiet, --strict, -v/--verbose) may stand here too"),
              std::string::npos)
        << r.out;
  }
  // This holds export's help to the default that the SignedAloneIs8Bit row checks in the output.
  EXPECT_NE(Succeed({"help", "export"}).out.find("alone, 8-bit linear"), std::string::npos);
}

}  // namespace
}  // namespace e2e
