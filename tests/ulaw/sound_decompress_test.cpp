/*
 * Runs the mu-law decompressor between a scripted source and a scripted output and compares the
 * bytes it writes with a reference decoding. Feed sets the filter up and loads the source, Convert
 * makes one call, and ConvertToEnd repeats calls and collects their results. The expectations fix
 * a pattern: a call first writes what is pending, then reads up to 32768 codes if none are left,
 * and decodes them in blocks of up to 4096 samples, writing a block once it is full. A partly
 * filled block waits for the next call, so kOk can come back with samples still unwritten.
 */
#include "ulaw/sound_decompress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/class_hooks.h"
#include "tests/ulaw/filter_harness.h"
#include "tests/ulaw/mulaw_reference.h"
#include "ulaw/mulaw_coding.h"

namespace {

using Bytes = std::vector<uint8_t>;

// GoogleTest builds a new fixture for each test, so scripts, request logs and pending samples do
// not carry over from one test to the next.
class DecompressorTest : public FilterHarness<UlawDecompressTable> {
 protected:
  DecompressorTest() : FilterHarness(Construct_ulaw_IQelSoundDecompress) {}

  // Returns void because ASSERT_EQ requires it. The channel count is the key Setup looks up;
  // calling this again in mid-stream is how tests reset the filter.
  void SetUpFilter() {
    format.PutInt("SoundFormat_iNumChannels", 2);
    ASSERT_EQ(filter->Setup(0, 0, &format, 0), kOk);
  }
  void Feed(Bytes input) {
    SetUpFilter();
    source.data = std::move(input);
  }
};

TEST_F(DecompressorTest, DecodesAWholeReadWhileTheOutputKeepsUp) {
  // 10000 codes make two full blocks of 4096 and a rest of 1808. Full blocks go out as 8192 bytes
  // each within the first call; the rest goes out as 3616 bytes at the start of the second.
  const Bytes input = reference::PatternBytes(10000);
  Feed(input);

  EXPECT_EQ(Convert(), kOk);
  EXPECT_EQ(output.writeRequests, (std::vector<uint32_t>{8192, 8192}));  // 1808 samples pending
  EXPECT_EQ(Convert(), ErrNoOutput);
  EXPECT_EQ(output.writeRequests, (std::vector<uint32_t>{8192, 8192, 3616}));

  EXPECT_EQ(output.written, reference::DecodeToBytes(input));
  // A read that returns 10000 of 32768 bytes is not taken as the end. The second call asks again,
  // and only that answer gives ErrNoOutput.
  EXPECT_EQ(source.readRequests, (std::vector<uint32_t>{32768, 32768}));
}

TEST_F(DecompressorTest, DecodesEveryCodeToItsLittleEndianSample) {
  Bytes input;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int c = 0; c < 256; ++c) input.push_back(static_cast<uint8_t>(c));
  Feed(input);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::DecodeToBytes(input));
}

TEST_F(DecompressorTest, KnownCodesGiveKnownSamples) {
  // The two zero codes, 0xFF and 0x7F, differ in sign only. Fixed bytes here catch an error that
  // the filter and the reference decoder might share.
  Feed(Bytes{0xFF, 0x7F, 0x00, 0x80});
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  // 0, 0, -32124 (0x8284), 32124 (0x7D7C)
  EXPECT_EQ(output.written, (Bytes{0x00, 0x00, 0x00, 0x00, 0x84, 0x82, 0x7C, 0x7D}));
}

TEST_F(DecompressorTest, PartialWriteStopsDecodingUntilTheOutputCatchesUp) {
  const Bytes input = reference::PatternBytes(10000);
  Feed(input);
  // Accept counts are bytes, not samples: 1000 bytes take 500 samples, so the next request is 8192
  // - 1000 = 7192, and after 2000 more it is 5192.
  output.writeScript = {ByteStreamDouble::Accept(1000), ByteStreamDouble::Accept(2000)};

  EXPECT_EQ(Convert(), kOk);  // 500 samples written, 3596 pending, 5904 bytes undecoded
  EXPECT_EQ(output.writeRequests, (std::vector<uint32_t>{8192}));
  EXPECT_EQ(Convert(), kOk);  // only writes: 1000 of the 3596 samples
  EXPECT_EQ(output.writeRequests, (std::vector<uint32_t>{8192, 7192}));
  EXPECT_EQ(Convert(), kOk);  // the rest goes, and the rest of the read is decoded
  EXPECT_EQ(output.writeRequests, (std::vector<uint32_t>{8192, 7192, 5192, 8192}));
  // The 5904 undecoded bytes stay in the filter across three calls; reading again before they are
  // used up would overwrite or skip them.
  EXPECT_EQ(source.readRequests.size(), 1u);

  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::DecodeToBytes(input));
}

// An output that takes odd byte counts splits samples; the byte stream must stay exact.
class DecompressorOddWriteTest : public DecompressorTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(DecompressorOddWriteTest, SplitSamplesAreNeitherRepeatedNorLost) {
  const Bytes input = reference::PatternBytes(20000);
  Feed(input);
  // The script limits the first 300 writes. With a limit of 1 that covers 300 of the 40000 output
  // bytes, and the output takes the remainder in full.
  for (int i = 0; i < 300; ++i) output.writeScript.push_back(ByteStreamDouble::Accept(GetParam()));
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::DecodeToBytes(input));
}

// Odd sizes force a split inside a sample. 8191 leaves one byte of a full 8192-byte block, and
// 4097 ends just past its middle.
INSTANTIATE_TEST_SUITE_P(WriteSizes, DecompressorOddWriteTest, testing::Values(1u, 3u, 1001u, 4097u, 8191u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "Writes" + std::to_string(info.param);
                         });

TEST_F(DecompressorTest, WriteEndingInsideASampleResumesAtItsSecondByte) {
  Feed(Bytes{0x00, 0x80});  // samples 84 82, 7C 7D
  // The pending position has to count bytes. Counted in samples, a 1-byte write would either send
  // 84 again or skip 82.
  output.writeScript = {ByteStreamDouble::Accept(1), ByteStreamDouble::Accept(2)};
  EXPECT_EQ(Convert(), kOk);  // both decoded, nothing written yet
  EXPECT_EQ(Convert(), kOk);  // 1 of the 4 bytes
  EXPECT_EQ(Convert(), kOk);  // 2 of the 3 bytes left
  EXPECT_EQ(Convert(), ErrNoOutput);
  EXPECT_EQ(output.writeRequests, (std::vector<uint32_t>{4, 3, 1}));
  EXPECT_EQ(output.written, (Bytes{0x84, 0x82, 0x7C, 0x7D}));
}

TEST_F(DecompressorTest, EndOfDataFromTheOutputOnAFullBufferLeavesItPending) {
  const Bytes input = reference::PatternBytes(5000);
  Feed(input);
  output.writeScript = {ByteStreamDouble::Fail(ErrEndOfData), ByteStreamDouble::Fail(ErrEndOfData)};
  // The output reports 77 bytes done along with its failure. The filter must ignore that count, or
  // 77 bytes would be missing from the final comparison.
  output.doneOnFailure = 77;

  // ErrEndOfData in the middle of a call means the output is full for now, so the call still
  // succeeds: it has decoded a block. The same result from the opening flush is passed on, since
  // that call has achieved nothing.
  EXPECT_EQ(Convert(), kOk);           // the step's flush fails with 4096 samples pending
  EXPECT_EQ(Convert(), ErrEndOfData);  // the flush at the start: returned unchanged
  EXPECT_EQ(output.written.size(), 0u);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::DecodeToBytes(input));
}

TEST_F(DecompressorTest, WriteFailureIsReturnedAndKeepsEverythingPending) {
  const Bytes input = reference::PatternBytes(9000);
  Feed(input);
  output.writeScript = {ByteStreamDouble::Fail(kStreamFault)};
  // Unlike ErrEndOfData, another failure is returned even from the flush in the middle of a call.
  // The second attempt fails in the opening flush, so both places are covered.
  EXPECT_EQ(Convert(), kStreamFault);
  output.writeScript = {ByteStreamDouble::Fail(kStreamFault)};
  EXPECT_EQ(Convert(), kStreamFault);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::DecodeToBytes(input));
}

TEST_F(DecompressorTest, ReadFailureIsReturnedAndChangesNothing) {
  const Bytes input = reference::PatternBytes(3000);
  Feed(input);
  source.readScript = {ByteStreamDouble::Fail(kStreamFault)};
  // A count that comes with a failed read must not be used: taking 999 would decode bytes that
  // were never delivered.
  source.doneOnFailure = 999;
  EXPECT_EQ(Convert(), kStreamFault);
  EXPECT_EQ(output.writeRequests.size(), 0u);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::DecodeToBytes(input));
}

TEST_F(DecompressorTest, EmptyReadProducesNothingAndSucceeds) {
  Feed(Bytes(10, 0x80));
  // A successful read of zero bytes is not the end of the data. The call returns kOk, and a later
  // one reads the 10 codes and yields 20 bytes.
  source.readScript = {ByteStreamDouble::Accept(0)};
  EXPECT_EQ(Convert(), kOk);
  EXPECT_EQ(output.written.size(), 0u);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written.size(), 20u);
}

TEST_F(DecompressorTest, ExhaustedSourceKeepsAnsweringNoOutput) {
  Feed(Bytes{});
  EXPECT_EQ(Convert(), ErrNoOutput);
  EXPECT_EQ(Convert(), ErrNoOutput);
  // The end is not remembered: each call asks the source again, which gives two reads for two
  // calls.
  EXPECT_EQ(source.readRequests.size(), 2u);
  EXPECT_TRUE(output.writeRequests.empty());
}

TEST_F(DecompressorTest, SetupDropsPendingSamplesAndTheRestOfTheRead) {
  const Bytes input = reference::PatternBytes(40000);
  Feed(input);
  output.writeScript = {ByteStreamDouble::Accept(0)};
  EXPECT_EQ(Convert(), kOk);  // 32768 read, 4096 decoded, none written
  // Setup discards the 4096 pending samples and the 28672 codes not yet decoded, but leaves the
  // source where it stands. Output therefore resumes at byte 32768, with 7232 codes to go.
  SetUpFilter();
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::DecodeToBytes(Bytes(input.begin() + 32768, input.end())));
}

TEST_F(DecompressorTest, SetupDropsAHalfWrittenSample) {
  Feed(Bytes{0x00, 0x80});
  output.writeScript = {ByteStreamDouble::Accept(3)};
  EXPECT_EQ(Convert(), kOk);  // both decoded
  EXPECT_EQ(Convert(), kOk);  // 84 82 7C written, 7D pending
  source.data = {0xFE};       // 8
  // The first read moved the position past the two old bytes, so it must go back to 0 for the
  // replacement data to be read.
  source.position = 0;
  SetUpFilter();
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  // Setup must also clear the offset within a sample. Were it kept, the new sample 08 00 would
  // start at its second byte.
  EXPECT_EQ(output.written, (Bytes{0x84, 0x82, 0x7C, 0x08, 0x00}));
}

TEST_F(DecompressorTest, FailedSetupReturnsTheDictionaryResultAndKeepsState) {
  const Bytes input = reference::PatternBytes(5000);
  Feed(input);
  output.writeScript = {ByteStreamDouble::Accept(0)};
  EXPECT_EQ(Convert(), kOk);
  MemoryValueDict empty;
  // A result of its own shows that Setup hands on what the dictionary answered instead of
  // replacing it with a general error.
  empty.missingResult = kDictFault;
  EXPECT_EQ(filter->Setup(0, 0, &empty, 0), kDictFault);
  EXPECT_EQ(empty.getKeys, (std::vector<std::string>{"SoundFormat_iNumChannels"}));
  // The 4096 pending samples and 904 undecoded codes survive, so Setup must have the channel count
  // before it resets anything.
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::DecodeToBytes(input));
}

TEST_F(DecompressorTest, ConvertWithoutOutputFailsWhenItMustWriteAndLosesNothing) {
  const Bytes input = reference::PatternBytes(5000);
  Feed(input);
  // A null output is an error only at the moment of writing. The block is decoded by then and
  // stays pending, so a later call with a real output delivers it.
  EXPECT_EQ(ConvertTo(nullptr), ErrBadParameter);  // a full buffer to flush
  EXPECT_EQ(ConvertTo(nullptr), ErrBadParameter);  // still pending
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::DecodeToBytes(input));
}

TEST_F(DecompressorTest, ConvertWithoutOutputSucceedsWhenNothingIsWritten) {
  const Bytes input = reference::PatternBytes(100);
  Feed(input);
  // 100 samples do not fill a block, so this call has no write to make and the null output goes
  // unnoticed.
  EXPECT_EQ(ConvertTo(nullptr), kOk);  // 100 samples pending
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::DecodeToBytes(input));
}

TEST_F(DecompressorTest, OverReportingOutputIsTakenAtTheCountOffered) {
  const Bytes input = reference::PatternBytes(5000);
  Feed(input);
  // The output claims 3 bytes more than it was offered. The filter has to cap the count at its
  // request, or the pending range would run past its end.
  output.overReport = 3;
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::DecodeToBytes(input));
}

TEST_F(DecompressorTest, OperationsWithoutWork) {
  EXPECT_EQ(filter->ReservedOperation(1, 2, 3, 4), E_NOTIMPL);
  EXPECT_EQ(filter->ReleaseOutput(0, 0), kOk);
  EXPECT_EQ(filter->Finish(), kOk);
  EXPECT_EQ(filter->Setup(0, 0, nullptr, 0), ErrBadParameter);
  EXPECT_EQ(filter->CheckFormat(nullptr), ErrBadParameter);
}

TEST_F(DecompressorTest, DecodeSampleSlotReadsTheLowByte) {
  // A code held in a signed char arrives sign-extended, so 0x80 becomes 0xFFFFFF80. The upper 24
  // bits must not affect the result.
  EXPECT_EQ(filter->DecodeSample(static_cast<int32_t>(0xFFFFFF80u), kSegmentBias), 32124);
  EXPECT_EQ(filter->DecodeSample(0x00, kSegmentBias), -32124);
}

// CheckFormat: the sample type first, the output format number only when that matches.
struct CheckCase {
  const char* name;
  // False leaves the key out of the dictionary, which differs from storing NullId or 0 under it.
  bool hasSampleType;
  ClassId sampleType;
  bool hasOutputFormat;
  int32_t outputFormat;
  QelResult expected;
  // How many of the two keys, in their fixed order, are looked up: 1 when the sample type already
  // decides the answer, else 2.
  size_t keysRead;
};

// Expected when a key is absent: the dictionary's own result comes through, distinct from
// ErrFormatNotSupported for a value that is present but wrong.
constexpr QelResult kMissing = static_cast<QelResult>(0x80047002u);
constexpr ClassId kOtherType = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};

class DecompressorCheckFormatTest : public DecompressorTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(DecompressorCheckFormatTest, Answers) {
  const CheckCase& c = GetParam();
  if (c.hasSampleType) format.PutId("SoundFormat_SampleType", c.sampleType);
  if (c.hasOutputFormat) format.PutInt("SoundFormat_OutputFormatID", c.outputFormat);
  EXPECT_EQ(filter->CheckFormat(&format), c.expected);
  const std::vector<std::string> keys = {"SoundFormat_SampleType", "SoundFormat_OutputFormatID"};
  EXPECT_EQ(format.getKeys, std::vector<std::string>(keys.begin(), keys.begin() + c.keysRead));
  EXPECT_TRUE(format.Balanced());
}

INSTANTIATE_TEST_SUITE_P(Formats, DecompressorCheckFormatTest,
                         testing::Values(CheckCase{"AuMulaw", true, AuClassId, true, 1, kOk, 2},
                                         CheckCase{"OutputFormat0", true, AuClassId, true, 0, ErrFormatNotSupported, 2},
                                         CheckCase{"OutputFormat2", true, AuClassId, true, 2, ErrFormatNotSupported, 2},
                                         CheckCase{"OtherSampleType", true, kOtherType, true, 1, ErrFormatNotSupported,
                                                   1},
                                         CheckCase{"NullSampleType", true, NullId, true, 1, ErrFormatNotSupported, 1},
                                         CheckCase{"NoSampleType", false, NullId, true, 1, kMissing, 1},
                                         CheckCase{"NoOutputFormat", true, AuClassId, false, 0, kMissing, 2}),
                         [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST_F(DecompressorTest, CheckFormatChangesNoState) {
  const Bytes input = reference::PatternBytes(5000);
  Feed(input);
  output.writeScript = {ByteStreamDouble::Accept(0)};
  // The format query comes while 4096 samples are pending, so any reset or loss it caused would
  // show in the final bytes.
  EXPECT_EQ(Convert(), kOk);
  format.PutId("SoundFormat_SampleType", AuClassId);
  format.PutInt("SoundFormat_OutputFormatID", 1);
  EXPECT_EQ(filter->CheckFormat(&format), kOk);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::DecodeToBytes(input));
}

}  // namespace
