// FileByteStream: a byte stream on a file, buffered by the stream itself in one fixed
// block, so memory stays the same whatever the file's size. Open (mode 0 to read,
// mode 2 to create or truncate and write) acquires the file; Close writes what is
// pending and lets the file go. A stream made for reading refuses to be opened for
// writing, and the other way round.
//
// A stream made for reading reads a ReadableFile, its own or one it shares with the
// program's other readers of the same input, and still reads after Close: the sound
// streams made on it outlive the reader that opened and closed it (an export reads its
// source long after the source's reader has returned).
//
// A stream made on a file the program holds open (borrowed) writes into it from where
// it stands, in sequence, and never closes it; Close writes what is pending and
// flushes. Such a file may be a pipe or a device, which cannot seek.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "minihost/host.h"
#include "minihost/host_object.h"
#include "minihost/streams/readable_file.h"

namespace minihost {

class FileByteStream final : public HostObject<FileByteStream, IQelByteStream> {
 public:
  FileByteStream(HostContext& context, std::string path, FileAccess access);
  // A stream for reading file, which the program has open already.
  FileByteStream(HostContext& context, std::shared_ptr<ReadableFile> file);
  // A stream for writing into file, borrowed: it must outlive the stream. The system's
  // error of a failed write is kept in *systemError (errno's value), so that the
  // program can say why.
  FileByteStream(HostContext& context, std::string name, std::FILE* file, int* systemError);
  ~FileByteStream();

  QelResult QEL_CALL Open(int32_t mode, int32_t flags) override;
  QelResult QEL_CALL Close() override;
  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL GetPosition(int32_t* posOut) override;
  QelResult QEL_CALL SetPosition(int32_t pos) override;
  QelResult QEL_CALL GetEnd(int32_t* endOut) override;
  QelResult QEL_CALL Flush() override;

  static constexpr uint32_t kBufferSize = 64 * 1024;
  // Reads shorter than this are served from a read-ahead of this size, small so that
  // reading a header touches few pages; longer ones go straight to the caller's
  // buffer where they can, rather than be copied through the stream's own.
  static constexpr uint32_t kReadAheadSize = 16 * 1024;

 private:
  QelResult OpenOutput();
  QelResult OpenInput();
  // kOk where the stream has a file to read or write: once opened, a stream for reading
  // keeps its file.
  QelResult EnsureFile() const;
  QelResult WritePending();
  QelResult FinishFile();
  QelResult SeekFile(int64_t pos);
  QelResult ReadFile(void* buffer, uint32_t count, uint32_t* got);
  QelResult WriteFile(const void* buffer, uint32_t count);

  std::string path_;
  FileAccess access_;
  std::FILE* file_ = nullptr;            // the file written
  std::shared_ptr<ReadableFile> input_;  // the file read
  bool open_ = false;                    // between Open and Close
  bool wasOpened_ = false;
  std::FILE* borrowed_ = nullptr;  // the program's own file, written into and never closed
  int* systemError_ = nullptr;
  uint8_t* BufferFor(int64_t start) const;

  std::unique_ptr<uint8_t[]> storage_;  // holds the buffer, placed by BufferFor
  // The buffer holds the bytes at [bufferStart_, bufferStart_ + bufferLength_): read
  // ahead, or, when dirty_, written and not yet in the file.
  int64_t bufferStart_ = 0;
  uint32_t bufferLength_ = 0;
  bool dirty_ = false;
  int64_t pos_ = 0;      // the stream's position
  int64_t filePos_ = 0;  // where the file's own position is
  int64_t end_ = 0;      // just past the last byte, written ones included
};

}  // namespace minihost
