// InstanceFixture: a test of the module's objects built on a TestInstance, and the
// check that they gave back every object, reference and block once they are gone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "frame/interface_object.h"
#include "host/module.h"
#include "host/qel_results.h"
#include "tests/support/test_instance.h"

class InstanceFixture : public ::testing::Test {
 protected:
  TestInstance instance;
  // Objects alive before the test, so that one left behind by an earlier test does
  // not count against this one.
  int32_t liveBefore = LiveObjectCount;

  // Builds an object on the instance with hook, as the interface I it is reached by.
  template <class I>
  QelResult Build(InterfaceConstructHook hook, I** object) {
    void* out = nullptr;
    const QelResult result = hook(instance.get(), &out);
    *object = static_cast<I*>(out);
    return result;
  }

  // Every object built on the instance is gone, its references to the instance and
  // the blocks it took with it.
  void ExpectInstanceGivenBack() {
    EXPECT_EQ(LiveObjectCount, liveBefore);
    EXPECT_EQ(instance.refs, 1);
    EXPECT_TRUE(instance.allocator.live.empty());
  }
};
