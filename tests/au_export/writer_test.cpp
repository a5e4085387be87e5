/*
 * Checks an export writer by what it does to the fakes around it: reference counts, call logs,
 * recorded arguments and the bytes that reach the target stream. In a full export the source fills
 * a receptor, the receptor's sound goes to the converter, and the converted bytes follow a header
 * into the target. The writer holds references to fakes that are locals or fixture members, so a
 * test that checks their balance releases the writer first. Failures are injected by setting a
 * result on a fake before the call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/au_export/export_fixture.h"

namespace {

using WriterTest = ExportFixture;

// Copies the raw object bytes, so expected values compare directly with what a dictionary stores.
// The parameter is a reference, which keeps an array whole: a ClassId[2] gives the bytes of both
// elements, not those of a pointer. Meant for trivially copyable values.
template <class T>
std::vector<uint8_t> BytesOf(const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  return std::vector<uint8_t>(p, p + sizeof value);
}

TEST_F(WriterTest, OffersOnlyTheSoundStreamReceptor) {
  int32_t count = 0;
  EXPECT_EQ(writer->CountReceptorKinds(&count), kOk);
  EXPECT_EQ(count, 1);
  InterfaceId kind = NullId;
  EXPECT_EQ(writer->GetReceptorKind(0, &kind), kOk);
  EXPECT_EQ(kind, IID_IQelReceptorSoundStream);
  // With one kind on offer, index 0 is the sole valid one: 1 is just past the end, 2 beyond it and
  // -1 below. The out value is preset to another id, so a write on the refused path would show.
  for (int32_t index : {1, -1, 2}) {
    InterfaceId untouched = AuClassId;
    EXPECT_EQ(writer->GetReceptorKind(index, &untouched), ErrBadParameter) << index;
    EXPECT_EQ(untouched, AuClassId) << index;
  }
}

TEST_F(WriterTest, DefaultOptionsHoldTheSixEntriesInOrder) {
  IQelValueDict* options = nullptr;
  ASSERT_EQ(writer->GetExportOptions(&options), kOk);
  ASSERT_EQ(options, static_cast<IQelValueDict*>(&sound.dicts.at(0)));
  const MemoryValueDict& dict = sound.dicts.at(0);

  // NullId is an entry here, not a terminator: NumCompressors is 2 and ListCompressors must hold
  // the bytes of both ids.
  const ClassId list[2] = {UlawClassId, NullId};
  struct Expected {
    const char* key;
    int32_t type;
    std::vector<uint8_t> value;
  };
  const std::vector<Expected> expected = {
      {"NumCompressors", kDictInteger, BytesOf(int32_t{2})},  {"ListCompressors", kDictBytes, BytesOf(list)},
      {"PrefCompressor", kDictId, BytesOf(UlawClassId)},      {"PrefFrameRate", kDictInteger, BytesOf(int32_t{8000})},
      {"PrefNumChannels", kDictInteger, BytesOf(int32_t{1})}, {"PrefBitsSample", kDictInteger, BytesOf(int32_t{8})},
  };
  // Has to be fatal: the loop indexes dict.entries by the expected count, so a shorter dictionary
  // would be read past its end.
  ASSERT_EQ(dict.entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(dict.entries[i].key, expected[i].key) << i;
    EXPECT_EQ(dict.entries[i].type, expected[i].type) << expected[i].key;
    EXPECT_EQ(dict.entries[i].value, expected[i].value) << expected[i].key;
  }
  EXPECT_EQ(dict.refs, 3);  // the test's, the writer's and the one just handed out
  options->Release();
}

TEST_F(WriterTest, NewDefaultExportOptionsMakesAFreshDictionaryForTheCaller) {
  IQelValueDict* options = nullptr;
  ASSERT_EQ(writer->NewDefaultExportOptions(&options), kOk);
  ASSERT_EQ(sound.dicts.size(), 2u);
  EXPECT_EQ(options, static_cast<IQelValueDict*>(&sound.dicts.at(1)));
  EXPECT_EQ(sound.dicts.at(1).entries.size(), 6u);
  options->Release();
}

// failPutAt is the zero-based index of the Put that fails: 0 stops at the first entry, 5 at the
// last of the six.
struct OptionsFailureCase {
  const char* name;
  int32_t failPutAt;  // -1: NewDict itself fails
};

class DefaultOptionsFailureTest : public ExportFixture, public ::testing::WithParamInterface<OptionsFailureCase> {};

TEST_P(DefaultOptionsFailureTest, LeavesNullAndReleasesTheHalfMadeDictionary) {
  // The fixture's writer already holds its own options, so these settings affect just the
  // dictionary made by the call below.
  if (GetParam().failPutAt < 0) sound.newDictResult = ErrOutOfMemory;
  sound.newDictFailPutAt = GetParam().failPutAt;
  IQelValueDict* options = &formatDict;  // anything but null, to see it cleared
  EXPECT_EQ(writer->NewDefaultExportOptions(&options), ErrOutOfMemory);
  EXPECT_EQ(options, nullptr);
  if (GetParam().failPutAt >= 0) {
    ASSERT_EQ(sound.dicts.size(), 2u);
    EXPECT_EQ(sound.dicts.at(1).putCalls, GetParam().failPutAt + 1);  // no Put after the failing one
    EXPECT_TRUE(sound.dicts.at(1).Balanced());
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, DefaultOptionsFailureTest,
                         ::testing::Values(OptionsFailureCase{"NewDict", -1}, OptionsFailureCase{"FirstPut", 0},
                                           OptionsFailureCase{"LastPut", 5}),
                         [](const ::testing::TestParamInfo<OptionsFailureCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(WriterTest, NewDefaultExportOptionsWithoutSoundServicesFails) {
  instance.services.factories.clear();
  IQelValueDict* options = &formatDict;
  EXPECT_EQ(writer->NewDefaultExportOptions(&options), ErrClassUnavailable);
  EXPECT_EQ(options, nullptr);
}

// Construction runs without the fixture's writer, on a fresh instance.
class WriterConstructionTest : public ::testing::Test {
 protected:
  TestInstance instance;
  ExportSoundServices sound;
};

// The third Put fails, halfway through the options. A failed construction must clear out and leave
// nothing behind: no live object, no extra instance reference, no allocation and no dictionary
// still held.
TEST_F(WriterConstructionTest, FailsWhenTheDefaultOptionsCannotBeMade) {
  const int32_t liveBefore = LiveObjectCount;
  instance.services.Provide(SoundServicesClassId, &sound);
  sound.newDictFailPutAt = 2;
  void* out = &instance;
  EXPECT_EQ(Construct_AU_IQelWriter(instance.get(), &out), ErrOutOfMemory);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(LiveObjectCount, liveBefore);
  EXPECT_EQ(instance.refs, 1);
  EXPECT_TRUE(instance.allocator.live.empty());
  EXPECT_TRUE(sound.AllBalanced());
}

// No sound services are provided this time, so construction fails before a dictionary can exist;
// the same clean-up is required.
TEST_F(WriterConstructionTest, FailsWithoutSoundServices) {
  const int32_t liveBefore = LiveObjectCount;
  void* out = &instance;
  EXPECT_EQ(Construct_AU_IQelWriter(instance.get(), &out), ErrClassUnavailable);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(LiveObjectCount, liveBefore);
  EXPECT_EQ(instance.refs, 1);
  EXPECT_TRUE(instance.allocator.live.empty());
}

// The dictionary is a local, so the writer must give up its reference before the test ends;
// releasing the writer and then checking Balanced() shows that it does.
TEST_F(WriterTest, SetExportOptionsReplacesTheHeldDictionary) {
  MemoryValueDict mine;
  ASSERT_EQ(writer->SetExportOptions(&mine), kOk);
  EXPECT_TRUE(sound.dicts.at(0).Balanced());  // the default options were let go
  IQelValueDict* options = nullptr;
  ASSERT_EQ(writer->GetExportOptions(&options), kOk);
  EXPECT_EQ(options, &mine);
  options->Release();

  Convert(MulawFormat(10), Pattern(10));
  ASSERT_EQ(Write(), kOk);
  EXPECT_EQ(sound.optionsGivenToConverter, &mine);
  writer->Release();
  writer = nullptr;
  EXPECT_TRUE(mine.Balanced());
}

TEST_F(WriterTest, SetExportOptionsRefusesNullAndKeepsTheHeldOptions) {
  EXPECT_EQ(writer->SetExportOptions(nullptr), ErrBadParameter);
  IQelValueDict* options = nullptr;
  ASSERT_EQ(writer->GetExportOptions(&options), kOk);
  EXPECT_EQ(options, static_cast<IQelValueDict*>(&sound.dicts.at(0)));
  options->Release();
}

// Without a source the call is refused and the preset 7 stays; with one it succeeds and writes -1.
TEST_F(WriterTest, GetSingleValueNeedsASource) {
  int32_t value = 7;
  EXPECT_EQ(writer->GetSingleValue(&value), ErrBadParameter);
  EXPECT_EQ(value, 7);
  FakeSourceReader source;
  ASSERT_EQ(writer->SetSource(&source), kOk);
  EXPECT_EQ(writer->GetSingleValue(&value), kOk);
  EXPECT_EQ(value, -1);
  writer->Release();
  writer = nullptr;
  EXPECT_TRUE(source.Balanced());
}

TEST_F(WriterTest, GetIndexedValueIsZeroForAnySelector) {
  for (int32_t selector : {0, 1, -1, 0x7FFFFFFF}) {
    // Preset to 7, so that a call which wrote nothing could not pass for one that wrote zero.
    int32_t value = 7;
    EXPECT_EQ(writer->GetIndexedValue(selector, &value), kOk);
    EXPECT_EQ(value, 0) << selector;
  }
}

struct SourceCase {
  const char* name;
  std::vector<InterfaceId> kinds;
  QelResult countResult;
  QelResult kindResult;
  QelResult expected;
};

class SetSourceTest : public ExportFixture, public ::testing::WithParamInterface<SourceCase> {};

// A first source is installed before the one under test, so that each case also shows what happens
// to it: success swaps the references, failure leaves the first source in place with its count
// unchanged.
TEST_P(SetSourceTest, AcceptsOnlyASourceThatCanFillASoundStream) {
  const SourceCase& c = GetParam();
  FakeSourceReader previous;
  ASSERT_EQ(writer->SetSource(&previous), kOk);
  FakeSourceReader source;
  source.kinds = c.kinds;
  source.countResult = c.countResult;
  source.kindResult = c.kindResult;

  EXPECT_EQ(writer->SetSource(&source), c.expected);

  if (c.expected == kOk) {
    EXPECT_EQ(source.refs, 2);  // held by the writer
    EXPECT_TRUE(previous.Balanced());
  } else {
    EXPECT_TRUE(source.Balanced());
    EXPECT_EQ(previous.refs, 2);  // still the writer's source
  }
  writer->Release();
  writer = nullptr;
  EXPECT_TRUE(source.Balanced());
  EXPECT_TRUE(previous.Balanced());
}

const InterfaceId kBuffer = IID_IQelReceptorSoundBuffer;
const InterfaceId kStream = IID_IQelReceptorSoundStream;

// The streamSecond case shows that the search goes past the first kind offered. Kinds that do not
// include the sound stream, or no kinds at all, give ErrNoCommonReceptor, while a failure of the
// source's own count or kind query is returned with its own code.
INSTANTIATE_TEST_SUITE_P(
    Sources, SetSourceTest,
    ::testing::Values(SourceCase{"streamOnly", {kStream}, kOk, kOk, kOk},
                      SourceCase{"streamSecond", {kBuffer, kStream}, kOk, kOk, kOk},
                      SourceCase{"bufferOnly", {kBuffer}, kOk, kOk, ErrNoCommonReceptor},
                      SourceCase{"noKinds", {}, kOk, kOk, ErrNoCommonReceptor},
                      SourceCase{"mediaInfoOnly", {IID_IQelReceptorMediaInfo}, kOk, kOk, ErrNoCommonReceptor},
                      SourceCase{"countFails", {kStream}, ErrOutOfMemory, kOk, ErrOutOfMemory},
                      SourceCase{"kindFails", {kStream}, kOk, ErrBadFileFormat, ErrBadFileFormat}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

TEST_F(WriterTest, SetSourceRefusesNull) { EXPECT_EQ(writer->SetSource(nullptr), ErrBadParameter); }

// Setting a source twice must take and give back equally: the count stays at 2, the test's
// reference plus one of the writer's, and does not grow to 3.
TEST_F(WriterTest, SetSourceWithTheSameSourceAgainKeepsOneReference) {
  FakeSourceReader source;
  ASSERT_EQ(writer->SetSource(&source), kOk);
  ASSERT_EQ(writer->SetSource(&source), kOk);
  EXPECT_EQ(source.refs, 2);
  writer->Release();
  writer = nullptr;
  EXPECT_TRUE(source.Balanced());
}

// The export through a source that fills the writer's own receptor.
class WriterExportTest : public ExportFixture {
 protected:
  FakeSourceReader source;
  ByteStreamDouble sourceStream;

  void SetUp() override {
    ExportFixture::SetUp();
    source.format = LinearFormat(8000, 16, 8000, 1);
    source.format.Compressor = NullId;
    source.stream = &sourceStream;
    Convert(MulawFormat(4000), Pattern(4000));
  }
  // The writer goes first because it may hold a reference to source, and the balance check would
  // fail while it lives. The null check allows for a test that has already released it.
  void TearDown() override {
    if (writer != nullptr) writer->Release();
    writer = nullptr;
    EXPECT_TRUE(source.Balanced());
    EXPECT_TRUE(sourceStream.Balanced());
    ExportFixture::TearDown();
  }
  void UseSource() { ASSERT_EQ(writer->SetSource(&source), kOk); }
};

// Follows one export from end to end: the source fills the writer's receptor with a record and a
// stream, the record becomes a dictionary, dictionary and stream reach the converter, and 24
// header bytes plus 4000 converted ones arrive in target, 4024 in all.
TEST_F(WriterExportTest, WriteToStreamExportsWhatTheSourceReadIntoTheReceptor) {
  UseSource();
  ASSERT_EQ(writer->WriteToStream(&target), kOk);
  EXPECT_EQ(source.kindGiven, IID_IQelReceptorSoundStream);
  // The receptor's dictionary was made from the source's record and reached the converter.
  ASSERT_EQ(sound.formatsForDicts.size(), 1u);
  EXPECT_EQ(std::memcmp(&sound.formatsForDicts[0], &source.format, sizeof(SoundFormat)), 0);
  ASSERT_EQ(sound.dicts.size(), 2u);
  EXPECT_EQ(sound.dictGivenToDictToFormat, static_cast<IQelValueDict*>(&sound.dicts.at(1)));
  EXPECT_EQ(sound.streamGivenToConverter, &sourceStream);
  EXPECT_EQ(target.written.size(), 4024u);
  EXPECT_EQ(Header(), HeaderBytes(4000, 1, 8000, 1));
  // The receptor asked for the sound as it is.
  EXPECT_EQ(source.typeChosen, NullId);
  EXPECT_EQ(source.compressorChosen, NullId);
  EXPECT_EQ(LiveObjectCount, liveBefore + 1);  // the receptor is gone again, the writer remains
}

TEST_F(WriterExportTest, WriteToStreamHandsOnAnExtraObjectAndReleasesIt) {
  MemoryValueDict extra;
  source.extra = &extra;
  UseSource();
  ASSERT_EQ(writer->WriteToStream(&target), kOk);
  EXPECT_TRUE(extra.Balanced());
}

TEST_F(WriterExportTest, EachExportUsesAReceptorOfItsOwn) {
  UseSource();
  ASSERT_EQ(writer->WriteToStream(&target), kOk);
  // Rewinds the converter's stream, which the first export read to its end; without this the
  // second export would have no data to write.
  converter.position = 0;
  ASSERT_EQ(writer->WriteToStream(&target), kOk);
  EXPECT_EQ(source.readCalls, 2);
  EXPECT_EQ(target.written.size(), 2 * 4024u);
  // One dictionary for the writer's options and one per export; the converter must get the latest,
  // at index 2, not the first export's.
  ASSERT_EQ(sound.dicts.size(), 3u);
  EXPECT_EQ(sound.dictGivenToDictToFormat, static_cast<IQelValueDict*>(&sound.dicts.at(2)));
}

// The missing source is noticed before any further service is created, so the count stays where
// construction left it.
TEST_F(WriterExportTest, WriteToStreamWithoutASourceWritesNothing) {
  EXPECT_EQ(writer->WriteToStream(&target), ErrBadParameter);
  EXPECT_TRUE(target.writeSizes.empty());
  EXPECT_EQ(instance.services.createCalls, 1);  // only the writer's construction
}

TEST_F(WriterExportTest, SourceFailureIsReturnedAndNothingIsWritten) {
  source.readResult = ErrBadFileFormat;
  UseSource();
  EXPECT_EQ(writer->WriteToStream(&target), ErrBadFileFormat);
  EXPECT_TRUE(target.writeSizes.empty());
}

// Here the read itself succeeds but leaves the receptor empty, so the writer has to check what it
// received rather than go by the source's result.
TEST_F(WriterExportTest, SourceThatFillsNothingIsRefused) {
  source.fillsReceptor = false;
  UseSource();
  EXPECT_EQ(writer->WriteToStream(&target), ErrBadParameter);
  EXPECT_TRUE(target.writeSizes.empty());
}

TEST_F(WriterExportTest, ReceptorFormatFailureIsReturned) {
  sound.newDictFromFormatResult = ErrOutOfMemory;
  UseSource();
  EXPECT_EQ(writer->WriteToStream(&target), ErrOutOfMemory);
  EXPECT_TRUE(target.writeSizes.empty());
}

// The writer gets its receptor by asking the instance; with no answers left, the export ends
// before the source is read.
TEST_F(WriterExportTest, InstanceWithoutAReceptorIsNoInterface) {
  instance.answers.clear();
  UseSource();
  EXPECT_EQ(writer->WriteToStream(&target), ErrNoInterface);
  EXPECT_EQ(source.readCalls, 0);
}

TEST_F(WriterExportTest, WriteToMediaItemOpensWritesFlushesClosesAndReleases) {
  UseSource();
  auto* item = reinterpret_cast<IQelMediaItem*>(&formatDict);  // passed on, never called
  ASSERT_EQ(writer->WriteToMediaItem(item), kOk);
  EXPECT_EQ(media.writingOpens, std::vector<IQelMediaItem*>{item});
  EXPECT_EQ(target.opens, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
  CallLog calls = target.ownLog;
  // Open and the four tail calls make five; in a shorter log, end() - 4 would land on Open itself
  // or before the beginning.
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls.front(), "target.Open");
  const CallLog tail(calls.end() - 4, calls.end());
  EXPECT_EQ(tail, (CallLog{"target.Release", "target.Flush", "target.Close", "target.Release"}))
      << "WriteAuFile's own reference, then the stream's clean-up";
  EXPECT_EQ(target.written.size(), 4024u);
}

// Both doubles write to one shared log, since separate logs could not show the order between them:
// the media services must be held until the stream they opened is gone.
TEST_F(WriterExportTest, MediaStreamIsReleasedBeforeTheMediaServices) {
  UseSource();
  target.log = &log;
  media.log = &log;
  ASSERT_EQ(writer->WriteToMediaItem(nullptr), kOk);
  const CallLog tail(log.end() - 4, log.end());
  EXPECT_EQ(tail, (CallLog{"target.Flush", "target.Close", "target.Release", "media.Release"}));
}

struct OpenFailureCase {
  const char* name;
  QelResult openResult;
};

class MediaOpenFailureTest : public WriterExportTest, public ::testing::WithParamInterface<OpenFailureCase> {};

// A failed Open does not skip the clean-up, and its code is what the caller gets. The source is
// not read, as there is nothing open to write to.
TEST_P(MediaOpenFailureTest, StreamIsStillFlushedClosedAndReleased) {
  UseSource();
  target.openResult = GetParam().openResult;
  EXPECT_EQ(writer->WriteToMediaItem(nullptr), GetParam().openResult);
  EXPECT_EQ(target.ownLog, (CallLog{"target.Open", "target.Flush", "target.Close", "target.Release"}));
  EXPECT_EQ(source.readCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Open, MediaOpenFailureTest,
                         ::testing::Values(OpenFailureCase{"AlreadyOpen", ErrAlreadyOpen},
                                           OpenFailureCase{"OutOfMemory", ErrOutOfMemory}),
                         [](const ::testing::TestParamInfo<OpenFailureCase>& info) {
                           return std::string(info.param.name);
                         });

// The whole log is compared: nothing is logged on the target between Open and Flush, because the
// failing read comes before any output.
TEST_F(WriterExportTest, FailedExportIntoAMediaItemStillClosesTheStream) {
  source.readResult = ErrBadFileFormat;
  UseSource();
  EXPECT_EQ(writer->WriteToMediaItem(nullptr), ErrBadFileFormat);
  EXPECT_EQ(target.ownLog, (CallLog{"target.Open", "target.Flush", "target.Close", "target.Release"}));
}

// A buffered stream reports a write that failed at the end only there: the export failed.
TEST_F(WriterExportTest, FailedFlushOrCloseOfTheMediaStreamIsTheExportsFailure) {
  UseSource();
  // Both steps fail: the earlier failure, that of Flush, is returned, yet Close and Release still
  // follow.
  target.flushResult = ErrOutOfMemory;
  target.closeResult = ErrBadFileFormat;
  EXPECT_EQ(writer->WriteToMediaItem(nullptr), ErrOutOfMemory);
  EXPECT_EQ(CallLog(target.ownLog.end() - 3, target.ownLog.end()),
            (CallLog{"target.Flush", "target.Close", "target.Release"}));
  // With Flush working again, the failure of Close must come through; the converter is rewound so
  // that the export itself succeeds.
  target.flushResult = kOk;
  converter.position = 0;
  EXPECT_EQ(writer->WriteToMediaItem(nullptr), ErrBadFileFormat);
  // An export that failed before keeps its own failure.
  source.readResult = ErrNoCommonReceptor;
  EXPECT_EQ(writer->WriteToMediaItem(nullptr), ErrNoCommonReceptor);
}

TEST_F(WriterExportTest, MediaItemThatCannotBeOpenedForWritingIsReturned) {
  media.openResult = ErrAlreadyOpen;
  UseSource();
  EXPECT_EQ(writer->WriteToMediaItem(nullptr), ErrAlreadyOpen);
  EXPECT_TRUE(target.ownLog.empty());
}

TEST_F(WriterExportTest, MediaServicesUnavailableIsReturned) {
  // Empties the table and puts back the sound services alone, so the media services are what the
  // export lacks.
  instance.services.factories.erase(instance.services.factories.begin(), instance.services.factories.end());
  instance.services.Provide(SoundServicesClassId, &sound);
  UseSource();
  EXPECT_EQ(writer->WriteToMediaItem(nullptr), ErrClassUnavailable);
  EXPECT_TRUE(target.ownLog.empty());
}

// The source is checked before the item is opened, so a refused call leaves the item alone.
TEST_F(WriterExportTest, WriteToMediaItemWithoutASourceDoesNotOpenTheItem) {
  EXPECT_EQ(writer->WriteToMediaItem(nullptr), ErrBadParameter);
  EXPECT_TRUE(media.writingOpens.empty());
  EXPECT_TRUE(target.ownLog.empty());
}

}  // namespace
