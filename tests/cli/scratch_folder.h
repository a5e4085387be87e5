// A folder of the test's own under the build folder, emptied when the test starts,
// and the files a test writes and reads there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cli_test {

using Bytes = std::vector<uint8_t>;

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

Bytes ReadFile(const std::string& path);

uint32_t Le32At(const Bytes& bytes, size_t at);
uint16_t Le16At(const Bytes& bytes, size_t at);

}  // namespace cli_test
