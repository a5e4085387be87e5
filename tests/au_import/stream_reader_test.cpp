// The stream reader: attaching receptors, the choice of delivery mode, buffer pumping,
// and the state a failed read leaves behind.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/au_import/stream_reader_fixture.h"

namespace {

// The two ways sound can be delivered: a stream handed to the receptor, or bytes copied into
// buffers that the receptor lends.
enum class Kind { kStream, kBuffer };
// What a read is expected to deliver: the bytes of the data section, the file from header to last
// byte, or the output of a decoding stream. DeliveryModeTest picks its expectations by this.
enum class Mode { kData, kWholeFile, kDecode };

// A mu-law file placed 10 bytes into the byte stream: 24 header bytes, an 8-byte
// annotation, 200 data bytes and 5 bytes after the data.
constexpr int32_t kStart = 10;
// Counted from the start of the AU file, not of the byte stream: the sound data sits at stream
// position 10 + 32 = 42.
constexpr int32_t kMulawOffset = 32;
constexpr int32_t kDataSize = 200;

// Helpers that take a Kind let one test body run against either receptor double.
class StreamReaderTest : public StreamReaderFixture {
 protected:
  std::vector<uint8_t> soundData = CountingBytes(kDataSize, 0x40);

  QelResult Attach(IQelUnknown* receptor, const InterfaceId& kind) { return reader->AddReceptor(receptor, &kind); }
  int32_t Count() {
    // Starts at -1 so that a CountStreams that returns kOk without writing its result can't pass
    // for a count of zero.
    int32_t n = -1;
    EXPECT_EQ(reader->CountStreams(&n), kOk);
    return n;
  }

  // Places an AU file at kStart in the byte stream, with junk before it.
  void LoadFile(int32_t dataOffset, int32_t encoding, int32_t rate = 8000) {
    // dataOffset must be at least kAuHeaderSize, since a negative difference would turn into a
    // huge size_t. An offset of 32 gives 8 annotation bytes, an offset of 24 gives none.
    std::vector<uint8_t> rest(static_cast<size_t>(dataOffset - kAuHeaderSize), 0x11);  // annotation
    rest.insert(rest.end(), soundData.begin(), soundData.end());
    // These bytes lie past the data size that the header states, so a delivery of the whole file
    // differs from one of the data at its end as well as at its start.
    rest.insert(rest.end(), 5, 0x99);
    // Replaces earlier contents, so a test may load a second file for a second read.
    file.data = std::vector<uint8_t>(kStart, 0xFF);
    const std::vector<uint8_t> au = AuFileBytes(kAuMagic, dataOffset, kDataSize, encoding, rate, 1, rest);
    file.data.insert(file.data.end(), au.begin(), au.end());
    // The read takes its start from the current position. Left at 0, it would find the junk bytes
    // where the header should be.
    file.position = kStart;
  }
  void LoadMulaw() { LoadFile(kMulawOffset, kAuEncodingMulaw8); }

  IQelUnknown* Receptor(Kind kind) {
    return kind == Kind::kStream ? streamReceptor.AsUnknown() : bufferReceptor.AsUnknown();
  }
  const InterfaceId& Iid(Kind kind) {
    return kind == Kind::kStream ? IID_IQelReceptorSoundStream : IID_IQelReceptorSoundBuffer;
  }
  // Sets the choice on both doubles, so callers needn't know which one is in use. A failed ASSERT
  // here leaves this helper but not the calling test.
  void AttachSound(Kind kind, Pick pick) {
    streamReceptor.pick = pick;
    bufferReceptor.pick = pick;
    ASSERT_EQ(Attach(Receptor(kind), Iid(kind)), kOk);
  }
  const std::vector<SoundFormat>& Told(Kind kind) {
    return kind == Kind::kStream ? streamReceptor.formatsTold : bufferReceptor.formatsTold;
  }
  const std::vector<uint8_t>& Received(Kind kind) {
    return kind == Kind::kStream ? streamReceptor.received : bufferReceptor.received;
  }

  // CreateInstance of the sound services fails on call number n (from 1).
  void FailSoundServicesOnCall(int n) {
    // Install this after the reader is built and just before the read, because calls are counted
    // from here on. For a mu-law file the first call comes before the sound stream is due, the
    // second is for the sound stream and the third for the decoder.
    instance.services.OnCreate(SoundServicesClassId, IID_IQelSoundServices,
                               [this, n, calls = 0](const InterfaceId*, void** out) mutable {
                                 // The counter lives in the lambda, which is mutable so that it
                                 // keeps its value between calls. With n = 2 the first call
                                 // succeeds, the second fails and later ones succeed again.
                                 if (++calls == n) {
                                   *out = nullptr;
                                   return kInjectedFailure;
                                 }
                                 // The caller receives a reference of its own and will release it.
                                 // Without this AddRef the balance check in tear-down would fail.
                                 sound.AddRef();
                                 *out = static_cast<IQelSoundServices*>(&sound);
                                 return kOk;
                               });
  }
};

// ---- Attaching receptors ---------------------------------------------------------------

TEST_F(StreamReaderTest, NullSoundReceptorIsCountedButLeavesThePlaceFree) {
  EXPECT_EQ(Attach(nullptr, IID_IQelReceptorSoundStream), kOk);
  // The count follows accepted AddReceptor calls, not occupied places: the null receptor makes it
  // 1 and the real one below makes it 2.
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Attach(bufferReceptor.AsUnknown(), IID_IQelReceptorSoundBuffer), kOk);
  EXPECT_EQ(Count(), 2);
  // One reference is the double's own, the other is held by the reader.
  EXPECT_EQ(bufferReceptor.refs, 2);
}

// The receptor attached first and the one attached second, which must be refused.
struct TwoKinds {
  std::string name;
  Kind first;
  Kind second;
};
// GoogleTest finds this overload by argument lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const TwoKinds& c, std::ostream* os) { *os << c.name; }

class SecondSoundReceptorTest : public StreamReaderTest, public ::testing::WithParamInterface<TwoKinds> {};

// Both sound kinds share one place; the refusal changes nothing, so the sound still
// goes to the first receptor in the first one's way.
TEST_P(SecondSoundReceptorTest, IsRefusedAndTheFirstStays) {
  const TwoKinds& c = GetParam();
  // These doubles are locals and are destroyed before tear-down releases the reader. The refused
  // receptor must therefore not be referenced by the reader, which the zero AddRef count below
  // confirms.
  StreamReceptorDouble otherStream;
  BufferReceptorDouble otherBuffer;
  IQelUnknown* second = c.second == Kind::kStream ? otherStream.AsUnknown() : otherBuffer.AsUnknown();

  AttachSound(c.first, Pick::kLeave);
  EXPECT_EQ(Attach(second, Iid(c.second)), ErrReceptorAlreadySet);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(otherStream.addRefCalls + otherBuffer.addRefCalls, 0);

  // A linear file with no annotation keeps compressors out of the picture, so the bytes received
  // must equal soundData.
  LoadFile(24, kAuEncodingLinear8);
  ASSERT_EQ(reader->ReadStream(&file), kOk);
  EXPECT_EQ(Received(c.first), soundData);
  EXPECT_TRUE(otherStream.offers.empty() && otherBuffer.offers.empty());
  // Compares two truths: the stream route must have been used exactly when the first receptor is a
  // stream receptor. The next line does the same for the buffer route, so sound going both ways
  // would fail one of them.
  EXPECT_EQ(c.first == Kind::kStream, streamReceptor.setSoundStreamCalls == 1);
  EXPECT_EQ(c.first == Kind::kBuffer, !bufferReceptor.rounds.empty());
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, SecondSoundReceptorTest,
                         ::testing::Values(TwoKinds{"StreamThenBuffer", Kind::kStream, Kind::kBuffer},
                                           TwoKinds{"StreamThenStream", Kind::kStream, Kind::kStream},
                                           TwoKinds{"BufferThenStream", Kind::kBuffer, Kind::kStream},
                                           TwoKinds{"BufferThenBuffer", Kind::kBuffer, Kind::kBuffer}),
                         [](const auto& info) { return info.param.name; });

// The media info place is separate from the sound place but equally holds a single receptor. The
// refused third call leaves the count at 2.
TEST_F(StreamReaderTest, MediaInfoReceptorHasAPlaceOfItsOwn) {
  MediaInfoDouble second;
  EXPECT_EQ(Attach(mediaInfo.AsUnknown(), IID_IQelReceptorMediaInfo), kOk);
  EXPECT_EQ(Attach(streamReceptor.AsUnknown(), IID_IQelReceptorSoundStream), kOk);
  EXPECT_EQ(Attach(second.AsUnknown(), IID_IQelReceptorMediaInfo), ErrReceptorAlreadySet);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(mediaInfo.refs, 2);
  EXPECT_EQ(second.addRefCalls, 0);
}

TEST_F(StreamReaderTest, MediaInfoAfterEitherSoundKindIsAccepted) {
  AttachSound(Kind::kBuffer, Pick::kLeave);
  EXPECT_EQ(Attach(mediaInfo.AsUnknown(), IID_IQelReceptorMediaInfo), kOk);
  EXPECT_EQ(Count(), 2);
}

TEST_F(StreamReaderTest, OtherKindsAreRefusedWithoutTakingAReference) {
  // The id decides, not the object: the same double is accepted under its stream id at the end of
  // this test. Related reader and receptor interfaces and the null id are refused alike.
  for (const InterfaceId* kind : {&IID_IQelReader, &IID_IQelReceptorSound, &IID_IQelReceptor, &NullId}) {
    EXPECT_EQ(reader->AddReceptor(streamReceptor.AsUnknown(), kind), ErrReceptorNotSupported);
  }
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(streamReceptor.addRefCalls, 0);
  // The place is still free.
  EXPECT_EQ(Attach(streamReceptor.AsUnknown(), IID_IQelReceptorSoundStream), kOk);
}

TEST_F(StreamReaderTest, ReceptorsAreHeldUntilTheReaderGoes) {
  // One reference is the double's own and one comes from AddReceptor, hence 2 while the reader
  // lives, even after a complete read, and 1 once it is gone.
  AttachSound(Kind::kStream, Pick::kLeave);
  ASSERT_EQ(Attach(mediaInfo.AsUnknown(), IID_IQelReceptorMediaInfo), kOk);
  LoadMulaw();
  ASSERT_EQ(reader->ReadStream(&file), kOk);
  streamReceptor.Drop();
  EXPECT_EQ(streamReceptor.refs, 2);
  EXPECT_EQ(mediaInfo.refs, 2);
  EXPECT_EQ(reader->Release(), 0);
  // Keeps tear-down from releasing the reader a second time.
  reader = nullptr;
  EXPECT_EQ(streamReceptor.refs, 1);
  EXPECT_EQ(mediaInfo.refs, 1);
}

struct StreamInfoCase {
  int32_t attached;
  int32_t index;
  QelResult result;
};

// The outcome depends on a signed comparison of the index with the count. An index below the count
// gives E_NOTIMPL, which includes -1 with nothing attached; an index equal to the count or above
// it gives ErrNoSuchStream.
TEST_F(StreamReaderTest, StreamInfoIsNotImplementedForAttachedStreamsOnly) {
  const StreamInfoCase cases[] = {
      {0, 0, ErrNoSuchStream}, {0, -1, E_NOTIMPL},      {0, INT32_MIN, E_NOTIMPL}, {0, INT32_MAX, ErrNoSuchStream},
      {1, 0, E_NOTIMPL},       {1, 1, ErrNoSuchStream}, {2, 1, E_NOTIMPL},         {2, 2, ErrNoSuchStream},
  };
  int32_t attached = 0;
  for (const StreamInfoCase& c : cases) {
    // Attachments add up on a single reader, so the cases must be listed by rising number
    // attached. The first step adds the sound receptor, the second the media info receptor.
    if (c.attached > attached) {
      if (attached == 0) AttachSound(Kind::kStream, Pick::kLeave);
      if (c.attached == 2) {
        ASSERT_EQ(Attach(mediaInfo.AsUnknown(), IID_IQelReceptorMediaInfo), kOk);
      }
      attached = c.attached;
    }
    uint8_t info[16];
    // The pattern shows that the buffer is left alone with either error result.
    std::memset(info, 0x3C, sizeof info);
    EXPECT_EQ(reader->GetStreamInfo(c.index, info), c.result) << c.attached << " attached, index " << c.index;
    for (uint8_t b : info) ASSERT_EQ(b, 0x3C);
  }
}

TEST_F(StreamReaderTest, NoOpSlotsAnswerZero) {
  EXPECT_EQ(reader->ReservedPair8(1, 2), kOk);
  EXPECT_EQ(reader->ReservedPair9(-1, 7), kOk);
  EXPECT_EQ(reader->ReservedTriple10(1, 2, 3), kOk);
  EXPECT_EQ(reader->ReservedPair11(0, 0), kOk);
}

// ---- Reading ---------------------------------------------------------------------------

TEST_F(StreamReaderTest, WithoutSoundReceptorTheHeaderIsParsedAndNothingDelivered) {
  // With just a media info receptor attached, the read still succeeds and fills the record, but
  // makes no sound stream and calls nothing on the receptor.
  ASSERT_EQ(Attach(mediaInfo.AsUnknown(), IID_IQelReceptorMediaInfo), kOk);
  LoadMulaw();
  EXPECT_EQ(reader->ReadStream(&file), kOk);
  EXPECT_EQ(record().iDataOffset, kMulawOffset);  // as parsed, not yet a stream position
  EXPECT_EQ(record().iDataSize, kDataSize);
  EXPECT_TRUE(record().Compressor == UlawClassId);
  EXPECT_TRUE(sound.soundStreamCalls.empty());
  EXPECT_TRUE(mediaInfo.clients.empty());
  EXPECT_EQ(mediaInfo.otherCalls, 0);
}

TEST_F(StreamReaderTest, OfferNamesTheRateTheWidthAndTheFilesCompressor) {
  AttachSound(Kind::kStream, Pick::kLeave);
  // Uses a rate other than the LoadFile default, so the offer must carry the value read from the
  // header.
  LoadFile(kMulawOffset, kAuEncodingMulaw8, 11025);
  ASSERT_EQ(reader->ReadStream(&file), kOk);
  ASSERT_EQ(streamReceptor.offers.size(), 1u);
  const RecordedOffer& o = streamReceptor.offers[0];
  EXPECT_EQ(o.frameRateCount, 1);
  EXPECT_EQ(o.frameRate, 11025);
  EXPECT_EQ(o.frameRateFlags, 0);
  EXPECT_EQ(o.sampleSizeCount, 1);
  EXPECT_EQ(o.sampleSize, 8);
  EXPECT_EQ(o.typeCount, 2);
  // Both lists begin with the null id, followed by the file's own type or compressor. The
  // receptor's choice between the entries decides the delivery mode.
  EXPECT_TRUE(o.types[0] == NullId && o.types[1] == AuClassId);
  EXPECT_EQ(o.compressorCount, 2);
  EXPECT_TRUE(o.compressors[0] == NullId && o.compressors[1] == UlawClassId);
  // What the receptor scribbled over the rate and width copies changed nothing.
  EXPECT_EQ(Told(Kind::kStream)[0].iFrameRate, 11025);
  EXPECT_EQ(Told(Kind::kStream)[0].iBitsPerSample, 8);
}

// One receptor's choice and the delivery it must lead to. The encoding is the AU header value: 1
// is mu-law, 2 is 8-bit linear and 3 is 16-bit linear.
struct ModeCase {
  std::string name;
  int32_t encoding;
  Kind kind;
  Pick pick;
  Mode mode;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class DeliveryModeTest : public StreamReaderTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DeliveryModeTest, DeliversWhatTheReceptorChose) {
  const ModeCase& c = GetParam();
  // Mu-law cases carry the annotation and linear ones don't, so data offsets of 32 and 24 are both
  // covered.
  const int32_t headerOffset = c.encoding == kAuEncodingMulaw8 ? kMulawOffset : kAuHeaderSize;
  const ClassId fileCompressor = c.encoding == kAuEncodingMulaw8 ? UlawClassId : NullId;
  LoadFile(headerOffset, c.encoding);
  // Leaves out the junk before the read's start. For mu-law this is 247 - 10 = 237 bytes, for the
  // linear files 239 - 10 = 229.
  const int32_t wholeSize = static_cast<int32_t>(file.data.size()) - kStart;
  AttachSound(c.kind, c.pick);

  ASSERT_EQ(reader->ReadStream(&file), kOk);
  // The reader gives up its own reference by the end of the read. A stream receptor keeps what it
  // was handed through a reference of its own.
  EXPECT_EQ(reader->soundStream(), nullptr);

  // The sound stream covers the data, or the whole file from the read's start.
  ASSERT_EQ(sound.soundStreamCalls.size(), 1u);
  // Holds the format as it was at the time of the call. The live record can't be used for this,
  // because its offset is set back to kStart before the receptor is told.
  const auto& made = sound.soundStreamCalls[0];
  EXPECT_EQ(made.formatAddress, &record());
  EXPECT_EQ(made.byteStream, &file);
  EXPECT_EQ(made.one1, 1);
  EXPECT_EQ(made.one2, 1);
  ByteStreamDouble& soundStream = *sound.soundStreams.at(0);
  EXPECT_EQ(soundStream.opens, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
  EXPECT_EQ(soundStream.setPositions, std::vector<int32_t>{0});

  ASSERT_EQ(Told(c.kind).size(), 1u);
  const SoundFormat& told = Told(c.kind)[0];
  EXPECT_EQ(told.iDataOffset, kStart);  // the receptor learns where the read began
  EXPECT_EQ(record().iDataOffset, kStart);

  std::vector<uint8_t> expected;
  switch (c.mode) {
    case Mode::kData:
      // The header's offset has become a stream position by now: 10 + 32 = 42 for mu-law, 10 + 24
      // = 34 for linear files.
      EXPECT_EQ(made.format.iDataOffset, kStart + headerOffset);
      EXPECT_EQ(made.format.iDataSize, kDataSize);
      EXPECT_TRUE(told.Compressor == fileCompressor);
      EXPECT_EQ(told.iBitsPerSample, c.encoding == kAuEncodingLinear16 ? 16 : 8);
      EXPECT_TRUE(sound.decodingCalls.empty());
      expected = soundData;
      break;
    case Mode::kWholeFile:
      EXPECT_EQ(made.format.iDataOffset, kStart);
      EXPECT_EQ(made.format.iDataSize, wholeSize);
      // The two sizes part ways in this mode: for the mu-law file iDataSize is 237, while
      // iNumBytes remains 200.
      EXPECT_EQ(told.iDataSize, wholeSize);
      EXPECT_EQ(told.iNumBytes, kDataSize);  // the header's data size stays
      EXPECT_TRUE(sound.decodingCalls.empty());
      expected.assign(file.data.begin() + kStart, file.data.end());
      break;
    case Mode::kDecode: {
      // The sound stream still covers the compressed data here. The decoding stream is layered on
      // top and reads from it.
      EXPECT_EQ(made.format.iDataOffset, kStart + headerOffset);
      ASSERT_EQ(sound.decodingCalls.size(), 1u);
      const auto& d = sound.decodingCalls[0];
      EXPECT_TRUE(d.compressor == UlawClassId);
      // Source and output format are the same record, so making the decoder overwrites the
      // description of the compressed sound with that of the decoded one.
      EXPECT_EQ(d.sourceFormat, &record());
      EXPECT_EQ(d.source, &soundStream);
      EXPECT_EQ(d.zero, 0);
      EXPECT_EQ(d.outputFormat, &record());
      EXPECT_EQ(sound.decodingStreams.at(0)->opens, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
      // The receptor is told the format the host described for the decoded sound.
      EXPECT_EQ(told.iBitsPerSample, 16);
      EXPECT_TRUE(IsNullId(told.Compressor));
      // The decoding double yields two bytes for one, each a copy of the input, so 200 data bytes
      // arrive as 400.
      for (uint8_t b : soundData) expected.insert(expected.end(), {b, b});
      break;
    }
  }
  EXPECT_EQ(Received(c.kind), expected);
  if (c.kind == Kind::kStream) {
    // A stream receptor must end up with the outermost stream: the decoder when there is one,
    // otherwise the sound stream itself.
    ByteStreamDouble* handed = c.mode == Mode::kDecode ? sound.decodingStreams.at(0).get() : &soundStream;
    EXPECT_EQ(streamReceptor.held, handed);
  }
}

// Choosing the file's compressor takes precedence over choosing its type, so picking both decodes.
// For a linear file the compressor on offer is the null id, so picking it still delivers plain
// data.
INSTANTIATE_TEST_SUITE_P(
    Modes, DeliveryModeTest,
    ::testing::Values(ModeCase{"MulawStreamLeavesBoth", 1, Kind::kStream, Pick::kLeave, Mode::kData},
                      ModeCase{"MulawStreamPicksType", 1, Kind::kStream, Pick::kType, Mode::kWholeFile},
                      ModeCase{"MulawStreamPicksCompressor", 1, Kind::kStream, Pick::kCompressor, Mode::kDecode},
                      ModeCase{"MulawStreamPicksBoth", 1, Kind::kStream, Pick::kBoth, Mode::kDecode},
                      ModeCase{"MulawBufferLeavesBoth", 1, Kind::kBuffer, Pick::kLeave, Mode::kData},
                      ModeCase{"MulawBufferPicksType", 1, Kind::kBuffer, Pick::kType, Mode::kWholeFile},
                      ModeCase{"MulawBufferPicksCompressor", 1, Kind::kBuffer, Pick::kCompressor, Mode::kDecode},
                      ModeCase{"Linear16StreamLeavesBoth", 3, Kind::kStream, Pick::kLeave, Mode::kData},
                      ModeCase{"Linear16PickingTheNullCompressorIsData", 3, Kind::kStream, Pick::kCompressor,
                               Mode::kData},
                      ModeCase{"Linear8BufferPicksType", 2, Kind::kBuffer, Pick::kType, Mode::kWholeFile}),
    [](const auto& info) { return info.param.name; });

// With no junk before the header and nothing after the data, the whole size is 24 + 8000 = 8024
// and the offset told is 0.
TEST_F(StreamReaderTest, WholeFileFromPositionZeroIsEveryByte) {
  file.data = AuFileBytes(kAuMagic, 24, 8000, 1, 8000, 1, CountingBytes(8000));
  AttachSound(Kind::kStream, Pick::kType);
  ASSERT_EQ(reader->ReadStream(&file), kOk);
  const SoundFormat& told = Told(Kind::kStream).at(0);
  EXPECT_EQ(told.iDataOffset, 0);
  EXPECT_EQ(told.iDataSize, 8024);
  EXPECT_EQ(told.iNumBytes, 8000);
  EXPECT_EQ(streamReceptor.received, file.data);
}

TEST_F(StreamReaderTest, EachReadParsesAfreshFromItsOwnStart) {
  AttachSound(Kind::kBuffer, Pick::kLeave);
  LoadFile(kMulawOffset, kAuEncodingMulaw8, 8000);
  ASSERT_EQ(reader->ReadStream(&file), kOk);
  // The second file differs in offset, encoding and rate, so a compressor, width or position kept
  // from the first read would show up below.
  LoadFile(kAuHeaderSize, kAuEncodingLinear16, 22050);
  ASSERT_EQ(reader->ReadStream(&file), kOk);

  ASSERT_EQ(sound.soundStreamCalls.size(), 2u);
  EXPECT_EQ(sound.soundStreamCalls[1].format.iDataOffset, kStart + kAuHeaderSize);
  const SoundFormat& second = bufferReceptor.formatsTold.at(1);
  EXPECT_EQ(second.iDataOffset, kStart);
  EXPECT_EQ(second.iFrameRate, 22050);
  EXPECT_EQ(second.iBitsPerSample, 16);
  EXPECT_TRUE(IsNullId(second.Compressor));
  // The double gathers the bytes of both reads: 200 + 200 = 400.
  EXPECT_EQ(bufferReceptor.received.size(), 2u * kDataSize);
}

// ---- Pumping into lent buffers -------------------------------------------------------------

class PumpBuffersTest : public StreamReaderTest {
 protected:
  // These tests call PumpBuffers directly with a source and a receptor, so no file is parsed and
  // no receptor is attached to the reader.
  ByteStreamDouble source{CountingBytes(1000, 7)};
  IQelReceptorSoundBuffer* receptor() { return &bufferReceptor; }
  std::vector<uint32_t> Lent() {
    std::vector<uint32_t> v;
    for (auto& r : bufferReceptor.rounds) v.push_back(r.lent);
    return v;
  }
  // Leaves out rounds whose buffer was lent but not committed, so comparing its length with the
  // number of rounds shows where a loop broke off.
  std::vector<uint32_t> Committed() {
    std::vector<uint32_t> v;
    for (auto& r : bufferReceptor.rounds)
      if (r.committed) v.push_back(r.count);
    return v;
  }
  void TearDown() override {
    EXPECT_TRUE(source.Balanced());
    EXPECT_FALSE(bufferReceptor.foreignCommit);
    StreamReaderTest::TearDown();
  }
};

TEST_F(PumpBuffersTest, NothingDueCallsNothing) {
  EXPECT_EQ(reader->PumpBuffers(&source, receptor(), 0), kOk);
  EXPECT_TRUE(bufferReceptor.rounds.empty());
  EXPECT_TRUE(source.readRequests.empty());
}

TEST_F(PumpBuffersTest, FillsSmallBuffersRoundByRound) {
  // The double lends at most 256 bytes, and less when less is due: 1000 = 3 * 256 + 232. The
  // amount due falls by what was committed in the round before.
  EXPECT_EQ(reader->PumpBuffers(&source, receptor(), 1000), kOk);
  std::vector<uint32_t> due;
  for (auto& r : bufferReceptor.rounds) due.push_back(r.due);
  EXPECT_EQ(due, (std::vector<uint32_t>{1000, 744, 488, 232}));
  EXPECT_EQ(Lent(), (std::vector<uint32_t>{256, 256, 256, 232}));
  EXPECT_EQ(source.readRequests, (std::vector<uint32_t>{256, 256, 256, 232}));
  EXPECT_EQ(Committed(), (std::vector<uint32_t>{256, 256, 256, 232}));
  EXPECT_EQ(bufferReceptor.received, source.data);
}

TEST_F(PumpBuffersTest, CommitsWhatEachReadDelivered) {
  // A stream that gives at most 100 bytes a read: every lent buffer is only partly filled.
  source.nextRead = [](uint32_t, uint32_t) { return ByteStreamDouble::Accept(100); };
  EXPECT_EQ(reader->PumpBuffers(&source, receptor(), 1000), kOk);
  // The amount due must fall by the 100 bytes delivered, not by the 256 lent. Ten rounds then
  // cover the 1000 bytes without a gap.
  EXPECT_EQ(Committed(), std::vector<uint32_t>(10, 100));
  EXPECT_EQ(bufferReceptor.received, source.data);
}

// badRead counts from 0, so it is also the number of good rounds before the loop ends.
struct PumpEndCase {
  std::string name;
  int32_t badRead;     // the Read that misbehaves
  uint32_t delivered;  // what it claims to have delivered (0, or more than due)
  QelResult result;
};
void PrintTo(const PumpEndCase& c, std::ostream* os) { *os << c.name; }

class PumpEndTest : public PumpBuffersTest, public ::testing::WithParamInterface<PumpEndCase> {};

// A Read that succeeds without progress, or claims more than was due, ends the loop
// like a failed Read: its buffer is not committed and nothing more is asked.
TEST_P(PumpEndTest, EndsTheLoop) {
  const PumpEndCase& c = GetParam();
  // For badRead = 2 this gives three lent buffers and three reads, but two commits: the third
  // buffer was requested and read into, then dropped.
  source.readScript = ByteStreamDouble::StepAt(static_cast<size_t>(c.badRead), {kOk, 0, c.delivered});
  EXPECT_EQ(reader->PumpBuffers(&source, receptor(), 1000), c.result);
  EXPECT_EQ(bufferReceptor.rounds.size(), static_cast<size_t>(c.badRead + 1));
  EXPECT_EQ(Committed().size(), static_cast<size_t>(c.badRead));
  EXPECT_EQ(source.readRequests.size(), static_cast<size_t>(c.badRead + 1));
}

// At read 3 the amount due is 1000 - 768 = 232, so 233 is one too many. At read 1 a claim of 257
// is below the 744 due but above the 256 lent, so the buffer size is a limit as well. The largest
// uint32_t must count as too many, not as a negative number or as no progress.
INSTANTIATE_TEST_SUITE_P(Ends, PumpEndTest,
                         ::testing::Values(PumpEndCase{"ZeroBytesFirst", 0, 0, ErrEndOfData},
                                           PumpEndCase{"ZeroBytesLater", 2, 0, ErrEndOfData},
                                           PumpEndCase{"MoreThanDue", 3, 233, ErrBadParameter},
                                           PumpEndCase{"MoreThanTheBuffer", 1, 257, ErrBadParameter},
                                           PumpEndCase{"WrapsAround", 0, 0xFFFFFFFFu, ErrBadParameter}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PumpBuffersTest, StreamWithMoreThanIsDueIntoALargeBufferIsRefused) {
  // The double now lends 256 bytes although 100 are due. The read asks for the full buffer and the
  // source can fill it, so 256 bytes arrive where 100 were allowed, and none of them are
  // committed.
  bufferReceptor.lendFullSize = true;
  EXPECT_EQ(reader->PumpBuffers(&source, receptor(), 100), ErrBadParameter);
  EXPECT_EQ(source.readRequests, std::vector<uint32_t>{256});
  EXPECT_TRUE(Committed().empty());
}

TEST_F(PumpBuffersTest, StreamEndingEarlyGivesItsEndOfData) {
  // The source holds 256 + 244 bytes. A third buffer is lent for the 500 still due, but no bytes
  // come, so it stays uncommitted.
  source.data.resize(500);
  EXPECT_EQ(reader->PumpBuffers(&source, receptor(), 1000), ErrEndOfData);
  EXPECT_EQ(Committed(), (std::vector<uint32_t>{256, 244}));
  EXPECT_EQ(bufferReceptor.rounds.size(), 3u);
}

TEST_F(PumpBuffersTest, RequestFailureEndsTheLoopBeforeReading) {
  // Requests are counted from 0, so one full round succeeds before the failure.
  bufferReceptor.failRequestAt = 1;
  EXPECT_EQ(reader->PumpBuffers(&source, receptor(), 1000), kInjectedFailure);
  EXPECT_EQ(source.readRequests.size(), 1u);
  EXPECT_EQ(Committed().size(), 1u);
}

TEST_F(PumpBuffersTest, ReadFailureEndsTheLoopWithoutCommitting) {
  // The second buffer has already been lent when its read fails, hence two rounds but one commit.
  source.readScript = ByteStreamDouble::FailAt(1, kInjectedFailure);
  EXPECT_EQ(reader->PumpBuffers(&source, receptor(), 1000), kInjectedFailure);
  EXPECT_EQ(bufferReceptor.rounds.size(), 2u);
  EXPECT_EQ(Committed().size(), 1u);
}

TEST_F(PumpBuffersTest, CommitFailureEndsTheLoop) {
  // The second commit fails after its read succeeded. The result is passed on and no third buffer
  // is requested.
  bufferReceptor.failCommitAt = 1;
  EXPECT_EQ(reader->PumpBuffers(&source, receptor(), 1000), kInjectedFailure);
  EXPECT_EQ(bufferReceptor.rounds.size(), 2u);
  EXPECT_EQ(source.readRequests.size(), 2u);
}

// ---- What a failed read leaves behind ----------------------------------------------------

// Expected record afterwards: kUntouched, or the iDataOffset and iDataSize it holds.
constexpr int32_t kUntouched = INT32_MIN;

// Breaks a circle: the test class takes FailureCase as its parameter, and FailureCase holds a
// function that takes the test class.
class ReadFailureTest;

// One step of the read made to fail, with the result and the record it must leave. The record
// shows how far the read got, since the offset and sizes change at known steps.
struct FailureCase {
  std::string name;
  Kind kind;
  Pick pick;
  std::function<void(ReadFailureTest&)> inject;
  QelResult result;
  int32_t dataOffset;
  int32_t dataSize = kDataSize;
  int32_t numBytes = kDataSize;  // a decoder that was made has rewritten both sizes
  // False for failures that come before the receptor has been offered a format.
  bool negotiated = true;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The members named below are protected in the base, and the lambdas in FailureCases are not
// members, so they are made public here.
class ReadFailureTest : public StreamReaderTest, public ::testing::WithParamInterface<FailureCase> {
 public:
  // The injections reach the doubles through these.
  using StreamReaderTest::bufferReceptor;
  using StreamReaderTest::FailSoundServicesOnCall;
  using StreamReaderTest::file;
  using StreamReaderTest::sound;
  using StreamReaderTest::streamReceptor;
};

TEST_P(ReadFailureTest, ReleasesTheSoundStreamAndLeavesTheRecordAsDue) {
  const FailureCase& c = GetParam();
  LoadMulaw();
  AttachSound(c.kind, c.pick);
  // Painting must come before the read and after the setup. If the pattern survives, the read
  // wrote nothing to the record before it failed.
  PaintRecord();
  c.inject(*this);

  EXPECT_EQ(reader->ReadStream(&file), c.result);
  // The reader must let go of its sound stream on failure paths too, or a later read would find a
  // stale one.
  EXPECT_EQ(reader->soundStream(), nullptr);
  if (c.dataOffset == kUntouched) {
    EXPECT_TRUE(RecordIsPainted());
  } else {
    EXPECT_EQ(record().iDataOffset, c.dataOffset);
    EXPECT_EQ(record().iDataSize, c.dataSize);
    EXPECT_EQ(record().iNumBytes, c.numBytes);
  }
  const auto& offers = c.kind == Kind::kStream ? streamReceptor.offers : bufferReceptor.offers;
  EXPECT_EQ(offers.size(), c.negotiated ? 1u : 0u);
  // Tear-down checks that every stream made was given back.
}

// Cases follow the order of the steps in a read. The expected offset moves from untouched to 32 as
// parsed, then to 42 for data or 10 for the whole file, and is 10 in either case by the time the
// receptor is told.
std::vector<FailureCase> FailureCases() {
  using T = ReadFailureTest;
  const int32_t asData = kStart + kMulawOffset;
  // 24 + 8 + 200 + 5 = 237. A whole-file read sets the offset before it asks for the end of the
  // byte stream, so a failure there leaves offset 10 with the size still 200.
  const int32_t wholeSize = kAuHeaderSize + 8 + kDataSize + 5;
  // The decoding double doubles the data, so both sizes become 400 once a decoder has been made,
  // and they stay so when a later step fails.
  const int32_t decoded = 2 * kDataSize;
  return {
      {"GetPosition", Kind::kStream, Pick::kLeave, [](T& t) { t.file.getPositionResult = kInjectedFailure; },
       kInjectedFailure, kUntouched, kDataSize, kDataSize, false},
      {"ParseHeader", Kind::kStream, Pick::kLeave, [](T& t) { t.file.data[kStart] = 'X'; }, ErrBadFileFormat,
       kUntouched, kDataSize, kDataSize, false},
      {"NegotiateFormat", Kind::kStream, Pick::kLeave,
       [](T& t) { t.streamReceptor.negotiateResult = kInjectedFailure; }, kInjectedFailure, kMulawOffset},
      {"GetEndOfTheByteStream", Kind::kStream, Pick::kType, [](T& t) { t.file.getEndResult = kInjectedFailure; },
       kInjectedFailure, kStart},
      {"SoundServicesInDataMode", Kind::kStream, Pick::kLeave, [](T& t) { t.FailSoundServicesOnCall(2); },
       kInjectedFailure, asData},
      {"SoundServicesInWholeFileMode", Kind::kStream, Pick::kType, [](T& t) { t.FailSoundServicesOnCall(2); },
       kInjectedFailure, kStart, wholeSize},
      {"NewSoundStream", Kind::kStream, Pick::kLeave, [](T& t) { t.sound.newSoundStreamResult = kInjectedFailure; },
       kInjectedFailure, asData},
      {"NewSoundStreamHandingOutAStreamAnyway", Kind::kBuffer, Pick::kCompressor,
       [](T& t) {
         // The call reports failure yet still hands out a stream. The reader has to release it, or
         // the balance check in tear-down fails.
         t.sound.newSoundStreamResult = kInjectedFailure;
         t.sound.handOutOnFailure = true;
       },
       kInjectedFailure, asData},
      {"OpenTheSoundStream", Kind::kStream, Pick::kLeave,
       [](T& t) { t.sound.shapeSoundStream = [](ByteStreamDouble& s) { s.openResult = kInjectedFailure; }; },
       kInjectedFailure, asData},
      {"SetPositionOfTheSoundStream", Kind::kBuffer, Pick::kType,
       [](T& t) { t.sound.shapeSoundStream = [](ByteStreamDouble& s) { s.setPositionResult = kInjectedFailure; }; },
       kInjectedFailure, kStart, wholeSize},
      {"SoundServicesForTheDecoder", Kind::kStream, Pick::kCompressor, [](T& t) { t.FailSoundServicesOnCall(3); },
       kInjectedFailure, asData},
      {"NewDecodingStream", Kind::kStream, Pick::kCompressor,
       [](T& t) { t.sound.newDecodingStreamResult = kInjectedFailure; }, kInjectedFailure, asData},
      {"NewDecodingStreamHandingOutAStreamAnyway", Kind::kStream, Pick::kCompressor,
       [](T& t) {
         // Two streams must be given back here: the sound stream already opened and the decoder
         // that came with the failure. The sizes remain 200, unlike in the case below, where
         // making the decoder succeeds and opening it fails.
         t.sound.newDecodingStreamResult = kInjectedFailure;
         t.sound.handOutOnFailure = true;
       },
       kInjectedFailure, asData},
      {"OpenTheDecodingStream", Kind::kBuffer, Pick::kBoth,
       [](T& t) { t.sound.shapeDecodingStream = [](ByteStreamDouble& s) { s.openResult = kInjectedFailure; }; },
       kInjectedFailure, asData, decoded, decoded},
      {"SetSoundFormat", Kind::kStream, Pick::kLeave,
       [](T& t) { t.streamReceptor.setSoundFormatResult = kInjectedFailure; }, kInjectedFailure, kStart},
      {"GetEndOfTheSoundStream", Kind::kBuffer, Pick::kLeave,
       [](T& t) { t.sound.shapeSoundStream = [](ByteStreamDouble& s) { s.getEndResult = kInjectedFailure; }; },
       kInjectedFailure, kStart},
      {"PumpBuffers", Kind::kBuffer, Pick::kCompressor, [](T& t) { t.bufferReceptor.failRequestAt = 0; },
       kInjectedFailure, kStart, decoded, decoded},
      {"SetSoundStream", Kind::kStream, Pick::kType,
       [](T& t) { t.streamReceptor.setSoundStreamResult = kInjectedFailure; }, kInjectedFailure, kStart, wholeSize},
  };
}

INSTANTIATE_TEST_SUITE_P(Steps, ReadFailureTest, ::testing::ValuesIn(FailureCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
