// The five exports, called as the host calls them.
#include "host/exports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "frame/class_hooks.h"
#include "frame/interface_object.h"
#include "host/qel_ids.h"
#include "host/qel_results.h"
#include "tests/support/test_instance.h"

namespace {

// Instances of each class begin with this header. Only the AU class keeps data behind it, one
// SoundFormat, so the other two classes report the header's size alone.
constexpr int32_t kHeaderSize = static_cast<int32_t>(sizeof(InstanceHeader));
constexpr int32_t kAuSize = static_cast<int32_t>(sizeof(InstanceHeader) + sizeof(SoundFormat));
#if QEL_LAYOUT_32
// 24 bytes of header and 356 of SoundFormat. Other targets have no fixed numbers here; the tests
// then go by what sizeof gives.
static_assert(kAuSize == 380 && kHeaderSize == 24, "the host's instance sizes on 32-bit targets");
#endif

// Hands out one block of its own, filled with a pattern, so a test can see which
// bytes were written.
class PatternAllocator final : public Counted<IQelAllocator> {
 public:
  static constexpr uint8_t kPattern = 0xA5;
  std::vector<uint8_t> block = std::vector<uint8_t>(1024, kPattern);
  std::vector<uint32_t> sizes;
  int32_t frees = 0;

  // Each request gets the same block, so a second allocation would overlap the first; the recorded
  // sizes let a test show that there was just one. A request for more than 1024 bytes is refused
  // with null.
  void* QEL_CALL Alloc(uint32_t size) override {
    sizes.push_back(size);
    return size <= block.size() ? block.data() : nullptr;
  }
  // Only counts the call, since the block is a member and goes with the allocator. Its bytes can
  // still be examined afterwards.
  QelResult QEL_CALL Free(void*) override {
    ++frees;
    return kOk;
  }
};

// What one record of the class table must hold; the text is used just to label a failure.
struct ExpectedRecord {
  const char* what;
  ClassId classId;
  InterfaceId interfaceId;
  uint32_t interfaceVersion;
};

// The rows stand in the order DllGetClassInfo must write them: each class row is followed by the
// rows of its interfaces. A class row carries the class-factory id with interface version 1, the
// others kInterfaceVersion. A class or interface added to the module needs its row here at the
// same place.
const ExpectedRecord kExpectedRecords[] = {
    {"AU class", AuClassId, IID_IClassFactory, 1},
    {"AU IQelRegister", AuClassId, IID_IQelRegister, kInterfaceVersion},
    {"AU IQelAgent", AuClassId, IID_IQelAgent, kInterfaceVersion},
    {"AU IQelReader", AuClassId, IID_IQelReader, kInterfaceVersion},
    {"AU IQelStreamReader", AuClassId, IID_IQelStreamReader, kInterfaceVersion},
    {"AU IQelWriter", AuClassId, IID_IQelWriter, kInterfaceVersion},
    {"AU IQelReceptorSoundStream", AuClassId, IID_IQelReceptorSoundStream, kInterfaceVersion},
    {"ulaw class", UlawClassId, IID_IClassFactory, 1},
    {"ulaw IQelRegister", UlawClassId, IID_IQelRegister, kInterfaceVersion},
    {"ulaw IQelCompressionInfo", UlawClassId, IID_IQelCompressionInfo, kInterfaceVersion},
    {"ulaw IQelSoundCompress", UlawClassId, IID_IQelSoundCompress, kInterfaceVersion},
    {"ulaw IQelSoundDecompress", UlawClassId, IID_IQelSoundDecompress, kInterfaceVersion},
    {"AuFileEnum class", AuFileEnumClassId, IID_IClassFactory, 1},
    {"AuFileEnum IQelHxSupportFileEnumerator", AuFileEnumClassId, IID_IQelHxSupportFileEnumerator, kInterfaceVersion},
};

// ---- DllGetClassInfo -----------------------------------------------------------------

TEST(ClassInfo, ListsEveryClassThenItsInterfacesInTableOrderAndATerminator) {
  PatternAllocator allocator;
  ClassInfoRecord* records = nullptr;
  ASSERT_EQ(DllGetClassInfo(&allocator, &records), kOk);

  // One request for the whole array: 14 records and the terminator, 15 in all, of 40 bytes each
  // (two 16-byte ids and two 4-byte versions), make 600.
  ASSERT_EQ(allocator.sizes, std::vector<uint32_t>{600});
  ASSERT_EQ(static_cast<void*>(records), allocator.block.data());
  constexpr size_t kRecords = std::size(kExpectedRecords);
  static_assert(kRecords == 14, "three classes and eleven interfaces");
  for (size_t i = 0; i < kRecords; ++i) {
    const ExpectedRecord& e = kExpectedRecords[i];
    SCOPED_TRACE(std::to_string(i) + ": " + e.what);
    EXPECT_TRUE(records[i].classId == e.classId);
    // Records of classes and of interfaces alike carry the class version, and it is the same for
    // all three classes.
    EXPECT_EQ(records[i].classVersion, 0x080500C0u);
    EXPECT_TRUE(records[i].interfaceId == e.interfaceId);
    EXPECT_EQ(records[i].interfaceVersion, e.interfaceVersion);
  }

  const ClassInfoRecord& end = records[kRecords];
  // Both ids are null in the terminator, which is how a caller that is given no count finds the
  // end of the array.
  EXPECT_TRUE(IsNullId(end.classId));
  EXPECT_TRUE(IsNullId(end.interfaceId));
  // The terminator's version words are not written: they keep the allocator's bytes.
  EXPECT_EQ(end.classVersion, 0xA5A5A5A5u);
  EXPECT_EQ(end.interfaceVersion, 0xA5A5A5A5u);
  // Nothing past the 600 bytes is touched.
  EXPECT_EQ(allocator.block[600], PatternAllocator::kPattern);
  EXPECT_EQ(allocator.frees, 0);  // the array belongs to the caller
  EXPECT_TRUE(allocator.Balanced());
}

TEST(ClassInfo, RefusedAllocationStoresNullAndAllocatesNothingElse) {
  TestAllocator allocator;
  allocator.refuseNext = 1;
  ClassInfoRecord sentinel;
  // Starts at a real address, so the null found after the call must have been stored by it.
  ClassInfoRecord* records = &sentinel;

  EXPECT_EQ(DllGetClassInfo(&allocator, &records), ErrOutOfMemory);

  EXPECT_EQ(records, nullptr);
  // The size was recorded although the request was refused, and it stands alone: the call does not
  // try again or ask for less.
  EXPECT_EQ(allocator.sizes, std::vector<uint32_t>{600});
  EXPECT_TRUE(allocator.live.empty());
}

// ---- DllGetClassForm -------------------------------------------------------------------

struct ClassFormOut {
  // Values that no successful call leaves behind: no instance has a negative size and the hooks
  // are not null. A test of a refusal can thus tell that nothing was written.
  int32_t size = -7;
  InstanceCreateHook create = nullptr;
  InstanceDestroyHook destroy = nullptr;
};

QelResult GetClassForm(const ClassId* id, ClassFormOut& out) {
  return DllGetClassForm(id, &out.size, &out.create, &out.destroy);
}

TEST(ClassForm, ReportsEachClassesInstanceSize) {
  struct Case {
    const char* what;
    const ClassId* id;
    int32_t size;
  };
  // A null pointer in place of an id is accepted and means the first class in the table, so it
  // must report the AU size and not the bare header.
  const Case cases[] = {
      {"null id: the first class, AU", nullptr, kAuSize},
      {"AU", &AuClassId, kAuSize},
      {"ulaw", &UlawClassId, kHeaderSize},
      {"AuFileEnum", &AuFileEnumClassId, kHeaderSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClassFormOut out;
    EXPECT_EQ(GetClassForm(c.id, out), kOk);
    EXPECT_EQ(out.size, c.size);
    EXPECT_NE(out.create, nullptr);
    EXPECT_NE(out.destroy, nullptr);
  }
}

TEST(ClassForm, NullIdReportsTheAuHooks) {
  ClassFormOut au;
  ClassFormOut null;
  ASSERT_EQ(GetClassForm(&AuClassId, au), kOk);
  ASSERT_EQ(GetClassForm(nullptr, null), kOk);
  EXPECT_EQ(null.create, au.create);
  EXPECT_EQ(null.destroy, au.destroy);
}

// The AU class needs a create hook of its own because it has data to zero. The other two have none
// and share one that does nothing to the instance. No class has anything to release, so a single
// destroy hook serves them all.
TEST(ClassForm, OneDestroyHookForAllAndOneCreateHookForTheClassesWithoutData) {
  ClassFormOut au;
  ClassFormOut ulaw;
  ClassFormOut fileEnum;
  ASSERT_EQ(GetClassForm(&AuClassId, au), kOk);
  ASSERT_EQ(GetClassForm(&UlawClassId, ulaw), kOk);
  ASSERT_EQ(GetClassForm(&AuFileEnumClassId, fileEnum), kOk);
  EXPECT_EQ(ulaw.create, fileEnum.create);
  EXPECT_NE(au.create, ulaw.create);
  EXPECT_EQ(au.destroy, ulaw.destroy);
  EXPECT_EQ(au.destroy, fileEnum.destroy);
}

TEST(ClassForm, UnknownClassIsRefusedWithOutputsUntouched) {
  const ClassId unknown = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
  // An id nobody uses, the null id, and the id of a class that is not this module's. A pointer to
  // the null id is not a null pointer: it is looked up like any other id and matches nothing.
  for (const ClassId* id : {&unknown, &NullId, &SoundServicesClassId}) {
    ClassFormOut out;
    EXPECT_EQ(GetClassForm(id, out), ErrClassUnavailable);
    EXPECT_EQ(out.size, -7);
    EXPECT_EQ(out.create, nullptr);
    EXPECT_EQ(out.destroy, nullptr);
  }
}

// An instance's bytes as the host allocates them: whatever was in the memory before.
struct RawInstance {
  // Not zero, so that bytes the create hook sets to zero stand out from bytes it never reached.
  static constexpr uint8_t kGarbage = 0xCD;
  // The 16 bytes after the largest instance are there to catch a hook that writes past its end.
  uint8_t bytes[kAuSize + 16];
  RawInstance() { std::memset(bytes, kGarbage, sizeof bytes); }
  InstanceHeader* header() { return reinterpret_cast<InstanceHeader*>(bytes); }
  // Counts from the byte at from up to, but not including, the one at to. A range is untouched
  // when the count equals its length.
  size_t CountGarbage(size_t from, size_t to) const {
    size_t n = 0;
    for (size_t i = from; i < to; ++i) n += bytes[i] == kGarbage;
    return n;
  }
};

TEST(ClassForm, AuCreateHookZeroesTheInstanceDataAndLeavesTheHeader) {
  ClassFormOut au;
  ASSERT_EQ(GetClassForm(&AuClassId, au), kOk);
  RawInstance instance;

  EXPECT_EQ(au.create(instance.header()), kOk);

  EXPECT_EQ(instance.CountGarbage(0, kHeaderSize), static_cast<size_t>(kHeaderSize)) << "header touched";
  // Stops at the first byte that is not zero, rather than reporting every byte of the SoundFormat.
  for (int32_t i = kHeaderSize; i < kAuSize; ++i) ASSERT_EQ(instance.bytes[i], 0) << "instance byte " << i;
  EXPECT_EQ(instance.CountGarbage(kAuSize, sizeof instance.bytes), 16u) << "written past the instance";
}

TEST(ClassForm, OtherHooksLeaveTheInstanceAsItIs) {
  ClassFormOut au;
  ClassFormOut ulaw;
  ASSERT_EQ(GetClassForm(&AuClassId, au), kOk);
  ASSERT_EQ(GetClassForm(&UlawClassId, ulaw), kOk);
  // One buffer serves all three calls, since none of them may change it. Its header is garbage
  // too, so a hook that followed a pointer in it would most likely crash.
  RawInstance instance;

  EXPECT_EQ(ulaw.create(instance.header()), kOk);
  ulaw.destroy(instance.header());
  au.destroy(instance.header());

  EXPECT_EQ(instance.CountGarbage(0, sizeof instance.bytes), sizeof instance.bytes);
}

// ---- DllGetInterface -------------------------------------------------------------------

struct Lookup {
  const char* what;
  const ClassId* classId;
  const InterfaceId* iid;
  InterfaceConstructHook expected;  // the construct hook of the entry that must be found
};

// Every interface of the table, asked for under its own class and, for some, under a
// null class id, where the first class in table order that offers it wins.
const Lookup kFound[] = {
    {"AU IQelRegister", &AuClassId, &IID_IQelRegister, Construct_AU_IQelRegister},
    {"AU IQelAgent", &AuClassId, &IID_IQelAgent, Construct_AU_IQelAgent},
    {"AU IQelReader", &AuClassId, &IID_IQelReader, Construct_AU_IQelReader},
    {"AU IQelStreamReader", &AuClassId, &IID_IQelStreamReader, Construct_AU_IQelStreamReader},
    {"AU IQelWriter", &AuClassId, &IID_IQelWriter, Construct_AU_IQelWriter},
    {"AU IQelReceptorSoundStream", &AuClassId, &IID_IQelReceptorSoundStream, Construct_AU_IQelReceptorSoundStream},
    {"ulaw IQelRegister", &UlawClassId, &IID_IQelRegister, Construct_ulaw_IQelRegister},
    {"ulaw IQelCompressionInfo", &UlawClassId, &IID_IQelCompressionInfo, Construct_ulaw_IQelCompressionInfo},
    {"ulaw IQelSoundCompress", &UlawClassId, &IID_IQelSoundCompress, Construct_ulaw_IQelSoundCompress},
    {"ulaw IQelSoundDecompress", &UlawClassId, &IID_IQelSoundDecompress, Construct_ulaw_IQelSoundDecompress},
    {"AuFileEnum IQelHxSupportFileEnumerator", &AuFileEnumClassId, &IID_IQelHxSupportFileEnumerator,
     Construct_AuFileEnum_IQelHxSupportFileEnumerator},
    {"any class, IQelRegister: AU's", nullptr, &IID_IQelRegister, Construct_AU_IQelRegister},
    {"any class, IQelSoundDecompress", nullptr, &IID_IQelSoundDecompress, Construct_ulaw_IQelSoundDecompress},
    {"any class, IQelHxSupportFileEnumerator", nullptr, &IID_IQelHxSupportFileEnumerator,
     Construct_AuFileEnum_IQelHxSupportFileEnumerator},
};

// The object found is of the same implementing class as one built by the expected
// hook directly: the same result and, when built, the same dynamic type.
TEST(GetInterface, BuildsTheImplementingClassOfTheMatchingEntry) {
  for (const Lookup& l : kFound) {
    SCOPED_TRACE(l.what);
    // The two objects are built on separate instances, so the reference count checked below
    // belongs to the looked-up object alone.
    TestInstance instance;
    TestInstance reference;
    const int32_t liveBefore = LiveObjectCount;
    void* found = nullptr;
    void* direct = nullptr;
    const QelResult r = DllGetInterface(instance.get(), l.classId, l.iid, &found);
    const QelResult expected = l.expected(reference.get(), &direct);

    // The writer's construction asks the host for its default export options, which
    // these instances' hosts refuse; both builds then fail alike.
    ASSERT_EQ(r, expected);
    if (r == kOk) {
      ASSERT_NE(found, nullptr);
      ASSERT_NE(direct, nullptr);
      auto* foundObject = static_cast<IQelUnknown*>(found);
      auto* directObject = static_cast<IQelUnknown*>(direct);
      // typeid of a dereferenced polymorphic object gives its dynamic type, so two classes that
      // implement the same interface are told apart. This is what shows that IQelRegister under a
      // null class id is the AU class's and not ulaw's.
      EXPECT_TRUE(typeid(*foundObject) == typeid(*directObject))
          << typeid(*foundObject).name() << " instead of " << typeid(*directObject).name();
      // The instance began with one reference, so the living object accounts for the other two.
      // Both must be gone after its release, when the count is checked to be 1 again.
      EXPECT_EQ(instance.refs, 3);
      EXPECT_EQ(LiveObjectCount, liveBefore + 2);
      // Zero means that this was the last reference: an object is handed out with exactly one,
      // which the caller has to release.
      EXPECT_EQ(foundObject->Release(), 0);
      EXPECT_EQ(directObject->Release(), 0);
    } else {
      EXPECT_EQ(found, nullptr);
    }
    // These checks hold for both outcomes: a released object and a failed construction alike leave
    // no object counted, no reference on the instance and no memory allocated.
    EXPECT_EQ(LiveObjectCount, liveBefore);
    EXPECT_EQ(instance.refs, 1);
    EXPECT_TRUE(instance.allocator.live.empty());
  }
}

TEST(GetInterface, RefusesPairsNotInTheTableAndLeavesTheOutputUntouched) {
  const ClassId unknown = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
  // The first rows pair a class of the module with an interface that only another class offers.
  // The last ones ask for any class, with ids that no entry has; the class-factory id is listed by
  // DllGetClassInfo but cannot be built here.
  const Lookup refused[] = {
      {"ulaw has no IQelAgent", &UlawClassId, &IID_IQelAgent, nullptr},
      {"AuFileEnum has no IQelRegister", &AuFileEnumClassId, &IID_IQelRegister, nullptr},
      {"AU has no IQelSoundCompress", &AuClassId, &IID_IQelSoundCompress, nullptr},
      {"unknown class", &unknown, &IID_IQelRegister, nullptr},
      {"null id as a class", &NullId, &IID_IQelAgent, nullptr},
      {"IQelUnknown is no entry", nullptr, &IID_IQelUnknown, nullptr},
      {"the class-factory id is no entry", nullptr, &IID_IClassFactory, nullptr},
      {"a host interface", nullptr, &IID_IQelByteStream, nullptr},
  };
  for (const Lookup& l : refused) {
    SCOPED_TRACE(l.what);
    TestInstance instance;
    int sentinel = 0;
    void* object = &sentinel;
    EXPECT_EQ(DllGetInterface(instance.get(), l.classId, l.iid, &object), ErrNoInterface);
    // A pair that is not found leaves the caller's pointer as it was, unlike DllGetClassInfo,
    // which stores null when it fails.
    EXPECT_EQ(object, &sentinel);
    // No request reached the allocator, so the refusal came before any construction was begun.
    EXPECT_TRUE(instance.allocator.sizes.empty());
    EXPECT_EQ(instance.refs, 1);
  }
}

// ---- DllGetClassObject and DllCanUnloadNow ---------------------------------------------

TEST(GetClassObject, AlwaysRefusesAndWritesNothing) {
  int sentinel = 0;
  void* out = &sentinel;
  EXPECT_EQ(DllGetClassObject(&AuClassId, &IID_IClassFactory, &out), ErrClassUnavailable);
  EXPECT_EQ(DllGetClassObject(&UlawClassId, &IID_IQelRegister, &out), ErrClassUnavailable);
  // With all three arguments null the answer is the same, so the function may not read its ids or
  // write through out.
  EXPECT_EQ(DllGetClassObject(nullptr, nullptr, nullptr), ErrClassUnavailable);
  EXPECT_EQ(out, &sentinel);
}

TEST(CanUnloadNow, OnlyWhenNoInterfaceObjectLives) {
  // The count is shared by the whole process, so an object leaked by an earlier test would make
  // every check below meaningless; the test stops here in that case.
  ASSERT_EQ(LiveObjectCount, 0);
  EXPECT_EQ(DllCanUnloadNow(), kOk);

  TestInstance instance;
  IQelUnknown* agent = nullptr;
  ASSERT_EQ(DllGetInterface(instance.get(), &AuClassId, &IID_IQelAgent, reinterpret_cast<void**>(&agent)), kOk);
  EXPECT_EQ(DllCanUnloadNow(), ErrStillInUse);
  // Takes a second reference and gives it back. The count is of objects, not of references, so the
  // module stays in use until the object itself is gone.
  agent->AddRef();
  agent->Release();
  EXPECT_EQ(DllCanUnloadNow(), ErrStillInUse);  // one reference is still out

  agent->Release();
  EXPECT_EQ(DllCanUnloadNow(), kOk);
  EXPECT_EQ(instance.refs, 1);  // instances themselves are the host's and never counted
}

TEST(CanUnloadNow, FailedConstructionLeavesNothingAlive) {
  TestInstance instance;
  // Makes the next allocation fail, which is the one for the object. The null class id below finds
  // the AU class's IQelAgent, so the lookup succeeds and the failure comes from the construction.
  instance.allocator.refuseNext = 1;
  void* object = nullptr;
  EXPECT_EQ(DllGetInterface(instance.get(), nullptr, &IID_IQelAgent, &object), ErrOutOfMemory);
  // The object must not be counted before its memory is there, or the count would never return to
  // zero and the module could not be unloaded.
  EXPECT_EQ(DllCanUnloadNow(), kOk);
}

}  // namespace
