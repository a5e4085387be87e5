// Export through the real module's writer: default and custom options, AU to AU, both
// G.711 laws, and sources of the host's libsndfile reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/cli_fixture.h"

namespace e2e {
namespace {

// The characters ".snd" that open an AU file, read as one big-endian word (2E 73 6E 64).
constexpr uint32_t kMagic = 0x2E736E64;

// Built on the first call and returned by reference, so sources and expected data come from one
// and the same signal.
const std::vector<int16_t>& Mono() {
  static const std::vector<int16_t> s = TestSignal16(4001);
  return s;
}

// Makes stereo frames, left sample first: {1, 2} and {3, 4} give {1, 3, 2, 4}. The loop runs to
// the length of a and indexes b unchecked, so b must be at least as long.
std::vector<int16_t> Interleave(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < a.size(); ++i) {
    out.push_back(a[i]);
    out.push_back(b[i]);
  }
  return out;
}

// One code byte a sample, so a mu-law result is half the size of the 16-bit data it comes from.
Bytes UlawOf(const std::vector<int16_t>& s) {
  Bytes out;
  for (int16_t v : s) out.push_back(UlawEncode(v));
  return out;
}

Bytes AlawOf(const std::vector<int16_t>& s) {
  Bytes out;
  for (int16_t v : s) out.push_back(AlawEncode(v));
  return out;
}

// The host narrows 16-bit samples to 8 bits to the nearest step, halves up, clipped at 127.
Bytes Signed8Of(const std::vector<int16_t>& s) {
  Bytes out;
  // The sum is done in int, so it cannot overflow: 127 gives 0, 128 gives 1, and 32767 gives 128,
  // which the clip brings to 127. At the low end -32768 gives -128, so no lower clip is needed.
  // The cast keeps the two's complement byte, -1 becoming 0xFF.
  for (int16_t v : s) out.push_back(static_cast<uint8_t>(std::min(127, (v + 128) >> 8)));
  return out;
}

// One export and the file it must give. Rows fill the fields by position, so a new field belongs
// at the end with a default. The encoding numbers are those of the AU header: 1 is mu-law, 2 is
// 8-bit linear, 3 is 16-bit linear and 27 is A-law. In the rows with --input, source holds bare
// samples with no header.
struct ExportCase {
  // Becomes part of the gtest test name, so it must be unique among the rows and made of letters
  // and digits.
  const char* name;
  Bytes source;  // an AU file
  std::vector<std::string> options;
  uint32_t encoding;
  uint32_t channels;
  Bytes data;
  // The rate expected in the output header, not the rate of the source.
  uint32_t rate = 8000;
  // The name the source is written under. The raw rows change it to show that --input works with
  // other extensions, with none, and with a misleading one.
  const char* inName = "in.au";
};
// gtest finds this by argument-dependent lookup and prints the row's name in a failure, rather
// than a dump of the struct's bytes.
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

std::vector<ExportCase> ExportCases() {
  const Bytes mono16 = AuFile(3, 8000, 1, Be16(Mono()));
  std::vector<int16_t> left = Mono(), right = Mono();
  // The right channel is the left one backwards: the same length, as Interleave and the averaging
  // loop need, but in another order.
  std::reverse(right.begin(), right.end());
  const Bytes stereo16 = AuFile(3, 8000, 2, Be16(Interleave(left, right)));
  // The addition is done in int, so two loud samples do not overflow. For example 1 and 2 average
  // to 2, and -1 and -2 to -1.
  std::vector<int16_t> average;
  // The mean of the two, rounded halves up as sox mixes them (an arithmetic shift).
  for (size_t i = 0; i < left.size(); ++i) average.push_back(static_cast<int16_t>((left[i] + right[i] + 1) >> 1));
  // The rows that keep the coding expect these very bytes back. Decoding and coding again could
  // not promise that, as mu-law has two codes for zero, 0x7F and 0xFF.
  const Bytes codes = AllBytes(4);
  std::vector<int16_t> ulawDecoded, alawDecoded;
  for (uint8_t c : codes) {
    ulawDecoded.push_back(UlawDecode(c));
    alawDecoded.push_back(AlawDecode(c));
  }
  const Bytes linear8 = AllBytes(2);
  Bytes signed8;
  // Flipping the top bit turns an unsigned sample into a signed one: 0x00 becomes 0x80 (-128) and
  // 0x80 becomes 0.
  for (uint8_t b : linear8) signed8.push_back(static_cast<uint8_t>(b ^ 0x80));
  // Unsigned 8-bit samples at 16-bit scale, as they reach a coder of 16-bit samples.
  std::vector<int16_t> unsigned8Widened;
  // Fits 16 bits over the full byte range: 0 gives -32768, 128 gives 0 and 255 gives 32512.
  for (uint8_t b : linear8) unsigned8Widened.push_back(static_cast<int16_t>((b - 128) * 256));
  Bytes partialFrame = Le16(Mono());
  // Half of a 16-bit mono frame, which must not reach the output: its row expects the whole
  // samples alone.
  partialFrame.push_back(0x7F);
  // With no options the result is mu-law, mono, 8000 Hz. Giving --bits 16 alone switches to 16-bit
  // linear, while --compressor none alone gives 8-bit linear. Linear 16-bit results are compared
  // as Be16 even for little-endian sources, because AU data is big-endian.
  return {
      {"DefaultsAreMulawMono8000", mono16, {}, 1, 1, UlawOf(Mono())},
      {"Bits16AloneIsLinear", mono16, {"--bits", "16"}, 3, 1, Be16(Mono())},
      {"Bits8AloneIsMulaw", mono16, {"--bits", "8"}, 1, 1, UlawOf(Mono())},
      {"Linear16", mono16, {"--compressor", "none", "--bits", "16"}, 3, 1, Be16(Mono())},
      {"Linear8", mono16, {"--compressor", "none"}, 2, 1, Signed8Of(Mono())},
      {"Alaw", mono16, {"--compressor", "alaw"}, 27, 1, AlawOf(Mono())},
      {"UpmixCopies",
       mono16,
       {"--channels", "2", "--compressor", "none", "--bits", "16"},
       3,
       2,
       Be16(Interleave(Mono(), Mono()))},
      {"DownmixAverages", stereo16, {"--channels", "1", "--compressor", "none", "--bits", "16"}, 3, 1, Be16(average)},
      {"StereoKept",
       stereo16,
       {"--channels", "2", "--compressor", "none", "--bits", "16"},
       3,
       2,
       Be16(Interleave(left, right))},
      {"MulawToMulawUnchanged", AuFile(1, 8000, 1, codes, "note"), {}, 1, 1, codes},
      {"AlawToAlawUnchanged", AuFile(27, 8000, 1, codes), {"--compressor", "alaw"}, 27, 1, codes},
      {"AlawToMulaw", AuFile(27, 8000, 1, codes), {}, 1, 1, UlawOf(alawDecoded)},
      {"MulawToAlaw", AuFile(1, 8000, 1, codes), {"--compressor", "alaw"}, 27, 1, AlawOf(ulawDecoded)},
      {"MulawToLinear16", AuFile(1, 8000, 1, codes), {"--compressor", "none", "--bits", "16"}, 3, 1, Be16(ulawDecoded)},
      {"Linear8ToLinear8Unchanged", AuFile(2, 8000, 1, linear8), {"--compressor", "none"}, 2, 1, linear8},
      {"UnknownSizeToTheEnd", AuFileWithSizeWord(1, 8000, 1, codes, 0xFFFFFFFFu), {}, 1, 1, codes},
      {"KeepRateAndChannels",
       AuFile(3, 16000, 2, Be16(Interleave(left, right))),
       {"--rate", "keep", "--channels", "keep", "--bits", "16"},
       3,
       2,
       Be16(Interleave(left, right)),
       16000},
      {"KeepChannelsOnly", stereo16, {"--channels", "keep"}, 1, 2, UlawOf(Interleave(left, right))},
      {"RawS16le", Le16(Mono()), {"--input", "s16le,8000,1", "--bits", "16"}, 3, 1, Be16(Mono()), 8000, "in.raw"},
      {"RawS16be", Be16(Mono()), {"--input", "s16be,8000,1", "--bits", "16"}, 3, 1, Be16(Mono()), 8000, "in.raw"},
      {"RawU8", linear8, {"--input", "u8,8000,1", "--compressor", "none"}, 2, 1, signed8, 8000, "in.raw"},
      {"RawU8ToAlaw",
       linear8,
       {"--input", "u8,8000,1", "--compressor", "alaw"},
       27,
       1,
       AlawOf(unsigned8Widened),
       8000,
       "in.raw"},
      {"RawS8", linear8, {"--input", "s8,8000,1", "--compressor", "none"}, 2, 1, linear8, 8000, "in.raw"},
      {"RawS16leToMulaw", Le16(Mono()), {"--input", "s16le,8000,1"}, 1, 1, UlawOf(Mono()), 8000, "in.pcm"},
      {"RawStereoKeepsItsShape",
       Le16(Interleave(left, right)),
       {"--input", "s16le,11025,2", "--rate", "keep", "--channels", "keep", "--bits", "16"},
       3,
       2,
       Be16(Interleave(left, right)),
       11025,
       "in.raw"},
      {"RawPartialLastFrameLeftOut",
       partialFrame,
       {"--input", "s16le,8000,1", "--bits", "16"},
       3,
       1,
       Be16(Mono()),
       8000,
       "in"},
      // The option says what the file holds, whatever its name.
      {"RawInputNamedAu", Le16(Mono()), {"--bits", "16", "--input", "s16le,8000,1"}, 3, 1, Be16(Mono()), 8000, "in.au"},
  };
}

class ExportOptions : public CliTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportOptions, WritesTheFileTheOptionsAskFor) {
  const ExportCase& c = GetParam();
  const std::string in = Make(c.inName, c.source);
  const std::string out = Path("out.au");
  std::vector<std::string> args = {"export", in, out};
  args.insert(args.end(), c.options.begin(), c.options.end());
  Succeed(args);
  const Bytes file = ReadFile(out);
  const AuHeader h = ParseAuHeader(file);
  EXPECT_EQ(h.magic, kMagic);
  // Six 32-bit words and no annotation, even for the source that carries "note".
  EXPECT_EQ(h.offset, 24u);
  // The true byte count is expected even where the source's size word was 0xFFFFFFFF, meaning
  // unknown.
  EXPECT_EQ(h.size, c.data.size());
  EXPECT_EQ(h.encoding, c.encoding);
  EXPECT_EQ(h.rate, c.rate);
  EXPECT_EQ(h.channels, c.channels);
  EXPECT_EQ(AuData(file), c.data);
}

INSTANTIATE_TEST_SUITE_P(Options, ExportOptions, ::testing::ValuesIn(ExportCases()),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

// The 2000 values are 1000 stereo frames. The AU file in the middle is big-endian, and import must
// bring back little-endian samples in the same order.
TEST_F(CliTest, ExportedFileImportsBackToTheSameSamples) {
  const std::string in = Make("in.au", AuFile(3, 8000, 2, Be16(TestSignal16(2000))));
  Succeed({"export", in, Path("mid.au"), "--channels", "2", "--compressor", "none", "--bits", "16"});
  Succeed({"import", Path("mid.au"), Path("back.raw")});
  EXPECT_EQ(ReadFile(Path("back.raw")), Le16(TestSignal16(2000)));
}

#if MINIHOST_HAVE_SOXR
TEST_F(CliTest, ExportConvertsTheFrameRate) {
  const std::string in = Make("in.au", AuFile(3, 8000, 1, Be16(Mono())));
  Succeed({"export", in, Path("out.au"), "--rate", "16000", "--compressor", "none", "--bits", "16"});
  const Bytes file = ReadFile(Path("out.au"));
  const AuHeader h = ParseAuHeader(file);
  EXPECT_EQ(h.rate, 16000u);
  EXPECT_EQ(h.encoding, 3u);
  // Twice the frames at two bytes each, 16004 bytes for 4001 samples. The tolerance lets the
  // converter end two samples early or late.
  EXPECT_NEAR(static_cast<double>(h.size), 2.0 * 2 * Mono().size(), 4.0);
  EXPECT_EQ(AuData(file).size(), h.size);
}

// A coded source is passed through as it is only when its coding, rate and channels
// all stay; a new rate or channel count has it decoded, converted and coded again.
TEST_F(CliTest, ACodedSourceIsRecodedWhenItsRateOrChannelsChange) {
  const std::string in = SamplesDir() + "/tone_ulaw_8k.au";
  const Bytes source = ReadFile(in);
  const uint32_t frames = ParseAuHeader(source).size;  // one byte a mu-law frame
  struct Row {
    const char* name;
    std::vector<std::string> options;
    uint32_t rate, channels;
  };
  const Row rows[] = {
      {"same rate and channels", {}, 8000, 1},
      {"twice the rate", {"--rate", "16000"}, 16000, 1},
      {"half the rate", {"--rate", "4000"}, 4000, 1},
      {"two channels", {"--channels", "2"}, 8000, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"export", in, Path("out.au"), "--compressor", "ulaw"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    Succeed(args);
    const Bytes file = ReadFile(Path("out.au"));
    const AuHeader h = ParseAuHeader(file);
    EXPECT_EQ(h.encoding, 1u);
    EXPECT_EQ(h.rate, row.rate);
    EXPECT_EQ(h.channels, row.channels);
    // Multiplying before dividing matters: 4000 / 8000 would be 0 in integers. The 64-bit type
    // keeps frames times rate from wrapping, which at 16000 Hz would happen in 32 bits from 268436
    // frames.
    EXPECT_EQ(h.size, static_cast<uint64_t>(frames) * row.rate / 8000 * row.channels);
    EXPECT_EQ(AuData(file).size(), h.size);
    // Only the first row has no extra options, so only there must the bytes match the source.
    if (row.options.empty()) {
      EXPECT_EQ(AuData(file), AuData(source));  // passed through
    }
  }
}

TEST_F(CliTest, DefaultExportOfA22kFileIs8000Hz) {
  const std::string in = SamplesDir() + "/fifth_linear16_stereo_22k.au";
  Succeed({"export", in, Path("out.au")});
  const Bytes file = ReadFile(Path("out.au"));
  const AuHeader h = ParseAuHeader(file);
  EXPECT_EQ(h.rate, 8000u);
  EXPECT_EQ(h.channels, 1u);
  EXPECT_EQ(h.encoding, 1u);
  // The sample's 5512 frames last about a quarter of a second, or 1999.8 frames at 8000 Hz, each
  // one mu-law byte in mono.
  EXPECT_NEAR(static_cast<double>(h.size), 5512.0 * 8000 / 22050, 2.0);
  EXPECT_EQ(AuData(file).size(), h.size);
}
#else
TEST_F(CliTest, ExportThatNeedsRateConversionIsRefusedWithoutLibsoxr) {
  const std::string in = SamplesDir() + "/fifth_linear16_stereo_22k.au";
  const RunResult r = Run({"export", in, Path("out.au")});
  ExpectOneLineFailure(r, in);
  EXPECT_NE(r.err.find("needs libsoxr"), std::string::npos) << r.err;
  // A refused export must not leave an output file behind.
  EXPECT_FALSE(FileExists(Path("out.au")));
}
#endif

#if MINIHOST_HAVE_SNDFILE
TEST_F(CliTest, ExportOfA16BitWavIsItsMulawCoding) {
  const std::string in = Make("in.wav", WavFile(8000, 1, 16, Le16(Mono())));
  Succeed({"export", in, Path("out.au")});
  const Bytes file = ReadFile(Path("out.au"));
  EXPECT_EQ(ParseAuHeader(file).encoding, 1u);
  EXPECT_EQ(AuData(file), UlawOf(Mono()));
}

TEST_F(CliTest, ExportOfAn8BitWavKeepsItsSamples) {
  const Bytes unsigned8 = AllBytes(3);
  const std::string in = Make("in.wav", WavFile(8000, 1, 8, unsigned8));
  Succeed({"export", in, Path("out.au"), "--compressor", "none"});
  const Bytes file = ReadFile(Path("out.au"));
  EXPECT_EQ(ParseAuHeader(file).encoding, 2u);
  Bytes signed8;
  // WAV stores 8-bit samples unsigned and AU stores them signed, so keeping the samples still
  // means flipping each top bit.
  for (uint8_t b : unsigned8) signed8.push_back(static_cast<uint8_t>(b ^ 0x80));
  EXPECT_EQ(AuData(file), signed8);
}

#if MINIHOST_HAVE_SOXR
TEST_F(CliTest, DefaultExportOfTheSampleWav) {
  Succeed({"export", SamplesDir() + "/sweep_stereo_44k.wav", Path("out.au")});
  const Bytes file = ReadFile(Path("out.au"));
  const AuHeader h = ParseAuHeader(file);
  EXPECT_EQ(h.rate, 8000u);
  EXPECT_EQ(h.channels, 1u);
  EXPECT_EQ(h.encoding, 1u);
  // 8820 frames at 44100 Hz are 0.2 seconds, so 1600 bytes of mono mu-law.
  EXPECT_NEAR(static_cast<double>(h.size), 8820.0 * 8000 / 44100, 2.0);
}
#endif
#else
TEST_F(CliTest, ExportOfAWavIsRefusedWithoutLibsndfile) {
  const std::string in = SamplesDir() + "/sweep_stereo_44k.wav";
  const RunResult r = Run({"export", in, Path("out.au")});
  ExpectOneLineFailure(r, in);
  EXPECT_NE(r.err.find("without libsndfile"), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(Path("out.au")));
}
#endif

// A refusal the writer gives no reason for says what was asked, and the host's limit
// where the source passes it.
TEST_F(CliTest, ExportRefusedSaysWhatWasAsked) {
  // Four silent 16-bit frames of 2000 channels, past the 1024 that the message names as the limit.
  const std::string in = Make("wide.au", AuFile(3, 8000, 2000, Bytes(2000 * 2 * 4, 0)));
  const RunResult r = Run({"export", in, Path("out.au"), "--bits", "16"});
  ExpectOneLineFailure(r, in);
  EXPECT_NE(r.err.find("cannot be exported as asked (8000 Hz, 2000 channels to 8000 Hz, 1 channel, 16-bit linear; "
                       "the host converts sound of at most 1024 channels)"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(FileExists(Path("out.au")));
}

}  // namespace
}  // namespace e2e
