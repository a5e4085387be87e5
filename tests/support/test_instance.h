// A class instance as a host would make one, for tests that build interface objects
// directly: header filled, instance data zeroed, reference counted, with a counting
// allocator and host services whose answers the test sets.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "host/module.h"
#include "host/qel_results.h"
#include "host/sound_format.h"
#include "tests/support/counted.h"

// Counts blocks and can refuse the next N requests.
class TestAllocator final : public Counted<IQelAllocator> {
 public:
  int32_t refuseNext = 0;       // refuse this many Alloc calls, then grant again
  std::vector<uint32_t> sizes;  // every size asked for, granted or not
  std::set<void*> live;

  void* QEL_CALL Alloc(uint32_t size) override {
    sizes.push_back(size);
    if (refuseNext > 0) {
      --refuseNext;
      return nullptr;
    }
    void* block = std::malloc(size ? size : 1);
    live.insert(block);
    return block;
  }
  QelResult QEL_CALL Free(void* block) override {
    if (live.erase(block) == 0) std::abort();  // freeing a block this allocator never gave
    std::free(block);
    return kOk;
  }
};

// CreateInstance and QueryInterface answered by functions the test registers.
class TestHostServices final : public Counted<IQelHostServices> {
 public:
  using Factory = std::function<QelResult(const InterfaceId* iid, void** out)>;
  std::map<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>, Factory> factories;  // (class, iid)
  std::vector<std::pair<InterfaceId, Factory>> services;                               // QueryInterface answers
  int32_t createCalls = 0;

  void OnCreate(const ClassId& cls, const InterfaceId& iid, Factory f) { factories[Key(cls, iid)] = std::move(f); }
  // Answers CreateInstance(cls, iid) with obj, handing out one reference each time.
  template <class I>
  void Provide(const ClassId& cls, Counted<I>* obj) {
    OnCreate(cls, QelIid<I>::value, [obj](const InterfaceId*, void** out) {
      obj->AddRef();
      *out = static_cast<I*>(obj);
      return kOk;
    });
  }
  template <class I>
  void ProvideService(Counted<I>* obj) {
    services.emplace_back(QelIid<I>::value, [obj](const InterfaceId*, void** out) {
      obj->AddRef();
      *out = static_cast<I*>(obj);
      return kOk;
    });
  }

  QelResult QEL_CALL QueryInterface(const InterfaceId* iid, void** out) override {
    for (auto& [id, f] : services)
      if (id == *iid) return f(iid, out);
    return Counted<IQelHostServices>::QueryInterface(iid, out);
  }
  QelResult QEL_CALL CreateInstance(const ClassId* cls, const InterfaceId* iid, void** out) override {
    ++createCalls;
    auto it = factories.find(Key(*cls, *iid));
    if (it == factories.end()) {
      *out = nullptr;
      return ErrClassUnavailable;
    }
    return it->second(iid, out);
  }

 private:
  static std::pair<std::vector<uint8_t>, std::vector<uint8_t>> Key(const ClassId& c, const InterfaceId& i) {
    const auto* cb = reinterpret_cast<const uint8_t*>(&c);
    const auto* ib = reinterpret_cast<const uint8_t*>(&i);
    return {std::vector<uint8_t>(cb, cb + 16), std::vector<uint8_t>(ib, ib + 16)};
  }
};

// An instance: the header, then instance data (a SoundFormat for AU). The instance's
// QueryInterface is answered by functions the test registers, typically building the
// instance's other interface objects.
class TestInstance {
 public:
  using AnswerFn = std::function<QelResult(TestInstance& self, void** out)>;

  TestAllocator allocator;
  TestHostServices services;
  int32_t refs = 1;
  std::vector<std::pair<InterfaceId, AnswerFn>> answers;

  TestInstance() {
    std::memset(&storage_, 0, sizeof storage_);
    header().table = &kTable;
    header().hostPrivate = this;
    header().hostServices = &services;
    header().allocator = &allocator;
  }
  TestInstance(const TestInstance&) = delete;
  TestInstance& operator=(const TestInstance&) = delete;

  InstanceHeader* get() { return &header(); }
  InstanceHeader& header() { return storage_.header; }
  SoundFormat& format() { return storage_.format; }

  void Answer(const InterfaceId& iid, AnswerFn f) { answers.emplace_back(iid, std::move(f)); }
  // Answers QueryInterface(iid) with a new object built on this instance by hook.
  void AnswerWith(const InterfaceId& iid, InterfaceConstructHook hook) {
    Answer(iid, [hook](TestInstance& self, void** out) { return hook(self.get(), out); });
  }

 private:
  struct Storage {
    InstanceHeader header;
    SoundFormat format;
  } storage_;

  static TestInstance& Self(InstanceHeader* h) { return *static_cast<TestInstance*>(h->hostPrivate); }
  static QelResult QEL_CALL QueryInterfaceThunk(InstanceHeader* h, const InterfaceId* iid, void** out) {
    for (auto& [id, f] : Self(h).answers)
      if (id == *iid) return f(Self(h), out);
    *out = nullptr;
    return ErrNoInterface;
  }
  static int32_t QEL_CALL AddRefThunk(InstanceHeader* h) { return ++Self(h).refs; }
  static int32_t QEL_CALL ReleaseThunk(InstanceHeader* h) { return --Self(h).refs; }
  static constexpr InstanceTable kTable = {QueryInterfaceThunk, AddRefThunk, ReleaseThunk};
};
