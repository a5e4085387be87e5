// What the AU and ulaw classes register with the host, call by call, and where a
// failing host call stops them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "host/exports.h"
#include "host/qel_ids.h"
#include "host/qel_results.h"
#include "tests/support/test_instance.h"

namespace {

std::vector<uint8_t> BytesOf(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}
// Copies the object's bytes as they lie in memory, so an integer comes out in the machine's own
// byte order and an id as its 16 bytes. T must have no padding, or equal values could give
// different bytes.
template <class T>
std::vector<uint8_t> BytesOf(const T& value) {
  return BytesOf(&value, sizeof value);
}
// The terminator is counted in: "ulaw" gives 5 bytes.
std::vector<uint8_t> StringBytes(const char* s) { return BytesOf(s, std::strlen(s) + 1); }

// One host call as the fakes saw it. For AddRegistryEntry: the class and interface;
// for Put: the entry it went to, the key, type, size and the bytes of the value (a
// string's with its terminator).
struct Call {
  std::string op;
  int32_t entry = -1;
  std::vector<uint8_t> classId;
  std::vector<uint8_t> interfaceId;
  std::string key;
  int32_t type = 0;
  int32_t size = 0;
  std::vector<uint8_t> value;

  // Fields that an op does not use keep their defaults on both sides, so one comparison serves
  // both kinds of call.
  bool operator==(const Call& o) const {
    return op == o.op && entry == o.entry && classId == o.classId && interfaceId == o.interfaceId && key == o.key &&
           type == o.type && size == o.size && value == o.value;
  }
};

// GoogleTest prints the calls through this when two lists differ. Of a value it shows only the
// number of bytes.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  os << c.op << " entry " << c.entry;
  if (c.op == "AddRegistryEntry")
    os << " class " << ::testing::PrintToString(c.classId) << " interface " << ::testing::PrintToString(c.interfaceId);
  if (c.op == "Put")
    os << " \"" << c.key << "\" type " << c.type << " size " << c.size << " (" << c.value.size() << " value bytes)";
  return os;
}

Call AddEntry(int32_t entry, const ClassId& cls, const InterfaceId& iid) {
  Call c;
  c.op = "AddRegistryEntry";
  c.entry = entry;
  c.classId = BytesOf(cls);
  c.interfaceId = BytesOf(iid);
  return c;
}
// Builds the expected calls and, from Dict::Put, the recorded ones, so both sides fill the same
// fields.
Call Put(int32_t entry, const char* key, int32_t type, int32_t size, std::vector<uint8_t> value) {
  Call c;
  c.op = "Put";
  c.entry = entry;
  c.key = key;
  c.type = type;
  c.size = size;
  c.value = std::move(value);
  return c;
}
// The size expected for a string is 0: its length comes from the terminator alone. "ulaw" is
// therefore a call with size 0 and 5 value bytes.
Call PutString(int32_t entry, const char* key, const char* text) {
  return Put(entry, key, kDictString, 0, StringBytes(text));
}

// A registrar and its entry dictionaries, recording every call in one list; the call
// numbered failAt (from 0) answers failure instead.
class RecordingRegistrar final : public Counted<IQelRegistrar> {
 public:
  // Differs from the E_NOTIMPL of the methods not played here, so a test that gets this code knows
  // it came from the call chosen by failAt.
  static constexpr QelResult kFailure = static_cast<QelResult>(0x80049999u);
  std::vector<Call> calls;
  // The default matches no call, since calls are numbered from 0.
  int32_t failAt = -1;
  std::vector<void*> registries;  // the registry value of every AddRegistryEntry

  class Dict final : public Counted<IQelValueDict> {
   public:
    Dict(RecordingRegistrar& owner, int32_t entry) : owner_(owner), entry_(entry) {}
    QelResult QEL_CALL CountKeys(int32_t*) override { return E_NOTIMPL; }
    QelResult QEL_CALL Remove(const char*) override { return E_NOTIMPL; }
    QelResult QEL_CALL Get(int32_t, void*, int32_t, const char*) override { return E_NOTIMPL; }
    QelResult QEL_CALL Put(int32_t type, const void* value, int32_t size, const char* key) override {
      // For a string the given size is recorded but not used for reading; for other types it says
      // how many bytes are read from value.
      const size_t n = type == kDictString ? std::strlen(static_cast<const char*>(value)) + 1 : size;
      // The global qualifier is needed: inside this class plain Put would name the member
      // function.
      return owner_.Record(::Put(entry_, key, type, size, BytesOf(value, n)));
    }

   private:
    RecordingRegistrar& owner_;
    int32_t entry_;
  };
  // A deque leaves its elements in place when it grows at the end, so the pointers handed out
  // through entryOut stay valid while further entries are added.
  std::deque<Dict> dicts;

  QelResult QEL_CALL CountEntries(void*, int32_t*) override { return E_NOTIMPL; }
  QelResult QEL_CALL GetEntry(void*, int32_t, ClassId*, InterfaceId*, IQelValueDict**) override { return E_NOTIMPL; }
  QelResult QEL_CALL FindEntry(void*, const ClassId*, const InterfaceId*, IQelValueDict**) override {
    return E_NOTIMPL;
  }
  QelResult QEL_CALL RemoveEntry(void*, const ClassId*, const InterfaceId*) override { return E_NOTIMPL; }
  QelResult QEL_CALL AddRegistryEntry(void* registry, const ClassId* cls, const InterfaceId* iid,
                                      IQelValueDict** entryOut) override {
    registries.push_back(registry);
    // Entries are numbered by the dictionaries made so far, so a refused call uses up no number.
    const int32_t entry = static_cast<int32_t>(dicts.size());
    // Recorded before the outcome is looked at, so a refused call is in the list too.
    const QelResult r = Record(AddEntry(entry, *cls, *iid));
    if (r != kOk) {
      *entryOut = nullptr;
      return r;
    }
    // The dictionary is handed out without an AddRef: the caller only borrows it, and
    // DictsUntouched relies on that.
    dicts.emplace_back(*this, entry);
    *entryOut = &dicts.back();
    return kOk;
  }

  // No entry dictionary may be released or kept by the module: they are the registrar's.
  bool DictsUntouched() const {
    // Both counters must be zero. Comparing only the balance would let an AddRef followed by a
    // Release pass.
    for (const Dict& d : dicts)
      if (d.addRefCalls != 0 || d.releaseCalls != 0) return false;
    return true;
  }

 private:
  QelResult Record(Call c) {
    // The size before the push is this call's own number, so the comparison must come first: with
    // failAt 0 the very first call fails.
    const bool fail = static_cast<int32_t>(calls.size()) == failAt;
    calls.push_back(std::move(c));
    return fail ? kFailure : kOk;
  }
};

// Joins the ids without a count or separator: three ids make the 48 bytes, and one the 16, that
// the expected lists give as sizes.
std::vector<uint8_t> IdList(std::initializer_list<InterfaceId> ids) {
  std::vector<uint8_t> bytes;
  for (const InterfaceId& id : ids) {
    const std::vector<uint8_t> b = BytesOf(id);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return bytes;
}

// Fourteen calls in the exact order required: each entry is added and filled before the next is
// added. The id list of entry 1 keeps its size of 48 by ending in NullId, where entry 2 has the
// media info receptor. The last entry belongs to another class and gets no values.
const std::vector<Call>& ExpectedAuCalls() {
  static const std::vector<Call> calls = {
      AddEntry(0, AuClassId, IID_IQelAgent),
      PutString(0, "Name", "Sun AU Sound"),
      PutString(0, "Format", "kQelCfFormat_AU"),
      PutString(0, "FileCreator", "????"),
      PutString(0, "FileTypes", "ULAWAU  "),
      PutString(0, "MacScrapTypes", "ULAWAU  "),
      PutString(0, "FileExts", "*.au"),
      AddEntry(1, AuClassId, IID_IQelReader),
      Put(1, "UnderstoodReceptors", kDictBytes, 48,
          IdList({IID_IQelReceptorSoundStream, IID_IQelReceptorSoundBuffer, NullId})),
      AddEntry(2, AuClassId, IID_IQelStreamReader),
      Put(2, "UnderstoodReceptors", kDictBytes, 48,
          IdList({IID_IQelReceptorSoundStream, IID_IQelReceptorSoundBuffer, IID_IQelReceptorMediaInfo})),
      AddEntry(3, AuClassId, IID_IQelWriter),
      Put(3, "ProvidedReceptors", kDictBytes, 16, IdList({IID_IQelReceptorSoundStream})),
      AddEntry(4, AuFileEnumClassId, IID_IQelHxSupportFileEnumerator),
  };
  return calls;
}

const std::vector<Call>& ExpectedUlawCalls() {
  // The integer is compared as its four bytes in memory, so the expected value is taken from a
  // real int32_t.
  static const int32_t one = 1;
  static const std::vector<Call> calls = {
      AddEntry(0, UlawClassId, IID_IQelSoundDecompress),
      Put(0, "CompressorFormat", kDictId, 16, BytesOf(AuClassId)),
      PutString(0, "CompressorName", "ulaw"),
      Put(0, "CompressorID", kDictInteger, 4, BytesOf(one)),
  };
  return calls;
}

// The expected list is held as a function and built on its first call from a test body, not while
// the table below is set up.
struct Registration {
  const char* name;
  const ClassId* classId;  // as the host asks for the register object
  const std::vector<Call>& (*expected)();
};

// Without this GoogleTest would show the parameter as raw bytes.
void PrintTo(const Registration& r, std::ostream* os) { *os << r.name; }

// A null class id must lead to the same calls as AU's own id. The names become part of the test
// names, so they must be unique.
const Registration kRegistrations[] = {
    {"AU", &AuClassId, ExpectedAuCalls},
    {"AU_first_in_table", nullptr, ExpectedAuCalls},
    {"ulaw", &UlawClassId, ExpectedUlawCalls},
};

class RegisterTest : public ::testing::TestWithParam<Registration> {
 protected:
  TestInstance instance;
  // Only its address matters: it must reach every AddRegistryEntry unchanged.
  int registryValue = 0;

  // Answers either the failure to get the register object or the result of Register. The object is
  // released before returning, also when Register failed, so callers can check the reference
  // counts at once.
  QelResult RunRegister(RecordingRegistrar& registrar) {
    IQelRegister* reg = nullptr;
    const QelResult built =
        DllGetInterface(instance.get(), GetParam().classId, &IID_IQelRegister, reinterpret_cast<void**>(&reg));
    if (built != kOk) return built;
    const QelResult r = reg->Register(&registrar, &registryValue);
    reg->Release();
    return r;
  }
};

TEST_P(RegisterTest, MakesAndFillsEveryEntryInOrder) {
  RecordingRegistrar registrar;
  EXPECT_EQ(RunRegister(registrar), kOk);

  EXPECT_EQ(registrar.calls, GetParam().expected());
  for (void* registry : registrar.registries) EXPECT_EQ(registry, &registryValue);
  EXPECT_TRUE(registrar.DictsUntouched());
  EXPECT_TRUE(registrar.Balanced());
  // Only the fixture's own reference is left, so the register object has given back what it held.
  EXPECT_EQ(instance.refs, 1);
}

// Every call in turn fails: Register answers that code and makes no call after it.
TEST_P(RegisterTest, StopsAtTheFirstFailingHostCall) {
  const std::vector<Call>& expected = GetParam().expected();
  // Takes a fresh registrar for each position, 14 runs for AU and 4 for ulaw, so the recorded
  // calls and entry numbers start again at 0.
  for (size_t failAt = 0; failAt < expected.size(); ++failAt) {
    SCOPED_TRACE("failing call " + std::to_string(failAt));
    RecordingRegistrar registrar;
    registrar.failAt = static_cast<int32_t>(failAt);

    EXPECT_EQ(RunRegister(registrar), RecordingRegistrar::kFailure);

    // The failing call itself belongs to the list, hence the + 1: with failAt 1 the ulaw class
    // makes two calls, adding its entry and the refused first Put.
    const std::vector<Call> made(expected.begin(), expected.begin() + failAt + 1);
    EXPECT_EQ(registrar.calls, made);
    EXPECT_TRUE(registrar.DictsUntouched());
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, RegisterTest, ::testing::ValuesIn(kRegistrations),
                         [](const ::testing::TestParamInfo<Registration>& info) { return info.param.name; });

}  // namespace
