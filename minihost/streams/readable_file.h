// ReadableFile: one open file that every reader of an input shares. The program opens
// an input once, and the header it checks, the streams the module reads and the host's
// own readers all read that same open file, each at its own positions: a file renamed
// over the input's name while the run goes on changes nothing any of them reads.
//
// The size is taken once, when the file is opened, so that every reader sees the same
// file; one that shrinks later fails the read that reaches its new end.
//
// A character device has no positions and no size (0): its bytes come in the order they
// are asked for. The first of them are kept, so that every reader that looks at the
// start of the device (to judge what it holds) sees the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "minihost/host_results.h"

namespace minihost {

class ReadableFile {
 public:
  // path opened for reading, as every reader of a file opens it: a descriptor, or -1
  // with errno set.
  static int OpenDescriptor(const std::string& path);
  // path opened for reading; null on failure, with errno's value in *error.
  static std::shared_ptr<ReadableFile> Open(const std::string& path, int* error);
  // The host's answer for a file that would not open, errno's value error: ErrFileNotFound
  // or ErrFileIo.
  static QelResult OpenFailure(int error);
  // A descriptor open for reading, taken as the file's own and closed with it; name is
  // what the file is called in messages. Null on failure (its size cannot be had), with
  // errno's value in *error; the descriptor is closed then too.
  static std::shared_ptr<ReadableFile> Adopt(int fd, std::string name, int* error);

  ~ReadableFile();
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  const std::string& name() const { return name_; }
  // Bytes in the file when it was opened; 0 for a character device.
  int64_t size() const { return size_; }
  bool isDevice() const { return device_; }

  // Up to count bytes from offset into buffer; *got is 0 at the end. False on a failure
  // of the system, with errno's value in *error. A device reads on from where it is;
  // of its bytes already read, only its kept start can be read again.
  bool ReadAt(int64_t offset, void* buffer, size_t count, size_t* got, int* error);

  // How much of a device's start is kept for its readers to read again.
  static constexpr size_t kKeptDeviceStart = 4096;

 private:
  ReadableFile(int fd, std::string name, int64_t size, bool device)
      : fd_(fd), name_(std::move(name)), size_(size), device_(device) {}
  bool ReadDevice(int64_t offset, void* buffer, size_t count, size_t* got, int* error);
  void KeepDeviceStart(const uint8_t* bytes, size_t count);
  // One read of the system, at offset for a file and where it stands for a device.
  bool ReadSystem(int64_t offset, void* buffer, size_t count, size_t* got, int* error);

  int fd_;
  std::string name_;
  int64_t size_;
  bool device_;
  std::vector<uint8_t> deviceStart_;  // the first bytes a device gave
  int64_t deviceRead_ = 0;            // how many bytes a device has given
};

}  // namespace minihost
