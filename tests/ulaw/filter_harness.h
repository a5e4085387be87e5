// A ulaw filter built on a test instance, with a format dictionary for Setup, a
// scripted source and a scripted output. Every Convert made through the harness also
// checks that the filter gave back every reference it took on the two streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame/interface_object.h"
#include "host/qel_results.h"
#include "tests/support/byte_stream_double.h"
#include "tests/support/memory_value_dict.h"
#include "tests/support/test_instance.h"

template <class Table>
class FilterHarness : public testing::Test {
 protected:
  // A failure no host object gives by itself, to see results passed on unchanged.
  static constexpr QelResult kStreamFault = static_cast<QelResult>(0x80047001u);
  static constexpr QelResult kDictFault = static_cast<QelResult>(0x80047002u);

  explicit FilterHarness(InterfaceConstructHook hook) {
    liveBefore_ = LiveObjectCount;
    void* out = nullptr;
    constructResult_ = hook(instance.get(), &out);
    filter = static_cast<Table*>(out);
    format.missingResult = kDictFault;
  }
  ~FilterHarness() override {
    if (filter != nullptr) filter->Release();
    EXPECT_EQ(instance.refs, 1) << "the filter left references on its instance";
    EXPECT_EQ(LiveObjectCount, liveBefore_);
    EXPECT_TRUE(instance.allocator.live.empty());
  }

  void SetUp() override { ASSERT_EQ(constructResult_, kOk); }

  QelResult Convert() { return ConvertTo(&output); }
  // Converts until the filter reports the end, returning every result on the way.
  std::vector<QelResult> ConvertToEnd() {
    std::vector<QelResult> results;
    for (int i = 0; i < 1000; ++i) {
      results.push_back(Convert());
      if (results.back() == ErrNoOutput) break;
    }
    return results;
  }
  QelResult ConvertTo(IQelByteStream* out) {
    const QelResult r = filter->Convert(&source, out);
    EXPECT_TRUE(source.Balanced()) << "source references";
    EXPECT_TRUE(output.Balanced()) << "output references";
    return r;
  }

  TestInstance instance;
  Table* filter = nullptr;
  MemoryValueDict format;
  ByteStreamDouble source;
  ByteStreamDouble output;

 private:
  int32_t liveBefore_ = 0;
  QelResult constructResult_ = kOk;
};
