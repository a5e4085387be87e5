// Files that are not what they claim: every import and export ends with exit status
// 1 and one line naming the file and the reason, leaves no output file, and leaves an
// existing one as it was; info shows every file that has a whole AU header.
#include <gtest/gtest.h>

#include <algorithm>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include "tests/e2e/cli_fixture.h"

namespace e2e {
namespace {

struct BadFile {
  const char* name;
  Bytes bytes;
  const char* reason;     // a part of the message that says what is wrong
  bool hasHeader = true;  // 24 bytes beginning with the AU magic: info shows it
  bool strict = false;    // bad only under --strict: cut short, it is read as far as it holds
};
void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }

Bytes Truncated(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

Bytes LittleEndianHeader() {
  Bytes b = AuFile(1, 8000, 1, AllBytes(1));
  for (size_t word = 0; word < 6; ++word) std::reverse(b.begin() + word * 4, b.begin() + word * 4 + 4);
  return b;
}

std::vector<BadFile> BadFiles() {
  const Bytes good = AuFile(1, 8000, 1, AllBytes(4));
  Bytes riff = WavFile(8000, 1, 16, Bytes(100, 0));
  return {
      {"Empty", {}, "too short for an AU header: 0 bytes", false},
      {"TenBytes", Truncated(good, 10), "too short for an AU header: 10 bytes", false},
      {"HeaderLessOneByte", Truncated(good, 23), "too short", false},
      {"LittleEndianMagic", LittleEndianHeader(), "not an AU file: it begins with 64 6E 73 2E", false},
      {"WavFileNamedAu", riff, "not an AU file", false},
      {"Encoding0", AuFile(0, 8000, 1, AllBytes(1)), "its encoding, 0 (unknown), is not one this host decodes"},
      {"Encoding24", AuFile(24, 8000, 1, AllBytes(3)),
       "its encoding, 24 (G.722 ADPCM), is not one this host decodes; it decodes 1 (8-bit G.711 mu-law), "
       "2 (8-bit linear PCM), 3 (16-bit linear PCM)"},
      {"Encoding21", AuFile(21, 8000, 1, AllBytes(1)), "its encoding, 21 (music kit DSP commands), is not one"},
      {"Encoding1000", AuFile(1000, 8000, 1, AllBytes(1)), "its encoding, 1000 (unknown)"},
      {"SizeBeyondTheFile", AuFileWithSizeWord(1, 8000, 1, AllBytes(1), 100000), "holds only", true, true},
      {"SizeOneBeyondTheFile", AuFileWithSizeWord(3, 8000, 1, AllBytes(2), 513), "holds only", true, true},
      {"HugeSize", AuFileWithSizeWord(3, 8000, 1, AllBytes(2), 0x80000000u), "not a size"},
      {"OffsetBeyondTheFile",
       [] {
         Bytes b = AuFile(1, 8000, 1, AllBytes(1));
         b[6] = 0x10;  // data offset 0x1018
         return b;
       }(),
       "beyond the end"},
      {"OffsetInsideTheHeader",
       [] {
         Bytes b = AuFile(1, 8000, 1, AllBytes(1));
         b[7] = 8;
         return b;
       }(),
       "inside the 24-byte header"},
      {"NoChannels", AuFile(1, 8000, 0, AllBytes(1)), "channels"},
      {"NegativeChannels", AuFile(1, 8000, -2, AllBytes(1)), "4294967294 channels"},
      {"NoRate", AuFile(1, 0, 1, AllBytes(1)), "sample rate 0 is not a rate"},
      {"RateAllBits", AuFile(1, -1, 1, AllBytes(1)), "sample rate 4294967295 is not a rate"},
  };
}

struct Command {
  const char* name;
  std::vector<std::string> words;  // IN and OUT stand for the paths
};

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"import_stream", {"import", "IN", "OUT", "--receptor", "stream"}},
      {"import_buffer_data", {"import", "IN", "OUT", "--receptor", "buffer", "--mode", "data"}},
      {"import_wav", {"import", "IN", "OUT.wav"}},
      {"import_file", {"import", "IN", "OUT", "--mode", "file"}},
      {"export", {"export", "IN", "OUT"}},
  };
  return commands;
}

class BadFiles_ : public CliTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles_, EveryCommandFailsWithOneLineAndNoOutput) {
  const BadFile& bad = GetParam();
  const std::string in = Make("bad.au", bad.bytes);
  for (const Command& command : Commands()) {
    SCOPED_TRACE(command.name);
    std::vector<std::string> args;
    if (bad.strict) args.push_back("--strict");
    std::string out;
    for (const std::string& w : command.words) {
      if (w == "IN") {
        args.push_back(in);
      } else if (w.compare(0, 3, "OUT") == 0) {
        out = Path("out" + w.substr(3));
        args.push_back(out);
      } else {
        args.push_back(w);
      }
    }
    const RunResult r = Run(args);
    ExpectOneLineFailure(r, in);
    EXPECT_NE(r.err.find(bad.reason), std::string::npos) << r.err;
    if (!out.empty()) {
      EXPECT_FALSE(FileExists(out)) << out;
    }
  }
  EXPECT_EQ(ListFolder(dir_), std::vector<std::string>{"bad.au"}) << "a temporary file was left behind";

  const RunResult info = Run({"info", in});
  if (bad.hasHeader) {
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out.compare(0, 6 + in.size() + 1, "file: " + in + "\n"), 0) << info.out;
  } else {
    ExpectOneLineFailure(info, in);
    EXPECT_NE(info.err.find(bad.reason), std::string::npos) << info.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BadFiles_, ::testing::ValuesIn(BadFiles()),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.name; });

#if !defined(_WIN32)
// A device has no size, and one that gives zeros gives a header's worth of them: it is
// judged by what it gave, not called too short for its size of 0.
TEST_F(CliTest, DeviceOfZerosIsNotAnAuFile) {
  const std::string zero = Path("zero");
  if (mknod(zero.c_str(), S_IFCHR | 0444, makedev(1, 5)) != 0) GTEST_SKIP() << "making a device needs root";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"import", zero, Path("o.wav")}, std::vector<std::string>{"info", zero}}) {
    const RunResult r = Run(args);
    ExpectOneLineFailure(r, zero);
    EXPECT_NE(r.err.find(": not an AU file: it begins with 00 00 00 00, not \".snd\""), std::string::npos) << r.err;
  }
  EXPECT_FALSE(FileExists(Path("o.wav")));
}
#endif

TEST_F(CliTest, FailedRunLeavesTheExistingOutputAsItWas) {
  const Bytes before = {'k', 'e', 'e', 'p'};
  const std::string in = Make("bad.au", AuFileWithSizeWord(1, 8000, 1, AllBytes(1), 9999));
  const std::string raw = Make("out.raw", before);
  const std::string au = Make("out.au", before);
  // A file cut short, refused under --strict.
  ExpectOneLineFailure(Run({"--strict", "import", in, raw}), in);
  ExpectOneLineFailure(Run({"--strict", "export", in, au}), in);
  EXPECT_EQ(ReadFile(raw), before);
  EXPECT_EQ(ReadFile(au), before);
  EXPECT_EQ(ListFolder(dir_).size(), 3u);
}

// A file cut short imports and exports what it holds, in whole samples, as sox and
// libsndfile read it (the warning it gives is tests/e2e/file_cases.py's to see).
TEST_F(CliTest, FileCutShortImportsWhatItHolds) {
  const Bytes mulaw = AllBytes(1);
  const std::string coded = Make("coded.au", AuFileWithSizeWord(1, 8000, 1, mulaw, 1000));
  std::vector<int16_t> decoded;
  for (uint8_t code : mulaw) decoded.push_back(UlawDecode(code));
  Succeed({"import", coded, Path("coded.raw")});
  EXPECT_EQ(FromLe16(ReadFile(Path("coded.raw"))), decoded);
  Succeed({"import", coded, Path("coded.data"), "--mode", "data", "--receptor", "buffer"});
  EXPECT_EQ(ReadFile(Path("coded.data")), mulaw);
  Succeed({"export", coded, Path("coded.au")});
  EXPECT_EQ(AuData(ReadFile(Path("coded.au"))), mulaw);

  // Stereo 16-bit, cut inside a sample: the whole frames, raw as in a WAV file, as sox reads it.
  const std::vector<int16_t> samples = {100, -100, 200, -200, 300};
  Bytes stored = Be16(samples);
  stored.push_back(0x12);
  const std::string linear = Make("linear.au", AuFileWithSizeWord(3, 8000, 2, stored, 400));
  Succeed({"import", linear, Path("linear.raw")});
  EXPECT_EQ(FromLe16(ReadFile(Path("linear.raw"))), std::vector<int16_t>({100, -100, 200, -200}));
  Succeed({"import", linear, Path("linear_buffer.raw"), "--receptor", "buffer"});
  EXPECT_EQ(FromLe16(ReadFile(Path("linear_buffer.raw"))), std::vector<int16_t>({100, -100, 200, -200}));
  Succeed({"import", linear, Path("linear.wav")});
  EXPECT_EQ(ReadFile(Path("linear.wav")), WavFile(8000, 2, 16, Le16({100, -100, 200, -200})));
}

TEST_F(CliTest, SuccessfulRunReplacesTheExistingOutput) {
  const std::string in = Make("in.au", AuFile(1, 8000, 1, AllBytes(1)));
  const std::string raw = Make("out.raw", {'o', 'l', 'd'});
  const std::string au = Make("out.au", {'o', 'l', 'd'});
  Succeed({"import", in, raw, "--mode", "data"});
  Succeed({"export", in, au});
  EXPECT_EQ(ReadFile(raw), AllBytes(1));
  EXPECT_EQ(AuData(ReadFile(au)), AllBytes(1));
  EXPECT_EQ(ListFolder(dir_).size(), 3u) << "a temporary file was left behind";
}

TEST_F(CliTest, MissingInputIsNamedInTheMessage) {
  const std::string in = Path("absent.au");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"info", in}, {"import", in, Path("out.raw")}, {"export", in, Path("out.au")}}) {
    const RunResult r = Run(args);
    ExpectOneLineFailure(r, in);
    EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(ListFolder(dir_).empty());
}

TEST_F(CliTest, OutputInAMissingFolderFailsCleanly) {
  const std::string in = Make("in.au", AuFile(1, 8000, 1, AllBytes(1)));
  const std::string out = Path("no/such/folder/out.raw");
  ExpectOneLineFailure(Run({"import", in, out}), out);
  // The export blames the output, not its input.
  const std::string exported = Path("no/such/folder/out.au");
  const RunResult r = Run({"export", in, exported});
  ExpectOneLineFailure(r, exported);
  EXPECT_NE(r.err.find("does not exist (No such file or directory)"), std::string::npos) << r.err;
  EXPECT_EQ(ListFolder(dir_), std::vector<std::string>{"in.au"});
}

}  // namespace
}  // namespace e2e
