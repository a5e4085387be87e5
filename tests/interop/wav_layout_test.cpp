// WAV files written by import: more than two channels or more than 16 bits in the
// extensible format (tag 0xFFFE) with the valid bits, the usual layouts' channel masks
// and the PCM or float sub-format; mono and stereo 8- and 16-bit files in the plain
// format 1. Each header is read back field by field, by libsndfile (its format and the
// speakers it finds, which must be those it finds in sox's file of the same channel
// count) and by ffprobe (the layout it names).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "tests/e2e/cli_fixture.h"
#include "tests/interop/peers.h"

namespace interop {
namespace {

struct LayoutCase {
  std::string name;
  uint32_t encoding;  // of the AU source
  int channels;
  int bits;
  uint32_t tag;        // the WAV format tag
  uint32_t mask;       // the channel mask (extensible only)
  uint32_t subFormat;  // the sub-format's code: 1 PCM, 3 float (extensible only)
  int sndfileFormat;   // as libsndfile reads the file
  std::string layout;  // as ffprobe names it
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

uint32_t Le(const e2e::Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

// An AU file of a quiet ramp in the encoding, frames long.
e2e::Bytes AuSource(const LayoutCase& c, int frames) {
  const int bytes = c.bits / 8;
  e2e::Bytes data;
  for (int i = 0; i < frames * c.channels; ++i) {
    const double x = 0.25 * std::sin(0.01 * i);
    uint64_t v;
    if (c.encoding == 6) {
      const float f = static_cast<float>(x);
      uint32_t u;
      std::memcpy(&u, &f, 4);
      v = u;
    } else if (c.encoding == 7) {
      std::memcpy(&v, &x, 8);
    } else {
      v = static_cast<uint64_t>(static_cast<int64_t>(std::lround(x * std::ldexp(1.0, c.bits - 1))));
    }
    for (int k = bytes - 1; k >= 0; --k) data.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  return e2e::AuFile(static_cast<int32_t>(c.encoding), 8000, c.channels, data);
}

// The speakers libsndfile finds in a file; empty when it finds none.
std::vector<int> SpeakersOf(const std::string& path, int channels) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<int> map(static_cast<size_t>(channels));
  const bool found =
      sf_command(f, SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int))) == SF_TRUE;
  sf_close(f);
  return found ? map : std::vector<int>{};
}

class WavLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WavLayouts, HeaderAsThePeersReadIt) {
  const LayoutCase& c = GetParam();
  const std::string dir = std::string(E2E_SCRATCH_DIR) + "/wav_layout/" + c.name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string in = dir + "/in.au";
  const std::string out = dir + "/out.wav";
  e2e::WriteFile(in, AuSource(c, 100));
  const e2e::RunResult r = e2e::RunCli({"import", in, out});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const e2e::Bytes wav = e2e::ReadFile(out);
  ASSERT_GE(wav.size(), 44u);
  ASSERT_EQ(std::string(wav.begin() + 12, wav.begin() + 16), "fmt ");
  const uint32_t fmtSize = Le(wav, 16, 4);
  EXPECT_EQ(Le(wav, 20, 2), c.tag);
  EXPECT_EQ(Le(wav, 22, 2), static_cast<uint32_t>(c.channels));
  EXPECT_EQ(Le(wav, 34, 2), static_cast<uint32_t>(c.bits));
  if (c.tag == 0xFFFE) {
    ASSERT_EQ(fmtSize, 40u);
    EXPECT_EQ(Le(wav, 36, 2), 22u) << "extension size";
    EXPECT_EQ(Le(wav, 38, 2), static_cast<uint32_t>(c.bits)) << "valid bits";
    EXPECT_EQ(Le(wav, 40, 4), c.mask) << "channel mask";
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    EXPECT_EQ(Le(wav, 44, 2), c.subFormat) << "sub-format";
    EXPECT_EQ(std::memcmp(wav.data() + 46, tail, sizeof tail), 0) << "the sub-format GUID";
  } else {
    EXPECT_EQ(fmtSize, c.tag == 1 ? 16u : 18u);
  }

  SF_INFO info{};
  SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  sf_close(f);
  EXPECT_EQ(info.format, c.sndfileFormat);
  EXPECT_EQ(info.channels, c.channels);
  EXPECT_EQ(info.frames, 100);
  if (c.tag == 0xFFFE) {
    // sox writes the same speakers in its extensible 24-bit file of this channel count.
    const std::string sox = dir + "/sox.wav";
    ASSERT_TRUE(Shell(Sox() + " -V1 -n -r 8000 -c " + std::to_string(c.channels) + " -b 24 " + Quote(sox) +
                      " synth 0.01 sine 440"));
    EXPECT_EQ(SpeakersOf(out, c.channels), SpeakersOf(sox, c.channels));
    EXPECT_EQ(SpeakersOf(out, c.channels).empty(), c.mask == 0);
  } else {
    EXPECT_TRUE(SpeakersOf(out, c.channels).empty()) << "the plain format names no speakers";
  }

  const std::string layout =
      Capture(Ffprobe() + " -v error -show_entries stream=channel_layout -of csv=p=0 " + Quote(out));
  EXPECT_EQ(layout, c.layout + "\n");
}

constexpr int kPlain = SF_FORMAT_WAV;
constexpr int kExt = SF_FORMAT_WAVEX;

INSTANTIATE_TEST_SUITE_P(
    Import, WavLayouts,
    ::testing::Values(LayoutCase{"Mono16", 3, 1, 16, 1, 0, 0, kPlain | SF_FORMAT_PCM_16, "unknown"},
                      LayoutCase{"Stereo8", 2, 2, 8, 1, 0, 0, kPlain | SF_FORMAT_PCM_U8, "unknown"},
                      LayoutCase{"Stereo16", 3, 2, 16, 1, 0, 0, kPlain | SF_FORMAT_PCM_16, "unknown"},
                      LayoutCase{"Mono24", 4, 1, 24, 0xFFFE, 0x4, 1, kExt | SF_FORMAT_PCM_24, "mono"},
                      LayoutCase{"Stereo32", 5, 2, 32, 0xFFFE, 0x3, 1, kExt | SF_FORMAT_PCM_32, "stereo"},
                      LayoutCase{"StereoFloat", 6, 2, 32, 0xFFFE, 0x3, 3, kExt | SF_FORMAT_FLOAT, "stereo"},
                      LayoutCase{"Three16", 3, 3, 16, 0xFFFE, 0, 1, kExt | SF_FORMAT_PCM_16, "unknown"},
                      LayoutCase{"Quad16", 3, 4, 16, 0xFFFE, 0x33, 1, kExt | SF_FORMAT_PCM_16, "quad"},
                      LayoutCase{"Five16", 3, 5, 16, 0xFFFE, 0, 1, kExt | SF_FORMAT_PCM_16, "unknown"},
                      LayoutCase{"Surround51_16", 3, 6, 16, 0xFFFE, 0x3F, 1, kExt | SF_FORMAT_PCM_16, "5.1"},
                      LayoutCase{"Surround51_24", 4, 6, 24, 0xFFFE, 0x3F, 1, kExt | SF_FORMAT_PCM_24, "5.1"},
                      LayoutCase{"Surround51Double", 7, 6, 64, 0xFFFE, 0x3F, 3, kExt | SF_FORMAT_DOUBLE, "5.1"},
                      LayoutCase{"Seven16", 3, 7, 16, 0xFFFE, 0, 1, kExt | SF_FORMAT_PCM_16, "unknown"},
                      LayoutCase{"Surround71_16", 3, 8, 16, 0xFFFE, 0x63F, 1, kExt | SF_FORMAT_PCM_16, "7.1"}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return i.param.name; });

}  // namespace
}  // namespace interop
