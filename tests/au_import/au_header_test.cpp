// The AU header as ParseHeader (slot 7 of the stream reader) reads it into a record.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/au_import/stream_reader_fixture.h"

namespace {

constexpr uint32_t kLittleEndianMagic = 0x646E732E;  // ".snd" written least significant byte first
// Made-up ids, different from each other and from NullId, so a record shows which one was written:
// this one gets registered for code 4, the next is what a failed lookup leaves behind.
constexpr ClassId kOtherCompressor = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr ClassId kLeftByHost = {0xdeadbeef, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

// Expected values, filled in by position in the case rows. Record fields that must agree share one
// entry here, and ExpectFields checks both against it.
struct Fields {
  int32_t dataOffset;
  int32_t dataSize;  // also iNumBytes
  int32_t frames;    // iTotalFrames and iNumFrames
  int32_t frameRate;
  int32_t bytesPerSecond;
  int32_t bitsPerSample;
  int32_t bytesPerSample;
  int32_t numChannels;
  int32_t bytesPerFrame;
  ClassId compressor;
};

void ExpectFields(const SoundFormat& f, const Fields& e) {
  EXPECT_EQ(f.iDataOffset, e.dataOffset);
  EXPECT_EQ(f.iDataSize, e.dataSize);
  EXPECT_EQ(f.iNumBytes, e.dataSize);
  EXPECT_EQ(f.iTotalFrames, e.frames);
  EXPECT_EQ(f.iNumFrames, e.frames);
  EXPECT_EQ(f.iFrameRate, e.frameRate);
  EXPECT_EQ(f.iBytesPerSecond, e.bytesPerSecond);
  EXPECT_EQ(f.iBitsPerSample, e.bitsPerSample);
  EXPECT_EQ(f.iBytesPerSample, e.bytesPerSample);
  EXPECT_EQ(f.iNumChannels, e.numChannels);
  EXPECT_EQ(f.iBytesPerFrame, e.bytesPerFrame);
  EXPECT_TRUE(f.Compressor == e.compressor);
  EXPECT_TRUE(f.SampleType == AuClassId);
  for (int32_t r : f.iReserved) EXPECT_EQ(r, 0);
  // 0xA5 is the paint laid down before the call, so a write to HostData shows; the fatal check
  // stops at the first changed byte.
  for (uint8_t b : f.HostData) ASSERT_EQ(b, 0xA5) << "HostData is the host's";
}

class AuHeaderTest : public StreamReaderFixture {
 protected:
  // Paints the record before the call, so that fields the parser leaves alone can be told from
  // those it writes. Host settings must be made beforehand, as the parse runs at once.
  QelResult Parse(std::vector<uint8_t> bytes) {
    file.data = std::move(bytes);
    PaintRecord();
    return reader->ParseHeader(&file, nullptr, &record());
  }
};

// ---- Headers that parse -----------------------------------------------------------

struct ParsedCase {
  std::string name;
  std::vector<uint8_t> bytes;
  QelResult result;
  // Checked even when result is a failure: a header whose encoding the host does not know still
  // fills the record.
  Fields fields;
  int32_t lookups;  // LookupCompressorId calls expected
};
// GoogleTest finds this overload by argument-dependent lookup and prints the name rather than a
// dump of the object.
void PrintTo(const ParsedCase& c, std::ostream* os) { *os << c.name; }

std::vector<ParsedCase> ParsedCases() {
  // The same header as the first case, written out byte by byte, most significant first.
  const std::vector<uint8_t> literal = {0x2E, 0x73, 0x6E, 0x64, 0, 0, 0,    24,   0, 0x02, 0xB1, 0x10,
                                        0,    0,    0,    3,    0, 0, 0xAC, 0x44, 0, 0,    0,    2};
  // The numbers follow from the header: 16-bit stereo has 2 x 2 = 4 bytes per frame, so 176400
  // bytes are 44100 frames, and 44100 x 4 = 176400 bytes per second. Quotients drop their
  // fraction: 4003 / 4 gives 1000, and a size of -1 gives -1 frames at one byte per frame but 0 at
  // two. With zero channels the frame size is 0, and the frame count must come out as 0 too.
  return {
      {"Linear16StereoLiteralBytes", literal, kOk, {24, 176400, 44100, 44100, 176400, 16, 2, 2, 4, NullId}, 0},
      {"Linear16Stereo",
       AuFileBytes(kAuMagic, 24, 176400, 3, 44100, 2),
       kOk,
       {24, 176400, 44100, 44100, 176400, 16, 2, 2, 4, NullId},
       0},
      {"MulawWithAnnotation",
       AuFileBytes(kAuMagic, 32, 8000, 1, 8000, 1, CountingBytes(8 + 8000)),
       kOk,
       {32, 8000, 8000, 8000, 8000, 8, 1, 1, 1, UlawClassId},
       1},
      {"Linear8Mono",
       AuFileBytes(kAuMagic, 24, 1000, 2, 8000, 1),
       kOk,
       {24, 1000, 1000, 8000, 8000, 8, 1, 1, 1, NullId},
       0},
      {"OtherEncodingRegistered",
       AuFileBytes(kAuMagic, 24, 1000, 4, 8000, 2),
       kOk,
       {24, 1000, 500, 8000, 16000, 8, 1, 2, 2, kOtherCompressor},
       1},
      {"EncodingZeroUnregistered",
       AuFileBytes(kAuMagic, 24, 1000, 0, 8000, 1),
       ErrFormatNotSupported,
       {24, 1000, 1000, 8000, 8000, 8, 1, 1, 1, kLeftByHost},
       1},
      {"AllBitsDataSize8Bit",
       AuFileBytes(kAuMagic, 24, -1, 2, 8000, 1),
       kOk,
       {24, -1, -1, 8000, 8000, 8, 1, 1, 1, NullId},
       0},
      {"AllBitsDataSize16Bit",
       AuFileBytes(kAuMagic, 24, -1, 3, 8000, 1),
       kOk,
       {24, -1, 0, 8000, 16000, 16, 2, 1, 2, NullId},
       0},
      {"ZeroChannels", AuFileBytes(kAuMagic, 24, 1000, 2, 8000, 0), kOk, {24, 1000, 0, 8000, 0, 8, 1, 0, 0, NullId}, 0},
      {"DataOffsetBelowHeader",
       AuFileBytes(kAuMagic, 8, 1000, 2, 8000, 1),
       kOk,
       {8, 1000, 1000, 8000, 8000, 8, 1, 1, 1, NullId},
       0},
      {"Linear16OddSize",
       AuFileBytes(kAuMagic, 24, 4003, 3, 22050, 2),
       kOk,
       {24, 4003, 1000, 22050, 88200, 16, 2, 2, 4, NullId},
       0},
  };
}

class ParsedHeaderTest : public AuHeaderTest, public ::testing::WithParamInterface<ParsedCase> {};

TEST_P(ParsedHeaderTest, FillsTheRecord) {
  const ParsedCase& c = GetParam();
  // Code 4 becomes known and code 0 stays unknown, so the failing lookup writes kLeftByHost, which
  // the record must keep.
  sound.compressors[4] = kOtherCompressor;
  sound.leftOnFailure = kLeftByHost;

  EXPECT_EQ(Parse(c.bytes), c.result);
  ExpectFields(record(), c.fields);
  EXPECT_EQ(static_cast<int32_t>(sound.lookups.size()), c.lookups);
  EXPECT_EQ(instance.services.createCalls, c.lookups) << "sound services made only to look up a compressor";
  // Exactly the six words were read; the annotation and data were not.
  EXPECT_EQ(file.readRequests, std::vector<uint32_t>(6, 4));
  // Stays at 24 even where the header gives a data offset of 32 or 8: parsing does not seek to the
  // sound.
  EXPECT_EQ(file.position, 24);
}

INSTANTIATE_TEST_SUITE_P(Headers, ParsedHeaderTest, ::testing::ValuesIn(ParsedCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(AuHeaderTest, LookupIsGivenTheCompleteRecordAndWritesItsCompressor) {
  ASSERT_EQ(Parse(AuFileBytes(kAuMagic, 32, 8000, 1, 8000, 1, CountingBytes(8))), kOk);
  ASSERT_EQ(sound.lookups.size(), 1u);
  // The format member is a copy taken during the lookup, while the addresses show that the host
  // was given the caller's record itself and its Compressor field to write to.
  const auto& call = sound.lookups[0];
  EXPECT_EQ(call.zero, 0);
  EXPECT_EQ(call.code, 1);
  EXPECT_EQ(call.formatAddress, &record());
  EXPECT_EQ(call.compressorOut, &record().Compressor);
  // Complete before the host sees it: sample type, sizes, and no compressor yet.
  EXPECT_TRUE(call.format.SampleType == AuClassId);
  EXPECT_TRUE(IsNullId(call.format.Compressor));
  EXPECT_EQ(call.format.iBitsPerSample, 8);
  EXPECT_EQ(call.format.iTotalFrames, 8000);
  EXPECT_EQ(call.format.iDataOffset, 32);
}

// Differs from a failed lookup: there is no host object to write a compressor, so the field keeps
// the NullId set beforehand.
TEST_F(AuHeaderTest, SoundServicesUnavailableLeavesTheRecordFilledWithoutCompressor) {
  instance.services.factories.clear();
  EXPECT_EQ(Parse(AuFileBytes(kAuMagic, 24, 8000, 1, 8000, 1)), ErrClassUnavailable);
  ExpectFields(record(), {24, 8000, 8000, 8000, 8000, 8, 1, 1, 1, NullId});
  EXPECT_TRUE(sound.lookups.empty());
}

TEST_F(AuHeaderTest, HoldsItsOwnReferenceOnTheStreamWhileReading) {
  int32_t refsDuringRead = 0;
  // Counts references from inside a read: 2 is the test's own plus the parser's. One AddRef serves
  // all six reads.
  file.nextRead = [&](uint32_t count, uint32_t) {
    refsDuringRead = file.refs;
    return ByteStreamDouble::Accept(count);
  };
  ASSERT_EQ(Parse(AuFileBytes(kAuMagic, 24, 0, 2, 8000, 1)), kOk);
  EXPECT_EQ(refsDuringRead, 2);
  EXPECT_EQ(file.addRefCalls, 1);
}

// ---- Headers that are refused: the record stays as it was -------------------------

struct RefusedCase {
  std::string name;
  std::vector<uint8_t> bytes;
  QelResult result;
  size_t reads;  // Read calls made before giving up
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> FirstBytes(std::vector<uint8_t> v, size_t n) {
  v.resize(n);
  return v;
}

std::vector<uint8_t> LittleEndianHeader() {
  std::vector<uint8_t> v = AuFileBytes(kAuMagic, 24, 8000, 1, 8000, 1);
  // Reverses each four-byte word by swapping its outer and inner pairs, so 2E 73 6E 64 becomes 64
  // 6E 73 2E.
  for (size_t i = 0; i < v.size(); i += 4) std::swap(v[i], v[i + 3]), std::swap(v[i + 1], v[i + 2]);
  return v;
}

// The magic is judged after all six words are read, hence 6 reads for a wrong one. A short file
// stops at the read that comes up short: 3 bytes fail the first, 20 leave nothing for the sixth,
// and 23 leave it 3 bytes of 4.
std::vector<RefusedCase> RefusedCases() {
  const std::vector<uint8_t> good = AuFileBytes(kAuMagic, 24, 8000, 2, 8000, 1, CountingBytes(100));
  const std::vector<uint8_t> wrong = AuFileBytes(0x2E736E65, 24, 8000, 2, 8000, 1, CountingBytes(100));
  return {
      {"WrongMagic", wrong, ErrBadFileFormat, 6},
      {"LittleEndianMagic", LittleEndianHeader(), ErrBadFileFormat, 6},
      {"ZeroMagic", AuFileBytes(0, 24, 8000, 2, 8000, 1), ErrBadFileFormat, 6},
      {"EmptyFile", {}, ErrEndOfData, 1},
      {"ThreeBytes", FirstBytes(good, 3), ErrEndOfData, 1},
      {"FiveWords", FirstBytes(good, 20), ErrEndOfData, 6},
      {"OneByteShortOfHeader", FirstBytes(good, 23), ErrEndOfData, 6},
      // Too short to be read whole: the read failure wins over the wrong magic.
      {"ShortWithWrongMagic", FirstBytes(wrong, 20), ErrEndOfData, 6},
  };
}

class RefusedHeaderTest : public AuHeaderTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedHeaderTest, LeavesTheRecordUntouched) {
  const RefusedCase& c = GetParam();
  EXPECT_EQ(Parse(c.bytes), c.result);
  EXPECT_TRUE(RecordIsPainted());
  EXPECT_EQ(file.readRequests.size(), c.reads);
  EXPECT_TRUE(sound.lookups.empty());
}

INSTANTIATE_TEST_SUITE_P(Headers, RefusedHeaderTest, ::testing::ValuesIn(RefusedCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(AuHeaderTest, ReadFailureIsReturnedUnchangedAndStopsReading) {
  // The index is zero-based: two reads succeed, the third fails, and no fourth follows.
  file.readScript = ByteStreamDouble::FailAt(2, kInjectedFailure);
  EXPECT_EQ(Parse(AuFileBytes(kAuMagic, 24, 8000, 2, 8000, 1)), kInjectedFailure);
  EXPECT_TRUE(RecordIsPainted());
  EXPECT_EQ(file.readRequests.size(), 3u);
}

}  // namespace
