// Sound services: format dictionaries, compressor lookups, sound streams over data and
// decoding streams through the host's A-law codec.
#include <cstring>

#include "minihost/codecs/alaw_coding.h"
#include "tests/minihost/host_fixture.h"
#include "tests/support/byte_stream_double.h"

namespace {

using minihost::SampleLayout;

// Each test gets its own sound services object, created with the fixture. It is held until the
// fixture is destroyed, so a test that checks for leaks must reset it first.
class SoundServicesTest : public HostTest {
 protected:
  HostRef<IQelSoundServices> sound = Sound();

  // Builds the record a parsed AU header would give. The derived fields are filled last because
  // they are computed from the others: 8 bits, one channel and 8000 frames per second make 1 byte
  // per frame and 8000 bytes per second.
  static SoundFormat AuFormat(int32_t offset, int32_t size, int32_t bits, int32_t channels, int32_t rate) {
    SoundFormat f;
    // Clears the whole record, bytes between fields included, because tests compare records with
    // memcmp.
    std::memset(&f, 0, sizeof f);
    f.iDataOffset = offset;
    f.iDataSize = size;
    f.iBitsPerSample = bits;
    f.iNumChannels = channels;
    f.iFrameRate = rate;
    f.SampleType = AuClassId;
    minihost::FillDerivedFields(&f);
    return f;
  }
};

TEST_F(SoundServicesTest, FormatDictionaryRoundTripKeepsEveryField) {
  SoundFormat f = AuFormat(32, 4003, 16, 2, 22050);
  // Six different values, 100 to 105, so that two reserved fields stored under each other's key
  // would show up.
  for (int i = 0; i < 6; ++i) f.iReserved[i] = 100 + i;
  f.iNumFrames = 999;  // not derived here: carried as it is
  f.Compressor = UlawClassId;
  minihost::SetSampleLayout(&f, SampleLayout::kHost);
  HostRef<IQelValueDict> d;
  ASSERT_EQ(sound->NewDictFromFormat(&f, d.Out()), kOk);
  SoundFormat back;
  // Filled with a pattern unlike the source, so a field that DictToFormat forgets to write cannot
  // match by accident.
  std::memset(&back, 0xEE, sizeof back);
  ASSERT_EQ(sound->DictToFormat(d.get(), &back), kOk);
  // Only the first 100 bytes are compared as they stand; what HostData carries is checked by the
  // two lines after this one.
  EXPECT_EQ(std::memcmp(&back, &f, 100), 0);
  EXPECT_EQ(minihost::RecordedSampleLayout(back), SampleLayout::kHost);
  for (int i = 4; i < 256; ++i) ASSERT_EQ(back.HostData[i], 0) << "HostData carries the layout only";

  int32_t bits = 0;
  ClassId type{};
  // Also pins the key names, which are the field names behind a "SoundFormat_" prefix. Changing
  // them would break readers that look the keys up by name.
  EXPECT_EQ(d->Get(kDictInteger, &bits, 4, "SoundFormat_iBitsPerSample"), kOk);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(d->Get(kDictId, &type, 16, "SoundFormat_SampleType"), kOk);
  EXPECT_EQ(type, AuClassId);
}

// Rates and channel counts as a header may give them: every field is computed without
// overflow, a rate per second beyond 32 bits as its low 32 bits.
TEST(DerivedFieldsTest, HugeRatesAndChannelCountsKeepTheLow32Bits) {
  SoundFormat f{};
  f.iFrameRate = INT32_MAX;
  f.iNumChannels = INT32_MAX;
  f.iBitsPerSample = 32;
  f.iDataSize = 64;
  minihost::FillDerivedFields(&f);
  // 2147483647 channels of 4 bytes make 8589934588 bytes per frame, which is 4 short of 2 * 2^32,
  // so the low 32 bits read as -4.
  EXPECT_EQ(f.iBytesPerFrame, static_cast<int32_t>(8589934588 & 0xFFFFFFFF));
  // With -4 standing for the frame size, 2147483647 * -4 is 4 - 2^33, whose low 32 bits are 4.
  EXPECT_EQ(f.iBytesPerSecond, 4);  // 2147483647 * 8589934588 mod 2^32
  EXPECT_EQ(f.iTotalFrames, 0);
  f.iFrameRate = 44100;
  f.iNumChannels = 2;
  f.iBitsPerSample = 16;
  minihost::FillDerivedFields(&f);
  EXPECT_EQ(f.iBytesPerSecond, 176400);
  // The ordinary case: 2 channels of 2 bytes make 4 bytes per frame, 44100 * 4 is 176400 per
  // second, and 64 / 4 gives 16 frames.
  EXPECT_EQ(f.iTotalFrames, 16);
}

TEST_F(SoundServicesTest, OutputFormatIdComesFromTheRegisteredCompressorCode) {
  SoundFormat f = AuFormat(24, 100, 8, 1, 8000);
  f.Compressor = minihost::AlawClassId;
  HostRef<IQelValueDict> d;
  ASSERT_EQ(sound->NewDictFromFormat(&f, d.Out()), kOk);
  int32_t id = 0;
  ASSERT_EQ(d->Get(kDictInteger, &id, 4, "SoundFormat_OutputFormatID"), kOk);
  // The record has no field set to 27 here: the code comes from what the A-law codec registered,
  // found through the record's compressor id.
  EXPECT_EQ(id, 27);
  // Rewritten as linear sound, the dictionary loses the code.
  f.Compressor = NullId;
  IQelValueDict* raw = d.get();
  // Given an existing dictionary, FormatToDict rewrites it in place, so the change is visible
  // through d. The raw pointer is only borrowed, and d still holds the reference.
  ASSERT_EQ(sound->FormatToDict(&f, &raw), kOk);
  EXPECT_EQ(d->Get(kDictInteger, &id, 4, "SoundFormat_OutputFormatID"), minihost::ErrNoSuchKey);
}

TEST_F(SoundServicesTest, DictToFormatNeedsEveryFieldAndLeavesTheRecordOnFailure) {
  HostRef<IQelValueDict> d = Dict();
  const int32_t bits = 16;
  // One key is present and the rest are missing, so the conversion can get part of the way before
  // it fails and must still not leave a half-changed record behind.
  ASSERT_EQ(d->Put(kDictInteger, &bits, 4, "SoundFormat_iBitsPerSample"), kOk);
  SoundFormat f = AuFormat(1, 2, 8, 1, 3);
  const SoundFormat before = f;
  EXPECT_EQ(sound->DictToFormat(d.get(), &f), minihost::ErrNoSuchKey);  // the first missing field's answer
  EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0);
}

// Each dictionary call of a rewrite of a coded record as linear sound (its last call
// removes the compressor code) and of reading a record back (its last reads the
// layout, a key a dictionary from elsewhere may lack) fails in turn: the failure comes
// out, never a record in the wrong layout or a dictionary with a stale code.
TEST_F(SoundServicesTest, EveryFailingDictionaryCallOfAFormatComesOut) {
  SoundFormat coded = AuFormat(24, 100, 8, 1, 8000);
  coded.Compressor = minihost::AlawClassId;
  SoundFormat linear = AuFormat(0, 200, 16, 1, 8000);
  minihost::SetSampleLayout(&linear, SampleLayout::kHost);
  for (bool reading : {false, true}) {
    int dictCalls = 0;
    // Round n makes the n-th host call of the operation fail. Once n is larger than the number of
    // calls made, no fault happens, the operation succeeds, and the loop ends.
    for (uint64_t n = 1;; ++n) {
      // A bound that stops the test if the rounds never reach an undisturbed run.
      ASSERT_LT(n, 100u);
      // Every round starts from a new dictionary, since a rewrite that failed midway may have left
      // the last one partly changed.
      HostRef<IQelValueDict> d;
      ASSERT_EQ(sound->NewDictFromFormat(reading ? &linear : &coded, d.Out()), kOk);
      host.Faults().injected = {};
      // Set only after the dictionary is made, because making it uses host calls as well and they
      // would otherwise be counted in.
      host.Faults().failCall = host.Stats().calls + n;
      SoundFormat back = coded;
      IQelValueDict* raw = d.get();
      const QelResult r = reading ? sound->DictToFormat(d.get(), &back) : sound->FormatToDict(&linear, &raw);
      // Switched off at once, so that releasing the references and the next round's setup cannot
      // run into the fault.
      host.Faults().failCall = 0;
      const minihost::FaultPlan::Injected fault = host.Faults().injected;
      if (!fault.happened) {
        EXPECT_EQ(r, kOk);
        break;
      }
      // Only failing reads and removals are judged here; a fault in another kind of call moves on
      // to the next round.
      if (fault.op != minihost::HostOp::kDictGet && fault.op != minihost::HostOp::kDictRemove) continue;
      ++dictCalls;
      EXPECT_EQ(r, fault.code) << (reading ? "read " : "rewrite ") << minihost::HostOpName(fault.op) << " " << n;
    }
    // Guards against an empty success: without it, a loop that hit no dictionary read or removal
    // would still pass.
    EXPECT_GT(dictCalls, 0);
  }
}

TEST_F(SoundServicesTest, CompressorLookupsAnswerFromTheRegistry) {
  int32_t code = 0;
  // The lookup depends on the compressor and the sample type together: the same compressor asked
  // with another type is not found.
  ASSERT_EQ(sound->LookupCompressorCode(&minihost::AlawClassId, &AuClassId, 0, 0, &code), kOk);
  EXPECT_EQ(code, 27);
  EXPECT_EQ(sound->LookupCompressorCode(&minihost::AlawClassId, &MediaServicesClassId, 0, 0, &code),
            ErrFormatNotSupported);
  SoundFormat f = AuFormat(24, 100, 8, 1, 8000);
  ClassId id = NullId;
  // The opposite direction, from code 27 back to the class id. A code with no registered
  // compressor, such as 24 here, is refused.
  ASSERT_EQ(sound->LookupCompressorId(0, 27, &f, &id), kOk);
  EXPECT_EQ(id, minihost::AlawClassId);
  id = NullId;
  EXPECT_EQ(sound->LookupCompressorId(0, 24, &f, &id), ErrFormatNotSupported);
  EXPECT_EQ(id, NullId);  // untouched
}

// Offset and size are what the record claims about a 1000-byte file; the expected pair is the part
// the stream should really deliver.
struct WindowCase {
  const char* name;
  int32_t offset;
  int32_t size;
  size_t expectedStart;
  size_t expectedSize;
};

class SoundStreamWindowTest : public SoundServicesTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(SoundStreamWindowTest, DeliversTheRecordsBytesCutAtTheEnd) {
  const WindowCase& c = GetParam();
  const std::vector<uint8_t> file = Pattern(1000);
  HostRef<IQelByteStream> bytes = MemoryStream(file);
  const SoundFormat f = AuFormat(c.offset, c.size, 8, 1, 8000);
  HostRef<IQelByteStream> s;
  ASSERT_EQ(sound->NewSoundStream(&f, bytes.get(), 1, 1, s.Out()), kOk);
  ASSERT_EQ(s->Open(kOpenModeRead, kOpenFlagSoundData), kOk);
  EXPECT_EQ(s->Open(kOpenModeRead, kOpenFlagSoundData), ErrAlreadyOpen);
  // Positions count from the start of the sound data, so 0 here means file byte c.offset, and
  // GetEnd likewise gives the length of the window, not of the file.
  ASSERT_EQ(s->SetPosition(0), kOk);
  int32_t end = -1;
  ASSERT_EQ(s->GetEnd(&end), kOk);
  EXPECT_EQ(end, static_cast<int32_t>(c.expectedSize));
  QelResult last = kOk;
  // Reading 77 bytes at a time does not divide the windows evenly: 500 bytes take six full reads
  // and one of 38, so a short last read is covered.
  const std::vector<uint8_t> got = ReadAll(s.get(), 77, &last);
  EXPECT_EQ(last, ErrEndOfData);
  const std::vector<uint8_t> want(file.begin() + static_cast<long>(c.expectedStart),
                                  file.begin() + static_cast<long>(c.expectedStart + c.expectedSize));
  EXPECT_EQ(got, want);
}

// A size too large or negative means everything to the end of the file: from offset 24 that is
// 1000 - 24 = 976 bytes. 0x80000000 turns negative as a signed value and gives 1000 - 100 = 900.
// An offset equal to the file size is allowed and yields an empty stream.
INSTANTIATE_TEST_SUITE_P(
    Windows, SoundStreamWindowTest,
    ::testing::Values(WindowCase{"Inside", 24, 500, 24, 500}, WindowCase{"ToTheEnd", 24, 976, 24, 976},
                      WindowCase{"PastTheEnd", 24, 5000, 24, 976}, WindowCase{"UnknownSize", 24, -1, 24, 976},
                      WindowCase{"HugeSize", 100, static_cast<int32_t>(0x80000000u), 100, 900},
                      WindowCase{"Empty", 1000, 10, 1000, 0}, WindowCase{"WholeFile", 0, 1000, 0, 1000}),
    [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

TEST_F(SoundServicesTest, SoundStreamRefusesDataThatWouldStartPastTheEnd) {
  HostRef<IQelByteStream> bytes = MemoryStream(Pattern(100));
  HostRef<IQelByteStream> s;
  // One byte past the end of 100 bytes is a fault of the file, while a negative offset is a fault
  // of the caller, hence two different errors.
  SoundFormat f = AuFormat(101, 10, 8, 1, 8000);
  EXPECT_EQ(sound->NewSoundStream(&f, bytes.get(), 1, 1, s.Out()), ErrBadFileFormat);
  f.iDataOffset = -4;
  EXPECT_EQ(sound->NewSoundStream(&f, bytes.get(), 1, 1, s.Out()), ErrBadParameter);
  EXPECT_FALSE(s);
}

TEST_F(SoundServicesTest, SoundStreamReadsWhereItStandsAfterOthersMovedTheFile) {
  HostRef<IQelByteStream> bytes = MemoryStream(Pattern(100));
  const SoundFormat f = AuFormat(10, 20, 8, 1, 8000);
  HostRef<IQelByteStream> s;
  ASSERT_EQ(sound->NewSoundStream(&f, bytes.get(), 1, 1, s.Out()), kOk);
  uint8_t b[4];
  uint32_t got = 0;
  ASSERT_EQ(s->Read(b, 2, &got), kOk);
  // Moves the shared source behind the sound stream's back. The next read must return to file byte
  // 10 + 2 = 12, so the stream has to keep its own position instead of relying on the source's.
  ASSERT_EQ(bytes->SetPosition(90), kOk);
  ASSERT_EQ(s->Read(b, 2, &got), kOk);
  EXPECT_EQ(b[0], 12);
}

// A-law bytes as a file would hold them, with the record the AU parser makes of them.
class AlawDecodingTest : public SoundServicesTest {
 protected:
  // Because 37 is odd, every run of 256 neighbouring bytes contains each possible code exactly
  // once, so the whole decoding table is exercised.
  std::vector<uint8_t> codes = [] {
    std::vector<uint8_t> v(70000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>((i * 37) & 0xFF);
    return v;
  }();

  // Puts 24 zero bytes before the codes in place of a header; nothing parses them, and only the
  // offset in the record counts. The file and data streams are kept in members, so they outlive
  // this call along with the decoding stream built on them.
  QelResult Decode(int32_t declaredSize, SoundFormat* out, HostRef<IQelByteStream>* stream) {
    std::vector<uint8_t> file(24, 0);
    file.insert(file.end(), codes.begin(), codes.end());
    bytes_ = MemoryStream(file);
    SoundFormat f = AuFormat(24, declaredSize, 8, 1, 8000);
    f.Compressor = minihost::AlawClassId;
    // A failure to make the data stream is returned as it is, with the output record and stream
    // left untouched.
    if (QelResult r = sound->NewSoundStream(&f, bytes_.get(), 1, 1, data_.Out())) return r;
    *out = f;
    return sound->NewDecodingStream(&f.Compressor, &f, data_.get(), 0, out, stream->Out());
  }

  // Writes each decoded sample low byte first, so every code gives two bytes and 70000 codes give
  // 140000. The unsigned conversion keeps the shift well defined for negative samples.
  std::vector<uint8_t> Expected() const {
    std::vector<uint8_t> out;
    for (uint8_t c : codes) {
      const uint16_t v = static_cast<uint16_t>(minihost::AlawDecode(c));
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
  }

  HostRef<IQelByteStream> bytes_;
  HostRef<IQelByteStream> data_;
};

TEST_F(AlawDecodingTest, DecodesToTheHostsSixteenBitSamples) {
  SoundFormat out;
  HostRef<IQelByteStream> s;
  ASSERT_EQ(Decode(static_cast<int32_t>(codes.size()), &out, &s), kOk);
  EXPECT_EQ(out.iBitsPerSample, 16);
  EXPECT_EQ(out.iDataSize, 140000);
  EXPECT_EQ(out.iTotalFrames, 70000);
  // The output record must describe the decoded sound: a compressor left in it would make a later
  // reader decode the samples a second time.
  EXPECT_EQ(out.Compressor, NullId);
  EXPECT_EQ(out.SampleType, AuClassId);
  EXPECT_EQ(minihost::ResolveSampleLayout(out, s.get()), SampleLayout::kHost);
  int32_t end = 0;
  ASSERT_EQ(s->GetEnd(&end), kOk);
  EXPECT_EQ(end, 140000);
  // One and three bytes split the two-byte samples, 8192 is an even block, and 200000 asks for
  // more than the 140000 there are. The result must be the same each time.
  for (uint32_t chunk : {1u, 3u, 8192u, 200000u}) {
    ASSERT_EQ(s->SetPosition(0), kOk);  // a filter starts again from the beginning
    QelResult last = kOk;
    EXPECT_EQ(ReadAll(s.get(), chunk, &last), Expected()) << "chunk " << chunk;
    EXPECT_EQ(last, ErrEndOfData);
  }
}

TEST_F(AlawDecodingTest, UnknownSizeDecodesWhatTheFileHoldsAndSaysSo) {
  SoundFormat out;
  HostRef<IQelByteStream> s;
  ASSERT_EQ(Decode(-1, &out, &s), kOk);
  // The declared size was -1, yet the output record gives the real one, worked out from the 70000
  // codes behind the header.
  EXPECT_EQ(out.iDataSize, 140000);
  EXPECT_EQ(ReadAll(s.get()), Expected());
}

TEST_F(AlawDecodingTest, TheDecompressorChecksTheFormat) {
  SoundFormat f = AuFormat(0, 10, 8, 1, 8000);
  // Changed after the record was built, so only the sample type is wrong, and the refusal must
  // come from the decompressor's check of it.
  f.SampleType = MediaServicesClassId;  // not AU sound
  HostRef<IQelByteStream> bytes = MemoryStream(Pattern(10));
  HostRef<IQelByteStream> s;
  EXPECT_EQ(sound->NewDecodingStream(&minihost::AlawClassId, &f, bytes.get(), 0, &f, s.Out()), ErrFormatNotSupported);
  // The u-law class belongs to the module, which is not loaded here, so the answer is a missing
  // class and not a bad format.
  EXPECT_EQ(sound->NewDecodingStream(&UlawClassId, &f, bytes.get(), 0, &f, s.Out()), ErrClassUnavailable);
  EXPECT_FALSE(s);
}

TEST_F(AlawDecodingTest, SourceFailureSurfacesAfterTheBytesBeforeIt) {
  // The header's 24 bytes and 20000 codes can be read before the fault, and the codes decode to
  // 40000 bytes. Creating the stream must still succeed, because the bad part is only met while
  // reading.
  host.Faults().failReadsFrom = 24 + 20000;  // within the data
  SoundFormat out;
  HostRef<IQelByteStream> s;
  ASSERT_EQ(Decode(static_cast<int32_t>(codes.size()), &out, &s), kOk);
  QelResult last = kOk;
  const std::vector<uint8_t> got = ReadAll(s.get(), 5000, &last);
  EXPECT_EQ(last, minihost::ErrFileIo);  // a failure, not an early end
  EXPECT_EQ(got.size(), 40000u);
  // Having the right number of bytes is not enough: those delivered before the failure must also
  // be correctly decoded.
  EXPECT_TRUE(std::equal(got.begin(), got.end(), Expected().begin()));
}

// The decoding stream's size probes of its source (GetPosition, GetEnd). A source that
// answers E_NOTIMPL cannot tell its size: the stream is made and says so in turn; any
// other failure of a probe is the failure of NewDecodingStream, not a size unknown.
struct ProbeCase {
  const char* name;
  bool failPosition;  // else GetEnd
  QelResult answer;
};

class DecodingProbeTest : public AlawDecodingTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(DecodingProbeTest, OnlyASourceThatCannotTellMakesASizeUnknown) {
  const ProbeCase& c = GetParam();
  // The double stands on the stack and is passed by address, so the decoding stream must let go of
  // it before the test ends.
  ByteStreamDouble source(std::vector<uint8_t>(codes.begin(), codes.begin() + 100));
  (c.failPosition ? source.getPositionResult : source.getEndResult) = c.answer;
  SoundFormat f = AuFormat(0, 100, 8, 1, 8000);
  f.Compressor = minihost::AlawClassId;
  HostRef<IQelByteStream> s;
  const QelResult r = sound->NewDecodingStream(&f.Compressor, &f, &source, 0, &f, s.Out());
  if (c.answer != E_NOTIMPL) {
    // The source's own error must come through unchanged, and no stream may be handed out with it.
    EXPECT_EQ(r, c.answer);
    EXPECT_FALSE(s);
  } else {
    ASSERT_EQ(r, kOk);
    int32_t end = 0;
    EXPECT_EQ(s->GetEnd(&end), E_NOTIMPL);
    QelResult last = kOk;
    // An unknown size does not stop the decoding: the 100 codes still give 200 bytes and then a
    // normal end of data.
    EXPECT_EQ(ReadAll(s.get(), 4096, &last).size(), 200u);
    EXPECT_EQ(last, ErrEndOfData);
  }
  // The stream is released first, since Balanced can only hold once every reference it took on the
  // source has been returned.
  s.Reset();
  EXPECT_TRUE(source.Balanced());
}

// Each probe is tried once with an ordinary failure and once with E_NOTIMPL. The two failure codes
// differ, so an answer taken from the wrong probe would be noticed.
INSTANTIATE_TEST_SUITE_P(Probes, DecodingProbeTest,
                         ::testing::Values(ProbeCase{"PositionFails", true, static_cast<QelResult>(0x80047401u)},
                                           ProbeCase{"EndFails", false, static_cast<QelResult>(0x80047402u)},
                                           ProbeCase{"PositionNotKnown", true, E_NOTIMPL},
                                           ProbeCase{"EndNotKnown", false, E_NOTIMPL}),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST_F(AlawDecodingTest, AllGivenBack) {
  {
    SoundFormat out;
    HostRef<IQelByteStream> s;
    // Only 100 of the 70000 codes are declared, so the streams are also released when much of the
    // file has not been read.
    ASSERT_EQ(Decode(100, &out, &s), kOk);
    ReadAll(s.get());
  }
  // These references are fixture members and would otherwise live until after the test body, so
  // they must be dropped by hand before leaks are counted.
  bytes_.Reset();
  data_.Reset();
  sound.Reset();
  ExpectNoLeaks();
}

}  // namespace
