// A temporary file that cannot outlive its run. Its states:
//
//   (empty) --Create--> active --Commit--> committed (the file has its final name)
//                         |
//                         +---Discard, exit, ending signal---> removed
//
// Create holds the ending signals, creates the file exclusively under a name nobody
// could predict, registers it for removal and releases the signals, so that no signal
// can fall between the file's making and its registration. While active, the file is
// removed by Discard, by the destructor, at the process's exit and by every signal
// that ends the process (cli/files/ending_signals.h), and only by the process that
// made it: a forked worker leaves its parent's files alone. There is no limit on how
// many are active at once.
//
// On POSIX systems the folder is held open from Create on, and the file is made,
// renamed and removed relative to it: a folder renamed or replaced by a link while the
// file is active still gets its file removed, or renamed within it, and nothing lands
// in whatever took its name.
#pragma once

#include <string>

class TempFile {
 public:
  enum class Access { kWrite, kReadWrite };
  enum class State { kEmpty, kActive, kCommitted, kRemoved };

  // An entry of the list the signal handlers walk (temp_file.cpp).
  struct Slot;

  TempFile() = default;
  ~TempFile();  // Discard()
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // A new file in folder: its descriptor, which the caller owns and closes; -1 with
  // errno set when none can be made. Only from kEmpty.
  int Create(const std::string& folder, Access access);
  // Renames the file to name in its folder, replacing a file there in one step. False
  // with errno set, the file still active. Only from kActive; close the descriptor
  // first (Windows renames no open file).
  bool Commit(const std::string& name);
  // Removes the file if it is active and this process made it.
  void Discard();

  State state() const { return state_; }
  // The file's path as made, folder and name (for readers and messages); empty until Create.
  const std::string& path() const { return path_; }
  // The folder's own descriptor, held open while the file is active (-1 on Windows).
  int folderDescriptor() const;

 private:
  Slot* slot_ = nullptr;  // while active
  State state_ = State::kEmpty;
  std::string path_;
};
