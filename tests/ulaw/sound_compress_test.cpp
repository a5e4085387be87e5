/*
 * Drives the ulaw compressor through scripted streams and compares what it writes with the
 * reference coding. A Convert call first writes codes left pending by earlier calls, then codes up
 * to 4096 input bytes, reading up to 32768 more when it has none left. A full buffer of 4096 codes
 * is written in the same call, while a smaller block waits for the next one. Many tests break this
 * flow with short, empty or failed reads and writes and then run to the end, where the output must
 * still match the reference with no code lost, repeated or shifted.
 */
#include "ulaw/sound_compress.h"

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

// Setup has to succeed before the filter knows its input width, so tests that convert go through
// Feed or SetUpBits first.
class CompressorTest : public FilterHarness<UlawCompressTable> {
 protected:
  CompressorTest() : FilterHarness(Construct_ulaw_IQelSoundCompress) {}

  void SetUpBits(int32_t bits) {
    format.PutInt("SoundFormat_iBitsPerSample", bits);
    // A fatal assertion in a helper leaves only the helper, so the calling test goes on even when
    // Setup fails.
    ASSERT_EQ(filter->Setup(0, 0, &format, 0), kOk);
  }
  void Feed(int32_t bits, Bytes input) {
    SetUpBits(bits);
    source.data = std::move(input);
  }
};

// Each 8-bit block of 4096 bytes makes 4096 codes and fills the buffer, so it goes out in the call
// that coded it. The first read takes all 10000 bytes; the second request is the one that finds
// the end.
TEST_F(CompressorTest, EightBitInputIsCodedAndWrittenInBlocksOf4096) {
  const Bytes input = reference::PatternBytes(10000);
  Feed(8, input);

  EXPECT_EQ(Convert(), kOk);
  EXPECT_EQ(output.written.size(), 4096u);
  EXPECT_EQ(Convert(), kOk);
  EXPECT_EQ(output.written.size(), 8192u);
  EXPECT_EQ(Convert(), kOk);  // 1808 coded and left pending
  EXPECT_EQ(output.written.size(), 8192u);
  EXPECT_EQ(Convert(), ErrNoOutput);  // writes them, then finds the source exhausted

  EXPECT_EQ(output.written, reference::EncodeLinear8(input));
  EXPECT_EQ(output.writeRequests, (std::vector<uint32_t>{4096, 4096, 1808}));
  EXPECT_EQ(source.readRequests, (std::vector<uint32_t>{32768, 32768}));
}

// 4096 input bytes make only 2048 codes here, which doesn't fill the buffer, so each block is
// written one call late. The 5000 samples go out as 2048, 2048 and 904.
TEST_F(CompressorTest, SixteenBitInputLeavesEachBlockPendingForTheNextCall) {
  const Bytes input = reference::PatternBytes(10000);
  Feed(16, input);

  for (int call = 0; call < 3; ++call) EXPECT_EQ(Convert(), kOk) << "call " << call;
  EXPECT_EQ(output.writeRequests, (std::vector<uint32_t>{2048, 2048}));
  EXPECT_EQ(Convert(), ErrNoOutput);

  EXPECT_EQ(output.writeRequests, (std::vector<uint32_t>{2048, 2048, 904}));
  EXPECT_EQ(output.written, reference::EncodeLinear16(input));
}

TEST_F(CompressorTest, ExhaustedSourceKeepsAnsweringNoOutput) {
  Feed(8, Bytes(10, 128));
  EXPECT_EQ(Convert(), kOk);
  EXPECT_EQ(Convert(), ErrNoOutput);
  EXPECT_EQ(Convert(), ErrNoOutput);
  EXPECT_EQ(source.readRequests.size(), 3u);  // every call asks the source again
  EXPECT_EQ(output.written, Bytes(10, 0xFF));
}

// Bit widths other than 16 all take the input as 8-bit unsigned bytes.
class CompressorWidthTest : public CompressorTest, public testing::WithParamInterface<int32_t> {};

TEST_P(CompressorWidthTest, CodesBytesAsEightBitSamples) {
  const Bytes input = {128, 129, 127, 255, 0, 1};
  Feed(GetParam(), input);
  EXPECT_EQ(Convert(), kOk);
  EXPECT_EQ(Convert(), ErrNoOutput);
  EXPECT_EQ(output.written, (Bytes{0xFF, 0xE7, 0x67, 0x80, 0x02, 0x02}));
}

// 15 and 17 are the neighbours of 16 and show that the width is compared for equality, not as a
// range.
INSTANTIATE_TEST_SUITE_P(Widths, CompressorWidthTest, testing::Values(8, 0, 24, 15, 17),
                         [](const testing::TestParamInfo<int32_t>& info) {
                           return "Bits" + std::to_string(info.param);
                         });

TEST_F(CompressorTest, SixteenBitSamplesAreLittleEndian) {
  Feed(16, Bytes{0xE8, 0x03, 0x9C, 0xFF, 0x00, 0x80});  // 1000, -100, -32768
  EXPECT_EQ(Convert(), kOk);
  EXPECT_EQ(Convert(), ErrNoOutput);
  EXPECT_EQ(output.written, (Bytes{0xCE, 0x72, 0x02}));
}

TEST_F(CompressorTest, OddByteAtTheEndOfTheDataIsDropped) {
  Feed(16, reference::PatternBytes(4097));
  EXPECT_EQ(Convert(), kOk);
  EXPECT_EQ(output.written.size(), 0u);  // 2048 codes pending
  EXPECT_EQ(Convert(), kOk);             // writes them; the odd byte gives nothing
  EXPECT_EQ(output.written.size(), 2048u);
  EXPECT_EQ(Convert(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::EncodeLinear16(source.data));
}

// Reads that end inside a sample must not shift the samples after them.
class CompressorSplitReadTest : public CompressorTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(CompressorSplitReadTest, SamplesSplitAcrossReadsAreCodedWhole) {
  const Bytes input = reference::PatternBytes(70001);
  Feed(16, input);
  // Covers the first 200 reads. All the sizes are odd, so each of these full-length reads switches
  // between ending on a sample boundary and ending inside a sample.
  for (int i = 0; i < 200; ++i) source.readScript.push_back(ByteStreamDouble::Accept(GetParam()));

  // ConvertToEnd gives up after 1000 calls, so the last result has to be checked before the output
  // means anything.
  const std::vector<QelResult> results = ConvertToEnd();
  ASSERT_EQ(results.back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::EncodeLinear16(input));
}

INSTANTIATE_TEST_SUITE_P(ReadSizes, CompressorSplitReadTest, testing::Values(1u, 3u, 777u, 4097u, 32767u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "Reads" + std::to_string(info.param);
                         });

TEST_F(CompressorTest, SplitSampleWaitsThroughAnEmptyRead) {
  const Bytes input = {0xE8, 0x03, 0x9C, 0xFF, 0x00, 0x80};
  Feed(16, input);
  // The first read ends after 0x9C, the low byte of -100. That byte has to survive both the empty
  // read and the failed one until 0xFF arrives to complete it.
  source.readScript = {ByteStreamDouble::Accept(3), ByteStreamDouble::Accept(0), ByteStreamDouble::Fail(kStreamFault)};
  EXPECT_EQ(Convert(), kOk);  // one sample coded, half of the next carried
  EXPECT_EQ(Convert(), kOk);  // writes it; the empty read changes nothing
  EXPECT_EQ(Convert(), kStreamFault);
  EXPECT_EQ(Convert(), kOk);
  EXPECT_EQ(Convert(), ErrNoOutput);
  EXPECT_EQ(output.written, (Bytes{0xCE, 0x72, 0x02}));
}

// The end of the data ends the sample it split: a source that goes on after it (a
// stream that grew) starts a new sample, not the second half of the old one.
TEST_F(CompressorTest, HalfSampleBeforeTheEndOfDataIsNotCarriedIntoTheNextData) {
  Feed(16, Bytes{0xE8, 0x03, 0x77});  // 1000, then half a sample
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  ASSERT_EQ(output.written, (Bytes{0xCE}));
  // If 0x77 were still held, it would pair with 0x9C and leave 0xFF over, so the second code would
  // be wrong.
  source.data.insert(source.data.end(), {0x9C, 0xFF});  // -100
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, (Bytes{0xCE, 0x72}));
}

TEST_F(CompressorTest, PartialWriteKeepsTheRestAndHoldsUpCoding) {
  const Bytes input = reference::PatternBytes(10000);
  Feed(8, input);
  // The short writes leave 4096 - 1000 = 3096 codes and then 2596. While any are left the filter
  // codes nothing more, since the rest must go out before newer codes.
  output.writeScript = {ByteStreamDouble::Accept(1000), ByteStreamDouble::Accept(500)};

  EXPECT_EQ(Convert(), kOk);
  EXPECT_EQ(output.written.size(), 1000u);
  EXPECT_EQ(Convert(), kOk);  // only writes: 500 of the 3096 left
  EXPECT_EQ(output.writeRequests, (std::vector<uint32_t>{4096, 3096}));
  EXPECT_EQ(source.readRequests.size(), 1u);
  EXPECT_EQ(Convert(), kOk);  // the other 2596 go, then the next block is coded and written
  EXPECT_EQ(output.writeRequests, (std::vector<uint32_t>{4096, 3096, 2596, 4096}));

  const std::vector<QelResult> results = ConvertToEnd();
  EXPECT_EQ(results.back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::EncodeLinear8(input));
}

// ErrEndOfData from the output is handled differently at the two places that flush. After coding
// it is turned into success because output is pending; at the start of a call it is returned. All
// 4096 codes are offered again each time.
TEST_F(CompressorTest, EndOfDataFromTheOutputOnAFullBufferLeavesItPending) {
  const Bytes input = reference::PatternBytes(5000);
  Feed(8, input);
  output.writeScript = {ByteStreamDouble::Fail(ErrEndOfData), ByteStreamDouble::Fail(ErrEndOfData)};
  output.doneOnFailure = 77;  // must not count as written

  EXPECT_EQ(Convert(), kOk);           // the step's flush: pending output makes it 0
  EXPECT_EQ(Convert(), ErrEndOfData);  // the same answer to the flush at the start
  EXPECT_EQ(output.written.size(), 0u);
  EXPECT_EQ(Convert(), kOk);  // writes them and codes the last 904, which stay pending
  EXPECT_EQ(output.writeRequests, (std::vector<uint32_t>{4096, 4096, 4096}));

  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::EncodeLinear8(input));
}

TEST_F(CompressorTest, WriteFailureIsReturnedAndKeepsEverythingPending) {
  const Bytes input = reference::PatternBytes(6000);
  Feed(16, input);
  // Leaves 2048 codes pending, so the scripted failure hits the flush at the start of the next
  // call, before any coding.
  EXPECT_EQ(Convert(), kOk);
  output.writeScript = {ByteStreamDouble::Fail(kStreamFault)};
  EXPECT_EQ(Convert(), kStreamFault);
  EXPECT_EQ(source.readRequests.size(), 1u);  // nothing coded after the failure
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::EncodeLinear16(input));
}

// Exactly one full buffer, so the failed write happens in the call that coded it. Unlike
// ErrEndOfData, this fault is passed on even though the codes stay pending.
TEST_F(CompressorTest, FailedFlushOfAFullEightBitBufferIsReturned) {
  const Bytes input = reference::PatternBytes(4096);
  Feed(8, input);
  output.writeScript = {ByteStreamDouble::Fail(kStreamFault)};
  EXPECT_EQ(Convert(), kStreamFault);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::EncodeLinear8(input));
}

TEST_F(CompressorTest, ReadFailureIsReturnedAndChangesNothing) {
  const Bytes input = reference::PatternBytes(3000);
  Feed(8, input);
  source.readScript = {ByteStreamDouble::Fail(kStreamFault)};
  source.doneOnFailure = 1234;  // must not count as read
  EXPECT_EQ(Convert(), kStreamFault);
  // Nothing was pending before the failed read, and the count reported with the failure must not
  // turn into coded bytes.
  EXPECT_EQ(output.writeRequests.size(), 0u);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::EncodeLinear8(input));
}

TEST_F(CompressorTest, EmptyReadProducesNothingAndSucceeds) {
  Feed(8, Bytes(100, 200));
  source.readScript = {ByteStreamDouble::Accept(0)};
  EXPECT_EQ(Convert(), kOk);
  // This call does read and code the 100 bytes, but they don't fill the buffer, so the output
  // stays empty until the third call.
  EXPECT_EQ(Convert(), kOk);
  EXPECT_EQ(output.written.size(), 0u);
  EXPECT_EQ(Convert(), ErrNoOutput);
  EXPECT_EQ(output.written.size(), 100u);
}

TEST_F(CompressorTest, SetupDropsPendingOutputAndTheRestOfTheRead) {
  const Bytes input = reference::PatternBytes(40000);
  Feed(16, input);
  EXPECT_EQ(Convert(), kOk);  // reads 32768, 2048 codes pending
  // Drops the 2048 pending codes and also the 28672 bytes already read but not yet coded.
  SetUpBits(16);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  // Only the second read, of the last 7232 bytes, reaches the output.
  EXPECT_EQ(output.written, reference::EncodeLinear16(Bytes(input.begin() + 32768, input.end())));
}

TEST_F(CompressorTest, SetupDropsACarriedHalfSample) {
  // With 0x11 still carried, the samples would pair up as 0x11 0xE8 and leave 0x03 over. Dropping
  // it lets 0xE8 0x03 be read as 1000, code 0xCE.
  Feed(16, Bytes{0x11, 0xE8, 0x03});
  source.readScript = {ByteStreamDouble::Accept(1)};
  EXPECT_EQ(Convert(), kOk);  // 0x11 carried
  SetUpBits(16);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, (Bytes{0xCE}));
}

TEST_F(CompressorTest, FailedSetupReturnsTheDictionaryResultAndKeepsState) {
  const Bytes input = reference::PatternBytes(6000);
  Feed(16, input);
  EXPECT_EQ(Convert(), kOk);
  MemoryValueDict empty;
  empty.missingResult = kDictFault;
  // The width lookup fails before anything is reset, so the pending codes, the unread rest and the
  // 16-bit width all stay in force.
  EXPECT_EQ(filter->Setup(0, 0, &empty, 0), kDictFault);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::EncodeLinear16(input));  // still 16-bit, nothing dropped
  EXPECT_EQ(empty.getKeys, (std::vector<std::string>{"SoundFormat_iBitsPerSample"}));
  EXPECT_TRUE(empty.Balanced());
}

TEST_F(CompressorTest, SetupChangesTheWidth) {
  // As one 16-bit sample these bytes are -32768 and would give the single code 0x02; two codes
  // prove that the new width is in use.
  Feed(16, Bytes{0x00, 0x80});
  SetUpBits(8);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, (Bytes{0x02, 0xFF}));  // bytes 0 and 128 as 8-bit samples
}

TEST_F(CompressorTest, SetupWithoutADictionaryIsABadParameter) {
  EXPECT_EQ(filter->Setup(0, 0, nullptr, 0), ErrBadParameter);
}

TEST_F(CompressorTest, ConvertWithoutOutputFailsWhenItMustWriteAndLosesNothing) {
  const Bytes input = reference::PatternBytes(4096 + 100);
  Feed(8, input);
  // The codes are made before the missing output is noticed, so they must be kept. The second call
  // stops at its opening flush, which is why the source is read only once.
  EXPECT_EQ(ConvertTo(nullptr), ErrBadParameter);  // a full buffer to flush
  EXPECT_EQ(ConvertTo(nullptr), ErrBadParameter);  // still pending
  EXPECT_EQ(source.readRequests.size(), 1u);
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::EncodeLinear8(input));
}

TEST_F(CompressorTest, ConvertWithoutOutputSucceedsWhenNothingIsWritten) {
  const Bytes input = reference::PatternBytes(100);
  Feed(16, input);
  EXPECT_EQ(ConvertTo(nullptr), kOk);  // 50 codes pending, nothing to write yet
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::EncodeLinear16(input));
}

TEST_F(CompressorTest, ConvertWithoutSourceIsABadParameter) {
  SetUpBits(8);
  // Calls the filter directly because the harness always passes its own source; the output's
  // reference check is therefore repeated by hand.
  EXPECT_EQ(filter->Convert(nullptr, &output), ErrBadParameter);
  EXPECT_TRUE(output.Balanced());
}

TEST_F(CompressorTest, OverReportingStreamsAreTakenAtTheCountAsked) {
  const Bytes input = reference::PatternBytes(5000);
  Feed(8, input);
  // For a block of 4096 the output claims 4106. Taken as given, that would bring the pending count
  // below zero.
  output.overReport = 10;  // claims 10 bytes more than offered
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  EXPECT_EQ(output.written, reference::EncodeLinear8(input));
}

TEST_F(CompressorTest, OverReportingSourceNeverRunsPastTheBuffer) {
  // Two full reads of 32768 bytes. An extra 1000 bytes believed on either would add codes that the
  // reference doesn't have.
  const Bytes input = reference::PatternBytes(65536);
  Feed(8, input);
  source.overReport = 1000;
  EXPECT_EQ(ConvertToEnd().back(), ErrNoOutput);
  // Each full read counts as the 32768 bytes asked for, whatever the source claimed.
  EXPECT_EQ(output.written, reference::EncodeLinear8(input));
}

TEST_F(CompressorTest, OperationsWithoutWork) {
  MemoryValueDict dict;
  EXPECT_EQ(filter->CheckFormat(&dict), E_NOTIMPL);
  EXPECT_EQ(filter->ReservedOperation(1, 2, 3, 4), E_NOTIMPL);
  EXPECT_EQ(filter->ReleaseOutput(0, 0), kOk);
  EXPECT_EQ(filter->Finish(), kOk);
  // CheckFormat must refuse without looking anything up in the dictionary.
  EXPECT_TRUE(dict.getKeys.empty());
}

// The filter's table also offers the single-sample encoder; it gives the same codes as the stream
// path and needs no Setup first.
TEST_F(CompressorTest, EncodeSampleSlotCodesOneSample) {
  EXPECT_EQ(filter->EncodeSample(1000, kExponentTable), 0xCE);
  EXPECT_EQ(filter->EncodeSample(-32768, kExponentTable), 0x02);
}

}  // namespace
