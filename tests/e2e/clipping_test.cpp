// Samples clipped where an export narrows them are reported as sox reports them: one
// warning line naming the input and the count, exit status 0, nothing under --quiet.
// The count expected is made here from the source's samples by the rounding rule
// (to the nearest, halves up; beyond the width's range is a clip).
#include <cmath>
#include <cstring>
#include <regex>

#include "tests/e2e/cli_fixture.h"

namespace e2e {
namespace {

#if MINIHOST_HAVE_SNDFILE

constexpr int kRate = 8000;

// A mono WAV file of 32-bit IEEE float samples (format 3).
Bytes FloatWav(const std::vector<float>& samples) {
  Bytes f;
  auto put = [&f](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const uint32_t data = static_cast<uint32_t>(samples.size() * 4);
  f.insert(f.end(), {'R', 'I', 'F', 'F'});
  put(36 + data, 4);
  f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(3, 2);
  put(1, 2);
  put(kRate, 4);
  put(kRate * 4, 4);
  put(4, 2);
  put(32, 2);
  f.insert(f.end(), {'d', 'a', 't', 'a'});
  put(data, 4);
  for (float s : samples) {
    uint32_t bits;
    std::memcpy(&bits, &s, 4);
    put(bits, 4);
  }
  return f;
}

std::vector<float> Sine(double peak) {
  std::vector<float> s(kRate);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<float>(peak * std::sin(2 * 3.14159265358979323846 * 441 * static_cast<double>(i) / kRate));
  return s;
}

// Samples of x that a bits-wide integer cannot hold once rounded.
uint64_t ClipsAt(const std::vector<float>& x, int bits) {
  const double scale = static_cast<double>(int64_t{1} << (bits - 1));
  uint64_t n = 0;
  for (float v : x) {
    const double r = std::floor(static_cast<double>(v) * scale + 0.5);
    n += r >= scale || r < -scale;
  }
  return n;
}

struct ClipCase {
  std::string name;
  double peak;  // of the float source; 0: the 16-bit source below
  std::vector<std::string> options;
  int bits;  // the width the count is made at; 0: nothing is clipped
  bool quiet = false;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class Clipping : public CliTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(Clipping, IsReportedAsAWarningWithItsCount) {
  const ClipCase& c = GetParam();
  std::string in;
  uint64_t expected = 0;
  if (c.peak != 0) {
    const std::vector<float> x = Sine(c.peak);
    in = Make("hot.wav", FloatWav(x));
    if (c.bits != 0) expected = ClipsAt(x, c.bits);
  } else {
    // 16-bit samples near full scale narrowed to 8 bits: 32767 rounds to 128, past 127.
    std::vector<int16_t> x;
    for (int i = 0; i < kRate; ++i) x.push_back(static_cast<int16_t>(32767 - (i % 512)));
    in = Make("hot.wav", WavFile(kRate, 1, 16, Le16(x)));
    for (int16_t v : x) expected += (v + 128) >> 8 > 127;
  }
  std::vector<std::string> args = {"export", in, Path("hot.au")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  if (c.quiet) args.push_back("--quiet");
  const RunResult r = RunCli(args, false);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(FileExists(Path("hot.au")));
  if (expected == 0 || c.quiet) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(r.err, "minihost: " + in + ": warning: " + std::to_string(expected) + " samples clipped\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exports, Clipping,
    ::testing::Values(ClipCase{"FloatTo16", 1.8, {"--bits", "16"}, 16},
                      ClipCase{"FloatToMulaw", 1.8, {}, 16},  // the mu-law coder gets 16-bit samples
                      ClipCase{"FloatTo8Linear", 1.8, {"--compressor", "none", "--bits", "8"}, 8},
                      ClipCase{"FloatToPcm24", 1.8, {"--bits", "24"}, 24},  // the host's linear coder
                      ClipCase{"FloatToPcm32", 1.8, {"--bits", "32"}, 32},
                      ClipCase{"Linear16To8", 0, {"--compressor", "none", "--bits", "8"}, 8},
                      ClipCase{"FloatKeptAsFloat", 1.8, {"--compressor", "float"}, 0},
                      ClipCase{"FloatWithinRange", 0.9, {"--bits", "16"}, 16},
                      ClipCase{"QuietSaysNothing", 1.8, {"--bits", "16"}, 16, true}),
    [](const ::testing::TestParamInfo<ClipCase>& i) { return i.param.name; });

#if MINIHOST_HAVE_SOXR
// After a rate change the count is the resampler's output's, which only the run knows;
// it must still be reported, and only once.
TEST_F(CliTest, ClippingAfterARateChangeIsReported) {
  const std::string in = Make("hot.wav", FloatWav(Sine(1.8)));
  const RunResult r = RunCli({"export", in, Path("hot.au"), "--rate", "11025", "--bits", "16"}, false);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.err, std::regex("minihost: [^\n]*hot.wav: warning: [1-9][0-9]* samples clipped\n")))
      << r.err;
}
#endif

#endif

}  // namespace
}  // namespace e2e
