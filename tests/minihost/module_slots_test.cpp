// The real module's slots that no import or export calls, each asked across a table of
// arguments: what the agent answers to, the reader's and the writer's value slots, the
// reserved slots, the support-file enumerator's paths, DllGetClassObject and the
// stream reader's counts. Every case gives back all it took.
#include <cstring>
#include <string>
#include <vector>

#include "tests/minihost/host_fixture.h"

namespace {

// An id outside the named module classes; the class-object test expects the same refusal for it as
// for the real ids.
constexpr ClassId kUnknownClass = {0x0badc0de, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// Indices and values worth asking with: the edges of a signed byte and of the slot's range.
constexpr int32_t kArguments[] = {0, 1, -1, 2, 127, -128, INT32_MAX, INT32_MIN};

// SetUp loads the module before each test, and a failed ASSERT there makes gtest skip the test
// body, so no case runs without a module. References held by a test body are destroyed before
// TearDown, so the leak check counts only what was not given back.
class ModuleSlotsTest : public HostTest {
 protected:
  void SetUp() override { ASSERT_EQ(host.LoadModule(QEL_MODULE_PATH), kOk) << host.LoadError(); }
  void TearDown() override { ExpectNoLeaks(); }

  // Uses EXPECT because gtest's ASSERT macros need a function returning void. On failure the
  // caller may therefore get an empty reference, and the tests that keep the result check it with
  // ASSERT_TRUE before using it.
  template <class I>
  HostRef<I> Make(const ClassId& cls) {
    HostRef<I> object;
    EXPECT_EQ(host.Create(cls, object.Out()), kOk);
    return object;
  }
};

// ---- The agent ------------------------------------------------------------------------

struct InterfaceCase {
  const char* name;
  const InterfaceId* iid;
};
// gtest finds this overload by argument-dependent lookup and prints the name in failure messages
// instead of the two raw pointers.
void PrintTo(const InterfaceCase& c, std::ostream* os) { *os << c.name; }

// No row says whether the agent should support the interface: the test works that out from the
// registered class description. A new interface therefore needs only a row here, and the
// class-object test picks it up too.
const InterfaceCase kInterfaceCases[] = {
    {"Unknown", &IID_IQelUnknown},
    {"Register", &IID_IQelRegister},
    {"Agent", &IID_IQelAgent},
    {"Reader", &IID_IQelReader},
    {"StreamReader", &IID_IQelStreamReader},
    {"Writer", &IID_IQelWriter},
    {"ReceptorSoundStream", &IID_IQelReceptorSoundStream},
    {"ReceptorSoundBuffer", &IID_IQelReceptorSoundBuffer},
    {"ReceptorMediaInfo", &IID_IQelReceptorMediaInfo},
    {"SupportFileEnumerator", &IID_IQelHxSupportFileEnumerator},
    {"CompressionInfo", &IID_IQelCompressionInfo},
    {"SoundCompress", &IID_IQelSoundCompress},
    {"SoundDecompress", &IID_IQelSoundDecompress},
    {"ClassFactory", &IID_IClassFactory},
    {"ByteStream", &IID_IQelByteStream},
};

class AgentInterfaceTest : public ModuleSlotsTest, public testing::WithParamInterface<InterfaceCase> {
 protected:
  // The AU class lists the interfaces its instances answer to.
  bool Listed(const InterfaceId& iid) {
    // Reads the descriptions the host holds for its classes. If the AU class were missing the
    // answer would be false for every interface, and the test would then expect a refusal each
    // time.
    for (const minihost::ClassDescription& c : host.Classes())
      if (c.classId == AuClassId)
        for (const auto& i : c.interfaces)
          if (i.interfaceId == iid) return true;
    return false;
  }
};

// Compares two independent statements of the same fact: what the class description promises and
// what QueryInterface does. An interface listed but not answered fails, and so does one answered
// but not listed.
TEST_P(AgentInterfaceTest, AnswersExactlyTheClassesInterfacesAndLeadsBack) {
  HostRef<IQelAgent> agent = Make<IQelAgent>(AuClassId);
  ASSERT_TRUE(agent);
  HostRef<IQelUnknown> found;
  const QelResult r = agent->QueryInterface(GetParam().iid, found.OutVoid());
  // A refusal must come with the exact error code and leave no pointer behind, since a non-null
  // one would be released by the reference.
  if (!Listed(*GetParam().iid)) {
    EXPECT_EQ(r, ErrNoInterface);
    EXPECT_EQ(found.get(), nullptr);
    return;
  }
  ASSERT_EQ(r, kOk);
  ASSERT_NE(found.get(), nullptr);
  // Whichever interface was found, it must lead back to the agent, so a caller holding any one of
  // them can still reach the object's main interface.
  HostRef<IQelAgent> back;
  EXPECT_EQ(found->QueryInterface(&IID_IQelAgent, back.OutVoid()), kOk);
  EXPECT_NE(back.get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, AgentInterfaceTest, testing::ValuesIn(kInterfaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Value and reserved slots, for any argument -------------------------------------------

class ArgumentTest : public ModuleSlotsTest, public testing::WithParamInterface<int32_t> {};

// gtest allows only letters, digits and underscores in a test name, so a minus sign is spelled
// out: -128 becomes "Minus128" and 127 stays "127".
std::string ArgumentName(const testing::TestParamInfo<int32_t>& info) {
  const int32_t n = info.param;
  // INT32_MIN must be caught before the negation, because -INT32_MIN does not fit in 32 bits and
  // would be undefined behaviour.
  return n == INT32_MAX ? "Max" : n == INT32_MIN ? "Min" : (n < 0 ? "Minus" : "") + std::to_string(n < 0 ? -n : n);
}

TEST_P(ArgumentTest, ReaderValueSlotsRefuseAndClearTheirOutParameters) {
  const int32_t n = GetParam();
  HostRef<IQelReader> reader = Make<IQelReader>(AuClassId);
  ASSERT_TRUE(reader);
  // A non-zero filler, so the zero expected afterwards proves that the slot wrote to the variable
  // even though it refused the call.
  int32_t value = 0x55555555;
  EXPECT_EQ(reader->GetIndexedValue(n, &value), ErrBadParameter);
  EXPECT_EQ(value, 0);
  // The second argument is derived from the first to vary the pair: 127 is asked with 63, 2 with
  // 1, and 0 with 0.
  EXPECT_EQ(reader->CheckPair(n, n >> 1), StatusNoCommonReceptor);
  value = 0x55555555;
  EXPECT_EQ(reader->GetSingleValue(&value), ErrBadParameter);
  EXPECT_EQ(value, 0);
  char text[64];
  std::memset(text, 'x', sizeof text);
  // The length goes in as the buffer's capacity, 64, and must come back as 0, with the text cut to
  // an empty string.
  int32_t length = sizeof text;
  EXPECT_EQ(reader->GetIndexedText(n, text, &length), ErrBadParameter);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(reader->SetSingleValue(n), ErrBadParameter);
}

TEST_P(ArgumentTest, WriterReceptorKindAndValues) {
  const int32_t n = GetParam();
  HostRef<IQelWriter> writer = Make<IQelWriter>(AuClassId);
  ASSERT_TRUE(writer);
  int32_t count = 0;
  EXPECT_EQ(writer->CountReceptorKinds(&count), kOk);
  EXPECT_EQ(count, 1);
  InterfaceId kind = NullId;
  // Exactly one receptor kind is counted, so index 0 is the only valid one; for every other index
  // the id must keep its earlier value.
  if (n == 0) {
    EXPECT_EQ(writer->GetReceptorKind(n, &kind), kOk);
    EXPECT_EQ(kind, IID_IQelReceptorSoundStream);
  } else {
    EXPECT_EQ(writer->GetReceptorKind(n, &kind), ErrBadParameter);
    EXPECT_EQ(kind, NullId);
  }
  int32_t value = 0x55555555;
  // Unlike the reader's slot of the same name, the writer's succeeds for every index and gives 0.
  EXPECT_EQ(writer->GetIndexedValue(n, &value), kOk);
  EXPECT_EQ(value, 0);
  value = 0x55555555;
  // This failure leaves the variable alone, where the reader's GetSingleValue clears it. The two
  // behaviours are pinned separately, so they must not be merged.
  EXPECT_EQ(writer->GetSingleValue(&value), ErrBadParameter);  // no source yet
  EXPECT_EQ(value, 0x55555555);
}

TEST_P(ArgumentTest, ReservedSlotsAnswerAsTheirInterfacesSay) {
  const int32_t n = GetParam();
  HostRef<IQelStreamReader> streamReader = Make<IQelStreamReader>(AuClassId);
  ASSERT_TRUE(streamReader);
  EXPECT_EQ(streamReader->ReservedPair8(n, 1), kOk);
  EXPECT_EQ(streamReader->ReservedPair9(n, 2), kOk);
  EXPECT_EQ(streamReader->ReservedTriple10(n, 3, 4), kOk);
  EXPECT_EQ(streamReader->ReservedPair11(n, 5), kOk);
  HostRef<IQelReceptorSoundStream> receptor = Make<IQelReceptorSoundStream>(AuClassId);
  ASSERT_TRUE(receptor);
  EXPECT_EQ(receptor->Notify(n), kOk);
  // The temporary reference lives to the end of the full expression, so the object stays alive
  // during the call and is released right after it.
  EXPECT_EQ(Make<IQelCompressionInfo>(UlawClassId)->ReservedOperation(n, 1, 2, 3), E_NOTIMPL);
  EXPECT_EQ(Make<IQelSoundCompress>(UlawClassId)->ReservedOperation(n, 1, 2, 3), E_NOTIMPL);
  EXPECT_EQ(Make<IQelSoundDecompress>(UlawClassId)->ReservedOperation(n, 1, 2, 3), E_NOTIMPL);
}

// The support-file enumerator has one path, index 0, ended within the path buffer.
TEST_P(ArgumentTest, EnumeratorGivesAPathForIndexZeroOnly) {
  HostRef<IQelHxSupportFileEnumerator> files = Make<IQelHxSupportFileEnumerator>(AuFileEnumClassId);
  ASSERT_TRUE(files);
  int32_t count = -1;
  EXPECT_EQ(files->GetFileCount(&count), kOk);
  EXPECT_EQ(count, 1);
  char path[260];
  // Filled with a non-zero byte so that a terminator found later can only have come from the call.
  std::memset(path, 0x55, sizeof path);
  const QelResult r = files->GetFilePath(GetParam(), path);
  if (GetParam() == 0) {
    EXPECT_EQ(r, kOk);
    // The search is bounded by the buffer's 260 bytes, so an unterminated path fails here instead
    // of being read past its end.
    EXPECT_NE(std::memchr(path, '\0', sizeof path), nullptr);
  } else {
    EXPECT_EQ(r, ErrBadParameter);
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, ArgumentTest, testing::ValuesIn(kArguments), ArgumentName);

// ---- DllGetClassObject ------------------------------------------------------------------

struct ClassCase {
  const char* name;
  const ClassId* cls;
};
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

class ClassObjectTest : public ModuleSlotsTest, public testing::WithParamInterface<ClassCase> {};

// The module makes its objects through the host's registry only: no class object for
// any class or interface, and the out-parameter left as it was.
TEST_P(ClassObjectTest, IsUnavailableAndWritesNothing) {
  for (const InterfaceCase& i : kInterfaceCases) {
    // The variable holds its own address, a value that is neither null nor likely to be written by
    // the call, so even clearing it to null would be noticed.
    void* out = &out;
    EXPECT_EQ(host.GetClassObject(GetParam().cls, i.iid, &out), ErrClassUnavailable) << i.name;
    EXPECT_EQ(out, &out) << i.name;
  }
}

// The last row passes the address of the null id, not a null pointer, so it asks for a class by an
// id that names none.
const ClassCase kClassCases[] = {
    {"Au", &AuClassId},          {"Ulaw", &UlawClassId}, {"AuFileEnum", &AuFileEnumClassId},
    {"Unknown", &kUnknownClass}, {"Null", &NullId},
};

INSTANTIATE_TEST_SUITE_P(Classes, ClassObjectTest, testing::ValuesIn(kClassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The stream reader's counts -----------------------------------------------------------

// Receptors attached in turn: a sound stream receptor, a media-information one, then a
// null one under the sound kind, which the place already taken refuses.
struct AttachCase {
  // The first number counts AddReceptor calls, the second those expected to succeed. They differ
  // only at three attempts, where the third call is refused and two remain.
  int32_t attempts;
  int32_t attached;
};
void PrintTo(const AttachCase& c, std::ostream* os) { *os << c.attempts << " attempts"; }

class StreamCountTest : public ModuleSlotsTest, public testing::WithParamInterface<AttachCase> {};

TEST_P(StreamCountTest, CountsWhatWasAttachedAndNamesEveryIndexBelowIt) {
  HostRef<IQelStreamReader> reader = Make<IQelStreamReader>(AuClassId);
  HostRef<IQelReceptorSoundStream> receptor = Make<IQelReceptorSoundStream>(AuClassId);
  ASSERT_TRUE(reader && receptor);
  int32_t attached = 0;
  // With three attempts, i = 0 attaches the receptor as sound, i = 1 attaches the same object as
  // media information, and i = 2 offers null under the sound kind and is refused, giving 2.
  for (int32_t i = 0; i < GetParam().attempts; ++i) {
    const InterfaceId& kind = i == 1 ? IID_IQelReceptorMediaInfo : IID_IQelReceptorSoundStream;
    if (reader->AddReceptor(i == 2 ? nullptr : receptor.get(), &kind) == kOk) ++attached;
  }
  EXPECT_EQ(attached, GetParam().attached);
  int32_t count = -1;
  EXPECT_EQ(reader->CountStreams(&count), kOk);
  EXPECT_EQ(count, GetParam().attached);
  // Every index below the count names a stream, negative ones too (a signed comparison).
  for (int32_t index : {INT32_MIN, -1, 0, 1, 2, 3}) {
    // The information pointer may be null because neither expected answer fills it in. With a
    // count of 2, the indices INT32_MIN, -1, 0 and 1 give E_NOTIMPL, while 2 and 3 give
    // ErrNoSuchStream.
    const QelResult r = reader->GetStreamInfo(index, nullptr);
    if (index < count)
      EXPECT_EQ(r, E_NOTIMPL) << index;
    else
      EXPECT_EQ(r, ErrNoSuchStream) << index;
  }
}

INSTANTIATE_TEST_SUITE_P(Attached, StreamCountTest,
                         testing::Values(AttachCase{0, 0}, AttachCase{1, 1}, AttachCase{2, 2}, AttachCase{3, 2}),
                         [](const auto& info) { return std::to_string(info.param.attempts) + "Attempts"; });

}  // namespace
