#include "minihost/streams/readable_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace minihost {

namespace {

#if defined(_WIN32)
void CloseFile(int fd) { _close(fd); }
int64_t SeekEnd(int fd) { return _lseeki64(fd, 0, SEEK_END); }
bool IsDevice(int fd) {
  struct _stat64 st {};
  return _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFCHR) != 0;
}
#else
void CloseFile(int fd) { ::close(fd); }
int64_t SeekEnd(int fd) { return static_cast<int64_t>(::lseek(fd, 0, SEEK_END)); }
bool IsDevice(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}
#endif

}  // namespace

int ReadableFile::OpenDescriptor(const std::string& path) {
#if defined(_WIN32)
  return _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
  int fd = -1;
  // A FIFO's open waits for a writer, and a signal may end the wait.
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg): the system's call
  while (fd < 0 && errno == EINTR);
  return fd;
#endif
}

QelResult ReadableFile::OpenFailure(int error) { return error == ENOENT ? ErrFileNotFound : ErrFileIo; }

std::shared_ptr<ReadableFile> ReadableFile::Open(const std::string& path, int* error) {
  const int fd = OpenDescriptor(path);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  return Adopt(fd, path, error);
}

std::shared_ptr<ReadableFile> ReadableFile::Adopt(int fd, std::string name, int* error) {
  const bool device = IsDevice(fd);
  // A block device has a size only its end tells; a character device has none.
  const int64_t size = device ? 0 : SeekEnd(fd);
  if (size < 0) {
    *error = errno;
    CloseFile(fd);
    return nullptr;
  }
  return std::shared_ptr<ReadableFile>(new ReadableFile(fd, std::move(name), size, device));
}

ReadableFile::~ReadableFile() { CloseFile(fd_); }

bool ReadableFile::ReadAt(int64_t offset, void* buffer, size_t count, size_t* got, int* error) {
  *got = 0;
  if (offset < 0) {
    *error = EINVAL;
    return false;
  }
  if (device_) return ReadDevice(offset, buffer, count, got, error);
  return ReadSystem(offset, buffer, count, got, error);
}

bool ReadableFile::ReadSystem(int64_t offset, void* buffer, size_t count, size_t* got, int* error) {
  count = std::min<size_t>(count, INT_MAX);
#if defined(_WIN32)
  // The program reads from one thread, so a seek and a read stand for a positional read.
  if (!device_ && _lseeki64(fd_, offset, SEEK_SET) != offset) {
    *error = errno;
    return false;
  }
  const int n = _read(fd_, buffer, static_cast<unsigned>(count));
#else
  ssize_t n = -1;
  do n = device_ ? ::read(fd_, buffer, count) : ::pread(fd_, buffer, count, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
#endif
  if (n < 0) {
    *error = errno;
    return false;
  }
  *got = static_cast<size_t>(n);
  return true;
}

// The kept start serves what it holds; past it, a device is read on in sequence, and
// bytes between where it stands and offset are read and let go.
bool ReadableFile::ReadDevice(int64_t offset, void* buffer, size_t count, size_t* got, int* error) {
  if (offset < deviceRead_) {
    if (offset >= static_cast<int64_t>(deviceStart_.size())) {
      *error = ESPIPE;  // gone by, and not kept
      return false;
    }
    *got = std::min(count, deviceStart_.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, deviceStart_.data() + offset, *got);
    return true;
  }
  if (count == 0) return true;
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (;;) {
    const bool skipping = deviceRead_ < offset;
    const size_t want =
        skipping ? static_cast<size_t>(std::min(static_cast<int64_t>(count), offset - deviceRead_)) : count;
    size_t n = 0;
    if (!ReadSystem(deviceRead_, bytes, want, &n, error)) return false;
    if (n == 0) return true;  // the device has ended
    KeepDeviceStart(bytes, n);
    deviceRead_ += static_cast<int64_t>(n);
    if (!skipping) {
      *got = n;
      return true;
    }
  }
}

// The kept start is the device's first bytes, all of them up to its room.
void ReadableFile::KeepDeviceStart(const uint8_t* bytes, size_t count) {
  const size_t room = kKeptDeviceStart - std::min(kKeptDeviceStart, deviceStart_.size());
  deviceStart_.insert(deviceStart_.end(), bytes, bytes + std::min(count, room));
}

}  // namespace minihost
