/*
 * Gives tests separate folders by naming each after its suite and test, and reads back whole files
 * and little-endian numbers.
 */
#include "tests/cli/scratch_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace cli_test {

void ScratchTest::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterized tests have slashes in their names, which would nest the folders.
  for (char& c : name)
    if (c == '/') c = '_';
  dir_ = std::string(CLI_SCRATCH_DIR) + "/" + name;
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint16_t Le16At(const Bytes& bytes, size_t at) {
  // Bytes 0x34, 0x12 give 0x1234; too few bytes give 0xFFFF, which stored data can also hold.
  return at + 2 <= bytes.size() ? static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0xFFFF;
}

uint32_t Le32At(const Bytes& bytes, size_t at) {
  return at + 4 <= bytes.size() ? static_cast<uint32_t>(Le16At(bytes, at) | uint32_t{Le16At(bytes, at + 2)} << 16)
                                : 0xFFFFFFFF;
}

}  // namespace cli_test
