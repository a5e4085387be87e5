// The AuFileEnum class's list of support files: one, the host's sound-services module.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "host/exports.h"
#include "host/qel_ids.h"
#include "host/qel_results.h"
#include "tests/support/test_instance.h"

namespace {

// An array rather than a pointer, so that sizeof covers the text and its terminator when the path
// is copied.
constexpr char kSoundServicesPath[] = "C:\\Host\\Modules\\SoundServices.dll";

// Answers each GetFileForClass with `answer`, writing the path on success.
class FakeFileLookup final : public Counted<IQelFileLookup> {
 public:
  QelResult answer = kOk;
  std::vector<ClassId> asked;
  // Kept only to compare addresses; they are not read through.
  std::vector<char*> buffers;

  QelResult QEL_CALL GetFileForClass(const ClassId* classId, char* pathBuffer) override {
    asked.push_back(*classId);
    buffers.push_back(pathBuffer);
    // No buffer size is passed, so the caller's buffer must be large enough. On failure it is left
    // untouched.
    if (answer == kOk) std::memcpy(pathBuffer, kSoundServicesPath, sizeof kSoundServicesPath);
    return answer;
  }
};

// Each test picks one of the two Host... helpers before calling the enumerator. TearDown then
// checks for every test that the lookup, the services and the instance got their references back.
class SupportFileTest : public ::testing::Test {
 protected:
  static constexpr QelResult kHostFailure = static_cast<QelResult>(0x80047777u);
  TestInstance instance;
  FakeFileLookup lookup;
  IQelHxSupportFileEnumerator* enumerator = nullptr;

  void SetUp() override {
    ASSERT_EQ(DllGetInterface(instance.get(), &AuFileEnumClassId, &IID_IQelHxSupportFileEnumerator,
                              reinterpret_cast<void**>(&enumerator)),
              kOk);
  }
  void TearDown() override {
    // Null when SetUp failed: GoogleTest then skips the test body but still runs TearDown. The
    // release must come before the checks below, because the enumerator's own references would
    // count in them.
    if (enumerator != nullptr) {
      EXPECT_EQ(enumerator->Release(), 0);
    }
    EXPECT_TRUE(lookup.Balanced()) << "lookup references: " << lookup.refs;
    EXPECT_TRUE(instance.services.Balanced());
    EXPECT_EQ(instance.refs, 1);
  }

  void HostOffersLookup() { instance.services.ProvideService(&lookup); }
  void HostRefusesLookup() {
    // The service is known but answers with a failure code and a null pointer, so the tests can
    // tell whether that very code is passed on.
    instance.services.services.emplace_back(IID_IQelFileLookup, [](const InterfaceId*, void** out) {
      *out = nullptr;
      return kHostFailure;
    });
  }
  // The size is tested first, so an empty list is never indexed.
  bool AskedOnlyForSoundServices() const { return lookup.asked.size() == 1 && lookup.asked[0] == SoundServicesClassId; }
};

TEST_F(SupportFileTest, CountIsOneOnceTheHostFindsTheSoundServicesFile) {
  HostOffersLookup();
  // Starts at a value that is neither 0 nor 1, so the check below proves that count was written.
  int32_t count = -1;
  EXPECT_EQ(enumerator->GetFileCount(&count), kOk);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(AskedOnlyForSoundServices());
  EXPECT_EQ(lookup.addRefCalls, 1);
}

TEST_F(SupportFileTest, CountIsZeroWhenTheHostCannotFindTheFile) {
  HostOffersLookup();
  lookup.answer = kHostFailure;
  int32_t count = -1;
  EXPECT_EQ(enumerator->GetFileCount(&count), kHostFailure);
  // The count is set to 0 even though the call answers a failure.
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(AskedOnlyForSoundServices());
}

TEST_F(SupportFileTest, CountIsZeroWithoutAFileLookup) {
  HostRefusesLookup();
  int32_t count = -1;
  EXPECT_EQ(enumerator->GetFileCount(&count), kHostFailure);
  EXPECT_EQ(count, 0);
}

TEST_F(SupportFileTest, PathOfTheOnlyFileComesFromTheHostIntoTheCallersBuffer) {
  HostOffersLookup();
  char path[300] = {};
  EXPECT_EQ(enumerator->GetFilePath(0, path), kOk);
  EXPECT_STREQ(path, kSoundServicesPath);
  EXPECT_TRUE(AskedOnlyForSoundServices());
  ASSERT_EQ(lookup.buffers.size(), 1u);
  // The same address shows that the host writes straight into the caller's buffer, with no copy in
  // between.
  EXPECT_EQ(lookup.buffers[0], path);
}

TEST_F(SupportFileTest, PathFailureOfTheHostIsPassedOn) {
  HostOffersLookup();
  lookup.answer = kHostFailure;
  char path[300] = {};
  EXPECT_EQ(enumerator->GetFilePath(0, path), kHostFailure);
  EXPECT_TRUE(AskedOnlyForSoundServices());
}

TEST_F(SupportFileTest, PathOfAnyOtherIndexIsRefusedAfterTheLookupIsReleased) {
  HostOffersLookup();
  // Covers both neighbours of the only valid index, 0, and both ends of the range.
  for (int32_t index : {1, -1, 2, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(index);
    char path[300] = {};
    EXPECT_EQ(enumerator->GetFilePath(index, path), ErrBadParameter);
    EXPECT_STREQ(path, "");
  }
  // A wrong index is refused before the host is asked for a path, though the lookup has been
  // obtained by then.
  EXPECT_TRUE(lookup.asked.empty());
  EXPECT_EQ(lookup.addRefCalls, 5);  // obtained every time, and (TearDown) released every time
}

TEST_F(SupportFileTest, PathWithoutAFileLookupGivesTheHostsCodeWhateverTheIndex) {
  HostRefusesLookup();
  char path[300] = {};
  EXPECT_EQ(enumerator->GetFilePath(0, path), kHostFailure);
  // Index 7 alone would give ErrBadParameter. The host's code comes back instead because the
  // lookup is obtained before the index is checked.
  EXPECT_EQ(enumerator->GetFilePath(7, path), kHostFailure);
}

}  // namespace
