// The file a command writes, written as users expect of an existing output:
// - a regular file (or a new name) appears only when the run succeeds: everything goes
//   to a new temporary file in its folder, on Linux an unnamed one, elsewhere (and
//   where the folder's file system makes no unnamed file) one under a name nobody
//   could predict and created exclusively. Commit() gives it the target's name; a run
//   that ends any other way leaves nothing: an unnamed file is gone with the process
//   whatever ends it, SIGKILL included, and a named one is removed on exit and on
//   every ending signal. The replaced file keeps its mode (and, run as root, its
//   owner); an existing file this user may not write is refused, as opening it would
//   be. A symbolic link is followed, and the file it names replaced. The folder is
//   held open from then on (cli/files/temp_file.h). An existing file the rename could
//   not replace (another user's in a sticky folder) is refused up front. Made with
//   Existing::kKeep, the output never replaces a file: one that took the name during
//   the run is left as it is, and Commit throws OutputExists;
// - anything else (a device, a FIFO, a pipe named /dev/stdout or /dev/fd/N) is written
//   directly, never renamed over;
// - "-" is standard output, written directly.
// Failures name the output and the system's reason.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "cli/files/temp_file.h"

// What Commit throws where the output was to keep an existing file and one took its
// name during the run: the output is dropped, the file left as it is. No failure.
class OutputExists : public std::exception {
 public:
  explicit OutputExists(std::string target) : target_(std::move(target)) {}
  const std::string& target() const { return target_; }
  const char* what() const noexcept override { return "exists; left as it is"; }

 private:
  std::string target_;
};

class OutputFile {
 public:
  enum class Existing { kReplace, kKeep };

  explicit OutputFile(std::string target, Existing existing = Existing::kReplace);
  ~OutputFile();  // the temporary file removed unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& target() const { return target_; }

  // Opens the output for writing (a FIFO waits here for its reader). Throws CommandError.
  void OpenForWriting();
  // The open file, for a writer of its own (the module's, through a host item). Bytes
  // written there and through Write must not be mixed.
  std::FILE* file() const { return file_; }
  void Write(const void* data, size_t size);
  // Patches bytes already written; fails on an output that cannot seek.
  void WriteAt(uint32_t position, const void* data, size_t size);
  uint64_t size() const { return written_; }

  // Makes what was written the output. Throws CommandError, or OutputExists.
  void Commit();
  // Throws the CommandError for a write to the output that failed with systemError (errno).
  [[noreturn]] void ThrowWriteFailure(int systemError) const;

 private:
  enum class Kind { kReplaced, kDirect, kStandardOutput };

  void OpenReplacing(const std::string& path, bool exists);
  void OpenDirect(const std::string& path);
  void CloseFile();
  void StartBuffer();
  void FlushBuffer();

  std::string target_;
  Kind kind_ = Kind::kReplaced;
  std::string final_;   // the file the output becomes: the target, its links followed
  TempFile temporary_;  // while kReplaced
  TempFile::Existing existing_ = TempFile::Existing::kReplace;
  std::FILE* file_ = nullptr;
  uint64_t written_ = 0;
  // Bytes not yet handed to the system: buffer_[lead_, fill_), flushed at limit_.
  std::unique_ptr<uint8_t[]> storage_;
  uint8_t* buffer_ = nullptr;
  size_t lead_ = 0;
  size_t fill_ = 0;
  size_t limit_ = 0;
  uint64_t flushed_ = 0;  // bytes handed to the system: the file's end
};
