// The inputs of a run: headerless sound carries its shape from its first open, and fits
// behind the AU header the host makes for it only up to what one stream addresses.
#include "cli/files/input_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "cli/base/command_error.h"
#include "minihost/format/au_file_format.h"
#include "tests/cli/scratch_folder.h"

namespace {

using cli_test::ScratchTest;

class InputFilesTest : public ScratchTest {
 protected:
  // A file of size bytes that takes no room on disk, as truncate makes one.
  std::string SparseFile(const std::string& name, uintmax_t size) {
    const std::string path = Path(name);
    {
      std::FILE* f = std::fopen(path.c_str(), "wb");
      EXPECT_NE(f, nullptr);
      if (f != nullptr) std::fclose(f);
    }
    std::filesystem::resize_file(path, size);
    return path;
  }

  static RawInput Raw(const std::string& format) {
    RawInput raw;
    EXPECT_EQ(ParseRawInputFormat(format, &raw), "");
    return raw;
  }
};

TEST_F(InputFilesTest, HeaderlessSoundFitsBehindTheHeaderUpToOneStreamLessTheHeader) {
  constexpr int64_t kMost = InputFiles::kMaxInputBytes - 24;  // 2147483623
  InputFiles inputs;
  const std::string fits = SparseFile("fits.ul", kMost);
  const InputFile& input = inputs.Open(fits, Raw("ulaw,8000,1"));
  const std::vector<uint8_t> header = input.AuHeader();
  ASSERT_EQ(header.size(), 24u);
  const minihost::AuHeaderWords words = minihost::ReadAuHeader(header.data());
  EXPECT_EQ(words.dataSize, static_cast<uint32_t>(kMost));
  EXPECT_EQ(words.encoding, static_cast<uint32_t>(minihost::kAuMulaw8));

  const std::string over = SparseFile("over.ul", kMost + 1);
  const InputFile& large = inputs.Open(over, Raw("ulaw,8000,1"));  // the file itself is within the limit
  try {
    (void)large.AuHeader();
    FAIL() << "sound one byte past what fits behind the header was let through";
  } catch (const CommandError& e) {
    EXPECT_EQ(e.code(), minihost::ErrFileTooLarge);
    EXPECT_NE(std::string(e.what()).find("at most 2147483623 bytes"), std::string::npos) << e.what();
  }
}

TEST_F(InputFilesTest, OnlyTypesAnAuFileHoldsGetAHeader) {
  InputFiles inputs;
  const std::string path = SparseFile("in.raw", 100);
  EXPECT_TRUE(inputs.Open(path, Raw("s16le,8000,1")).AuHeader().empty());  // read by the host's raw reader
  InputFiles others;
  EXPECT_EQ(others.Open(path, Raw("s16be,8000,2")).AuHeader().size(), 24u);
  InputFiles plain;
  EXPECT_TRUE(plain.Open(path).AuHeader().empty());
}

TEST_F(InputFilesTest, TheShapeOfAnInputIsGivenAtItsFirstOpen) {
  InputFiles inputs;
  const std::string path = SparseFile("in.ul", 100);
  const InputFile& first = inputs.Open(path, Raw("alaw,8000,1"));
  const InputFile& again = inputs.Open(path);  // a later reader gets what the first open said
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(again.raw.type, first.raw.type);
  EXPECT_EQ(again.file, first.file);

  InputFiles late;
  const std::string other = SparseFile("other.ul", 100);
  (void)late.Open(other);
  EXPECT_THROW((void)late.Open(other, Raw("ulaw,8000,1")), std::logic_error);
}

}  // namespace
