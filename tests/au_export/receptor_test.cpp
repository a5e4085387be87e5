/*
 * Tests the AU sound-stream receptor by itself: how it picks from offered identifier lists, and
 * how it holds a stream, a format dictionary and an extra object until they are asked for. The
 * fixture builds a receptor through its construct hook and provides scripted sound services, which
 * turn a SoundFormat into a dictionary. Tests fill the receptor through its setters, read it back
 * with GetReceived, and compare addresses and reference counts on the doubles. An untouched double
 * stands at one reference, so a count of 2 means that the receptor holds one too. The receptor
 * must be released before the final balance checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/class_hooks.h"
#include "frame/interface_object.h"
#include "host/qel_ids.h"
#include "tests/au_export/export_doubles.h"
#include "tests/support/byte_stream_double.h"
#include "tests/support/instance_fixture.h"
#include "tests/support/memory_value_dict.h"
#include "tests/support/test_instance.h"

namespace {

class ReceptorTest : public InstanceFixture {
 protected:
  ExportSoundServices sound;
  IQelReceptorSoundStream* receptor = nullptr;

  void SetUp() override {
    instance.services.Provide(SoundServicesClassId, &sound);
    ASSERT_EQ(Build(Construct_AU_IQelReceptorSoundStream, &receptor), kOk);
  }
  // Release comes first because the receptor may still hold a dictionary from the pool, which
  // would make AllBalanced fail. The pointer is null if the test has already released it or the
  // build failed.
  void TearDown() override {
    if (receptor != nullptr) receptor->Release();
    ExpectInstanceGivenBack();
    EXPECT_TRUE(sound.AllBalanced());
  }
  // Clearing the pointer keeps TearDown from releasing the receptor a second time.
  void ReleaseReceptor() {
    receptor->Release();
    receptor = nullptr;
  }
  // The dictionary the receptor holds now, without keeping a reference to it.
  IQelValueDict* HeldDict() {
    // Starts as null so that an unwritten result can't pass for a dictionary. The address returned
    // is good for comparison, since the reference behind it has already been given back.
    IQelValueDict* dict = nullptr;
    EXPECT_EQ(receptor->GetReceived(nullptr, &dict, nullptr), kOk);
    if (dict != nullptr) dict->Release();
    return dict;
  }
};

// The count passed to the call is separate from the length of offered, so a case can hide entries
// from the receptor. What must remain is compared over the whole list, hidden entries included.
struct NegotiateCase {
  const char* name;
  std::vector<ClassId> offered;
  int32_t count;
  std::vector<ClassId> left;
};

class NegotiateFormatTest : public ReceptorTest, public ::testing::WithParamInterface<NegotiateCase> {};

// Both lists get the same offer and must end up the same. An empty offer is passed as a null
// pointer, and the single rate and bit depth must come back unchanged.
TEST_P(NegotiateFormatTest, PutsTheFirstNullIdInFront) {
  const NegotiateCase& c = GetParam();
  std::vector<ClassId> types = c.offered;
  std::vector<ClassId> compressors = c.offered;
  int32_t rate = 8000;
  int32_t bits = 16;
  EXPECT_EQ(receptor->NegotiateFormat(1, &rate, 0, 1, &bits, c.count, types.empty() ? nullptr : types.data(), c.count,
                                      compressors.empty() ? nullptr : compressors.data()),
            kOk);
  EXPECT_EQ(types, c.left);
  EXPECT_EQ(compressors, c.left);
  EXPECT_EQ(rate, 8000);
  EXPECT_EQ(bits, 16);
}

// NullId is written over entry 0, not swapped with it: in nullSecond, AuClassId and NullId become
// NullId twice, and AuClassId is lost. In nullBeyondCount the NullId is at index 1 while the count
// is 1, so it is not seen and nothing changes. Counts of zero and below leave the lists alone.
INSTANTIATE_TEST_SUITE_P(
    Offers, NegotiateFormatTest,
    ::testing::Values(NegotiateCase{"nullFirst", {NullId, AuClassId}, 2, {NullId, AuClassId}},
                      NegotiateCase{"nullSecond", {AuClassId, NullId}, 2, {NullId, NullId}},
                      NegotiateCase{"nullThird", {AuClassId, UlawClassId, NullId}, 3, {NullId, UlawClassId, NullId}},
                      NegotiateCase{"noNull", {AuClassId}, 1, {AuClassId}},
                      NegotiateCase{"countZero", {AuClassId, NullId}, 0, {AuClassId, NullId}},
                      NegotiateCase{"countNegative", {AuClassId, NullId}, -1, {AuClassId, NullId}},
                      NegotiateCase{"nullBeyondCount", {AuClassId, NullId}, 1, {AuClassId, NullId}},
                      NegotiateCase{"emptyList", {}, 0, {}}),
    [](const ::testing::TestParamInfo<NegotiateCase>& info) { return std::string(info.param.name); });

// Just the types contain NullId, so a choice carried over from one list to the other would
// overwrite UlawClassId. The call also has to accept null rate and bit depth lists when their
// counts are 0.
TEST_F(ReceptorTest, TypesAndCompressorsAreChosenIndependently) {
  ClassId types[2] = {AuClassId, NullId};
  ClassId compressors[2] = {UlawClassId, AuClassId};
  EXPECT_EQ(receptor->NegotiateFormat(0, nullptr, 0, 0, nullptr, 2, types, 2, compressors), kOk);
  EXPECT_EQ(types[0], NullId);
  EXPECT_EQ(compressors[0], UlawClassId);
  EXPECT_EQ(compressors[1], AuClassId);
}

// The out variables start at real objects, so the nulls must have been written by the call. The
// balance checks show that the old values were overwritten without being released.
TEST_F(ReceptorTest, EmptyReceptorHandsOutThreeNulls) {
  ByteStreamDouble notNullStream;
  MemoryValueDict notNullDict;
  IQelByteStream* stream = &notNullStream;
  IQelValueDict* dict = &notNullDict;
  IQelUnknown* extra = &notNullStream;
  EXPECT_EQ(receptor->GetReceived(&stream, &dict, &extra), kOk);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(dict, nullptr);
  EXPECT_EQ(extra, nullptr);
  EXPECT_TRUE(notNullStream.Balanced());
  EXPECT_TRUE(notNullDict.Balanced());
}

TEST_F(ReceptorTest, GetReceivedHandsOutReferencesAndKeepsItsOwn) {
  ByteStreamDouble stream;
  MemoryValueDict extra;
  SoundFormat format{};
  format.iFrameRate = 22050;
  ASSERT_EQ(receptor->SetSoundFormat(&format), kOk);
  ASSERT_EQ(receptor->SetSoundStream(&stream), kOk);
  ASSERT_EQ(receptor->SetExtra(&extra), kOk);
  // One reference is the test's own and one the receptor's; GetReceived then adds one for the
  // caller, which makes 3 until the releases below.
  EXPECT_EQ(stream.refs, 2);
  EXPECT_EQ(extra.refs, 2);

  IQelByteStream* streamOut = nullptr;
  IQelValueDict* dictOut = nullptr;
  IQelUnknown* extraOut = nullptr;
  ASSERT_EQ(receptor->GetReceived(&streamOut, &dictOut, &extraOut), kOk);
  EXPECT_EQ(streamOut, &stream);
  ASSERT_EQ(sound.dicts.size(), 1u);
  EXPECT_EQ(dictOut, static_cast<IQelValueDict*>(&sound.dicts[0]));
  EXPECT_EQ(extraOut, static_cast<IQelUnknown*>(static_cast<IQelValueDict*>(&extra)));
  EXPECT_EQ(stream.refs, 3);
  EXPECT_EQ(extra.refs, 3);
  EXPECT_EQ(sound.dicts[0].refs, 3);  // pool's own, the receptor's and the one handed out
  streamOut->Release();
  dictOut->Release();
  extraOut->Release();

  // Null out addresses skip their fields and touch no count.
  ASSERT_EQ(receptor->GetReceived(nullptr, nullptr, nullptr), kOk);
  EXPECT_EQ(stream.refs, 2);
  EXPECT_EQ(extra.refs, 2);
  EXPECT_EQ(sound.dicts[0].refs, 2);

  // The destructor gives back all three.
  ReleaseReceptor();
  EXPECT_TRUE(stream.Balanced());
  EXPECT_TRUE(extra.Balanced());
}

// Values at several places in the record, down to a single byte of HostData, show that the whole
// of it arrives and not just the fields a dictionary might need.
TEST_F(ReceptorTest, SetSoundFormatGivesTheRecordToTheSoundServices) {
  SoundFormat format{};
  format.iDataSize = 1234;
  format.iBitsPerSample = 16;
  format.Compressor = UlawClassId;
  format.HostData[7] = 0x5A;
  ASSERT_EQ(receptor->SetSoundFormat(&format), kOk);
  ASSERT_EQ(sound.formatsForDicts.size(), 1u);
  EXPECT_EQ(std::memcmp(&sound.formatsForDicts[0], &format, sizeof format), 0);
  EXPECT_EQ(HeldDict(), static_cast<IQelValueDict*>(&sound.dicts[0]));
  EXPECT_TRUE(sound.Balanced());  // the sound services went back at once
}

// The first dictionary must be back to the pool's single reference while the receptor is still
// alive; the second has 2, the pool's and the receptor's.
TEST_F(ReceptorTest, SecondSoundFormatReleasesTheFirstDictionary) {
  SoundFormat format{};
  ASSERT_EQ(receptor->SetSoundFormat(&format), kOk);
  ASSERT_EQ(receptor->SetSoundFormat(&format), kOk);
  ASSERT_EQ(sound.dicts.size(), 2u);
  EXPECT_TRUE(sound.dicts[0].Balanced());
  EXPECT_EQ(sound.dicts[1].refs, 2);
  EXPECT_EQ(HeldDict(), static_cast<IQelValueDict*>(&sound.dicts[1]));
}

// Covers two failures: the services refuse to make a dictionary, and the services can't be
// reached. In both the held dictionary has to survive, so the receptor may release it only once it
// has the new one.
TEST_F(ReceptorTest, FailingSoundFormatLeavesTheHeldDictionary) {
  SoundFormat format{};
  ASSERT_EQ(receptor->SetSoundFormat(&format), kOk);

  sound.newDictFromFormatResult = ErrOutOfMemory;
  EXPECT_EQ(receptor->SetSoundFormat(&format), ErrOutOfMemory);
  EXPECT_EQ(HeldDict(), static_cast<IQelValueDict*>(&sound.dicts[0]));

  // Takes effect on the next call because the receptor fetches the sound services anew for each
  // format and keeps no reference to them.
  instance.services.factories.clear();
  EXPECT_EQ(receptor->SetSoundFormat(&format), ErrClassUnavailable);
  EXPECT_EQ(HeldDict(), static_cast<IQelValueDict*>(&sound.dicts[0]));
  // Still the pool's reference and the receptor's: neither failure added or dropped one.
  EXPECT_EQ(sound.dicts[0].refs, 2);
}

// With no earlier format there is nothing to keep, and the failed call must leave the field null.
TEST_F(ReceptorTest, FailingFirstSoundFormatLeavesNoDictionary) {
  instance.services.factories.clear();
  SoundFormat format{};
  EXPECT_EQ(receptor->SetSoundFormat(&format), ErrClassUnavailable);
  EXPECT_EQ(HeldDict(), nullptr);
}

TEST_F(ReceptorTest, SetSoundStreamReplacesAndNullReleases) {
  ByteStreamDouble first;
  ByteStreamDouble second;
  ASSERT_EQ(receptor->SetSoundStream(&first), kOk);
  ASSERT_EQ(receptor->SetSoundStream(&second), kOk);
  EXPECT_TRUE(first.Balanced());
  EXPECT_EQ(second.refs, 2);
  // Setting the held stream again must take one reference and give one back. Without the release
  // the count would be 3, and without the new reference it would be 1.
  ASSERT_EQ(receptor->SetSoundStream(&second), kOk);  // the same stream again
  EXPECT_EQ(second.refs, 2);
  ASSERT_EQ(receptor->SetSoundStream(nullptr), kOk);
  EXPECT_TRUE(second.Balanced());
  IQelByteStream* out = &first;
  ASSERT_EQ(receptor->GetReceived(&out, nullptr, nullptr), kOk);
  EXPECT_EQ(out, nullptr);
}

// The same replacement rule as for the stream, here for an object held as a plain IQelUnknown.
// Each balance is checked while the receptor lives, so its destructor can't hide a late release.
TEST_F(ReceptorTest, SetExtraReplacesAndNullReleases) {
  MemoryValueDict first;
  MemoryValueDict second;
  ASSERT_EQ(receptor->SetExtra(&first), kOk);
  ASSERT_EQ(receptor->SetExtra(&second), kOk);
  EXPECT_TRUE(first.Balanced());
  EXPECT_EQ(second.refs, 2);
  ASSERT_EQ(receptor->SetExtra(nullptr), kOk);
  EXPECT_TRUE(second.Balanced());
}

}  // namespace
