// An export's request: read from its options over the source's values, and checked
// against what the host converts, as the command line and the converter both check it.
#include <gtest/gtest.h>

#include "minihost/convert/export_converter.h"
#include "minihost/convert/export_request.h"
#include "minihost/host_results.h"
#include "tests/minihost/host_fixture.h"

namespace {

using minihost::ExportRefusal;
using minihost::ExportRequest;

// Sets just the two fields that vary here; the rest of the request keeps the defaults
// ExportRequest gives itself.
ExportRequest Asked(int32_t frameRate, int32_t channels) {
  ExportRequest request;
  request.frameRate = frameRate;
  request.channels = channels;
  return request;
}

TEST(ExportRequestTest, CheckedAsTheHostConverts) {
  // The source's values come first, then the asked ones. withResampler is the result in a build
  // that has libsoxr; the loop turns it into the result for the build at hand.
  struct Case {
    const char* name;
    int32_t sourceRate;
    int32_t sourceChannels;
    int32_t rate;
    int32_t channels;
    QelResult withResampler;
  };
  // The rows stand on both sides of the limits. 1024 channels pass and 1025 are refused, whether
  // asked or given. From 5 to 1000000 is a factor of 200000, which is accepted, while 1 to 1000000
  // is refused. With that same factor of 200000, 1024 channels on both sides exceed the memory
  // budget, yet one channel on either side is enough to pass.
  const Case cases[] = {
      {"same rate", 8000, 2, 8000, 1, kOk},
      {"same rate, 1024 channels", 8000, 1024, 8000, 1024, kOk},
      {"no rate", 8000, 1, 0, 1, ErrBadParameter},
      {"no channels", 8000, 1, 8000, 0, ErrBadParameter},
      {"too many channels asked", 8000, 1, 8000, 1025, ErrFormatNotSupported},
      {"too many channels given", 8000, 1025, 16000, 1, ErrFormatNotSupported},
      {"a rate change", 44100, 2, 8000, 2, kOk},
      {"beyond the largest factor up", 1, 1, 1000000, 1, minihost::ErrRateRatio},
      {"beyond the largest factor down", 0x7FFFFFFF, 1, 1, 1, minihost::ErrRateRatio},
      {"from no rate", 0, 1, 8000, 1, minihost::ErrRateRatio},
      {"beyond the memory budget", 5, 1024, 1000000, 1024, minihost::ErrResamplerMemory},
      // The resampler converts the fewer channels: mixed down before it, copied up after.
      {"channels copied up after the resampler", 5, 1, 1000000, 1024, kOk},
      {"channels mixed down before it", 5, 1024, 1000000, 1, kOk},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so that figures left by an earlier refusal can't be taken for this
    // one's.
    ExportRefusal refusal;
    // A build without libsoxr refuses every rate change that passes the first checks.
    const bool resampled =
        c.rate != c.sourceRate && (c.withResampler == kOk || c.withResampler == minihost::ErrRateRatio ||
                                   c.withResampler == minihost::ErrResamplerMemory);
    // Without libsoxr, 44100 to 8000 gives ErrNoRateConversion instead of kOk. The row with 1025
    // channels given also changes the rate but keeps ErrFormatNotSupported, because the channel
    // check comes before the question of a resampler.
    const QelResult want = resampled && !MINIHOST_HAVE_SOXR ? minihost::ErrNoRateConversion : c.withResampler;
    EXPECT_EQ(minihost::CheckExportRequest(c.sourceRate, c.sourceChannels, Asked(c.rate, c.channels), &refusal), want)
        << c.name;
    // The figures come with the refusal they explain, and only with it.
    EXPECT_EQ(refusal.maxRatio, want == minihost::ErrRateRatio ? minihost::Resampler::kMaxRatio : 0) << c.name;
    // The budget is checked to be above 0 first: were it left unset, the second comparison would
    // hold for whatever need was reported.
    if (want == minihost::ErrResamplerMemory) {
      EXPECT_GT(refusal.memoryBudget, 0) << c.name;
      EXPECT_GT(refusal.memoryNeed, refusal.memoryBudget) << c.name;
    } else {
      EXPECT_EQ(refusal.memoryNeed, 0) << c.name;
    }
  }
}

class ExportRequestOptionsTest : public HostTest {};

// One request goes through two reads. The first has no options and must leave the source's values;
// the second lays the given keys over them. The bits start at 24 so that the 16 read later can
// only have come from the dictionary.
TEST_F(ExportRequestOptionsTest, KeysGivenReplaceTheSourcesValues) {
  ExportRequest request = Asked(44100, 2);
  request.bits = 24;
  ASSERT_EQ(minihost::ReadExportRequest(nullptr, &request), kOk);
  EXPECT_EQ(request.frameRate, 44100);
  // The 24 bits came from the source, so they don't count as asked for, though the field is
  // filled.
  EXPECT_FALSE(request.bitsAsked);

  HostRef<IQelValueDict> options = Dict();
  const int32_t rate = 8000;
  const int32_t bits = 16;
  const int32_t quality = static_cast<int32_t>(minihost::ResampleQuality::kLow);
  const int32_t dither = 1;
  ASSERT_EQ(options->Put(kDictInteger, &rate, sizeof rate, minihost::kPrefFrameRateKey), kOk);
  ASSERT_EQ(options->Put(kDictInteger, &bits, sizeof bits, minihost::kPrefBitsSampleKey), kOk);
  ASSERT_EQ(options->Put(kDictInteger, &quality, sizeof quality, minihost::kResampleQualityKey), kOk);
  ASSERT_EQ(options->Put(kDictInteger, &dither, sizeof dither, minihost::kDitherKey), kOk);
  ASSERT_EQ(minihost::ReadExportRequest(options.get(), &request), kOk);
  EXPECT_EQ(request.frameRate, 8000);
  EXPECT_EQ(request.channels, 2);  // not given: the source's
  EXPECT_EQ(request.bits, 16);
  EXPECT_TRUE(request.bitsAsked);
  EXPECT_TRUE(request.dither);
  EXPECT_EQ(request.quality, minihost::ResampleQuality::kLow);
  // No compressor key was put in, so the request must name none.
  EXPECT_TRUE(IsNullId(request.compressor));
}

TEST_F(ExportRequestOptionsTest, AQualityOutOfRangeIsRefused) {
  // One value below the accepted range and one above it, each in a dictionary of its own.
  for (int32_t quality : {-2, 5}) {
    HostRef<IQelValueDict> options = Dict();
    ASSERT_EQ(options->Put(kDictInteger, &quality, sizeof quality, minihost::kResampleQualityKey), kOk);
    ExportRequest request = Asked(8000, 1);
    EXPECT_EQ(minihost::ReadExportRequest(options.get(), &request), ErrBadParameter) << quality;
  }
}

// Levels travel in millionths of a dB; the norm key's presence is what asks for it
// (a level of 0 is full scale), and a level past the range either way is refused.
TEST_F(ExportRequestOptionsTest, LevelsAreReadInMillionthsOfADb) {
  struct Case {
    const char* key;
    int32_t units;
    QelResult result;
    double gainDb;
    bool normalize;
    double normDb;
  };
  // The units divided by 1000000 give the dB: -3500000 is -3.5. The range ends at 200 dB
  // inclusive, so 200000000 is read and one unit more is refused. The gain rows expect normalize
  // to stay false, the accepted norm rows expect a gain of 0: neither key may touch the other's
  // field.
  const Case cases[] = {
      {minihost::kGainKey, 6000000, kOk, 6, false, 0},
      {minihost::kGainKey, -3500000, kOk, -3.5, false, 0},
      {minihost::kNormKey, 0, kOk, 0, true, 0},
      {minihost::kNormKey, -3000000, kOk, 0, true, -3},
      {minihost::kGainKey, 200000000, kOk, 200, false, 0},
      {minihost::kGainKey, 200000001, ErrBadParameter, 0, false, 0},
      {minihost::kNormKey, -200000001, ErrBadParameter, 0, false, 0},
  };
  for (const Case& c : cases) {
    HostRef<IQelValueDict> options = Dict();
    ASSERT_EQ(options->Put(kDictInteger, &c.units, sizeof c.units, c.key), kOk);
    ExportRequest request = Asked(8000, 1);
    ASSERT_EQ(minihost::ReadExportRequest(options.get(), &request), c.result) << c.key << " " << c.units;
    // What a refused read leaves in the request isn't checked; the last columns of those rows are
    // fillers.
    if (c.result != kOk) continue;
    EXPECT_DOUBLE_EQ(request.gainDb, c.gainDb) << c.key << " " << c.units;
    EXPECT_EQ(request.normalize, c.normalize) << c.key << " " << c.units;
    EXPECT_DOUBLE_EQ(request.normDb, c.normDb) << c.key << " " << c.units;
  }
}

}  // namespace
