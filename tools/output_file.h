// An output file that appears under its name only when the run succeeds: everything
// is written to a temporary name in the same folder, renamed over the target by
// Commit(), and removed if the run ends any other way (also on Ctrl-C). An existing
// file under the target name stays as it was until the rename.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class OutputFile {
 public:
  explicit OutputFile(std::string target);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& target() const { return target_; }
  const std::string& temporaryPath() const { return temporary_; }

  // Creates the temporary file for writing through Write/Seek. Throws CommandError.
  void OpenForWriting();
  void Write(const void* data, size_t size);
  void WriteAt(uint32_t position, const void* data, size_t size);  // patches bytes already written
  uint64_t size() const { return written_; }

  // Closes what was written and renames it over the target. Throws CommandError.
  void Commit();

 private:
  void CloseFile();
  void StartBuffer();
  void FlushBuffer();

  std::string target_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  uint64_t written_ = 0;
  bool committed_ = false;
  // Bytes not yet handed to the system: buffer_[lead_, fill_), flushed at limit_.
  std::unique_ptr<uint8_t[]> storage_;
  uint8_t* buffer_ = nullptr;
  size_t lead_ = 0;
  size_t fill_ = 0;
  size_t limit_ = 0;
  uint64_t flushed_ = 0;  // bytes handed to the system: the file's end
};
