/*
 * Tests the export of a sound as an AU file, with doubles in place of the host's sound services,
 * converter, handle memory and target stream. A test first sets up the doubles, with Convert
 * giving the format the converter declares and the bytes it holds, then runs Write and looks at
 * what the target took and what the doubles were asked. The tests fix an order: format, converter
 * and compressor code come first, then the 24 bytes of header, then the transfer buffer, then the
 * copy. So an early failure leaves the target untouched, and a later one leaves the part of the
 * file already written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/au_export/export_fixture.h"

namespace {

using WriteAuFileTest = ExportFixture;

TEST_F(WriteAuFileTest, MulawExampleHeaderBytesThenDataUnchanged) {
  // The received sound has 8000 bytes and the converted one 4000; the header has to state the
  // converted size.
  sound.sourceFormat = LinearFormat(8000, 16, 8000, 1);
  const std::vector<uint8_t> data = Pattern(4000);
  Convert(MulawFormat(4000, 8000, 1), data);
  sound.compressorCode = 1;

  ASSERT_EQ(Write(), kOk);

  // Big-endian words: the magic, the data offset 0x18 = 24, the size 0x0FA0 = 4000, encoding 1,
  // the rate 0x1F40 = 8000 and one channel.
  const std::vector<uint8_t> expected = {0x2E, 0x73, 0x6E, 0x64, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x0F, 0xA0,
                                         0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x1F, 0x40, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(Header(), expected);
  // Six header words, each its own Write of 4 bytes, then one Write per read.
  EXPECT_EQ(target.writeSizes, (std::vector<uint32_t>{4, 4, 4, 4, 4, 4, 4000}));
  EXPECT_EQ(DataWritten(), data);
  EXPECT_EQ(sound.compressorLookedUp, UlawClassId);
  EXPECT_EQ(sound.familyLookedUp, AuClassId);
}

// Two kinds of target: one that takes everything and never sets the count written,
// and one that takes only a few bytes of each Write. The first gets each piece
// offered once; the second gets the rest of each piece offered again. Both end up
// with the whole file.
struct TargetKind {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  std::string name;
  bool leavesCountUnset;
  uint32_t takesAtMost;  // per Write; 0: all of it
};
void PrintTo(const TargetKind& k, std::ostream* os) { *os << k.name; }

class TargetKindTest : public WriteAuFileTest, public ::testing::WithParamInterface<TargetKind> {
 protected:
  void ScriptTarget() {
    target.leavesWriteCountUnset = GetParam().leavesCountUnset;
    if (GetParam().takesAtMost == 0) return;
    // The script must outlast the export: the longest case here, 6000 bytes and the header at
    // three bytes a Write, takes about 2000 answers.
    for (int i = 0; i < 20000; ++i) target.writeScript.push_back(ByteStreamDouble::Accept(GetParam().takesAtMost));
  }
  // Offers expected from pieces of the given sizes, each re-offered as the target takes at most its limit.
  std::vector<uint32_t> Offers(const std::vector<uint32_t>& pieces) const {
    // With a limit of 3, a piece of 4 is offered as 4 and then 1; with 1000, a piece of 4000 is
    // offered as 4000, 3000, 2000 and 1000. Without a limit each piece is offered once.
    std::vector<uint32_t> offers;
    const uint32_t limit = GetParam().takesAtMost;
    for (uint32_t left : pieces) {
      for (;;) {
        offers.push_back(left);
        if (limit == 0 || left <= limit) break;
        left -= limit;
      }
    }
    return offers;
  }
};

TEST_P(TargetKindTest, MulawFileComesOutWhole) {
  sound.sourceFormat = LinearFormat(8000, 16, 8000, 1);
  const std::vector<uint8_t> data = Pattern(4000);
  Convert(MulawFormat(4000, 8000, 1), data);
  sound.compressorCode = 1;
  ScriptTarget();

  ASSERT_EQ(Write(), kOk);

  EXPECT_EQ(Header(), HeaderBytes(4000, 1, 8000, 1));
  EXPECT_EQ(DataWritten(), data);
  // Compares the sizes asked for, not those taken, so a remainder that is lost or offered twice
  // shows up here.
  EXPECT_EQ(target.writeRequests, Offers({4, 4, 4, 4, 4, 4, 4000}));
}

TEST_P(TargetKindTest, Linear16FileWithSilenceComesOutWhole) {
  sound.sourceFormat = LinearFormat(6000, 16, 8000, 1);
  Convert(LinearFormat(6000, 16, 8000, 1), {0x34, 0x12, 0x78, 0x56});  // ends 5996 bytes early
  ScriptTarget();

  ASSERT_EQ(Write(), kOk);

  std::vector<uint8_t> expected(6000, 0x00);
  expected[0] = 0x12, expected[1] = 0x34, expected[2] = 0x56, expected[3] = 0x78;
  EXPECT_EQ(Header(), HeaderBytes(6000, 3, 8000, 1));
  EXPECT_EQ(DataWritten(), expected);
  // After the six header words come the 4 bytes the converter had, then 5996 bytes of silence in
  // pieces of at most 2048: 2048 + 2048 + 1900.
  EXPECT_EQ(target.writeRequests, Offers({4, 4, 4, 4, 4, 4, 4, 2048, 2048, 1900}));
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetKindTest,
                         ::testing::Values(TargetKind{"LeavesCountUnset", true, 0},
                                           TargetKind{"TakesThreeBytesAWrite", false, 3},
                                           TargetKind{"TakesAKilobyteAWrite", false, 1000}),
                         [](const auto& info) { return info.param.name; });

// A target that claims one byte more than each Write offered took all of it and no
// more: nothing is offered twice, and nothing past the data is offered at all.
TEST_F(WriteAuFileTest, TargetClaimingMoreThanOfferedIsTakenToHaveTakenTheOffer) {
  sound.sourceFormat = LinearFormat(8000, 16, 8000, 1);
  const std::vector<uint8_t> data = Pattern(4000);
  Convert(MulawFormat(4000, 8000, 1), data);
  sound.compressorCode = 1;
  target.overReport = 1;

  ASSERT_EQ(Write(), kOk);

  // A writer that believed the extra byte would count too far and leave the file short.
  EXPECT_EQ(target.written.size(), 24u + 4000u);
  EXPECT_EQ(target.writeRequests, (std::vector<uint32_t>{4, 4, 4, 4, 4, 4, 4000}));
  EXPECT_EQ(Header(), HeaderBytes(4000, 1, 8000, 1));
  EXPECT_EQ(DataWritten(), data);
}

TEST_F(WriteAuFileTest, ConverterIsAskedForTheReceivedSoundShapedByTheExportOptions) {
  // Rate and channels differ from those of the converted format below, so the checks can tell
  // which format reached the converter.
  sound.sourceFormat = LinearFormat(2000, 16, 22050, 2);
  Convert(MulawFormat(500), Pattern(500));

  ASSERT_EQ(Write(), kOk);

  // The call hands over a reference. It is kept until the comparison is done and then given back,
  // as the fixture checks the balance after each test.
  IQelValueDict* options = nullptr;
  ASSERT_EQ(writer->GetExportOptions(&options), kOk);
  EXPECT_EQ(sound.dictGivenToDictToFormat, &formatDict);
  EXPECT_EQ(sound.streamGivenToConverter, &received);
  EXPECT_EQ(sound.familyGivenToConverter, AuClassId);
  EXPECT_EQ(sound.optionsGivenToConverter, options);
  EXPECT_TRUE(sound.converterGivenSameRecord);
  EXPECT_EQ(sound.formatGivenToConverter.iFrameRate, 22050);
  EXPECT_EQ(sound.formatGivenToConverter.iNumChannels, 2);
  options->Release();
  EXPECT_TRUE(received.readRequests.empty());  // only the host's converter reads it
}

// A converted format and the encoding word its header must carry: 2 for 8-bit linear, 3 for 16-bit
// linear, and for a compressed sound the code the sound services give.
struct EncodingCase {
  const char* name;
  SoundFormat format;
  int32_t compressorCode;
  uint32_t encoding;
};

class EncodingTest : public ExportFixture, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(EncodingTest, HeaderDeclaresTheConvertedSound) {
  const EncodingCase& c = GetParam();
  sound.compressorCode = c.compressorCode;
  // The converter holds exactly the declared size, so neither filling nor an early end comes into
  // play.
  Convert(c.format, Pattern(static_cast<size_t>(c.format.iDataSize)));

  ASSERT_EQ(Write(), kOk);

  EXPECT_EQ(Header(),
            HeaderBytes(static_cast<uint32_t>(c.format.iDataSize), c.encoding,
                        static_cast<uint32_t>(c.format.iFrameRate), static_cast<uint32_t>(c.format.iNumChannels)));
  // A linear sound has a null compressor id, and its encoding comes from the sample width without
  // a lookup.
  EXPECT_EQ(sound.lookupCalls, IsNullId(c.format.Compressor) ? 0 : 1);
}

// Code 27 with six channels shows that a compressor's code goes into the header as it is, with no
// need for the writer to know it.
INSTANTIATE_TEST_SUITE_P(ByFormat, EncodingTest,
                         ::testing::Values(EncodingCase{"linear8", LinearFormat(100, 8, 11025, 1), 0, 2},
                                           EncodingCase{"linear16", LinearFormat(400, 16, 44100, 2), 0, 3},
                                           EncodingCase{"mulaw", MulawFormat(300, 8000, 1), 1, 1},
                                           EncodingCase{"otherCompressor", MulawFormat(300, 48000, 6), 27, 27}),
                         [](const ::testing::TestParamInfo<EncodingCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(WriteAuFileTest, Linear8BitSamplesHaveTheirTopBitFlipped) {
  // Host samples of 8 bits are unsigned with silence at 0x80, those of an AU file are signed with
  // silence at 0. So 0x80 becomes 0x00, 0xFF becomes 0x7F and 0x00 becomes 0x80.
  Convert(LinearFormat(3, 8), {0x80, 0xFF, 0x00});
  ASSERT_EQ(Write(), kOk);
  EXPECT_EQ(DataWritten(), (std::vector<uint8_t>{0x00, 0x7F, 0x80}));
}

TEST_F(WriteAuFileTest, Linear16BitSamplesAreByteSwapped) {
  // The host's low byte comes first and the file's high byte does: the sample 0x1234 arrives as 34
  // 12 and leaves as 12 34.
  Convert(LinearFormat(4, 16), {0x34, 0x12, 0xFF, 0x80});
  ASSERT_EQ(Write(), kOk);
  EXPECT_EQ(DataWritten(), (std::vector<uint8_t>{0x12, 0x34, 0x80, 0xFF}));
}

TEST_F(WriteAuFileTest, Linear16BitReadGoesOutInChunksOf1024Samples) {
  const std::vector<uint8_t> data = Pattern(5000);
  Convert(LinearFormat(5000, 16), data);
  ASSERT_EQ(Write(), kOk);
  EXPECT_EQ(converter.readRequests, (std::vector<uint32_t>{5000}));
  // One read of 5000 bytes leaves in pieces of 1024 samples, 2048 bytes each, and the last piece
  // has the 904 left over.
  EXPECT_EQ(DataWriteSizes(), (std::vector<uint32_t>{2048, 2048, 904}));
  EXPECT_EQ(DataWritten(), Swapped(data));
}

TEST_F(WriteAuFileTest, TransferBufferIsAtMostOneMebibyte) {
  const std::vector<uint8_t> data = Pattern(3000000);
  Convert(MulawFormat(3000000), data);
  ASSERT_EQ(Write(), kOk);
  EXPECT_EQ(memory.allocSizes, (std::vector<uint32_t>{1048576}));
  // The last read asks only for what is still due: 3000000 - 2 * 1048576 = 902848.
  EXPECT_EQ(converter.readRequests, (std::vector<uint32_t>{1048576, 1048576, 902848}));
  EXPECT_EQ(DataWritten(), data);
}

TEST_F(WriteAuFileTest, RefusedBlockIsHalvedUntilGranted) {
  memory.largestGranted = 524288;
  const std::vector<uint8_t> data = Pattern(3000000);
  Convert(MulawFormat(3000000), data);
  ASSERT_EQ(Write(), kOk);
  EXPECT_EQ(memory.allocSizes, (std::vector<uint32_t>{1048576, 524288}));
  // The smaller block also bounds each read: five of 524288 leave 3000000 - 2621440 = 378560 for
  // the sixth.
  EXPECT_EQ(converter.readRequests, (std::vector<uint32_t>{524288, 524288, 524288, 524288, 524288, 378560}));
  EXPECT_EQ(DataWritten(), data);
}

TEST_F(WriteAuFileTest, SmallSoundGetsABufferOfItsOwnSize) {
  memory.largestGranted = 100;
  Convert(LinearFormat(1000, 8), Pattern(1000));
  ASSERT_EQ(Write(), kOk);
  // The first request is the sound's size and not the one-mebibyte limit. Halving rounds down, so
  // 125 is followed by 62, the first size within the 100 granted.
  EXPECT_EQ(memory.allocSizes, (std::vector<uint32_t>{1000, 500, 250, 125, 62}));
  EXPECT_EQ(converter.readRequests.front(), 62u);
  EXPECT_EQ(DataWritten().size(), 1000u);
}

TEST_F(WriteAuFileTest, NoBlockDownToOneByteIsOutOfMemoryAfterTheHeader) {
  memory.largestGranted = 0;
  Convert(LinearFormat(3000000, 16), Pattern(3000000));
  EXPECT_EQ(Write(), ErrOutOfMemory);
  // 1048576 is 2 to the 20th, so halving it down to 1 makes 21 requests.
  EXPECT_EQ(memory.allocSizes.size(), 21u);  // 1048576 halved down to 1
  EXPECT_EQ(memory.allocSizes.back(), 1u);
  // The block is asked for after the header has gone out, so the header stays in the target.
  EXPECT_EQ(target.written.size(), 24u);
  EXPECT_TRUE(converter.readRequests.empty());
}

TEST_F(WriteAuFileTest, LockGivingNoAddressIsOutOfMemoryAndTheBlockIsFreed) {
  memory.lockGivesNull = true;
  Convert(LinearFormat(100, 8), Pattern(100));
  EXPECT_EQ(Write(), ErrOutOfMemory);
  // The block was granted but never locked: it has to be freed, and an unlock would have no lock
  // to match.
  EXPECT_EQ(memory.freeCalls, 1);
  EXPECT_EQ(memory.unlockCalls, 0);
  EXPECT_TRUE(converter.readRequests.empty());
}

TEST_F(WriteAuFileTest, EmptySoundIsTheHeaderAlone) {
  Convert(LinearFormat(0, 16), {});
  EXPECT_EQ(Write(), kOk);
  // The size word is 0 and the other words are as usual. With no data due, neither a buffer nor a
  // read is asked for.
  EXPECT_EQ(target.written, HeaderBytes(0, 3, 8000, 1));
  EXPECT_TRUE(memory.allocSizes.empty());
  EXPECT_TRUE(converter.readRequests.empty());
}

TEST_F(WriteAuFileTest, EarlyEndOfLinearDataIsFilledWithSilence) {
  Convert(LinearFormat(3000, 8), std::vector<uint8_t>(2000, 0x80));  // host silence
  ASSERT_EQ(Write(), kOk);
  const std::vector<uint8_t> written = DataWritten();
  // The 2000 delivered bytes turn from 0x80 to 0x00, and the 1000 filled in are 0x00 too: filling
  // is done in the file's form, not the host's.
  EXPECT_EQ(written, std::vector<uint8_t>(3000, 0x00));
  // The first end of data is final; the converter is not asked again.
  EXPECT_EQ(converter.endOfDataAnswers, 1);
}

TEST_F(WriteAuFileTest, EarlyEndOf16BitDataIsFilledWithSilenceInSwapChunks) {
  const std::vector<uint8_t> data = Pattern(1000);
  Convert(LinearFormat(6000, 16), data);
  ASSERT_EQ(Write(), kOk);
  std::vector<uint8_t> expected = Swapped(data);
  expected.resize(6000, 0x00);
  EXPECT_EQ(DataWritten(), expected);
  // The 1000 bytes that were read go out by themselves, then the 5000 missing ones as 2048 + 2048
  // + 904.
  EXPECT_EQ(DataWriteSizes(), (std::vector<uint32_t>{1000, 2048, 2048, 904}));
}

TEST_F(WriteAuFileTest, EarlyEndOfCompressedDataIsEndOfData) {
  const std::vector<uint8_t> data = Pattern(700);
  Convert(MulawFormat(1000), data);
  // Only linear sound is filled with silence. A compressed sound that ends early fails the export,
  // though its header already declares 1000 bytes and the 700 delivered stay written.
  EXPECT_EQ(Write(), ErrEndOfData);
  EXPECT_EQ(Header(), HeaderBytes(1000, 1, 8000, 1));
  EXPECT_EQ(DataWritten(), data);
}

TEST_F(WriteAuFileTest, WhatAnEndOfDataReadDeliversIsNotWritten) {
  // The second read puts 100 bytes in the buffer but answers ErrEndOfData, so they do not count:
  // 100 converted bytes (0x90 to 0x10) are followed by 200 of silence.
  converter.readScript = {{kOk, 100}, {ErrEndOfData, 100}};
  Convert(LinearFormat(300, 8), std::vector<uint8_t>(300, 0x90));
  ASSERT_EQ(Write(), kOk);
  std::vector<uint8_t> expected(100, 0x10);
  expected.resize(300, 0x00);
  EXPECT_EQ(DataWritten(), expected);
}

TEST_F(WriteAuFileTest, ConverterDeliveringExactlyTheSizeIsNotReadAgain) {
  // The second entry would give 600 bytes, but only 1000 - 600 = 400 are asked for. The copy ends
  // on the declared size, without a further read to find the end.
  converter.readScript = {{kOk, 600}, {kOk, 600}};
  Convert(LinearFormat(1000, 16), Pattern(5000));  // more than due is there to read
  ASSERT_EQ(Write(), kOk);
  EXPECT_EQ(converter.readRequests, (std::vector<uint32_t>{1000, 400}));
  EXPECT_EQ(converter.endOfDataAnswers, 0);
  EXPECT_EQ(DataWritten().size(), 1000u);
}

TEST_F(WriteAuFileTest, ShortReadsAreFollowedUpToTheDeclaredSize) {
  converter.readScript = {{kOk, 10}, {kOk, 250}, {kOk, 1}};
  const std::vector<uint8_t> data = Pattern(300);
  Convert(MulawFormat(300), data);
  ASSERT_EQ(Write(), kOk);
  // Each request is what is still due: 300, then 290, 40 and 39. The script is used up by then,
  // and the fourth read gets the rest.
  EXPECT_EQ(converter.readRequests, (std::vector<uint32_t>{300, 290, 40, 39}));
  EXPECT_EQ(DataWritten(), data);
}

TEST_F(WriteAuFileTest, Odd16BitReadsSplitNoSample) {
  // Three of these four reads have an odd length. The first ends in the middle of a sample, whose
  // first byte must wait for the next read before the pair can be swapped.
  converter.readScript = {{kOk, 3}, {kOk, 1}, {kOk, 3}, {kOk, 5}};
  const std::vector<uint8_t> data = Pattern(12);
  Convert(LinearFormat(12, 16), data);
  ASSERT_EQ(Write(), kOk);
  EXPECT_EQ(DataWritten(), Swapped(data));
  // An odd Write would mean that half a sample went out by itself.
  for (uint32_t size : DataWriteSizes()) EXPECT_EQ(size % 2, 0u);
}

TEST_F(WriteAuFileTest, OddByteAtTheEndOf16BitDataCountsAsShort) {
  const std::vector<uint8_t> data = {0x01, 0x02, 0x03, 0x04, 0x05};
  Convert(LinearFormat(8, 16), data);
  ASSERT_EQ(Write(), kOk);
  // Five of the eight bytes arrive: two whole samples, swapped, and a lone 0x05. That byte is
  // dropped, and silence fills its sample and the last one.
  EXPECT_EQ(DataWritten(), (std::vector<uint8_t>{0x02, 0x01, 0x04, 0x03, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(WriteAuFileTest, ConverterThatKeepsDeliveringNothingEndsTheCopy) {
  // Far more empty reads than the writer may put up with, so one that did not give up would show
  // in the count of reads.
  for (int i = 0; i < 1000; ++i) converter.readScript.push_back({kOk, 0});
  Convert(LinearFormat(500, 8), Pattern(500));
  ASSERT_EQ(Write(), kOk);
  // The bound is loose on purpose: the writer must give up at some point, but the test does not
  // fix after how many reads.
  EXPECT_LT(converter.readRequests.size(), 100u);
  EXPECT_EQ(DataWritten(), std::vector<uint8_t>(500, 0x00));
}

TEST_F(WriteAuFileTest, CompressedConverterThatKeepsDeliveringNothingIsEndOfData) {
  for (int i = 0; i < 1000; ++i) converter.readScript.push_back({kOk, 0});
  Convert(MulawFormat(500), Pattern(500));
  // Giving up counts as an early end, so the linear sound above is filled and this compressed one
  // fails with the header alone written.
  EXPECT_EQ(Write(), ErrEndOfData);
  EXPECT_LT(converter.readRequests.size(), 100u);
  EXPECT_EQ(target.written.size(), 24u);
}

TEST_F(WriteAuFileTest, AFewEmptyReadsDoNotEndTheCopy) {
  // Three empty reads in a row are put up with, and so is another after data has come; the last 50
  // bytes follow once the script is used up.
  converter.readScript = {{kOk, 0}, {kOk, 0}, {kOk, 0}, {kOk, 50}, {kOk, 0}};
  const std::vector<uint8_t> data = Pattern(100);
  Convert(MulawFormat(100), data);
  ASSERT_EQ(Write(), kOk);
  EXPECT_EQ(DataWritten(), data);
}

TEST_F(WriteAuFileTest, ConverterFailureStopsTheCopyAndKeepsWhatWasWritten) {
  // Unlike an end of data, another failure is passed on as it is, and nothing is filled in after
  // the first 100 bytes.
  converter.readScript = {{kOk, 100}, {ErrBadFileFormat, 0}};
  const std::vector<uint8_t> data = Pattern(400);
  Convert(MulawFormat(400), data);
  EXPECT_EQ(Write(), ErrBadFileFormat);
  EXPECT_EQ(DataWritten(), std::vector<uint8_t>(data.begin(), data.begin() + 100));
}

TEST_F(WriteAuFileTest, FailingHeaderWriteKeepsTheWordsBeforeIt) {
  // FailAt counts Writes from 0, so words 0 to 2 are taken, 12 bytes, and the fourth fails.
  target.writeScript = ByteStreamDouble::FailAt(3, ErrOutOfMemory);
  Convert(MulawFormat(400), Pattern(400));
  EXPECT_EQ(Write(), ErrOutOfMemory);
  const std::vector<uint8_t> header = HeaderBytes(400, 1, 8000, 1);
  EXPECT_EQ(target.written, std::vector<uint8_t>(header.begin(), header.begin() + 12));
  EXPECT_TRUE(memory.allocSizes.empty());
}

TEST_F(WriteAuFileTest, FailingDataWriteStopsTheCopy) {
  target.writeScript = ByteStreamDouble::FailAt(7, ErrOutOfMemory);  // the second 16-bit chunk
  Convert(LinearFormat(5000, 16), Pattern(5000));
  EXPECT_EQ(Write(), ErrOutOfMemory);
  // Writes 0 to 5 are the header and Write 6 the first chunk of 2048 bytes, the only one that gets
  // through.
  EXPECT_EQ(DataWritten().size(), 2048u);
}

TEST_F(WriteAuFileTest, FailingSilenceWriteStopsTheCall) {
  // Write 6 takes the 10 bytes the converter had, so Write 7 begins the 90 bytes of silence.
  target.writeScript = ByteStreamDouble::FailAt(7, ErrOutOfMemory);  // the first Write of silence
  Convert(LinearFormat(100, 8), Pattern(10));
  EXPECT_EQ(Write(), ErrOutOfMemory);
  EXPECT_EQ(DataWritten().size(), 10u);
}

TEST_F(WriteAuFileTest, NegativeSizeIsRefusedBeforeAnythingIsWritten) {
  // The size is judged when the converted format is known and before the header, which could not
  // state it.
  Convert(MulawFormat(-1), Pattern(10));
  EXPECT_EQ(Write(), ErrFormatNotSupported);
  EXPECT_TRUE(target.writeSizes.empty());
}

// A sample width the writer must refuse. Bits and bytes have to agree: 8 bits in two bytes is
// refused although 8 bits in one byte is written.
struct WidthCase {
  const char* name;
  int32_t bits;
  int32_t bytes;
};

class UnsupportedWidthTest : public ExportFixture, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(UnsupportedWidthTest, IsRefusedBeforeTheHeader) {
  // A format that would be written, with just its two widths replaced, so that nothing else can
  // cause the refusal.
  SoundFormat f = LinearFormat(600, 8);
  f.iBitsPerSample = GetParam().bits;
  f.iBytesPerSample = GetParam().bytes;
  Convert(f, Pattern(600));
  EXPECT_EQ(Write(), ErrFormatNotSupported);
  EXPECT_TRUE(target.writeSizes.empty());
  EXPECT_TRUE(converter.readRequests.empty());
}

INSTANTIATE_TEST_SUITE_P(Linear, UnsupportedWidthTest,
                         ::testing::Values(WidthCase{"bits24", 24, 3}, WidthCase{"bits32", 32, 4},
                                           WidthCase{"bits12", 12, 1}, WidthCase{"bits0", 0, 0},
                                           WidthCase{"bits8bytes2", 8, 2}),
                         [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

struct EarlyFailureCase {
  const char* name;
  // Points to the member of the sound services double that holds one call's answer, so that one
  // test body can fail each call in turn.
  QelResult ExportSoundServices::*result;
};

class EarlyFailureTest : public ExportFixture, public ::testing::WithParamInterface<EarlyFailureCase> {};

TEST_P(EarlyFailureTest, IsReturnedBeforeAnythingIsWritten) {
  sound.*(GetParam().result) = ErrClassUnavailable;
  Convert(MulawFormat(100), Pattern(100));
  EXPECT_EQ(Write(), ErrClassUnavailable);
  EXPECT_TRUE(target.writeSizes.empty());
  EXPECT_TRUE(memory.allocSizes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    SoundServices, EarlyFailureTest,
    ::testing::Values(EarlyFailureCase{"DictToFormat", &ExportSoundServices::dictToFormatResult},
                      EarlyFailureCase{"NewExportConverter", &ExportSoundServices::converterResult},
                      EarlyFailureCase{"LookupCompressorCode", &ExportSoundServices::lookupCodeResult}),
    [](const ::testing::TestParamInfo<EarlyFailureCase>& info) { return std::string(info.param.name); });

TEST_F(WriteAuFileTest, SoundServicesUnavailableIsReturnedBeforeAnythingIsWritten) {
  // The sound services cannot be made, and the export ends before it needs a converter; that is
  // why Convert is not called here.
  instance.services.factories.clear();
  EXPECT_EQ(Write(), ErrClassUnavailable);
  EXPECT_TRUE(target.writeSizes.empty());
}

TEST_F(WriteAuFileTest, HandleMemoryUnavailableIsReturnedAfterTheHeader) {
  // Handle memory is first needed for the transfer buffer, so the whole header is already out when
  // this fails.
  instance.services.services.clear();
  Convert(MulawFormat(100), Pattern(100));
  EXPECT_EQ(Write(), ErrNoInterface);
  EXPECT_EQ(target.written, HeaderBytes(100, 1, 8000, 1));
}

TEST_F(WriteAuFileTest, MissingStreamOrFormatIsRefusedBeforeAnythingIsWritten) {
  Convert(MulawFormat(100), Pattern(100));
  // Each of the three calls leaves out one thing the export needs: the received stream, its format
  // or the target.
  EXPECT_EQ(writer->WriteAuFile(nullptr, &formatDict, nullptr, &target), ErrBadParameter);
  EXPECT_EQ(writer->WriteAuFile(&received, nullptr, nullptr, &target), ErrBadParameter);
  EXPECT_EQ(writer->WriteAuFile(&received, &formatDict, nullptr, nullptr), ErrBadParameter);
  EXPECT_TRUE(target.writeSizes.empty());
  EXPECT_EQ(instance.services.createCalls, 1);  // only the writer's construction
}

TEST_F(WriteAuFileTest, CleanUpGoesInOrder) {
  Convert(MulawFormat(100), Pattern(100));
  // The doubles share one log, which gives the order of calls across objects. It is set after
  // Convert and before Write, so that it holds the export's calls.
  memory.log = &log;
  sound.log = &log;
  converter.log = &log;
  target.log = &log;
  converter.name = "converter";
  for (MemoryValueDict& d : sound.dicts) d.log = &log;

  ASSERT_EQ(Write(), kOk);

  // The lock is the last thing taken, so what follows it is the copy and then the clean-up. Data
  // Writes fall in that stretch too and are left out below.
  auto from = std::find(log.begin(), log.end(), "memory.LockHandle");
  ASSERT_NE(from, log.end());
  std::vector<std::string> cleanUp;
  for (auto it = from + 1; it != log.end(); ++it)
    if (*it != "target.Write") cleanUp.push_back(*it);
  // The block is unlocked before it is freed, and freed before the memory service that owns it is
  // released. The target goes last.
  EXPECT_EQ(cleanUp,
            (std::vector<std::string>{"memory.UnlockHandle", "memory.FreeHandle", "memory.Release", "sound.Release",
                                      "options0.Release", "converter.Release", "target.Release"}));
}

TEST_F(WriteAuFileTest, EveryPathGivesBackWhatItTook) {
  // The fixture checks the balance after each test; this one runs several exports on
  // one writer, failing at different steps, and checks in between too.
  Convert(MulawFormat(100), Pattern(100));
  EXPECT_EQ(Write(), kOk);
  // The first export read the converter to its end; it is put back to the start so that the next
  // one has data again.
  converter.position = 0;
  target.writeScript = ByteStreamDouble::FailAt(6, ErrOutOfMemory);  // in the second export
  EXPECT_EQ(Write(), ErrOutOfMemory);
  converter.position = 0;
  // The third export gets its block but no address for it, so this failure comes from the lock and
  // not from a Write, though the answer is the same.
  memory.lockGivesNull = true;
  EXPECT_EQ(Write(), ErrOutOfMemory);
  EXPECT_TRUE(converter.Balanced());
  EXPECT_TRUE(memory.Balanced());
  // Covers the block that was granted and could not be locked, which a count of references would
  // not show.
  EXPECT_EQ(memory.LiveHandles(), 0u);
  EXPECT_TRUE(target.Balanced());
  EXPECT_TRUE(sound.Balanced());
}

}  // namespace
