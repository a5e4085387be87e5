#include "minihost/streams/file_byte_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "minihost/host_context.h"
#include "minihost/service_entry.h"
#include "minihost/streams/file_position.h"
#include "minihost/streams/stream_faults.h"

namespace minihost {

namespace {

constexpr int64_t kMaxPosition = 0x7FFFFFFF;  // positions are signed 32-bit
constexpr int32_t kModeRead = 0;
constexpr int32_t kModeWrite = 2;

// The system copies memory into a file's pages several times slower, on some
// processors, when the memory address and the file position are out of step within a
// cache line. The stream's own buffer is placed in step with the bytes it holds, and
// the caller's buffer is written from directly only when it is in step. Reading out
// of step costs next to nothing (400 MB read at an 8-byte offset: 58 ms, in step 57,
// in step and then copied 67), so a large read always goes to the caller's buffer.
constexpr uintptr_t kLineSize = 64;

bool InStep(const void* memory, int64_t position) {
  return (reinterpret_cast<uintptr_t>(memory) - static_cast<uintptr_t>(position)) % kLineSize == 0;
}

}  // namespace

FileByteStream::FileByteStream(HostContext& context, std::string path, FileAccess access)
    : HostObject(context),
      path_(std::move(path)),
      access_(access),
      storage_(new uint8_t[kBufferSize + 2 * kLineSize]) {}

FileByteStream::FileByteStream(HostContext& context, std::shared_ptr<ReadableFile> file)
    : HostObject(context),
      path_(file->name()),
      access_(FileAccess::kRead),
      input_(std::move(file)),
      storage_(new uint8_t[kBufferSize + 2 * kLineSize]) {}

FileByteStream::FileByteStream(HostContext& context, std::string name, std::FILE* file, int* systemError)
    : HostObject(context),
      path_(std::move(name)),
      access_(FileAccess::kWrite),
      borrowed_(file),
      systemError_(systemError),
      storage_(new uint8_t[kBufferSize + 2 * kLineSize]) {}

// Where the buffer's bytes begin when its first byte is the file's byte at start: the
// storage's first line boundary, then start's offset within a line.
uint8_t* FileByteStream::BufferFor(int64_t start) const {
  const uintptr_t misalignment = reinterpret_cast<uintptr_t>(storage_.get()) % kLineSize;
  const uintptr_t toLine = misalignment == 0 ? 0 : kLineSize - misalignment;
  return storage_.get() + toLine + static_cast<uintptr_t>(start) % kLineSize;
}

// A stream released while open has no caller left to fail: the program's own file
// keeps its error indicator for the program's checks, and the system's error is kept
// where the program asked for it.
FileByteStream::~FileByteStream() {
  if (file_ != nullptr) static_cast<void>(FinishFile());
}

QelResult QEL_CALL FileByteStream::Open(int32_t mode, int32_t) {
  return Serve(HostOp::kStreamOpen, [&]() -> QelResult {
    if (open_) return ErrAlreadyOpen;
    const bool fits =
        (mode == kModeRead && access_ == FileAccess::kRead) || (mode == kModeWrite && access_ == FileAccess::kWrite);
    if (!fits) return ErrBadParameter;
    if (QelResult r = access_ == FileAccess::kRead ? OpenInput() : OpenOutput()) return r;
    pos_ = 0;
    open_ = true;
    wasOpened_ = true;
    return kOk;
  });
}

QelResult FileByteStream::EnsureFile() const {
  if (access_ == FileAccess::kRead) return input_ != nullptr && wasOpened_ ? kOk : ErrNotOpen;
  return file_ != nullptr ? kOk : ErrNotOpen;
}

// The file a stream made on a path reads is opened at its first Open, and kept; every
// Open reads it from its start again, at the size it had then.
QelResult FileByteStream::OpenInput() {
  if (input_ == nullptr) {
    int error = 0;
    input_ = ReadableFile::Open(path_, &error);
    if (input_ == nullptr) return ReadableFile::OpenFailure(error);
  }
  if (input_->size() > kMaxPosition) return ErrFileTooLarge;
  end_ = input_->size();
  filePos_ = 0;
  bufferStart_ = 0;
  bufferLength_ = 0;
  return kOk;
}

QelResult FileByteStream::OpenOutput() {
  if (borrowed_ != nullptr) {
    // Positions count from where the program's file stands; it is written in sequence.
    file_ = borrowed_;
    end_ = 0;
    filePos_ = 0;
    bufferStart_ = 0;
    bufferLength_ = 0;
    dirty_ = false;
    return kOk;
  }
  std::FILE* f = std::fopen(path_.c_str(), "w+b");
  if (f == nullptr) return ReadableFile::OpenFailure(errno);
  // The stream buffers for itself; a second buffer in the C library would only copy,
  // so one it keeps costs a copy and nothing else.
  std::setvbuf(f, nullptr, _IONBF, 0);  // NOLINT(cert-err33-c): refused, it only copies once more
  // Until it is kept, nothing has been written to the file: a failed close loses nothing.
  if (SeekTo(f, 0, SEEK_END) != 0) {
    std::fclose(f);  // NOLINT(cert-err33-c): nothing written yet
    return ErrFileIo;
  }
  const int64_t size = Tell(f);
  if (size < 0 || SeekTo(f, 0, SEEK_SET) != 0) {
    std::fclose(f);  // NOLINT(cert-err33-c): nothing written yet
    return ErrFileIo;
  }
  if (size > kMaxPosition) {
    std::fclose(f);  // NOLINT(cert-err33-c): nothing written yet
    return ErrFileTooLarge;
  }
  file_ = f;
  end_ = size;
  filePos_ = 0;
  bufferStart_ = 0;
  bufferLength_ = 0;
  dirty_ = false;
  return kOk;
}

QelResult QEL_CALL FileByteStream::Close() {
  return Serve(HostOp::kStreamClose, [&]() -> QelResult {
    open_ = false;
    if (file_ == nullptr) return kOk;
    return FinishFile();
  });
}

// Writes what is pending and lets the file go: the program's own is flushed, ours is
// closed. A write the system refuses only at the flush or the close (a full disk) is
// the result, as an earlier failure is.
QelResult FileByteStream::FinishFile() {
  QelResult result = WritePending();
  const int finished = file_ == borrowed_ ? std::fflush(file_) : std::fclose(file_);
  if (finished != 0 && result == kOk) {
    if (systemError_ != nullptr) *systemError_ = errno;
    result = ErrFileIo;
  }
  file_ = nullptr;
  return result;
}

QelResult FileByteStream::SeekFile(int64_t pos) {
  if (filePos_ == pos) return kOk;
  if (input_ != nullptr) {  // read at positions of their own: nothing to move
    filePos_ = pos;
    return kOk;
  }
  if (borrowed_ != nullptr) return ErrFileIo;  // a borrowed file is written in sequence only
  if (SeekTo(file_, pos, SEEK_SET) != 0) return ErrFileIo;
  filePos_ = pos;
  return kOk;
}

// A stream for writing reads back what its file holds.
QelResult FileByteStream::ReadFile(void* buffer, uint32_t count, uint32_t* got) {
  size_t n = 0;
  bool read = true;
  if (input_ != nullptr) {
    int error = 0;
    read = input_->ReadAt(filePos_, buffer, count, &n, &error);
  } else {
    n = std::fread(buffer, 1, count, file_);
    read = n == count || !std::ferror(file_);
    std::clearerr(file_);
  }
  filePos_ += static_cast<int64_t>(n);
  *got = static_cast<uint32_t>(n);
  context().run().BytesRead(n);
  return read ? kOk : ErrFileIo;
}

QelResult FileByteStream::WriteFile(const void* buffer, uint32_t count) {
  const size_t n = std::fwrite(buffer, 1, count, file_);
  filePos_ += static_cast<int64_t>(n);
  if (n < count) {
    if (systemError_ != nullptr) *systemError_ = errno;
    std::clearerr(file_);
    return ErrFileIo;
  }
  return kOk;
}

QelResult FileByteStream::WritePending() {
  if (!dirty_) return kOk;
  if (QelResult r = SeekFile(bufferStart_)) return r;
  // Whatever happens, the bytes are no longer the buffer's to keep.
  dirty_ = false;
  const uint32_t n = bufferLength_;
  bufferLength_ = 0;
  return WriteFile(BufferFor(bufferStart_), n);
}

QelResult QEL_CALL FileByteStream::Read(void* buffer, uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamRead, [&]() -> QelResult {
    if (doneOut == nullptr || (buffer == nullptr && count != 0)) return ErrBadParameter;
    *doneOut = 0;
    if (QelResult r = EnsureFile()) return r;
    if (count == 0) return kOk;
    if (pos_ >= end_) return ErrEndOfData;
    if (QelResult r = LimitRead(context().faults(), pos_, &count)) return r;
    if (QelResult r = WritePending()) return r;
    if (static_cast<int64_t>(count) > end_ - pos_) count = static_cast<uint32_t>(end_ - pos_);

    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    // What the buffer holds at the position.
    if (pos_ >= bufferStart_ && pos_ < bufferStart_ + bufferLength_) {
      const uint32_t offset = static_cast<uint32_t>(pos_ - bufferStart_);
      const uint32_t n = std::min(count, bufferLength_ - offset);
      std::memcpy(out, BufferFor(bufferStart_) + offset, n);
      done = n;
      pos_ += n;
    }
    QelResult result = kOk;
    if (done < count) result = SeekFile(pos_);
    while (done < count && result == kOk) {
      const uint32_t rest = count - done;
      uint32_t got = 0;
      if (rest >= kReadAheadSize) {
        // A large read goes straight to the caller's buffer.
        result = ReadFile(out + done, rest, &got);
        bufferLength_ = 0;
      } else {
        bufferStart_ = pos_;
        bufferLength_ = 0;
        uint8_t* ahead = BufferFor(bufferStart_);
        result = ReadFile(ahead, rest < kReadAheadSize ? kReadAheadSize : kBufferSize, &bufferLength_);
        got = std::min(rest, bufferLength_);
        std::memcpy(out + done, ahead, got);
      }
      done += got;
      pos_ += got;
      if (got == 0) {
        // The file ends before the size it had when it was opened: it was cut short
        // while being read, and what is missing must not pass for the end of the data.
        if (result == kOk) result = ErrSourceEndedEarly;
        break;
      }
    }
    *doneOut = done;
    if (done > 0) return kOk;  // a failure after some bytes shows at the next read
    return result != kOk ? result : ErrEndOfData;
  });
}

QelResult QEL_CALL FileByteStream::Skip(uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamSkip, [&]() -> QelResult {
    if (doneOut == nullptr) return ErrBadParameter;
    *doneOut = 0;
    if (QelResult r = EnsureFile()) return r;
    if (count == 0) return kOk;
    if (pos_ >= end_) return ErrEndOfData;
    const int64_t n = std::min<int64_t>(count, end_ - pos_);
    pos_ += n;
    *doneOut = static_cast<uint32_t>(n);
    return kOk;
  });
}

QelResult QEL_CALL FileByteStream::Write(const void* buffer, uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamWrite, [&]() -> QelResult {
    if (doneOut == nullptr || (buffer == nullptr && count != 0)) return ErrBadParameter;
    *doneOut = 0;
    if (access_ != FileAccess::kWrite) return ErrBadParameter;
    if (file_ == nullptr) return ErrNotOpen;
    if (QelResult r = LimitWrite(context().faults(), pos_, &count)) return r;
    if (count == 0) return kOk;
    if (pos_ + count > kMaxPosition) return ErrFileTooLarge;

    const auto* in = static_cast<const uint8_t*>(buffer);
    // Appending to the pending bytes is the common case; anything else starts afresh.
    if (!dirty_ || pos_ != bufferStart_ + bufferLength_) {
      if (QelResult r = WritePending()) return r;
      bufferStart_ = pos_;
      bufferLength_ = 0;
      dirty_ = true;
    }
    if (bufferLength_ == 0 && count >= kBufferSize && InStep(in, pos_)) {
      dirty_ = false;
      if (QelResult r = SeekFile(pos_)) return r;
      if (QelResult r = WriteFile(in, count)) return r;
    } else {
      uint32_t left = count;
      while (left > 0) {
        const uint32_t n = std::min(left, kBufferSize - bufferLength_);
        std::memcpy(BufferFor(bufferStart_) + bufferLength_, in, n);
        bufferLength_ += n;
        in += n;
        left -= n;
        if (bufferLength_ == kBufferSize) {
          const int64_t next = bufferStart_ + bufferLength_;
          if (QelResult r = WritePending()) return r;
          bufferStart_ = next;
          dirty_ = true;
        }
      }
    }
    pos_ += count;
    if (pos_ > end_) end_ = pos_;
    *doneOut = count;
    return kOk;
  });
}

QelResult QEL_CALL FileByteStream::GetPosition(int32_t* posOut) {
  return Serve(HostOp::kStreamGetPosition, [&]() -> QelResult {
    if (posOut == nullptr) return ErrBadParameter;
    if (QelResult r = EnsureFile()) return r;
    *posOut = static_cast<int32_t>(pos_);
    return kOk;
  });
}

QelResult QEL_CALL FileByteStream::SetPosition(int32_t pos) {
  return Serve(HostOp::kStreamSetPosition, [&]() -> QelResult {
    if (QelResult r = EnsureFile()) return r;
    if (pos < 0) return ErrBadParameter;
    pos_ = pos;  // the file itself moves at the next read or write
    return kOk;
  });
}

QelResult QEL_CALL FileByteStream::GetEnd(int32_t* endOut) {
  return Serve(HostOp::kStreamGetEnd, [&]() -> QelResult {
    if (endOut == nullptr) return ErrBadParameter;
    if (QelResult r = EnsureFile()) return r;
    *endOut = static_cast<int32_t>(end_);
    return kOk;
  });
}

QelResult QEL_CALL FileByteStream::Flush() {
  return Serve(HostOp::kStreamFlush, [&]() -> QelResult {
    if (file_ == nullptr) return kOk;
    if (QelResult r = WritePending()) return r;
    if (std::fflush(file_) == 0) return kOk;
    if (systemError_ != nullptr) *systemError_ = errno;
    return ErrFileIo;
  });
}

}  // namespace minihost
