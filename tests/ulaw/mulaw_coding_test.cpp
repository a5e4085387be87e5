/*
 * Compares the codec's mu-law coding with the reference written from the G.711 definitions. Each
 * form of the decoder runs over all 256 codes and each form of the encoder over all 65536 sample
 * values, so a change to a table or shift can't hide between test points. Further tests pass in
 * other tables, go outside the normal input range and check the two codes that don't survive a
 * round trip. The case lists pin single values at step and segment edges, which keeps part of the
 * check independent of the reference code.
 */
#include "ulaw/mulaw_coding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/ulaw/mulaw_reference.h"

namespace {

// Bind the standard tables, so the tests below name a table only when they pass a different one.
int32_t Encode(int32_t sample) { return EncodeSample(sample, kExponentTable); }
int32_t Decode(int32_t code) { return DecodeSample(code, kSegmentBias); }

TEST(MulawCoding, DecodeEqualsTheReconstructionValueForEveryCode) {
  for (int code = 0; code < 256; ++code)
    ASSERT_EQ(Decode(code), reference::Decode(static_cast<uint8_t>(code))) << "code " << code;
}

TEST(MulawCoding, EncodeEqualsTheDecisionRuleForEvery16BitSample) {
  for (int32_t sample = -32768; sample <= 32767; ++sample)
    ASSERT_EQ(Encode(sample), reference::Encode(sample)) << "sample " << sample;
}

// Every form of each coding, each against the reference for every input.
TEST(MulawCoding, DecodeFormsEqualTheReconstructionValueForEveryCode) {
  for (int code = 0; code < 256; ++code) {
    const int32_t expected = reference::Decode(static_cast<uint8_t>(code));
    // The table form takes the bias table as an argument while the lanes form takes only the code,
    // yet both must give the same sample.
    ASSERT_EQ(DecodeSampleTable(code, kSegmentBias), expected) << "code " << code;
    ASSERT_EQ(DecodeSampleLanes(static_cast<uint8_t>(code)), expected) << "code " << code;
  }
}

TEST(MulawCoding, EncodeFormsEqualTheDecisionRuleForEvery16BitSample) {
  for (int32_t sample = -32768; sample <= 32767; ++sample) {
    const int32_t expected = reference::Encode(sample);
    ASSERT_EQ(EncodeSampleTable(sample, kExponentTable), expected) << "sample " << sample;
    ASSERT_EQ(EncodeSampleLanes(static_cast<int16_t>(sample)), expected) << "sample " << sample;
    ASSERT_EQ(EncodeSampleCodes(static_cast<int16_t>(sample)), expected) << "sample " << sample;
  }
}

// A table other than the standard one is read as given.
TEST(MulawCoding, DecodeReadsTheBiasTableItIsGiven) {
  // With a zero bias only the shifted mantissa is left, which shows the two parts of a decoded
  // value. Code 0x80 has exponent 7 and mantissa 15, so it gives 15 << 10 = 15360; the standard
  // bias of 16764 added to that makes 32124.
  const int16_t noBias[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Decode(0x80), 32124);
  EXPECT_EQ(DecodeSample(0x80, noBias), 15 << 10);
  EXPECT_EQ(DecodeSample(0x7E, noBias), -(1 << 3));
  int16_t copy[8];
  for (int e = 0; e < 8; ++e) copy[e] = kSegmentBias[e];
  for (int code = 0; code < 256; ++code) ASSERT_EQ(DecodeSample(code, copy), Decode(code)) << code;
}

TEST(MulawCoding, EncodeReadsTheExponentTableItIsGiven) {
  int16_t allSeven[128];
  for (int16_t& e : allSeven) e = 7;
  // 1000 biased is 1132: with exponent 7 its mantissa is 1132 >> 10 = 1.
  EXPECT_EQ(EncodeSample(1000, allSeven), 0xFF & ~(7 << 4 | 1));
  // Equal contents at another address must give equal codes, so the result may depend only on the
  // values in the table.
  int16_t copy[128];
  for (int i = 0; i < 128; ++i) copy[i] = kExponentTable[i];
  for (int32_t sample = -32768; sample <= 32767; sample += 7) ASSERT_EQ(EncodeSample(sample, copy), Encode(sample));
}

// Out of the 16-bit range nothing overflows: magnitudes clip like 32635.
TEST(MulawCoding, EncodeClipsSamplesBeyondTheRange) {
  // The magnitude clips to 32635, which falls in the top step: exponent 7, mantissa 15, code 0x80.
  // The negative side would come out as 0x00 and is replaced by 0x02.
  EXPECT_EQ(Encode(100000), 0x80);
  EXPECT_EQ(Encode(INT32_MAX), 0x80);
  EXPECT_EQ(Encode(-100000), 0x02);
  // INT32_MIN has no positive counterpart in 32 bits, so negating it before clipping would
  // overflow.
  EXPECT_EQ(Encode(INT32_MIN), 0x02);
}

TEST(MulawCoding, DecodeReadsOnlyTheLowByte) {
  for (int code = 0; code < 256; ++code) {
    // The form a code takes when it was read as a signed byte and sign-extended, as 0x80 becoming
    // 0xFFFFFF80.
    ASSERT_EQ(Decode(static_cast<int32_t>(0xFFFFFF00u | static_cast<uint32_t>(code))), Decode(code)) << code;
    ASSERT_EQ(Decode(0x12345600 | code), Decode(code)) << code;
  }
}

// Code 0x7F decodes to 0, which has no sign left, so it encodes as 0xFF. Code 0x00 decodes to
// -32124, whose plain code would be 0x00 again; the encoder puts 0x02 there, and that decodes to
// -30076.
TEST(MulawCoding, DecodeThenEncodeGivesTheCodeBackExceptTheTwoAliases) {
  for (int code = 0; code < 256; ++code) {
    int32_t expected = code;
    if (code == 0x7F) expected = 0xFF;  // both zeros come back as +0
    if (code == 0x00) expected = 0x02;  // the encoder never makes 0x00
    ASSERT_EQ(Encode(Decode(code)), expected) << "code " << code;
  }
}

TEST(MulawCoding, EncodeNeverProducesTheAllZeroByte) {
  for (int32_t sample = -32768; sample <= 32767; ++sample) ASSERT_NE(Encode(sample), 0) << sample;
}

struct EncodeCase {
  const char* name;
  int32_t sample;
  int32_t code;
};

class MulawEncodeCases : public testing::TestWithParam<EncodeCase> {};

TEST_P(MulawEncodeCases, GivesTheCode) { EXPECT_EQ(Encode(GetParam().sample), GetParam().code); }

// Samples on both sides of step edges. Magnitudes 0 to 3 share the lowest step and 4 starts the
// next. 1000 lies in the step from 956 to 1019, exponent 3 and mantissa 1, so its code is the
// complement of 0x31, 0xCE. The top step starts at 31612: -31611 still gives 0x01, while -31612
// would give 0x00 and becomes 0x02.
INSTANTIATE_TEST_SUITE_P(Samples, MulawEncodeCases,
                         testing::Values(EncodeCase{"Zero", 0, 0xFF}, EncodeCase{"Three", 3, 0xFF},
                                         EncodeCase{"MinusOne", -1, 0x7F}, EncodeCase{"MinusThree", -3, 0x7F},
                                         EncodeCase{"Four", 4, 0xFE}, EncodeCase{"Seven", 7, 0xFE},
                                         EncodeCase{"MinusFour", -4, 0x7E}, EncodeCase{"Hundred", 100, 0xF2},
                                         EncodeCase{"MinusHundred", -100, 0x72}, EncodeCase{"Thousand", 1000, 0xCE},
                                         EncodeCase{"TopOfRange", 32635, 0x80}, EncodeCase{"AboveTop", 32636, 0x80},
                                         EncodeCase{"Max", 32767, 0x80}, EncodeCase{"Minus31611", -31611, 0x01},
                                         EncodeCase{"Minus31612ZeroTrap", -31612, 0x02},
                                         EncodeCase{"Minus32124", -32124, 0x02}, EncodeCase{"Minus32767", -32767, 0x02},
                                         EncodeCase{"Min", -32768, 0x02}),
                         [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

struct DecodeCase {
  const char* name;
  int32_t code;
  int32_t sample;
};

class MulawDecodeCases : public testing::TestWithParam<DecodeCase> {};

TEST_P(MulawDecodeCases, GivesTheSample) { EXPECT_EQ(Decode(GetParam().code), GetParam().sample); }

// Codes 0x0F and 0x10 sit on either side of a segment edge: exponent 7 with mantissa 0 gives
// 16764, exponent 6 with mantissa 15 gives 15996, both negative here. The last case has its upper
// bits set and must decode like 0x80.
INSTANTIATE_TEST_SUITE_P(Codes, MulawDecodeCases,
                         testing::Values(DecodeCase{"x00", 0x00, -32124}, DecodeCase{"x01", 0x01, -31100},
                                         DecodeCase{"x02", 0x02, -30076}, DecodeCase{"x0F", 0x0F, -16764},
                                         DecodeCase{"x10", 0x10, -15996}, DecodeCase{"x7E", 0x7E, -8},
                                         DecodeCase{"x7F", 0x7F, 0}, DecodeCase{"x80", 0x80, 32124},
                                         DecodeCase{"x81", 0x81, 31100}, DecodeCase{"xFE", 0xFE, 8},
                                         DecodeCase{"xFF", 0xFF, 0},
                                         DecodeCase{"UpperBitsSet", static_cast<int32_t>(0xFFFFFF80u), 32124}),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// 8-bit linear input reaches the encoder widened as (byte - 128) x 256.
struct Widen8Case {
  const char* name;
  uint8_t byte;
  int32_t code;
};

class MulawWiden8Cases : public testing::TestWithParam<Widen8Case> {};

TEST_P(MulawWiden8Cases, GivesTheCode) { EXPECT_EQ(Encode(reference::Widen8(GetParam().byte)), GetParam().code); }

// One step from silence is already 256 after widening, which lands in the step from 252 to 267 and
// gives 0xE7, or 0x67 when negative. Bytes 0 and 1 widen to -32768 and -32512; both lie in the top
// step, so they share code 0x02.
INSTANTIATE_TEST_SUITE_P(Bytes, MulawWiden8Cases,
                         testing::Values(Widen8Case{"Silence", 128, 0xFF}, Widen8Case{"OneAbove", 129, 0xE7},
                                         Widen8Case{"OneBelow", 127, 0x67}, Widen8Case{"Top", 255, 0x80},
                                         Widen8Case{"Bottom", 0, 0x02}, Widen8Case{"OneAboveBottom", 1, 0x02}),
                         [](const testing::TestParamInfo<Widen8Case>& info) { return std::string(info.param.name); });

// Entry 0 is 0, entry 1 is 1 and entries 64 to 127 are 7, so each value is a valid 3-bit exponent.
TEST(MulawTables, ExponentTableCountsSignificantBits) {
  for (int i = 0; i < 128; ++i) {
    int bits = 0;
    for (int v = i; v != 0; v >>= 1) ++bits;
    ASSERT_EQ(kExponentTable[i], bits) << "entry " << i;
  }
}

TEST(MulawTables, SegmentBiasIs132TimesTwoToTheEMinusOne) {
  // The factor is (2^e) - 1, not 2^(e - 1): the entries run 0, 132, 396 and so on up to 132 x 127
  // = 16764, which still fits in int16_t.
  for (int e = 0; e < 8; ++e) ASSERT_EQ(kSegmentBias[e], 132 * ((1 << e) - 1)) << "entry " << e;
}

}  // namespace
