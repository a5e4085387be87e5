// Byte streams over files and over memory: their ends, opening, positions, buffering
// and the faults a plan makes them produce.
#include <cerrno>
#include <cstring>
#include <memory>

#if !defined(_WIN32)
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

#include "minihost/host_classes.h"
#include "minihost/host_context.h"
#include "minihost/streams/readable_file.h"
#include "tests/minihost/host_fixture.h"

namespace {

using minihost::FileAccess;

// Each case runs on a memory stream and on a file stream.
enum class Kind { kMemory, kFile };

class ByteStreamTest : public HostTest, public ::testing::WithParamInterface<Kind> {
 protected:
  TempFile file{"stream.bin"};

  // A stream holding bytes, positioned at 0 and open.
  HostRef<IQelByteStream> Holding(const std::vector<uint8_t>& bytes) {
    HostRef<IQelByteStream> s;
    if (GetParam() == Kind::kMemory) {
      s = MemoryStream(bytes);
      EXPECT_EQ(s->Open(kOpenModeRead, kOpenFlagNone), kOk);
    } else {
      file.Write(bytes);
      EXPECT_EQ(host.OpenFileStream(file.path(), FileAccess::kRead, s.Out()), kOk);
    }
    return s;
  }
  HostRef<IQelByteStream> Writable() {
    HostRef<IQelByteStream> s;
    if (GetParam() == Kind::kMemory) {
      s = MemoryStream();
    } else {
      EXPECT_EQ(host.OpenFileStream(file.path(), FileAccess::kWrite, s.Out()), kOk);
    }
    return s;
  }
};

TEST_P(ByteStreamTest, ReadsUpToTheEndThenAnswersEndOfData) {
  HostRef<IQelByteStream> s = Holding(Pattern(10));
  uint8_t buf[8];
  uint32_t got = 0;
  ASSERT_EQ(s->Read(buf, 8, &got), kOk);
  EXPECT_EQ(got, 8u);
  ASSERT_EQ(s->Read(buf, 8, &got), kOk);  // what is left, and success
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(buf[1], 9);
  EXPECT_EQ(s->Read(buf, 8, &got), ErrEndOfData);
  EXPECT_EQ(got, 0u);
  int32_t pos = -1;
  int32_t end = -1;
  EXPECT_EQ(s->GetPosition(&pos), kOk);
  EXPECT_EQ(s->GetEnd(&end), kOk);
  EXPECT_EQ(pos, 10);
  EXPECT_EQ(end, 10);
  ASSERT_EQ(s->SetPosition(3), kOk);
  ASSERT_EQ(s->Read(buf, 1, &got), kOk);
  EXPECT_EQ(buf[0], 3);
}

TEST_P(ByteStreamTest, SecondOpenAnswersAlreadyOpen) {
  HostRef<IQelByteStream> s = Holding(Pattern(4));
  EXPECT_EQ(s->Open(kOpenModeRead, kOpenFlagMediaData), ErrAlreadyOpen);
  EXPECT_EQ(s->Close(), kOk);
  EXPECT_EQ(s->Open(kOpenModeRead, kOpenFlagMediaData), kOk);
}

TEST_P(ByteStreamTest, EmptyStreamEndsAtOnce) {
  HostRef<IQelByteStream> s = Holding({});
  uint8_t b;
  uint32_t got = 7;
  EXPECT_EQ(s->Read(&b, 1, &got), ErrEndOfData);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(s->Read(&b, 0, &got), kOk);  // nothing asked, nothing wrong
}

TEST_P(ByteStreamTest, WritesAtAnyPositionReadBackAsAModelSays) {
  // Writes and reads of odd sizes around the file stream's buffer boundary.
  const uint32_t k = 64 * 1024;
  std::vector<uint8_t> model;
  HostRef<IQelByteStream> s = Writable();
  auto write = [&](uint32_t pos, uint32_t n, uint8_t seed) {
    std::vector<uint8_t> data(n);
    for (uint32_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(seed + i * 7);
    ASSERT_EQ(s->SetPosition(static_cast<int32_t>(pos)), kOk);
    uint32_t done = 0;
    ASSERT_EQ(s->Write(data.data(), n, &done), kOk);
    ASSERT_EQ(done, n);
    if (model.size() < pos + n) model.resize(pos + n);
    std::memcpy(model.data() + pos, data.data(), n);
  };
  write(0, 1000, 1);
  write(1000, k + 17, 2);
  write(500, 3 * k, 3);  // over everything so far, and past it
  write(k - 3, 10, 4);   // inside the earlier bytes, across the boundary
  write(4 * k, 5, 5);    // past the end: the gap reads as zeros
  int32_t end = 0;
  ASSERT_EQ(s->GetEnd(&end), kOk);
  EXPECT_EQ(static_cast<size_t>(end), model.size());
  for (uint32_t start : {0u, k - 1, 3 * k + 400}) {
    ASSERT_EQ(s->SetPosition(static_cast<int32_t>(start)), kOk);
    const std::vector<uint8_t> got = ReadAll(s.get(), 1234);
    ASSERT_EQ(got.size(), model.size() - start);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), model.begin() + start)) << "from " << start;
  }
  if (GetParam() == Kind::kFile) {
    ASSERT_EQ(s->Close(), kOk);
    EXPECT_EQ(file.Read(), model);
  }
}

TEST_P(ByteStreamTest, WriteLimitMakesWritesPartial) {
  host.Faults().writeLimit = 3;
  HostRef<IQelByteStream> s = Writable();
  uint32_t done = 0;
  ASSERT_EQ(s->Write("abcdefgh", 8, &done), kOk);
  EXPECT_EQ(done, 3u);
  int32_t end = 0;
  ASSERT_EQ(s->GetEnd(&end), kOk);
  EXPECT_EQ(end, 3);
}

TEST_P(ByteStreamTest, WritesFailFromThePlansPosition) {
  host.Faults().failWritesFrom = 5;
  host.Faults().streamFailure = ErrOutOfMemory;
  HostRef<IQelByteStream> s = Writable();
  uint32_t done = 0;
  ASSERT_EQ(s->Write("abcdefgh", 8, &done), kOk);
  EXPECT_EQ(done, 5u);  // the bytes before the position go through
  EXPECT_EQ(s->Write("ijk", 3, &done), ErrOutOfMemory);
  EXPECT_EQ(done, 0u);
}

TEST_P(ByteStreamTest, ReadsFailFromThePlansPosition) {
  host.Faults().failReadsFrom = 6;
  HostRef<IQelByteStream> s = Holding(Pattern(100));
  QelResult last = kOk;
  EXPECT_EQ(ReadAll(s.get(), 4, &last).size(), 6u);
  EXPECT_EQ(last, minihost::ErrFileIo);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ByteStreamTest, ::testing::Values(Kind::kMemory, Kind::kFile),
                         [](const ::testing::TestParamInfo<Kind>& i) {
                           return i.param == Kind::kMemory ? std::string("Memory") : std::string("File");
                         });

class FileStreamTest : public HostTest {};

TEST_F(FileStreamTest, MissingFileIsNotFound) {
  HostRef<IQelByteStream> s;
  EXPECT_EQ(host.OpenFileStream("minihost_test_no_such_file", FileAccess::kRead, s.Out()), minihost::ErrFileNotFound);
  EXPECT_FALSE(s);
}

TEST_F(FileStreamTest, ReadStreamRefusesWritingAndReadsOnAfterClose) {
  TempFile file("readonly.bin");
  file.Write(Pattern(10));
  HostRef<IQelByteStream> s;
  ASSERT_EQ(host.OpenFileStream(file.path(), FileAccess::kRead, s.Out()), kOk);
  uint32_t done = 0;
  EXPECT_EQ(s->Write("x", 1, &done), ErrBadParameter);
  uint8_t b[4];
  ASSERT_EQ(s->Read(b, 4, &done), kOk);
  // Streams made on this one outlive its reader's Close: reading goes on where it stood.
  ASSERT_EQ(s->Close(), kOk);
  ASSERT_EQ(s->Read(b, 4, &done), kOk);
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(s->Open(kOpenModeWrite, kOpenFlagNone), ErrBadParameter);
  EXPECT_EQ(file.Read(), Pattern(10));  // and the file is as it was
}

// The host tells a program every byte its file streams take from their files, once,
// whatever reads them, so that long runs can show progress.
TEST_F(FileStreamTest, FileReadsAreToldToTheObserver) {
  TempFile file("observed.bin");
  file.Write(Pattern(100000));
  minihost::RunTally run;
  host.Context().AttachRunObserver(&run);
  const uint64_t& told = run.figures().bytesRead;
  HostRef<IQelByteStream> s;
  ASSERT_EQ(host.OpenFileStream(file.path(), FileAccess::kRead, s.Out()), kOk);
  std::vector<uint8_t> buffer(30000);
  uint32_t done = 0;
  ASSERT_EQ(s->Read(buffer.data(), 10, &done), kOk);
  EXPECT_GE(told, 10u);
  while (s->Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &done) == kOk && done > 0) {
  }
  EXPECT_EQ(told, 100000u);
  host.Context().AttachRunObserver(nullptr);
  HostRef<IQelByteStream> unobserved;
  ASSERT_EQ(host.OpenFileStream(file.path(), FileAccess::kRead, unobserved.Out()), kOk);
  ASSERT_EQ(unobserved->Read(buffer.data(), 10, &done), kOk);
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(told, 100000u);
}

// A file cut short while it is read fails the read that reaches its new end: the end
// the stream gave when it was opened stands, also when it reads on after a Close.
TEST_F(FileStreamTest, AFileThatShrinksWhileReadFailsTheReadRatherThanEndEarly) {
  for (bool closeFirst : {false, true}) {
    SCOPED_TRACE(closeFirst ? "read on after Close" : "open");
    TempFile file("shrinking.bin");
    file.Write(Pattern(200000));
    HostRef<IQelByteStream> s;
    ASSERT_EQ(host.OpenFileStream(file.path(), FileAccess::kRead, s.Out()), kOk);
    uint8_t b[1000];
    uint32_t done = 0;
    ASSERT_EQ(s->Read(b, sizeof b, &done), kOk);
    if (closeFirst) {
      ASSERT_EQ(s->Close(), kOk);
    }
    file.Write(Pattern(100000));
    QelResult last = kOk;
    const size_t rest = ReadAll(s.get(), 4096, &last).size();
    EXPECT_EQ(last, minihost::ErrSourceEndedEarly);
    EXPECT_LE(rest, 100000u - 1000u);
    int32_t end = 0;
    ASSERT_EQ(s->GetEnd(&end), kOk);
    EXPECT_EQ(end, 200000);
  }
}

// A file that grows while it is read ends where it ended when the stream was opened:
// what is appended is no part of the sound the reader was told of. Reads through the
// read-ahead buffer and reads straight into the caller's buffer both stop there.
TEST_F(FileStreamTest, AFileThatGrowsWhileReadEndsAtItsSizeWhenOpened) {
  const std::vector<uint8_t> original = Pattern(10000);
  for (uint32_t chunk : {1000u, 4096u, 100000u}) {
    SCOPED_TRACE(testing::Message() << "reads of " << chunk);
    TempFile file("growing.bin");
    file.Write(original);
    HostRef<IQelByteStream> s;
    ASSERT_EQ(host.OpenFileStream(file.path(), FileAccess::kRead, s.Out()), kOk);
    file.Append(std::vector<uint8_t>(5000, 0xEE));
    QelResult last = kOk;
    EXPECT_EQ(ReadAll(s.get(), chunk, &last), original);
    EXPECT_EQ(last, ErrEndOfData);
    int32_t end = 0;
    ASSERT_EQ(s->GetEnd(&end), kOk);
    EXPECT_EQ(end, 10000);
  }
}

#if !defined(_WIN32)
// Every reader of one open input reads that file at positions of its own, whatever its
// name comes to name: a file renamed over it changes nothing they read. (Windows
// renames nothing over an open file.)
TEST_F(FileStreamTest, ReadersOfOneOpenFileReadItWhateverItsNameNowNames) {
  TempFile input("opened.bin");
  TempFile other("renamed_over.bin");
  const std::vector<uint8_t> bytes = Pattern(70000);
  input.Write(bytes);
  int error = 0;
  std::shared_ptr<minihost::ReadableFile> file = minihost::ReadableFile::Open(input.path(), &error);
  ASSERT_NE(file, nullptr) << std::strerror(error);
  HostRef<IQelByteStream> first;
  ASSERT_EQ(host.OpenFileStream(file, first.Out()), kOk);
  HostRef<IQelMediaItem> item;
  ASSERT_EQ(host.NewItemForFile(file, {}, item.Out()), kOk);
  HostRef<IQelMediaServices> media;
  ASSERT_EQ(host.NewMediaServices(media.Out()), kOk);
  MediaRequest request{};
  request.cfFormat = minihost::kAuFormatCode;
  HostRef<IQelByteStream> second;
  ASSERT_EQ(media->OpenItemForReading(item.get(), &request, second.Out()), kOk);

  other.Write(std::vector<uint8_t>(100, 0xEE));
  ASSERT_EQ(std::rename(other.path().c_str(), input.path().c_str()), 0);
  uint8_t b[100];
  uint32_t done = 0;
  ASSERT_EQ(second->SetPosition(60000), kOk);
  ASSERT_EQ(second->Read(b, sizeof b, &done), kOk);  // the second stream's position is its own
  EXPECT_EQ(std::vector<uint8_t>(b, b + done), std::vector<uint8_t>(bytes.begin() + 60000, bytes.begin() + 60100));
  QelResult last = kOk;
  EXPECT_EQ(ReadAll(first.get(), 4096, &last), bytes);
  EXPECT_EQ(last, ErrEndOfData);
}

// A character device has no positions: its first bytes are kept, so that every reader
// that judges it by its start sees the same start, and it reads on from there.
TEST_F(FileStreamTest, ADeviceKeepsItsStartForEveryReader) {
  TempFile node("urandom");
  if (mknod(node.path().c_str(), S_IFCHR | 0444, makedev(1, 9)) != 0) GTEST_SKIP() << "making a device needs root";
  int error = 0;
  std::shared_ptr<minihost::ReadableFile> device = minihost::ReadableFile::Open(node.path(), &error);
  ASSERT_NE(device, nullptr) << std::strerror(error);
  EXPECT_TRUE(device->isDevice());
  EXPECT_EQ(device->size(), 0);
  auto readAt = [&](int64_t offset, size_t count) {
    std::vector<uint8_t> got(count);
    size_t n = 0;
    EXPECT_TRUE(device->ReadAt(offset, got.data(), count, &n, &error)) << offset;
    got.resize(n);
    return got;
  };
  const std::vector<uint8_t> start = readAt(0, 24);
  ASSERT_EQ(start.size(), 24u);
  EXPECT_EQ(readAt(0, 24), start);
  EXPECT_EQ(readAt(4, 8), std::vector<uint8_t>(start.begin() + 4, start.begin() + 12));
  const size_t kept = minihost::ReadableFile::kKeptDeviceStart;
  const std::vector<uint8_t> more = readAt(24, kept);  // read on from where it stands
  ASSERT_EQ(more.size(), kept);
  EXPECT_EQ(readAt(1000, 8), std::vector<uint8_t>(more.begin() + 976, more.begin() + 984));
  EXPECT_EQ(readAt(kept + 100, 10).size(), 10u);  // on past the kept start, what lies between let go
  size_t n = 0;
  uint8_t b[10];
  EXPECT_FALSE(device->ReadAt(kept + 50, b, sizeof b, &n, &error)) << "a device's bytes gone by were read again";
  EXPECT_EQ(error, ESPIPE);
  EXPECT_EQ(readAt(0, 24), start);
}
#endif

#if defined(__linux__)
// The descriptor this process has open on path, by its entry in /proc/self/fd; -1 for none.
int DescriptorOn(const std::string& path) {
  char wanted[PATH_MAX];
  if (realpath(path.c_str(), wanted) == nullptr) return -1;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  int found = -1;
  while (const dirent* entry = readdir(fds)) {
    char target[PATH_MAX];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::strcmp(target, wanted) == 0) found = std::atoi(entry->d_name);
  }
  closedir(fds);
  return found;
}

// A write the system refuses only when the file is closed (NFS, a quota) fails the
// stream's Close: nothing is pending, the close itself fails. Its descriptor closed
// under it makes the system's close fail here.
TEST_F(FileStreamTest, AFileWhoseCloseFailsFailsTheClose) {
  TempFile file("close_fails.bin");
  HostRef<IQelByteStream> out;
  ASSERT_EQ(host.OpenFileStream(file.path(), FileAccess::kWrite, out.Out()), kOk);
  uint32_t done = 0;
  ASSERT_EQ(out->Write("abc", 3, &done), kOk);
  ASSERT_EQ(out->Flush(), kOk);
  const int fd = DescriptorOn(file.path());
  ASSERT_GE(fd, 0) << "no descriptor of this process is open on " << file.path();
  ASSERT_EQ(close(fd), 0);
  EXPECT_EQ(out->Close(), minihost::ErrFileIo);
  EXPECT_EQ(file.Read(), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

// The program's own file, written through an item, whose flush at Close fails (a full
// disk): Close fails, and the item keeps the system's error for the program's message.
TEST_F(FileStreamTest, AProgramsFileWhoseFlushFailsFailsTheCloseWithTheSystemsError) {
  TempFile node("full");
  if (mknod(node.path().c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "making a device needs root";
  std::FILE* full = std::fopen(node.path().c_str(), "wb");
  ASSERT_NE(full, nullptr) << std::strerror(errno);
  HostRef<IQelMediaItem> item;
  ASSERT_EQ(host.NewItemForOpenFile("full", full, item.Out()), kOk);
  HostRef<IQelMediaServices> media;
  ASSERT_EQ(host.NewMediaServices(media.Out()), kOk);
  HostRef<IQelByteStream> out;
  ASSERT_EQ(media->OpenItemForWriting(item.get(), out.Out()), kOk);
  ASSERT_EQ(out->Open(kOpenModeWrite, kOpenFlagNone), kOk);
  uint32_t done = 0;
  ASSERT_EQ(out->Write("abc", 3, &done), kOk);  // into the stream's buffer, then the C library's
  EXPECT_EQ(out->Close(), minihost::ErrFileIo);
  EXPECT_EQ(minihost::Host::OpenFileItemError(item.get()), ENOSPC);
  out.Reset();
  item.Reset();
  std::fclose(full);  // NOLINT(cert-err33-c): its failure is the one seen above
}
#endif

TEST_F(FileStreamTest, ClosedWriteStreamIsCompleteOnDiskAndTakesNoMore) {
  TempFile file("closed.bin");
  HostRef<IQelByteStream> out;
  ASSERT_EQ(host.OpenFileStream(file.path(), FileAccess::kWrite, out.Out()), kOk);
  uint32_t done = 0;
  ASSERT_EQ(out->Write("abc", 3, &done), kOk);
  ASSERT_EQ(out->Close(), kOk);
  EXPECT_EQ(file.Read(), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(out->Write("d", 1, &done), minihost::ErrNotOpen);
}

TEST_F(FileStreamTest, ItemOfAMissingFileFailsWhenOpenedForReading) {
  HostRef<IQelMediaServices> media;
  ASSERT_EQ(host.NewMediaServices(media.Out()), kOk);
  HostRef<IQelMediaItem> item;
  ASSERT_EQ(media->NewItemForPath("minihost_test_no_such_item.au", item.Out()), kOk);
  MediaRequest request{};
  request.cfFormat = minihost::kAuFormatCode;
  HostRef<IQelByteStream> in;
  EXPECT_EQ(media->OpenItemForReading(item.get(), &request, in.Out()), minihost::ErrFileNotFound);
  EXPECT_FALSE(in);
}

TEST_F(FileStreamTest, MemoryStreamBytesAreVisibleToTheHostOnly) {
  HostRef<IQelByteStream> s = MemoryStream();
  uint32_t done = 0;
  ASSERT_EQ(s->Write("xyz", 3, &done), kOk);
  const std::vector<uint8_t>* bytes = minihost::Host::MemoryStreamBytes(s.get());
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(*bytes, (std::vector<uint8_t>{'x', 'y', 'z'}));
  TempFile file("notmemory.bin");
  HostRef<IQelByteStream> f;
  ASSERT_EQ(host.OpenFileStream(file.path(), FileAccess::kWrite, f.Out()), kOk);
  EXPECT_EQ(minihost::Host::MemoryStreamBytes(f.get()), nullptr);
}

}  // namespace
