// A host for one test, with helpers to make and read its streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/host_ref.h"
#include "minihost/minihost.h"

class HostTest : public ::testing::Test {
 protected:
  minihost::Host host;

  HostRef<IQelByteStream> MemoryStream(const std::vector<uint8_t>& bytes = {}) {
    HostRef<IQelByteStream> s;
    EXPECT_EQ(host.NewMemoryStream(bytes.data(), bytes.size(), s.Out()), kOk);
    return s;
  }

  HostRef<IQelSoundServices> Sound() {
    HostRef<IQelSoundServices> s;
    EXPECT_EQ(host.NewSoundServices(s.Out()), kOk);
    return s;
  }

  HostRef<IQelValueDict> Dict() {
    HostRef<IQelValueDict> d;
    EXPECT_EQ(host.NewDict(d.Out()), kOk);
    return d;
  }

  // Everything the stream still delivers, read in pieces of chunk bytes.
  static std::vector<uint8_t> ReadAll(IQelByteStream* s, uint32_t chunk = 4096, QelResult* last = nullptr) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buf(chunk);
    for (;;) {
      uint32_t got = 0;
      const QelResult r = s->Read(buf.data(), chunk, &got);
      if (r != kOk) {
        if (last != nullptr) *last = r;
        break;
      }
      out.insert(out.end(), buf.begin(), buf.begin() + got);
      if (got == 0) break;
    }
    return out;
  }

  // The test's host objects all given back.
  void ExpectNoLeaks() {
    const minihost::HostStats s = host.Stats();
    EXPECT_EQ(s.liveObjects, 0);
    EXPECT_EQ(s.liveBlocks, 0);
    EXPECT_EQ(s.liveHandles, 0);
    EXPECT_EQ(s.liveInstances, 0);
  }
};

// A file of the test's own in the working directory, removed at the end.
class TempFile {
 public:
  explicit TempFile(const std::string& name) : path_("minihost_test_" + name) { std::remove(path_.c_str()); }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

  void Write(const std::vector<uint8_t>& bytes) const {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  void Append(const std::vector<uint8_t>& bytes) const {
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::vector<uint8_t> Read() const {
    std::vector<uint8_t> out;
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (f == nullptr) return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
  }

 private:
  std::string path_;
};

// Bytes 0, 1, 2, ... wrapping at 251, so that no two nearby positions look alike.
inline std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i % 251);
  return v;
}
