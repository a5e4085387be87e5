#include "tools/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tools/command_error.h"
#include "tools/platform.h"

namespace {

// A buffer of this size keeps the number of write calls small on large files; larger
// ones write no faster, and cost page faults at start-up.
constexpr size_t kFileBufferSize = 64 * 1024;
// The bytes go to the system from a buffer of our own, not the C library's, placed so
// that each block sits at the same offset within a cache line as its place in the
// file, and every block but the first and the last fills whole buffer-sized stretches
// of the file. The system copies blocks that are out of step with their place (as a
// 44-byte WAV header puts all that follows) several times slower on some processors.
constexpr size_t kLineSize = 64;

// The temporary file being written, for the signal handler to remove. A plain array:
// the handler may only do async-signal-safe things with it.
char g_pendingPath[4096];

extern "C" void RemovePendingAndReraise(int sig) {
  if (g_pendingPath[0] != '\0') std::remove(g_pendingPath);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void WatchForInterrupts(const std::string& path) {
  if (path.size() >= sizeof g_pendingPath) return;  // such a path is only not cleaned up on Ctrl-C
  std::memcpy(g_pendingPath, path.c_str(), path.size() + 1);
  std::signal(SIGINT, RemovePendingAndReraise);
  std::signal(SIGTERM, RemovePendingAndReraise);
}

void StopWatching() { g_pendingPath[0] = '\0'; }

// Beside the target, so that the final rename never crosses file systems.
std::string TemporaryNameFor(const std::string& target) {
  static int counter = 0;
  return target + ".partial-" + std::to_string(ProcessId()) + "-" + std::to_string(++counter);
}

std::string SystemError() { return std::strerror(errno); }

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)), temporary_(TemporaryNameFor(target_)) {
  WatchForInterrupts(temporary_);
}

OutputFile::~OutputFile() {
  CloseFile();
  if (!committed_) std::remove(temporary_.c_str());
  StopWatching();
}

void OutputFile::OpenForWriting() {
  file_ = std::fopen(temporary_.c_str(), "wb");
  if (!file_) throw CommandError(target_, "cannot create a file in its folder: " + SystemError(), ErrBadParameter);
  std::setvbuf(file_, nullptr, _IONBF, 0);
  storage_.reset(new uint8_t[kFileBufferSize + 2 * kLineSize]);
  const size_t misalignment = reinterpret_cast<uintptr_t>(storage_.get()) % kLineSize;
  buffer_ = storage_.get() + (misalignment == 0 ? 0 : kLineSize - misalignment);
  StartBuffer();
}

// The buffer's next block begins at the end of the file: it is placed at that
// position's offset within a cache line and ends where the next buffer-sized
// stretch of the file begins.
void OutputFile::StartBuffer() {
  lead_ = static_cast<size_t>(flushed_ % kLineSize);
  fill_ = lead_;
  limit_ = lead_ + (kFileBufferSize - static_cast<size_t>(flushed_ % kFileBufferSize));
}

void OutputFile::FlushBuffer() {
  const size_t n = fill_ - lead_;
  if (n == 0) return;
  if (std::fwrite(buffer_ + lead_, 1, n, file_) != n)
    throw CommandError(target_, "write failed: " + SystemError(), ErrEndOfData);
  flushed_ += n;
  StartBuffer();
}

void OutputFile::Write(const void* data, size_t size) {
  const auto* in = static_cast<const uint8_t*>(data);
  written_ += size;
  while (size > 0) {
    if (fill_ == limit_) FlushBuffer();
    const size_t n = size < limit_ - fill_ ? size : limit_ - fill_;
    std::memcpy(buffer_ + fill_, in, n);
    fill_ += n;
    in += n;
    size -= n;
  }
}

void OutputFile::WriteAt(uint32_t position, const void* data, size_t size) {
  FlushBuffer();
  if (SeekFile(file_, position, SEEK_SET) != 0 || std::fwrite(data, 1, size, file_) != size ||
      SeekFile(file_, 0, SEEK_END) != 0)
    throw CommandError(target_, "write failed: " + SystemError(), ErrEndOfData);
}

void OutputFile::Commit() {
  if (file_) {
    FlushBuffer();
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) throw CommandError(target_, "write failed: " + SystemError(), ErrEndOfData);
  }
  if (!RenameReplacing(temporary_, target_))
    throw CommandError(target_, "cannot replace the file: " + SystemError(), ErrBadParameter);
  committed_ = true;
  StopWatching();
}

void OutputFile::CloseFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}
