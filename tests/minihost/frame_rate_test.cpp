// The export converter at a new frame rate: the frames it announces and delivers, the
// sound that comes through, and the ratios it refuses.
#include <cmath>

#include "tests/minihost/export_converter_fixture.h"

namespace {

#if MINIHOST_HAVE_SOXR
constexpr double kPi = 3.14159265358979323846;

std::vector<int16_t> Tone(int frames, int rate, double hz, double amplitude) {
  std::vector<int16_t> v(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    v[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * i / rate)));
  return v;
}

TEST_F(ExportConverterTest, FrameRateChangeDeliversExactlyTheAnnouncedFrames) {
  const std::vector<int16_t> in = Tone(44100, 44100, 440.0, 16000.0);
  SoundFormat out;
  std::vector<uint8_t> got;
  ASSERT_EQ(Convert(Little16(in), 16, 1, 44100, false, {true, NullId, 8000, 1, 16}, &out, &got, 999), kOk);
  EXPECT_EQ(out.iFrameRate, 8000);
  EXPECT_EQ(out.iDataSize, 16000);
  ASSERT_EQ(got.size(), 16000u);
  // The tone comes through: compare with the same tone made at 8000 frames per second,
  // away from the edges.
  const std::vector<int16_t> want = Tone(8000, 8000, 440.0, 16000.0);
  double signal = 0;
  double noise = 0;
  for (size_t i = 200; i < 7800; ++i) {
    const int16_t v = static_cast<int16_t>(got[2 * i] | (got[2 * i + 1] << 8));
    signal += double(want[i]) * want[i];
    noise += double(v - want[i]) * (v - want[i]);
  }
  EXPECT_GT(10 * std::log10(signal / noise), 40.0);
}

// A new rate gives the nearest whole number of frames, halves up: the announced size
// and the frames delivered both. Short sources, so that the fraction is not lost in a
// large count.
TEST_F(ExportConverterTest, FrameRateChangeRoundsTheFrameCountToTheNearest) {
  struct Row {
    int32_t frames, inRate, outRate, want;
  };
  const Row rows[] = {
      {11, 44100, 8000, 2},        // 1.995
      {1, 16000, 8000, 1},         // one half
      {3, 16000, 8000, 2},         // 1.5
      {5, 8000, 11025, 7},         // 6.89
      {10, 48000, 44100, 9},       // 9.19: down, not up
      {44099, 44100, 8000, 8000},  // 7999.8
      {7, 22050, 44100, 14},       // whole
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.frames << " frames at " << row.inRate << " to " << row.outRate);
    SoundFormat out;
    std::vector<uint8_t> got;
    ASSERT_EQ(Convert(Little16(Tone(row.frames, row.inRate, 440.0, 8000.0)), 16, 1, row.inRate, false,
                      {true, NullId, row.outRate, 1, 16}, &out, &got),
              kOk);
    EXPECT_EQ(out.iDataSize, 2 * row.want);
    EXPECT_EQ(got.size(), 2u * static_cast<size_t>(row.want));
  }
}
#else
TEST_F(ExportConverterTest, FrameRateChangeIsRefusedWithoutAResampler) {
  SoundFormat out;
  std::vector<uint8_t> got;
  EXPECT_EQ(Convert(Pattern(100), 16, 1, 44100, false, {true, NullId, 8000, 1, 16}, &out, &got),
            minihost::ErrNoRateConversion);
}
#endif

#if MINIHOST_HAVE_SOXR
// Ratios past the resampler's reach are refused by name; the extreme ones it can do
// run with buffers of a fixed size (a 1 Hz source to 70000 Hz once crashed inside it).
TEST_F(ExportConverterTest, ExtremeRatiosConvertOrAreRefusedByName) {
  SoundFormat out;
  std::vector<uint8_t> got;
  ASSERT_EQ(Convert(Little16({1000, -1000, 2000, -2000}), 16, 1, 1, false, {true, NullId, 70000, 1, 16}, &out, &got),
            kOk);
  EXPECT_EQ(got.size(), 4u * 70000 * 2);
  ASSERT_EQ(Convert(Little16({1000, -1000}), 16, 1, 2, false, {true, NullId, 1000000, 1, 16}, &out, &got), kOk);
  EXPECT_EQ(got.size(), 2u * 500000 * 2);
  EXPECT_EQ(Convert(Little16({1, 2}), 16, 1, 1, false, {true, NullId, 1000000, 1, 16}, &out, &got),
            minihost::ErrRateRatio);
  EXPECT_EQ(Convert(Little16({1, 2}), 16, 1, 0x7FFFFFFF, false, {true, NullId, 1, 1, 16}, &out, &got),
            minihost::ErrRateRatio);
}
#endif

}  // namespace
