// The derived fields ParseHeader computes do not depend on the precision the caller's
// x87 unit is set to: a host may call in with 24, 53 or 64 bits, and the record must
// hold the same numbers, those of double arithmetic, in every case.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "tests/au_import/stream_reader_fixture.h"
#include "tests/support/x87_precision.h"

namespace {

struct DerivedCase {
  std::string name;
  int32_t dataSize;
  int32_t encoding;
  int32_t frameRate;
  int32_t channels;
  // Expected: the results of double arithmetic.
  int32_t bytesPerSample;
  int32_t bytesPerFrame;
  int32_t frames;
  int32_t bytesPerSecond;
};
void PrintTo(const DerivedCase& c, std::ostream* os) { *os << c.name; }

// The plain cases, then those whose x87 result differs from the double one at some
// precision: products beyond 2^53 (rounded at 53 bits, exact at 64) and beyond 2^24,
// and quotients that round up to the next integer at 24 bits.
const DerivedCase kCases[] = {
    {"Linear8BitMono", 1000, kAuEncodingLinear8, 8000, 1, 1, 1, 1000, 8000},
    {"Linear16StereoOddSize", 4003, kAuEncodingLinear16, 22050, 2, 2, 4, 1000, 88200},
    {"ZeroChannels", 1000, kAuEncodingLinear8, 8000, 0, 1, 0, 0, 0},
    {"AllBitsDataSize8Bit", -1, kAuEncodingLinear8, 8000, 1, 1, 1, -1, 8000},
    {"AllBitsDataSize16Bit", -1, kAuEncodingLinear16, 8000, 1, 2, 2, 0, 16000},
    // 0x7FFFFFFF x 268435454 is 2^58 - 2^31 - 2^28 + 2 exactly; as a double it loses its last bits.
    {"HugeRateAndChannels16Bit", 0, kAuEncodingLinear16, 0x7FFFFFFF, 0x07FFFFFF, 2, 268435454, 0, -268435456},
    {"HugeRateAndChannels8Bit", 0, kAuEncodingLinear8, 0x7FFFFFFF, 0x07FFFFFF, 1, 134217727, 0, 2013265920},
    // 25000001 frames; at 24 bits the quotient rounds to 25000000.
    {"Linear16MonoLarge", 50000002, kAuEncodingLinear16, 8000, 1, 2, 2, 25000001, 16000},
    // 25000001.5 frames; at 24 bits the quotient rounds to 25000002.
    {"Linear16StereoLarge", 100000006, kAuEncodingLinear16, 8000, 2, 2, 4, 25000001, 32000},
    // 3 x 0x7FFFFFFF needs 33 bits; at 24 bits it becomes 6442450944, whose low word is 2^31.
    {"ThreeChannelsTopRate", 0, kAuEncodingLinear8, 0x7FFFFFFF, 3, 1, 3, 0, 2147483645},
};

const int kPrecisions[] = {24, 53, 64};

using PrecisionCase = std::tuple<DerivedCase, int>;

class DerivedFieldsPrecisionTest : public StreamReaderFixture, public ::testing::WithParamInterface<PrecisionCase> {};

TEST_P(DerivedFieldsPrecisionTest, RecordHoldsTheDoubleResults) {
  if (!ScopedX87Precision::kAvailable) GTEST_SKIP() << "no x87 unit on this processor";
  const auto& [c, bits] = GetParam();
  file.data = AuFileBytes(kAuMagic, 24, c.dataSize, c.encoding, c.frameRate, c.channels);

  QelResult result;
  {
    ScopedX87Precision precision(bits);
    ASSERT_EQ(ScopedX87Precision::CurrentBits(), bits);
    // The unit really rounds so in this thread, or the case would show nothing.
    ASSERT_EQ(ScopedX87Precision::X87ProductOf2Pow24Plus1(), bits == 24 ? (1 << 24) : (1 << 24) + 1);
    result = reader->ParseHeader(&file, nullptr, &record());
  }
  ASSERT_EQ(result, kOk);
  const SoundFormat& f = record();
  EXPECT_EQ(f.iBytesPerSample, c.bytesPerSample);
  EXPECT_EQ(f.iBytesPerFrame, c.bytesPerFrame);
  EXPECT_EQ(f.iTotalFrames, c.frames);
  EXPECT_EQ(f.iNumFrames, c.frames);
  EXPECT_EQ(f.iBytesPerSecond, c.bytesPerSecond);
  EXPECT_EQ(f.iNumBytes, c.dataSize);
}

INSTANTIATE_TEST_SUITE_P(Headers, DerivedFieldsPrecisionTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kPrecisions)),
                         [](const auto& info) {
                           return std::get<0>(info.param).name + "_" + std::to_string(std::get<1>(info.param)) + "Bits";
                         });

}  // namespace
