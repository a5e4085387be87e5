// Import through the real module: every kind of AU data into both receptor kinds in
// every delivery mode, compared byte for byte with what the standard says the output is.
#include <gtest/gtest.h>

#include "tests/e2e/cli_fixture.h"

namespace e2e {
namespace {

struct SourceCase {
  const char* name;
  int32_t encoding;
  int32_t rate;
  int32_t channels;
  Bytes data;
  Bytes decoded;  // the sound in the host's layout
};
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

std::vector<SourceCase> Sources() {
  const Bytes codes = AllBytes(3);
  std::vector<int16_t> ulaw, alaw;
  for (uint8_t c : codes) {
    ulaw.push_back(UlawDecode(c));
    alaw.push_back(AlawDecode(c));
  }
  Bytes unsigned8;
  for (uint8_t b : codes) unsigned8.push_back(static_cast<uint8_t>(b ^ 0x80));
  const std::vector<int16_t> stereo = TestSignal16(2 * 1001);
  return {
      {"Mulaw", 1, 8000, 1, codes, Le16(ulaw)},
      {"Alaw", 27, 8000, 1, codes, Le16(alaw)},
      {"Linear8", 2, 11025, 1, codes, unsigned8},
      {"Linear16Stereo", 3, 22050, 2, Be16(stereo), Le16(stereo)},
  };
}

enum class Mode { kDecoded, kData, kFile };

struct ImportCase {
  SourceCase source;
  const char* receptor;
  Mode mode;
};
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.source.name << " " << c.receptor; }

const char* ModeName(Mode m) { return m == Mode::kDecoded ? "decoded" : m == Mode::kData ? "data" : "file"; }

std::vector<ImportCase> ImportCases() {
  std::vector<ImportCase> cases;
  for (const SourceCase& s : Sources())
    for (const char* receptor : {"stream", "buffer"})
      for (Mode mode : {Mode::kDecoded, Mode::kData, Mode::kFile}) cases.push_back({s, receptor, mode});
  return cases;
}

class ImportModes : public CliTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportModes, DeliversWhatTheModeAsksFor) {
  const ImportCase& c = GetParam();
  const Bytes file = AuFile(c.source.encoding, c.source.rate, c.source.channels, c.source.data, "an annotation");
  const std::string in = Make("in.au", file);
  // --strict refuses only a file cut short: a whole one imports as without it.
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "--strict" : "not strict");
    const std::string out = Path(strict ? "strict.raw" : "out.raw");
    std::vector<std::string> args = {"import", in, out, "--receptor", c.receptor, "--mode", ModeName(c.mode)};
    if (strict) args.insert(args.begin(), "--strict");
    Succeed(args);
    const Bytes got = ReadFile(out);
    switch (c.mode) {
      case Mode::kDecoded: EXPECT_EQ(got, c.source.decoded); break;
      case Mode::kData: EXPECT_EQ(got, c.source.data); break;
      case Mode::kFile: EXPECT_EQ(got, file); break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllSourcesReceptorsModes, ImportModes, ::testing::ValuesIn(ImportCases()),
                         [](const ::testing::TestParamInfo<ImportCase>& info) {
                           return std::string(info.param.source.name) + "_" + info.param.receptor + "_" +
                                  ModeName(info.param.mode);
                         });

// A WAV file gets a 44-byte header and the decoded samples: 16-bit, or 8-bit for 8-bit data.
class ImportToWav : public CliTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(ImportToWav, WritesAPcmWavFileOfTheDecodedSound) {
  const SourceCase& s = GetParam();
  const std::string in = Make("in.au", AuFile(s.encoding, s.rate, s.channels, s.data));
  const std::string out = Path("out.wav");
  Succeed({"import", in, out, "--receptor", "buffer"});
  const int bits = s.encoding == 2 ? 8 : 16;
  EXPECT_EQ(ReadFile(out), WavFile(s.rate, s.channels, bits, s.decoded));
}

INSTANTIATE_TEST_SUITE_P(AllSources, ImportToWav, ::testing::ValuesIn(Sources()),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

TEST_F(CliTest, ImportOfUnknownSizeTakesTheDataToTheEndOfTheFile) {
  const Bytes codes = AllBytes(2);
  const std::string in = Make("in.au", AuFileWithSizeWord(1, 8000, 1, codes, 0xFFFFFFFFu));
  std::vector<int16_t> decoded;
  for (uint8_t c : codes) decoded.push_back(UlawDecode(c));
  for (const char* receptor : {"stream", "buffer"}) {
    Succeed({"import", in, Path("decoded.raw"), "--receptor", receptor});
    EXPECT_EQ(ReadFile(Path("decoded.raw")), Le16(decoded)) << receptor;
    Succeed({"import", in, Path("data.raw"), "--receptor", receptor, "--mode", "data"});
    EXPECT_EQ(ReadFile(Path("data.raw")), codes) << receptor;
  }
}

TEST_F(CliTest, ImportOfAnEmptySoundWritesAnEmptyWavFile) {
  const std::string in = Make("in.au", AuFile(3, 8000, 1, {}));
  Succeed({"import", in, Path("out.wav")});
  EXPECT_EQ(ReadFile(Path("out.wav")), WavFile(8000, 1, 16, {}));
}

// Blocks larger than one transfer buffer go through whole: the sound is not cut at a
// block boundary and nothing is repeated.
TEST_F(CliTest, ImportOfALongFileKeepsEverySample) {
  const std::vector<int16_t> samples = TestSignal16(700001);
  const std::string in = Make("in.au", AuFile(3, 44100, 1, Be16(samples)));
  for (const char* receptor : {"stream", "buffer"}) {
    Succeed({"import", in, Path("out.raw"), "--receptor", receptor});
    EXPECT_EQ(ReadFile(Path("out.raw")), Le16(samples)) << receptor;
  }
}

TEST_F(CliTest, ImportOfTheSamplesMatchesTheirData) {
  for (const char* name :
       {"tone_ulaw_8k.au", "tone_alaw_8k.au", "tone_linear8_11k.au", "fifth_linear16_stereo_22k.au"}) {
    const std::string in = SamplesDir() + "/" + name;
    Succeed({"import", in, Path("data.raw"), "--mode", "data"});
    EXPECT_EQ(ReadFile(Path("data.raw")), AuData(ReadFile(in))) << name;
    Succeed({"import", in, Path("out.wav")});
    EXPECT_TRUE(FileExists(Path("out.wav"))) << name;
  }
}

#if MINIHOST_HAVE_SNDFILE
// libsndfile, which decodes G.721 and G.723 for the host, decodes them in mono only:
// a stereo file is refused naming the decoder and the shape, while its data as stored
// still imports.
TEST_F(CliTest, ImportOfStereoAdpcmNamesWhatCannotBeDecoded) {
  const std::string in = Make("in.au", AuFile(23, 8000, 2, AllBytes(2)));
  const RunResult r = RunCli({"import", in, Path("out.wav")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the g721 decoder cannot decode 2 channels at 8000 Hz"), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(Path("out.wav")));
  Succeed({"import", in, Path("data.raw"), "--mode", "data"});
  EXPECT_EQ(ReadFile(Path("data.raw")), AllBytes(2));
}
#endif

}  // namespace
}  // namespace e2e
