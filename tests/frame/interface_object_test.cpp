// Construction, reference counting and the allocation retry of interface objects,
// seen through DllGetInterface on the simplest class, AU's agent.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/interface_object.h"
#include "host/exports.h"
#include "host/qel_ids.h"
#include "host/qel_results.h"
#include "tests/support/process_new_handler.h"
#include "tests/support/test_instance.h"

namespace {

class InterfaceObjectTest : public ::testing::Test {
 protected:
  TestInstance instance;
  int32_t liveBefore = LiveObjectCount;

  QelResult NewAgent(IQelUnknown** out) {
    return DllGetInterface(instance.get(), &AuClassId, &IID_IQelAgent, reinterpret_cast<void**>(out));
  }
};

TEST_F(InterfaceObjectTest, ConstructionHoldsTwoInstanceReferencesAndCountsOnce) {
  IQelUnknown* agent = nullptr;
  ASSERT_EQ(NewAgent(&agent), kOk);
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(instance.refs, 3);
  EXPECT_EQ(LiveObjectCount, liveBefore + 1);
  EXPECT_EQ(instance.allocator.live.size(), 1u);
  agent->Release();
}

TEST_F(InterfaceObjectTest, AddRefAndReleaseMoveObjectAndInstanceTogether) {
  IQelUnknown* agent = nullptr;
  ASSERT_EQ(NewAgent(&agent), kOk);

  EXPECT_EQ(agent->AddRef(), 2);
  EXPECT_EQ(instance.refs, 4);
  EXPECT_EQ(agent->Release(), 1);
  EXPECT_EQ(instance.refs, 3);
  EXPECT_EQ(instance.allocator.live.size(), 1u);
  EXPECT_EQ(LiveObjectCount, liveBefore + 1);

  EXPECT_EQ(agent->Release(), 0);
  EXPECT_EQ(instance.refs, 1);
  EXPECT_TRUE(instance.allocator.live.empty());
  EXPECT_EQ(LiveObjectCount, liveBefore);
}

TEST_F(InterfaceObjectTest, ObjectsOfOneInstanceCountSeparately) {
  IQelUnknown* first = nullptr;
  IQelUnknown* second = nullptr;
  ASSERT_EQ(NewAgent(&first), kOk);
  ASSERT_EQ(NewAgent(&second), kOk);
  EXPECT_NE(first, second);
  EXPECT_EQ(instance.refs, 5);
  EXPECT_EQ(LiveObjectCount, liveBefore + 2);

  EXPECT_EQ(first->Release(), 0);
  EXPECT_EQ(instance.refs, 3);
  EXPECT_EQ(LiveObjectCount, liveBefore + 1);
  EXPECT_EQ(second->Release(), 0);
  EXPECT_EQ(instance.refs, 1);
  EXPECT_EQ(LiveObjectCount, liveBefore);
}

// The instance's answer, whatever it is, is the object's answer, also for the
// object's own interface.
TEST_F(InterfaceObjectTest, QueryInterfaceReturnsExactlyWhatTheInstanceAnswers) {
  Counted<IQelUnknown> reader;
  instance.Answer(IID_IQelReader, [&reader](TestInstance&, void** out) {
    *out = &reader;
    return StatusNoCommonReceptor;  // an unusual code, to see it passed on unchanged
  });
  IQelUnknown* agent = nullptr;
  ASSERT_EQ(NewAgent(&agent), kOk);

  void* out = nullptr;
  EXPECT_EQ(agent->QueryInterface(&IID_IQelReader, &out), StatusNoCommonReceptor);
  EXPECT_EQ(out, &reader);

  int sentinel = 0;
  out = &sentinel;
  EXPECT_EQ(agent->QueryInterface(&IID_IQelAgent, &out), ErrNoInterface);
  EXPECT_EQ(out, nullptr);  // filled by the instance
  agent->Release();
}

// Records the instance's reference traffic and the allocator's frees in one list.
std::vector<std::string>* eventLog = nullptr;

TestInstance& Owner(InstanceHeader* h) { return *static_cast<TestInstance*>(h->hostPrivate); }

QelResult QEL_CALL RefuseQuery(InstanceHeader*, const InterfaceId*, void** out) {
  *out = nullptr;
  return ErrNoInterface;
}
int32_t QEL_CALL LoggedAddRef(InstanceHeader* h) {
  eventLog->push_back("AddRef");
  return ++Owner(h).refs;
}
int32_t QEL_CALL LoggedRelease(InstanceHeader* h) {
  const int32_t n = --Owner(h).refs;
  eventLog->push_back("Release " + std::to_string(n));
  return n;
}
constexpr InstanceTable kLoggingTable = {RefuseQuery, LoggedAddRef, LoggedRelease};

class LoggingAllocator final : public Counted<IQelAllocator> {
 public:
  explicit LoggingAllocator(TestAllocator& inner) : inner_(inner) {}
  void* QEL_CALL Alloc(uint32_t size) override { return inner_.Alloc(size); }
  QelResult QEL_CALL Free(void* block) override {
    eventLog->push_back("Free");
    return inner_.Free(block);
  }

 private:
  TestAllocator& inner_;
};

// The memory goes back while the instance still holds both of the object's last
// references; only then are they given back.
TEST_F(InterfaceObjectTest, FinalReleaseFreesBeforeGivingBackTheInstanceReferences) {
  std::vector<std::string> events;
  eventLog = &events;
  LoggingAllocator allocator(instance.allocator);
  instance.header().table = &kLoggingTable;
  instance.header().allocator = &allocator;

  IQelUnknown* agent = nullptr;
  ASSERT_EQ(NewAgent(&agent), kOk);
  EXPECT_EQ(events, (std::vector<std::string>{"AddRef", "AddRef"}));
  events.clear();
  EXPECT_EQ(agent->Release(), 0);

  EXPECT_EQ(events, (std::vector<std::string>{"Free", "Release 2", "Release 1"}));
  EXPECT_EQ(LiveObjectCount, liveBefore);
  EXPECT_TRUE(allocator.Balanced());
  eventLog = nullptr;
}

TEST_F(InterfaceObjectTest, RefusedAllocationWithoutNewHandlerFailsAndTakesNothing) {
  instance.allocator.refuseNext = 1;
  int sentinel = 0;
  IQelUnknown* agent = reinterpret_cast<IQelUnknown*>(&sentinel);

  EXPECT_EQ(NewAgent(&agent), ErrOutOfMemory);

  EXPECT_EQ(agent, nullptr);
  EXPECT_EQ(instance.allocator.sizes.size(), 1u);  // no handler: no second try
  EXPECT_EQ(instance.refs, 1);
  EXPECT_EQ(LiveObjectCount, liveBefore);
  EXPECT_EQ(DllCanUnloadNow(), kOk);
}

TEST_F(InterfaceObjectTest, NewHandlerIsCalledBetweenRefusalsUntilTheAllocationSucceeds) {
  ScopedProcessNewHandler handler;
  instance.allocator.refuseNext = 2;
  IQelUnknown* agent = nullptr;

  ASSERT_EQ(NewAgent(&agent), kOk);

  EXPECT_EQ(handler.calls(), 2);
  ASSERT_EQ(instance.allocator.sizes.size(), 3u);
  const uint32_t objectSize = instance.allocator.sizes[0];
  EXPECT_EQ(instance.allocator.sizes, (std::vector<uint32_t>{objectSize, objectSize, objectSize}));
  if (ScopedProcessNewHandler::kReceivesSize) {
    EXPECT_EQ(handler.sizes(), (std::vector<size_t>{objectSize, objectSize}));
  }
  EXPECT_EQ(instance.refs, 3);
  EXPECT_EQ(LiveObjectCount, liveBefore + 1);
  agent->Release();
  EXPECT_EQ(instance.refs, 1);
}

// The retry loop ends only when no handler is left to call.
TEST_F(InterfaceObjectTest, RetryEndsWhenTheNewHandlerRemovesItself) {
  ScopedProcessNewHandler handler(/*uninstallAfter=*/3);
  instance.allocator.refuseNext = 100;
  IQelUnknown* agent = nullptr;

  EXPECT_EQ(NewAgent(&agent), ErrOutOfMemory);

  EXPECT_EQ(agent, nullptr);
  EXPECT_EQ(handler.calls(), 3);
  EXPECT_EQ(instance.allocator.sizes.size(), 4u);
  EXPECT_EQ(instance.refs, 1);
  EXPECT_EQ(LiveObjectCount, liveBefore);
}

// The C run-time's handler answers 0 when it could free nothing: one call, no retry,
// although it stays installed. The allocator refuses a million times, standing for
// one that never grants: a retry would show as more calls, not as a hang.
TEST_F(InterfaceObjectTest, NewHandlerAnsweringZeroEndsTheRetry) {
  if (!ScopedProcessNewHandler::kCanDecline) GTEST_SKIP() << "this run-time's new-handler returns nothing";
  ScopedProcessNewHandler handler(/*uninstallAfter=*/0, /*answer=*/0);
  instance.allocator.refuseNext = 1000000;
  int sentinel = 0;
  IQelUnknown* agent = reinterpret_cast<IQelUnknown*>(&sentinel);

  EXPECT_EQ(NewAgent(&agent), ErrOutOfMemory);

  EXPECT_EQ(agent, nullptr);
  EXPECT_EQ(handler.calls(), 1);
  ASSERT_EQ(instance.allocator.sizes.size(), 1u);
  EXPECT_EQ(handler.sizes(), (std::vector<size_t>{instance.allocator.sizes[0]}));
  EXPECT_EQ(instance.refs, 1);
  EXPECT_EQ(LiveObjectCount, liveBefore);
  EXPECT_EQ(DllCanUnloadNow(), kOk);
}

// Any non-zero answer asks for another try, as before.
TEST_F(InterfaceObjectTest, NewHandlerAnsweringNonZeroRetries) {
  if (!ScopedProcessNewHandler::kCanDecline) GTEST_SKIP() << "this run-time's new-handler returns nothing";
  ScopedProcessNewHandler handler(/*uninstallAfter=*/0, /*answer=*/-7);
  instance.allocator.refuseNext = 2;
  IQelUnknown* agent = nullptr;

  ASSERT_EQ(NewAgent(&agent), kOk);

  EXPECT_EQ(handler.calls(), 2);
  EXPECT_EQ(instance.allocator.sizes.size(), 3u);
  agent->Release();
  EXPECT_EQ(instance.refs, 1);
}

}  // namespace
