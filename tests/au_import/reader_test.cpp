// The reader: receptor kinds, import options, the refusing slots, opening the media
// item as an AU byte stream, and ReadToReceptor driving the instance's stream reader.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "au/reader.h"
#include "au/stream_reader.h"
#include "frame/class_hooks.h"
#include "frame/interface_object.h"
#include "tests/au_import/import_doubles.h"
#include "tests/support/instance_fixture.h"
#include "tests/support/test_instance.h"

namespace {

// Drives the AU reader through counted doubles of the host: the services it creates, the media
// item, the byte stream and the receptors. The fixture keeps an in-memory mu-law file and hooks
// the instance's answer for a stream reader, so that a test can call one reader method and then
// inspect the stream reader used, the stream and the bytes delivered. Failures are injected by
// setting a result on a double before the call. Reference leaks are not checked test by test:
// tear-down releases the objects and then compares the counts, so a test that takes a reference
// has to give it back itself.
constexpr int32_t kDataSize = 100;

class ReaderTest : public InstanceFixture {
 protected:
  FakeSoundServices sound;
  MediaServicesDouble media;
  MediaFormatsDouble formats;
  ByteStreamDouble file;
  MediaItemDouble item;
  StreamReceptorDouble receptor;
  BufferReceptorDouble bufferReceptor;
  MediaInfoDouble mediaInfo;
  // The fixture's own reference; tear-down expects its release to be the last one.
  AU_IQelReader* reader = nullptr;
  // Every stream reader the instance built, kept with one extra reference so that the
  // test can look at it after ReadToReceptor has let go of it.
  std::vector<AU_IQelStreamReader*> streamReaders;
  std::vector<uint8_t> soundData = CountingBytes(kDataSize, 0x20);

  // The media services class id is provided twice because the reader asks that one class for two
  // interfaces, each played by its own double.
  void SetUp() override {
    instance.services.Provide(SoundServicesClassId, &sound);
    instance.services.Provide(MediaServicesClassId, &media);
    instance.services.Provide(MediaServicesClassId, &formats);
    sound.compressors[kAuEncodingMulaw8] = UlawClassId;
    media.streamForReading = &file;
    // The 28 is the offset of the sound data: 24 bytes of fixed AU header plus the 4 annotation
    // bytes at the end of the argument list. The payload must therefore be appended directly
    // behind it, giving a file of 128 bytes.
    file.data = AuFileBytes(kAuMagic, 28, kDataSize, kAuEncodingMulaw8, 8000, 1, {0, 0, 0, 0});
    file.data.insert(file.data.end(), soundData.begin(), soundData.end());
    instance.Answer(IID_IQelStreamReader, [this](TestInstance& self, void** out) {
      const QelResult r = Construct_AU_IQelStreamReader(self.get(), out);
      if (r == kOk) {
        // The void pointer holds an IQelStreamReader pointer, so it must be turned back into that
        // type before the downcast. Going straight from void to the class would skip any base
        // offset adjustment.
        auto* built = static_cast<AU_IQelStreamReader*>(static_cast<IQelStreamReader*>(*out));
        built->AddRef();
        streamReaders.push_back(built);
      }
      return r;
    });
    IQelReader* built = nullptr;
    ASSERT_EQ(Build(Construct_AU_IQelReader, &built), kOk);
    reader = static_cast<AU_IQelReader*>(built);
  }

  // The order matters. The reader goes first, giving up its media item, then the kept stream
  // readers, which still hold the receptors attached to them. Only after that can the counts of
  // the doubles be back at their starting values. A result of 0 for a stream reader also proves
  // that ReadToReceptor returned its own reference.
  void TearDown() override {
    EXPECT_EQ(reader->Release(), 0);
    for (AU_IQelStreamReader* s : streamReaders) EXPECT_EQ(s->Release(), 0);
    receptor.Drop();
    ExpectInstanceGivenBack();
    EXPECT_TRUE(sound.AllBalanced());
    EXPECT_TRUE(media.Balanced());
    EXPECT_TRUE(formats.Balanced());
    EXPECT_TRUE(file.Balanced());
    EXPECT_TRUE(item.Balanced());
    EXPECT_TRUE(receptor.Balanced());
    EXPECT_TRUE(bufferReceptor.Balanced());
    EXPECT_TRUE(mediaInfo.Balanced());
  }

  QelResult Read(IQelUnknown* r, const InterfaceId& kind) { return reader->ReadToReceptor(r, &kind); }
  QelResult ReadIntoStreamReceptor() { return Read(receptor.AsUnknown(), IID_IQelReceptorSoundStream); }
  // Starts at -1 so that a count left unwritten cannot pass for a real one. The checked at()
  // throws if the instance built no stream reader.
  int32_t StreamsAttached(size_t i = 0) {
    int32_t n = -1;
    EXPECT_EQ(streamReaders.at(i)->CountStreams(&n), kOk);
    return n;
  }
};

// ---- Kinds, options, refusals ------------------------------------------------------------

TEST_F(ReaderTest, OffersTheTwoSoundReceptorKinds) {
  int32_t count = 0;
  EXPECT_EQ(reader->CountReceptorKinds(&count), kOk);
  EXPECT_EQ(count, 2);
  InterfaceId kind = NullId;
  EXPECT_EQ(reader->GetReceptorKind(0, &kind), kOk);
  EXPECT_TRUE(kind == IID_IQelReceptorSoundStream);
  EXPECT_EQ(reader->GetReceptorKind(1, &kind), kOk);
  EXPECT_TRUE(kind == IID_IQelReceptorSoundBuffer);
}

TEST_F(ReaderTest, OtherKindIndexesAreRefusedAndLeaveTheOutputAlone) {
  // 2 is the first index past the two kinds; the negative values catch a check that tests the
  // upper bound alone.
  for (int32_t index : {2, 3, -1, INT32_MIN, INT32_MAX}) {
    // Preset to an id that is neither receptor kind, so that any write would show.
    InterfaceId kind = IID_IQelReader;
    EXPECT_EQ(reader->GetReceptorKind(index, &kind), ErrBadParameter) << index;
    EXPECT_TRUE(kind == IID_IQelReader) << index;
  }
}

// The count of item goes 1, 2, 2, 1: the double's own reference, the reader's on top, no further
// one for setting the same item again, and the reader's given back when another item takes its
// place. Setting null releases without taking anything new.
TEST_F(ReaderTest, SetMediaItemHoldsOneReferenceToTheItemSet) {
  MediaItemDouble other;
  EXPECT_EQ(reader->SetMediaItem(&item), kOk);
  EXPECT_EQ(reader->SetMediaItem(&item), kOk);
  EXPECT_EQ(item.refs, 2);
  EXPECT_EQ(reader->SetMediaItem(&other), kOk);
  EXPECT_EQ(item.refs, 1);
  EXPECT_EQ(other.refs, 2);
  EXPECT_EQ(reader->SetMediaItem(nullptr), kOk);
  EXPECT_TRUE(other.Balanced());
  EXPECT_EQ(reader->SetMediaItem(&item), kOk);  // given back by the destructor in tear-down
}

// A media item whose count reaching 0 is noted: a real one is destroyed then.
class DestructibleItem final : public Counted<IQelMediaItem> {
 public:
  bool destroyed = false;
  // The object lives on the test's stack, so reaching 0 is recorded instead of deleting it, and
  // the test can go on to look at it.
  int32_t QEL_CALL Release() override {
    const int32_t left = Counted<IQelMediaItem>::Release();
    if (left == 0) destroyed = true;
    return left;
  }
  QelResult QEL_CALL GetName(char* buffer, int32_t size) override {
    if (size > 0) buffer[0] = '\0';
    return kOk;
  }
};

TEST_F(ReaderTest, SettingAgainTheItemItHoldsTheLastReferenceToKeepsTheItem) {
  DestructibleItem held;
  ASSERT_EQ(reader->SetMediaItem(&held), kOk);
  held.Release();  // the reader's reference is now the last one
  // Releasing before adding would take the count 1, 0, 1 and still end on the expected 1, so the
  // count alone cannot reveal the wrong order. The flag can.
  EXPECT_EQ(reader->SetMediaItem(&held), kOk);
  EXPECT_FALSE(held.destroyed) << "the item was released before its new reference was taken";
  EXPECT_EQ(held.refs, 1);
  held.AddRef();  // the test's own again, so that the item outlives the reader
  EXPECT_EQ(reader->SetMediaItem(nullptr), kOk);
  EXPECT_TRUE(held.Balanced());
}

TEST_F(ReaderTest, ImportOptionsAreANewEmptyDictionaryEachTime) {
  IQelValueDict* first = nullptr;
  IQelValueDict* second = nullptr;
  EXPECT_EQ(reader->GetImportOptions(&first), kOk);
  EXPECT_EQ(reader->NewDefaultImportOptions(&second), kOk);
  ASSERT_EQ(sound.dicts.size(), 2u);
  EXPECT_EQ(first, sound.dicts[0].get());
  EXPECT_EQ(second, sound.dicts[1].get());
  EXPECT_EQ(sound.refs, 1) << "sound services released after each call";
  // The caller owns each dictionary it is handed, and tear-down checks that these references came
  // back.
  first->Release();
  second->Release();
}

TEST_F(ReaderTest, ImportOptionsWithoutSoundServicesFailWithNullDictionary) {
  // With no factories left the host cannot make the sound services at all, which is a different
  // failure from the services refusing to make a dictionary.
  instance.services.factories.clear();
  DictDouble stale;
  // A non-null start proves that the output is cleared on failure. OpenSourceStream differs: it
  // leaves its output as it was.
  IQelValueDict* dict = &stale;
  EXPECT_EQ(reader->GetImportOptions(&dict), ErrClassUnavailable);
  EXPECT_EQ(dict, nullptr);
}

TEST_F(ReaderTest, FailedNewDictGivesBackWhatItHandedOut) {
  sound.newDictResult = kInjectedFailure;
  // The double returns a failure code and a dictionary together. The reader has to release that
  // dictionary and return null, since a caller seeing the failure would not release it.
  sound.handOutOnFailure = true;
  IQelValueDict* dict = nullptr;
  EXPECT_EQ(reader->NewDefaultImportOptions(&dict), kInjectedFailure);
  EXPECT_EQ(dict, nullptr);
  EXPECT_EQ(sound.dicts.size(), 1u);  // balanced, checked in tear-down
}

// Outputs start at 77 or as text, so a refusal that forgot to clear them would show. The text is
// emptied by its first character; the rest of the buffer is not checked.
TEST_F(ReaderTest, ValueSlotsRefuseAndClearTheirOutputs) {
  int32_t value = 77;
  EXPECT_EQ(reader->GetIndexedValue(0, &value), ErrBadParameter);
  EXPECT_EQ(value, 0);
  value = 77;
  EXPECT_EQ(reader->GetSingleValue(&value), ErrBadParameter);
  EXPECT_EQ(value, 0);
  char text[8] = "abcdefg";
  int32_t length = 77;
  EXPECT_EQ(reader->GetIndexedText(3, text, &length), ErrBadParameter);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(reader->SetSingleValue(5), ErrBadParameter);
  DictDouble options;
  EXPECT_EQ(reader->SetImportOptions(&options), kOk);
  // The options are accepted but not kept, so the caller's dictionary gains no reference.
  EXPECT_EQ(options.addRefCalls, 0);
}

TEST_F(ReaderTest, CheckPairAnswersTheSuccessCodeWhateverItIsGiven) {
  for (auto [a, b] : {std::pair<int32_t, int32_t>{0, 0}, {1, 2}, {-1, INT32_MAX}}) {
    const QelResult r = reader->CheckPair(a, b);
    // This code differs from kOk yet counts as success, so a caller comparing with kOk and one
    // using Succeeded reach different conclusions.
    EXPECT_EQ(r, StatusNoCommonReceptor);
    EXPECT_TRUE(Succeeded(r));
  }
}

// ---- Opening the media item -----------------------------------------------------------------

TEST_F(ReaderTest, OpenSourceStreamAsksForTheAuFormatOfTheItem) {
  IQelByteStream* stream = nullptr;
  ASSERT_EQ(reader->OpenSourceStream(&item, &stream), kOk);
  EXPECT_EQ(stream, &file);
  // The stream comes back with a reference that belongs to the caller.
  stream->Release();

  ASSERT_EQ(formats.names.size(), 1u);
  EXPECT_EQ(formats.names[0], "kQelCfFormat_AU");
  const MediaRequest& asked = formats.requests[0];
  // The format code is still 0 here because the lookup is what supplies it. The request used for
  // opening carries the code found, with the other four fields unchanged.
  EXPECT_EQ(asked.cfFormat, 0);
  EXPECT_EQ(asked.ptd, nullptr);
  EXPECT_EQ(asked.dwAspect, 1u);
  EXPECT_EQ(asked.lindex, -1);
  EXPECT_EQ(asked.tymed, 0x7FFFFFFFu);

  ASSERT_EQ(media.readingOpens.size(), 1u);
  EXPECT_EQ(media.readingOpens[0].item, &item);
  const MediaRequest& opened = media.readingOpens[0].request;
  EXPECT_EQ(opened.cfFormat, formats.formatCode);
  EXPECT_EQ(opened.ptd, nullptr);
  EXPECT_EQ(opened.dwAspect, 1u);
  EXPECT_EQ(opened.lindex, -1);
  EXPECT_EQ(opened.tymed, 0x7FFFFFFFu);
}

// One failing step of OpenSourceStream. The two counts tell how far the call got: 0 and 0 before
// the name lookup, 1 and 0 when the lookup fails, 1 and 1 when the open itself fails.
struct OpenFailure {
  std::string name;
  // Takes the base fixture because the derived one is declared later and itself needs this struct;
  // the cases cast back down.
  std::function<void(ReaderTest&)> inject;
  QelResult result;
  size_t lookups;
  size_t opens;
};
// Found by GoogleTest through argument-dependent lookup, so failures print the case name instead
// of raw bytes.
void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

// The using declarations make protected fixture members public, so that the lambdas in the free
// function OpenFailures can reach them.
class OpenSourceFailureTest : public ReaderTest, public ::testing::WithParamInterface<OpenFailure> {
 public:
  using ReaderTest::formats;
  using ReaderTest::media;
  // The media services cannot be made as interface iid.
  void FailCreate(const InterfaceId& iid) {
    // Keyed by interface as well as class, so the two creations from the same class can be failed
    // separately.
    instance.services.OnCreate(MediaServicesClassId, iid, [](const InterfaceId*, void** out) {
      *out = nullptr;
      return kInjectedFailure;
    });
  }
};

TEST_P(OpenSourceFailureTest, ReturnsTheFailureAndLeavesTheOutputAlone) {
  const OpenFailure& c = GetParam();
  c.inject(*this);
  ByteStreamDouble stale;
  // A stale non-null pointer tells an untouched output from one that was cleared.
  IQelByteStream* stream = &stale;
  EXPECT_EQ(reader->OpenSourceStream(&item, &stream), c.result);
  EXPECT_EQ(stream, &stale);
  EXPECT_EQ(formats.names.size(), c.lookups);
  EXPECT_EQ(media.readingOpens.size(), c.opens);
}

std::vector<OpenFailure> OpenFailures() {
  using T = OpenSourceFailureTest;
  return {
      {"NoMediaServices", [](ReaderTest& t) { static_cast<T&>(t).FailCreate(IID_IQelMediaServices); }, kInjectedFailure,
       0, 0},
      {"NoMediaFormats", [](ReaderTest& t) { static_cast<T&>(t).FailCreate(IID_IQelMediaFormats); }, kInjectedFailure,
       0, 0},
      {"LookupFormatCode", [](ReaderTest& t) { static_cast<T&>(t).formats.result = kInjectedFailure; },
       kInjectedFailure, 1, 0},
      {"OpenItemForReading", [](ReaderTest& t) { static_cast<T&>(t).media.openResult = kInjectedFailure; },
       kInjectedFailure, 1, 1},
  };
}

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Steps, OpenSourceFailureTest, ::testing::ValuesIn(OpenFailures()),
                         [](const auto& info) { return info.param.name; });

// ---- ReadToReceptor -------------------------------------------------------------------------

TEST_F(ReaderTest, ReceptorWithoutMediaInfoIsAttachedAloneAndFilled) {
  ASSERT_EQ(reader->SetMediaItem(&item), kOk);
  ASSERT_EQ(ReadIntoStreamReceptor(), kOk);
  EXPECT_EQ(media.readingOpens.at(0).item, &item);
  EXPECT_TRUE(receptor.clients.empty());
  EXPECT_EQ(StreamsAttached(), 1);
  EXPECT_EQ(receptor.received, soundData);
  // The instance's record is the one parsed, told where the read began.
  EXPECT_EQ(instance.format().iDataOffset, 0);
  // The size is the 100 from the header, while the offset above is 0, where reading started, and
  // not the header's 28.
  EXPECT_EQ(instance.format().iDataSize, kDataSize);
  EXPECT_TRUE(instance.format().Compressor == UlawClassId);
  EXPECT_EQ(file.opens, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));
  EXPECT_EQ(file.closeCalls, 1);
}

TEST_F(ReaderTest, MediaInfoSideIsToldItsClientAndAttachedBeside) {
  // Makes the receptor answer the query for a media info side. It is then attached as a second
  // stream next to the sound one, hence the count of 2 below.
  receptor.mediaInfo = &mediaInfo;
  ASSERT_EQ(ReadIntoStreamReceptor(), kOk);
  EXPECT_EQ(mediaInfo.clients, std::vector<IQelUnknown*>{receptor.AsUnknown()});
  EXPECT_EQ(StreamsAttached(), 2);
  EXPECT_EQ(mediaInfo.refs, 2) << "only the stream reader still holds it";
  EXPECT_EQ(mediaInfo.otherCalls, 0);
  EXPECT_EQ(receptor.received, soundData);
}

TEST_F(ReaderTest, BufferReceptorIsPumped) {
  ASSERT_EQ(Read(bufferReceptor.AsUnknown(), IID_IQelReceptorSoundBuffer), kOk);
  EXPECT_EQ(bufferReceptor.received, soundData);
}

// Closing belongs to whoever opened: a stream found open stays the business of its opener.
TEST_F(ReaderTest, StreamAlreadyOpenIsReadAndLeftOpen) {
  file.isOpen = true;
  ASSERT_EQ(ReadIntoStreamReceptor(), kOk);
  EXPECT_EQ(receptor.received, soundData);
  EXPECT_EQ(file.closeCalls, 0);
  EXPECT_TRUE(file.isOpen);
}

TEST_F(ReaderTest, StreamAlreadyOpenIsLeftOpenAfterAFailedRead) {
  file.isOpen = true;
  // Spoils the first byte of the magic number, so that parsing fails after the stream has been
  // obtained.
  file.data[0] = 'X';
  EXPECT_EQ(ReadIntoStreamReceptor(), ErrBadFileFormat);
  EXPECT_EQ(file.closeCalls, 0);
}

struct ClosingCase {
  std::string name;
  std::function<void(ReaderTest&)> inject;
  // Points at a global interface id and is passed to ReadToReceptor as it is.
  const InterfaceId* kind;
  QelResult result;
};
void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class ClosingTest : public ReaderTest, public ::testing::WithParamInterface<ClosingCase> {
 public:
  using ReaderTest::file;
  using ReaderTest::instance;
  using ReaderTest::receptor;
};

// A stream this call opened is closed and released at the end, whatever the result.
TEST_P(ClosingTest, StreamOpenedHereIsClosed) {
  const ClosingCase& c = GetParam();
  c.inject(*this);
  EXPECT_EQ(reader->ReadToReceptor(receptor.AsUnknown(), c.kind), c.result);
  EXPECT_EQ(file.opens.size(), 1u);
  // Holds for the failed open too: the attempt is counted in opens, and the stream is still closed
  // once.
  EXPECT_EQ(file.closeCalls, 1);
}

std::vector<ClosingCase> ClosingCases() {
  using T = ClosingTest;
  // The cases follow the call from opening to delivery. Clearing the instance's answers removes
  // the hook set in SetUp, so the query for a stream reader ends in ErrNoInterface. The refused
  // kind is a valid interface id that is no receptor kind.
  return {
      {"AfterSuccess", [](ReaderTest&) {}, &IID_IQelReceptorSoundStream, kOk},
      {"AfterFailedOpen", [](ReaderTest& t) { static_cast<T&>(t).file.openResult = kInjectedFailure; },
       &IID_IQelReceptorSoundStream, kInjectedFailure},
      {"WithoutStreamReader", [](ReaderTest& t) { static_cast<T&>(t).instance.answers.clear(); },
       &IID_IQelReceptorSoundStream, ErrNoInterface},
      {"AfterRefusedKind", [](ReaderTest&) {}, &IID_IQelReader, ErrReceptorNotSupported},
      {"AfterFailedParse", [](ReaderTest& t) { static_cast<T&>(t).file.data[0] = 'X'; }, &IID_IQelReceptorSoundStream,
       ErrBadFileFormat},
      {"AfterFailedDelivery",
       [](ReaderTest& t) { static_cast<T&>(t).receptor.setSoundStreamResult = kInjectedFailure; },
       &IID_IQelReceptorSoundStream, kInjectedFailure},
  };
}

INSTANTIATE_TEST_SUITE_P(Endings, ClosingTest, ::testing::ValuesIn(ClosingCases()),
                         [](const auto& info) { return info.param.name; });

// A missing item is not refused by the reader; null goes to the media services and their result
// decides. No stream reader exists yet at that point, since opening comes first.
TEST_F(ReaderTest, WithoutMediaItemNullIsOpenedAndItsAnswerReturned) {
  media.openResult = kInjectedFailure;
  EXPECT_EQ(ReadIntoStreamReceptor(), kInjectedFailure);
  ASSERT_EQ(media.readingOpens.size(), 1u);
  EXPECT_EQ(media.readingOpens[0].item, nullptr);
  EXPECT_TRUE(streamReaders.empty());
  EXPECT_TRUE(receptor.offers.empty());
}

// The receptor is asked for its media info side before the media item is touched. Having no such
// side is normal and the read goes on, but a real query error ends the call.
TEST_F(ReaderTest, MediaInfoQueryFailureEndsTheCallBeforeOpening) {
  receptor.mediaInfoQueryFailure = kInjectedFailure;
  EXPECT_EQ(ReadIntoStreamReceptor(), kInjectedFailure);
  EXPECT_TRUE(media.readingOpens.empty());
}

TEST_F(ReaderTest, SetClientFailureEndsTheCallBeforeOpening) {
  receptor.mediaInfo = &mediaInfo;
  mediaInfo.setClientResult = kInjectedFailure;
  EXPECT_EQ(ReadIntoStreamReceptor(), kInjectedFailure);
  EXPECT_TRUE(media.readingOpens.empty());
}

// With no media info side the receptor is still attached and the header read, but no sound is
// offered to it, and the call reports success.
TEST_F(ReaderTest, MediaInfoKindWithoutMediaInfoSideDeliversNothing) {
  EXPECT_EQ(Read(receptor.AsUnknown(), IID_IQelReceptorMediaInfo), kOk);
  EXPECT_EQ(StreamsAttached(), 1);
  EXPECT_TRUE(receptor.offers.empty());
  EXPECT_EQ(instance.format().iDataSize, kDataSize);  // the header was parsed all the same
  EXPECT_EQ(file.closeCalls, 1);
}

// The side is attached once because the receptor has it and once because it is the kind asked for.
// The second attempt is refused, leaving a count of 1, and the stream is closed all the same.
TEST_F(ReaderTest, MediaInfoKindWithMediaInfoSideIsAttachedTwiceAndRefused) {
  receptor.mediaInfo = &mediaInfo;
  EXPECT_EQ(Read(receptor.AsUnknown(), IID_IQelReceptorMediaInfo), ErrReceptorAlreadySet);
  EXPECT_EQ(StreamsAttached(), 1);
  EXPECT_EQ(file.closeCalls, 1);
}

TEST_F(ReaderTest, NullReceptorIsRefusedBeforeAnythingIsOpened) {
  EXPECT_EQ(Read(nullptr, IID_IQelReceptorSoundStream), ErrBadParameter);
  EXPECT_TRUE(media.readingOpens.empty());
  // Not even a host service is requested, so the null check comes ahead of all other work.
  EXPECT_EQ(instance.services.createCalls, 0);
}

}  // namespace
