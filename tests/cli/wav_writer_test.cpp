// The WAV writer's header, read back from the file it writes: every size field agrees
// with the file's own size, for odd data sizes (with their pad byte) and even ones,
// whether the sound came to the size announced or the header had to be patched.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "cli/base/command_error.h"
#include "cli/files/output_file.h"
#include "cli/import/wav_writer.h"
#include "tests/cli/scratch_folder.h"

namespace cli_test {
namespace {

struct WavCase {
  const char* name;
  int32_t bits;
  bool floating;
  int32_t channels;
  uint64_t announced;
  std::vector<size_t> appends;  // the sizes of the Append calls, in turn
};
void PrintTo(const WavCase& c, std::ostream* os) { *os << c.name; }

class WavWriterSizes : public ScratchTest, public ::testing::WithParamInterface<WavCase> {};

TEST_P(WavWriterSizes, EverySizeFieldAgreesWithTheFile) {
  const WavCase& c = GetParam();
  const int32_t rate = 11025;
  Bytes data;
  {
    OutputFile out(Path("out.wav"));
    out.OpenForWriting();
    WavWriter writer(out, rate, c.channels, c.bits, c.floating, c.announced);
    for (size_t size : c.appends) {
      Bytes piece(size);
      for (size_t i = 0; i < size; ++i) piece[i] = static_cast<uint8_t>(data.size() + i + 1);
      writer.Append(piece.data(), piece.size());
      data.insert(data.end(), piece.begin(), piece.end());
    }
    writer.Finish();
    out.Commit();
  }
  const Bytes file = ReadFile(Path("out.wav"));
  ASSERT_GE(file.size(), 12u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), Bytes({'R', 'I', 'F', 'F'}));
  EXPECT_EQ(Le32At(file, 4), file.size() - 8) << "the RIFF size counts everything after itself, the pad byte too";
  EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 12), Bytes({'W', 'A', 'V', 'E'}));
  // The chunks in turn, each by the size it gives; data is the last.
  const uint32_t blockAlign = static_cast<uint32_t>(c.channels * c.bits / 8);
  size_t at = 12;
  bool sawFormat = false;
  bool sawFact = false;
  while (at + 8 <= file.size()) {
    const std::string id(file.begin() + static_cast<std::ptrdiff_t>(at),
                         file.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const uint32_t size = Le32At(file, at + 4);
    const size_t body = at + 8;
    if (id == "fmt ") {
      sawFormat = true;
      const uint16_t tag = Le16At(file, body);
      // The plain format, or the extensible one naming it as its sub-format.
      EXPECT_EQ(tag == 0xFFFE ? Le16At(file, body + 24) : tag, c.floating ? 3 : 1);
      EXPECT_EQ(Le16At(file, body + 2), c.channels);
      EXPECT_EQ(Le32At(file, body + 4), static_cast<uint32_t>(rate));
      EXPECT_EQ(Le32At(file, body + 8), rate * blockAlign);
      EXPECT_EQ(Le16At(file, body + 12), blockAlign);
      EXPECT_EQ(Le16At(file, body + 14), c.bits);
    } else if (id == "fact") {
      sawFact = true;
      EXPECT_EQ(size, 4u);
      EXPECT_EQ(Le32At(file, body), data.size() / blockAlign) << "the fact chunk's frame count";
    } else if (id == "data") {
      EXPECT_EQ(size, data.size()) << "the data chunk's size leaves the pad byte out";
      ASSERT_EQ(file.size(), body + data.size() + data.size() % 2) << "the data, a pad byte for odd data, and no more";
      EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(body),
                      file.begin() + static_cast<std::ptrdiff_t>(body + data.size())),
                data);
      if (data.size() % 2 != 0) {
        EXPECT_EQ(file.back(), 0) << "the pad byte";
      }
      break;
    }
    at = body + size + size % 2;
  }
  EXPECT_TRUE(sawFormat) << "no format chunk";
  EXPECT_EQ(sawFact, c.floating) << "a fact chunk for floats only";
  EXPECT_LT(at, file.size()) << "no data chunk";
}

INSTANTIATE_TEST_SUITE_P(OddAndEven, WavWriterSizes,
                         ::testing::ValuesIn(std::vector<WavCase>{
                             // The sound comes to the size announced: the header is written once.
                             {"Pcm8MonoOdd", 8, false, 1, 7, {7}},
                             {"Pcm8MonoEven", 8, false, 1, 8, {8}},
                             {"Pcm8MonoEmpty", 8, false, 1, 0, {}},
                             {"Pcm8ThreeChannelsOdd", 8, false, 3, 9, {9}},
                             {"Pcm16Stereo", 16, false, 2, 12, {12}},
                             {"Pcm24MonoOdd", 24, false, 1, 15, {6, 9}},
                             {"Pcm24MonoEven", 24, false, 1, 12, {12}},
                             {"Pcm32Stereo", 32, false, 2, 16, {16}},
                             {"Float32Mono", 32, true, 1, 12, {12}},
                             {"Float64Stereo", 64, true, 2, 32, {16, 16}},
                             // Announced in part frames: only its whole frames are announced.
                             {"Pcm16AnnouncedInPartFrames", 16, false, 1, 7, {6}},
                             // The sound came to another size: Finish patches the header.
                             {"Pcm8OddBelowTheAnnounced", 8, false, 1, 100, {7}},
                             {"Pcm8EvenBelowTheAnnounced", 8, false, 1, 101, {8}},
                             {"Pcm24OddBeyondTheAnnounced", 24, false, 1, 3, {15}},
                             {"Pcm8OddAnnouncedAsEven", 8, false, 1, 8, {7}},
                             {"Float32OtherThanAnnounced", 32, true, 1, 40, {12}},
                             {"Float64OddFramesBelowTheAnnounced", 64, true, 1, 64, {24}},
                             // Announced beyond what a WAV file can hold: 0 announced, the real size patched in.
                             {"AnnouncedBeyondTheRiffLimit", 8, false, 1, 5000000000ull, {7}},
                         }),
                         [](const ::testing::TestParamInfo<WavCase>& info) { return std::string(info.param.name); });

struct ShapeCase {
  const char* name;
  int32_t rate;
  int32_t channels;
};

TEST_F(ScratchTest, WavWriterRefusesAShapeAWavFileCannotHold) {
  for (const ShapeCase& c : {ShapeCase{"NoChannels", 8000, 0}, ShapeCase{"MoreChannelsThan16Bits", 8000, 65536},
                             ShapeCase{"NoRate", 0, 1}, ShapeCase{"NegativeRate", -8000, 1}}) {
    SCOPED_TRACE(c.name);
    OutputFile out(Path("shape.wav"));
    out.OpenForWriting();
    try {
      WavWriter writer(out, c.rate, c.channels, 16, false, 0);
      ADD_FAILURE() << "a WAV file of " << c.channels << " channels at " << c.rate << " Hz was begun";
    } catch (const CommandError& e) {
      EXPECT_EQ(e.file(), Path("shape.wav"));
      EXPECT_NE(std::string(e.what()).find("cannot write a WAV file of " + std::to_string(c.channels) +
                                           " channels at " + std::to_string(c.rate) + " Hz"),
                std::string::npos)
          << e.what();
    }
  }
  // 65535 channels is the most a WAV file's field holds.
  OutputFile out(Path("widest.wav"));
  out.OpenForWriting();
  EXPECT_NO_THROW(WavWriter(out, 8000, 65535, 8, false, 0));
}

// A width the writer has no layout for is refused before a header is made: one under 8
// bits would make a frame of 0 bytes, which the sizes are divided by.
TEST_F(ScratchTest, WavWriterRefusesAWidthItDoesNotWrite) {
  struct WidthCase {
    int32_t bits;
    bool floating;
  };
  for (const WidthCase& c : {WidthCase{4, false}, WidthCase{0, false}, WidthCase{12, false}, WidthCase{64, false},
                             WidthCase{16, true}, WidthCase{4, true}}) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.floating ? "-bit float" : "-bit integer"));
    OutputFile out(Path("width.wav"));
    out.OpenForWriting();
    try {
      WavWriter writer(out, 8000, 1, c.bits, c.floating, 8000);
      writer.Append("\0\0", 2);
      writer.Finish();
      ADD_FAILURE() << "a WAV file was written";
    } catch (const CommandError& e) {
      EXPECT_EQ(e.file(), Path("width.wav"));
      EXPECT_NE(std::string(e.what()).find("cannot write a WAV file of " + std::to_string(c.bits) + "-bit"),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace cli_test
