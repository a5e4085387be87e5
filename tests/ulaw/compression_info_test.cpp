/*
 * Checks how the ulaw compression info object rewrites a sound format record when a format turns
 * compressed or uncompressed. The fixture builds the object on a test instance and provides
 * RecordSoundServices, a double that stands in for the dictionary. The object gets its record
 * through DictToFormat, changes it and hands it back through FormatToDict. Rewrite() runs that
 * path once and checks the call order, the dictionary passed and the reference counts, which
 * leaves the parameterised tests to compare fields. The failure tests make one of the two service
 * calls fail and check where the path stops.
 */
#include "ulaw/compression_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/class_hooks.h"
#include "tests/support/memory_value_dict.h"
#include "tests/support/test_instance.h"

namespace {

// Failed() must hold for this value, otherwise the double would carry on and copy the record. The
// tests expect it back unchanged from the object under test.
constexpr QelResult kServicesFault = static_cast<QelResult>(0x80047003u);
// The compressor that each made record starts with; the rewrite tests expect UlawClassId or NullId
// in its place.
constexpr ClassId kSomeCompressor = {0xAAAA5555, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// Sound services whose "dictionary" is one record: DictToFormat hands out `record`,
// FormatToDict stores into `stored`. Each can be made to fail.
class RecordSoundServices final : public Counted<IQelSoundServices> {
 public:
  SoundFormat record = {};
  SoundFormat stored = {};
  // Tells a stored record from the zeroed initial one, since the content of `stored` alone can't
  // show that FormatToDict got as far as writing it.
  bool storedSet = false;
  QelResult dictToFormatResult = kOk;
  QelResult formatToDictResult = kOk;
  // Names of the operations in the order they were called, failed ones included. The tests compare
  // the whole list, so an extra, missing or swapped call shows up.
  std::vector<std::string> calls;
  IQelValueDict* dictGiven = nullptr;    // DictToFormat's argument
  IQelValueDict* dictRefHeld = nullptr;  // what FormatToDict's dictRef pointed to

  QelResult QEL_CALL NewDict(IQelValueDict**) override { return Unexpected("NewDict"); }
  QelResult QEL_CALL NewDictFromFormat(const SoundFormat*, IQelValueDict**) override {
    return Unexpected("NewDictFromFormat");
  }
  QelResult QEL_CALL FormatToDict(const SoundFormat* format, IQelValueDict** dictRef) override {
    calls.push_back("FormatToDict");
    // Noted before the failure check, so the pointer is known even when the call is made to fail.
    // dictRef has to point to a valid pointer here.
    dictRefHeld = *dictRef;
    if (Failed(formatToDictResult)) return formatToDictResult;
    stored = *format;
    storedSet = true;
    return kOk;
  }
  QelResult QEL_CALL DictToFormat(IQelValueDict* dict, SoundFormat* formatOut) override {
    calls.push_back("DictToFormat");
    dictGiven = dict;
    // On failure formatOut stays untouched, so the caller gets no record to work with.
    if (Failed(dictToFormatResult)) return dictToFormatResult;
    *formatOut = record;
    return kOk;
  }
  QelResult QEL_CALL Reserved7() override { return Unexpected("Reserved7"); }
  QelResult QEL_CALL Reserved8() override { return Unexpected("Reserved8"); }
  QelResult QEL_CALL Reserved9() override { return Unexpected("Reserved9"); }
  QelResult QEL_CALL LookupCompressorCode(const ClassId*, const ClassId*, int32_t, int32_t, int32_t*) override {
    return Unexpected("LookupCompressorCode");
  }
  QelResult QEL_CALL LookupCompressorId(int32_t, int32_t, const SoundFormat*, ClassId*) override {
    return Unexpected("LookupCompressorId");
  }
  QelResult QEL_CALL NewDecodingStream(const ClassId*, const SoundFormat*, IQelByteStream*, int32_t, SoundFormat*,
                                       IQelByteStream**) override {
    return Unexpected("NewDecodingStream");
  }
  QelResult QEL_CALL Reserved13() override { return Unexpected("Reserved13"); }
  QelResult QEL_CALL Reserved14() override { return Unexpected("Reserved14"); }
  QelResult QEL_CALL Reserved15() override { return Unexpected("Reserved15"); }
  QelResult QEL_CALL NewExportConverter(const SoundFormat*, IQelByteStream*, const ClassId*, IQelValueDict*,
                                        SoundFormat*, IQelByteStream**) override {
    return Unexpected("NewExportConverter");
  }
  QelResult QEL_CALL NewSoundStream(const SoundFormat*, IQelByteStream*, int32_t, int32_t, IQelByteStream**) override {
    return Unexpected("NewSoundStream");
  }

 private:
  // Puts the name in `calls` as well as failing. A caller that ignored E_NOTIMPL would still break
  // the comparison of the call list.
  QelResult Unexpected(const char* name) {
    calls.push_back(name);
    return E_NOTIMPL;
  }
};

// A record with every field set to something recognisable.
SoundFormat MakeRecord(int32_t bits, int32_t channels, int32_t dataSize, int32_t frameRate, int32_t bytesPerSecond) {
  SoundFormat f = {};
  f.iDataOffset = 24;
  f.iDataSize = dataSize;
  for (int i = 0; i < 6; ++i) f.iReserved[i] = 100 + i;
  // The counts here and the 77 and 78 below don't agree with the other fields on purpose: a
  // rewrite that merely copied them would miss the expected values. For example iNumFrames is 12
  // while iTotalFrames is 1234, and the rewritten record must have 1234 in both.
  f.iNumBytes = 11;
  f.iNumFrames = 12;
  f.iTotalFrames = 1234;
  f.iFrameRate = frameRate;
  f.iBytesPerSecond = bytesPerSecond;
  f.Compressor = kSomeCompressor;
  f.iBitsPerSample = bits;
  f.iBytesPerSample = 77;
  f.iNumChannels = channels;
  f.iBytesPerFrame = 78;
  f.SampleType = AuClassId;
  // XOR with a constant gives each of the 256 bytes a different value, so moved or cleared host
  // data fails the memcmp.
  for (int i = 0; i < 256; ++i) f.HostData[i] = static_cast<uint8_t>(i ^ 0x5A);
  return f;
}

// Owns one object under test for each test. The doubles are members, so they exist before the
// constructor body runs and outlast the Release in the destructor body.
class CompressionInfoTest : public testing::Test {
 protected:
  CompressionInfoTest() {
    // Taken after the members are built and compared before they are destroyed, so the count can
    // only differ by objects made in between and not released.
    liveBefore_ = LiveObjectCount;
    void* out = nullptr;
    // The result is kept and not asserted here, because a fatal googletest assertion can't be used
    // in a constructor. SetUp asserts it and so keeps the test body from running with a null
    // `info`.
    constructResult_ = Construct_ulaw_IQelCompressionInfo(instance.get(), &out);
    info = static_cast<IQelCompressionInfo*>(out);
    instance.services.Provide<IQelSoundServices>(SoundServicesClassId, &services);
  }
  ~CompressionInfoTest() override {
    // The Release has to come before both checks, as they expect the object and its reference on
    // the instance to be gone.
    if (info != nullptr) info->Release();
    EXPECT_EQ(instance.refs, 1);
    EXPECT_EQ(LiveObjectCount, liveBefore_);
  }
  void SetUp() override { ASSERT_EQ(constructResult_, kOk); }

  // Runs one rewrite of `in` and checks what every rewrite must do.
  SoundFormat Rewrite(bool compress, const SoundFormat& in) {
    services.record = in;
    const QelResult r = compress ? info->ToCompressedFormat(&dict) : info->ToUncompressedFormat(&dict);
    EXPECT_EQ(r, kOk);
    EXPECT_TRUE(services.storedSet);
    // Exactly one read followed by one write. The comparison relies on `calls` being empty at the
    // start, which is why it is cleared below.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"DictToFormat", "FormatToDict"}));
    EXPECT_EQ(services.dictGiven, &dict);
    // The object must pass on the very dictionary it was given, not a new one.
    EXPECT_EQ(services.dictRefHeld, &dict);
    EXPECT_TRUE(services.Balanced());
    EXPECT_TRUE(dict.Balanced());
    // Reset so that one test can call Rewrite twice, as the compress and decompress round trip
    // does.
    services.calls.clear();
    services.storedSet = false;
    return services.stored;
  }

  TestInstance instance;
  RecordSoundServices services;
  MemoryValueDict dict;
  IQelCompressionInfo* info = nullptr;

 private:
  int32_t liveBefore_ = 0;
  QelResult constructResult_ = kOk;
};

// One input record and the fields expected after the rewrite. outDataSize is checked against both
// iDataSize and iNumBytes. The frame size follows from bits times channels, not from the rounded
// sample size: 24-bit stereo compresses to 12 bits, which is 1 byte per sample but 2 x 12 / 8 = 3
// bytes per frame.
struct RewriteCase {
  const char* name;
  bool compress;
  int32_t bits, channels, dataSize, bytesPerSecond;
  // expected
  int32_t outBits, outBytesPerSample, outBytesPerFrame, outDataSize, outBytesPerSecond;
  bool toUlaw;
};

// WithParamInterface is used in place of TestWithParam because the fixture already derives from
// testing::Test.
class CompressionInfoRewriteTest : public CompressionInfoTest, public testing::WithParamInterface<RewriteCase> {};

TEST_P(CompressionInfoRewriteTest, RewritesWidthSizesAndCompressor) {
  const RewriteCase& c = GetParam();
  const SoundFormat out = Rewrite(c.compress, MakeRecord(c.bits, c.channels, c.dataSize, 22050, c.bytesPerSecond));
  EXPECT_EQ(out.iBitsPerSample, c.outBits);
  EXPECT_EQ(out.iBytesPerSample, c.outBytesPerSample);
  EXPECT_EQ(out.iBytesPerFrame, c.outBytesPerFrame);
  EXPECT_EQ(out.iDataSize, c.outDataSize);
  EXPECT_EQ(out.iNumBytes, c.outDataSize);
  EXPECT_EQ(out.iBytesPerSecond, c.outBytesPerSecond);
  EXPECT_EQ(out.Compressor, c.toUlaw ? UlawClassId : NullId);
}

// Compressing halves widths above 8 bits together with the sizes, while 8-bit input keeps its own.
// Halving rounds toward zero: 10001 gives 5000, -1 gives 0 and -3 gives -1, where an arithmetic
// right shift would give -1 and -2. Decompressing doubles whatever width it finds, so 16 bits
// become 32. With no channels the frame size is 0 and the data size still doubles.
INSTANTIATE_TEST_SUITE_P(
    Formats, CompressionInfoRewriteTest,
    testing::Values(RewriteCase{"Compress16BitStereo", true, 16, 2, 10002, 88200, 8, 1, 2, 5001, 44100, true},
                    RewriteCase{"Compress16BitOddSize", true, 16, 1, 10001, 44100, 8, 1, 1, 5000, 22050, true},
                    RewriteCase{"Compress16BitNegativeOddSize", true, 16, 1, -1, -3, 8, 1, 1, 0, -1, true},
                    RewriteCase{"Compress8BitMonoKeepsSizes", true, 8, 1, 1000, 8000, 8, 1, 1, 1000, 8000, true},
                    RewriteCase{"Compress24BitStereo", true, 24, 2, 6000, 132300, 12, 1, 3, 3000, 66150, true},
                    RewriteCase{"Compress32BitMono", true, 32, 1, 4000, 88200, 16, 2, 2, 2000, 44100, true},
                    RewriteCase{"Decompress8BitMono", false, 8, 1, 1000, 8000, 16, 2, 2, 2000, 16000, false},
                    RewriteCase{"Decompress8BitStereo", false, 8, 2, 1000, 16000, 16, 2, 4, 2000, 32000, false},
                    RewriteCase{"Decompress16BitDoublesAnyway", false, 16, 1, 1000, 16000, 32, 4, 4, 2000, 32000,
                                false},
                    RewriteCase{"Decompress12BitStereo", false, 12, 2, 3000, 66150, 24, 3, 6, 6000, 132300, false},
                    RewriteCase{"DecompressNoChannels", false, 8, 0, 10, 0, 16, 2, 0, 20, 0, false}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

// Both directions: the fields that do not follow from the width come back as given,
// the frame copies agree, and the reserved words are cleared.
class CompressionInfoDirectionTest : public CompressionInfoTest, public testing::WithParamInterface<bool> {};

TEST_P(CompressionInfoDirectionTest, LeavesTheOtherFieldsAlone) {
  const SoundFormat in = MakeRecord(16, 3, 9000, 44100, 264600);
  const SoundFormat out = Rewrite(GetParam(), in);
  EXPECT_EQ(out.iDataOffset, in.iDataOffset);
  EXPECT_EQ(out.iTotalFrames, in.iTotalFrames);
  EXPECT_EQ(out.iNumFrames, in.iTotalFrames);
  EXPECT_EQ(out.iFrameRate, in.iFrameRate);
  EXPECT_EQ(out.iNumChannels, in.iNumChannels);
  EXPECT_EQ(out.SampleType, in.SampleType);
  EXPECT_EQ(std::memcmp(out.HostData, in.HostData, sizeof in.HostData), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out.iReserved[i], 0) << "iReserved[" << i << "]";
}

INSTANTIATE_TEST_SUITE_P(Directions, CompressionInfoDirectionTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ToCompressed" : "ToUncompressed");
                         });

// The two rewrites are not inverses for 8-bit input. Compressing leaves 8 bits and 1000 bytes as
// they are, then decompressing doubles them to 16 bits and 2000 bytes.
TEST_F(CompressionInfoTest, CompressingThenDecompressingAnEightBitFormatDoublesIt) {
  const SoundFormat compressed = Rewrite(true, MakeRecord(8, 1, 1000, 8000, 8000));
  const SoundFormat back = Rewrite(false, compressed);
  EXPECT_EQ(back.iBitsPerSample, 16);
  EXPECT_EQ(back.iDataSize, 2000);
}

TEST_F(CompressionInfoTest, MissingSoundServicesIsReturned) {
  // A second instance with no sound services provided. Construction still succeeds on it, so the
  // missing class is reported by each operation and not by the construct hook.
  TestInstance bare;
  void* out = nullptr;
  ASSERT_EQ(Construct_ulaw_IQelCompressionInfo(bare.get(), &out), kOk);
  auto* other = static_cast<IQelCompressionInfo*>(out);
  EXPECT_EQ(other->ToCompressedFormat(&dict), ErrClassUnavailable);
  EXPECT_EQ(other->ToUncompressedFormat(&dict), ErrClassUnavailable);
  other->Release();
  EXPECT_EQ(bare.refs, 1);
}

class CompressionInfoFailureTest : public CompressionInfoTest, public testing::WithParamInterface<bool> {};

// The fault comes before any record exists, so the call list must end at DictToFormat, and
// references taken up to then must still be given back.
TEST_P(CompressionInfoFailureTest, DictToFormatFailureIsReturnedAndNothingIsWritten) {
  services.dictToFormatResult = kServicesFault;
  const QelResult r = GetParam() ? info->ToCompressedFormat(&dict) : info->ToUncompressedFormat(&dict);
  EXPECT_EQ(r, kServicesFault);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"DictToFormat"}));
  EXPECT_TRUE(services.Balanced());
}

// Here the record is read and rewritten first, so both calls appear in the list and the fault
// comes from the last step.
TEST_P(CompressionInfoFailureTest, FormatToDictFailureIsReturned) {
  services.record = MakeRecord(16, 1, 100, 8000, 16000);
  services.formatToDictResult = kServicesFault;
  const QelResult r = GetParam() ? info->ToCompressedFormat(&dict) : info->ToUncompressedFormat(&dict);
  EXPECT_EQ(r, kServicesFault);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"DictToFormat", "FormatToDict"}));
  EXPECT_TRUE(services.Balanced());
}

INSTANTIATE_TEST_SUITE_P(Directions, CompressionInfoFailureTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ToCompressed" : "ToUncompressed");
                         });

TEST_F(CompressionInfoTest, ReservedOperationIsNotImplemented) {
  EXPECT_EQ(info->ReservedOperation(1, 2, 3, 4), E_NOTIMPL);
  EXPECT_TRUE(services.calls.empty());
  // The reserved operation must answer without even asking the instance for a service.
  EXPECT_EQ(instance.services.createCalls, 0);
}

}  // namespace
