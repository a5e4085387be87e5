#include "tools/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tools/command_error.h"
#include "tools/platform.h"

namespace {

// A buffer of this size keeps the number of write calls small on large files.
constexpr size_t kFileBufferSize = 256 * 1024;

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
  std::setvbuf(file_, nullptr, _IOFBF, kFileBufferSize);
}

void OutputFile::Write(const void* data, size_t size) {
  if (size == 0) return;
  if (std::fwrite(data, 1, size, file_) != size)
    throw CommandError(target_, "write failed: " + SystemError(), ErrEndOfData);
  written_ += size;
}

void OutputFile::WriteAt(uint32_t position, const void* data, size_t size) {
  if (std::fflush(file_) != 0 || SeekFile(file_, position, SEEK_SET) != 0 ||
      std::fwrite(data, 1, size, file_) != size || SeekFile(file_, 0, SEEK_END) != 0)
    throw CommandError(target_, "write failed: " + SystemError(), ErrEndOfData);
}

void OutputFile::Commit() {
  if (file_) {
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
