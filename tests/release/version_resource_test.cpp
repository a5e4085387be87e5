// The module's version resource, read as Windows and a host's installer read it:
// every version it gives is the project's, from qel_version.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "qel_version.h"

namespace {

// Loads the version block of the file at QEL_MODULE_PATH into info_ before each test, then checks
// its two halves against the project's macros. Fixed returns a pointer into info_, valid only
// while that buffer is unchanged, whereas Text returns a copy. A failed assertion in SetUp keeps
// the test body from running, so neither helper sees an unfilled buffer.
class VersionResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(QEL_MODULE_PATH, &ignored);
    ASSERT_GT(size, 0u) << QEL_MODULE_PATH << " has no version resource (error " << GetLastError() << ")";
    info_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoA(QEL_MODULE_PATH, 0, size, info_.data()));
  }

  const VS_FIXEDFILEINFO* Fixed() {
    void* block = nullptr;
    UINT length = 0;
    // The root block's length is in bytes; a shorter block is refused so that no field is read
    // past its end.
    if (!VerQueryValueA(info_.data(), "\\", &block, &length) || length < sizeof(VS_FIXEDFILEINFO)) return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(block);
  }

  // A value of the U.S. English, Unicode string table; empty when it is missing.
  std::string Text(const char* name) {
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    void* block = nullptr;
    UINT length = 0;
    // A missing string comes back empty and so fails the comparison with the expected text.
    if (!VerQueryValueA(info_.data(), path.c_str(), &block, &length) || length == 0) return "";
    return std::string(static_cast<const char*>(block));
  }

  std::vector<char> info_;
};

TEST_F(VersionResourceTest, FixedVersionsAreTheProjectVersion) {
  const VS_FIXEDFILEINFO* fixed = Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each DWORD packs two 16-bit parts: version 1.2.3 gives ms 0x00010002 and ls 0x00030000, so the
  // fourth part must be zero.
  const DWORD ms = static_cast<DWORD>(QEL_VERSION_MAJOR) << 16 | QEL_VERSION_MINOR;
  const DWORD ls = static_cast<DWORD>(QEL_VERSION_PATCH) << 16;
  EXPECT_EQ(fixed->dwFileVersionMS, ms);
  EXPECT_EQ(fixed->dwFileVersionLS, ls);
  EXPECT_EQ(fixed->dwProductVersionMS, ms);
  EXPECT_EQ(fixed->dwProductVersionLS, ls);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  // Only flag bits that the mask marks as valid count.
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";
}

TEST_F(VersionResourceTest, TextsNameTheProductAndItsVersion) {
  EXPECT_EQ(Text("FileVersion"), QEL_VERSION_STRING);
  EXPECT_EQ(Text("ProductVersion"), QEL_VERSION_STRING);
  EXPECT_EQ(Text("ProductName"), "AU sound-format plug-in");
  EXPECT_EQ(Text("FileDescription"), "Sun AU sound files and G.711 mu-law for the host");
  EXPECT_EQ(Text("OriginalFilename"), "au_plugin.dll");
}

}  // namespace
