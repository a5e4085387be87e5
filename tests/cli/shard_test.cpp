// The share a name falls to: the hash's published test vectors, which every build and
// platform must give alike (a task on another machine builds the same shares), and
// the K/N the option takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/batch/shard.h"

namespace {

TEST(StableNameHash, GivesTheDocumentedVectors) {
  EXPECT_EQ(StableNameHash(""), 0xcbf29ce484222325u);  // the offset basis alone
  EXPECT_EQ(StableNameHash("a"), 0xaf63dc4c8601ec8cu);
  EXPECT_EQ(StableNameHash("call.au"), 0x9be44599ddcda55bu);
  // Bytes above 0x7F are taken as bytes, never as a signed char.
  EXPECT_EQ(StableNameHash("\xe9"), (0xcbf29ce484222325u ^ 0xe9u) * 0x100000001b3u);
  EXPECT_EQ(ShardOf("call.au", 2), 2u);
  EXPECT_EQ(ShardOf("call.au", 3), 1u);
  EXPECT_EQ(ShardOf("call.au", 1), 1u);
}

struct ShardText {
  const char* text;
  bool taken;
  uint32_t index;
  uint32_t count;
};

TEST(ParseShard, TakesKOfNFromOneAndRefusesTheRest) {
  const std::vector<ShardText> cases = {
      {"1/1", true, 1, 1},        {"3/7", true, 3, 7},  {"1000000/1000000", true, 1000000, 1000000},
      {"0/3", false, 0, 0},       {"4/3", false, 0, 0}, {"1/0", false, 0, 0},
      {"1/1000001", false, 0, 0}, {"1", false, 0, 0},   {"1/", false, 0, 0},
      {"/2", false, 0, 0},        {"a/b", false, 0, 0}, {"1/2/3", false, 0, 0},
      {"-1/2", false, 0, 0},      {"", false, 0, 0},
  };
  for (const ShardText& c : cases) {
    uint32_t index = 0;
    uint32_t count = 0;
    const std::string wrong = ParseShard(c.text, &index, &count);
    EXPECT_EQ(wrong.empty(), c.taken) << c.text << ": " << wrong;
    if (c.taken) {
      EXPECT_EQ(index, c.index) << c.text;
      EXPECT_EQ(count, c.count) << c.text;
    } else {
      EXPECT_NE(wrong.find("is not a share"), std::string::npos) << c.text << ": " << wrong;
    }
  }
}

}  // namespace
