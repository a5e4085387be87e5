// A temporary file that cannot outlive its run. Its states:
//
//   (empty) --Create--> active --Commit--> committed (the file has its final name)
//                         |
//                         +---Discard, exit, ending signal---> removed
//
// The object holds the file's descriptor from Create on and closes it itself on Commit
// and Discard; a caller that wants a stream makes it on a duplicate of it.
//
// A file asked for as kUnnamedWherePossible is made, on Linux, as an unnamed file in its
// folder (O_TMPFILE): until Commit links it in under its name it is in no folder, and
// whatever ends the process, SIGKILL included, it is gone with its last descriptor.
// Elsewhere, and where the folder's file system makes no such file, it is a named
// file, as a kNamed one always is: created exclusively under a name nobody could
// predict. Create holds the ending signals, creates the file, registers its name for
// removal and releases the signals, so that no signal can fall between the file's
// making and its registration. While active, a named file is removed by Discard, by the
// destructor, at the process's exit and by every signal that ends the process
// (cli/files/ending_signals.h), and only by the process that made it: a forked worker
// leaves its parent's files alone. There is no limit on how many are active at once.
//
// On POSIX systems the folder is held open from Create on, and the file is made,
// named, renamed and removed relative to it: a folder renamed or replaced by a link
// while the file is active still gets its file removed, or named within it, and
// nothing lands in whatever took its name.
#pragma once

#include <string>

class TempFile {
 public:
  enum class Access { kWrite, kReadWrite };
  enum class Naming { kNamed, kUnnamedWherePossible };
  enum class State { kEmpty, kActive, kCommitted, kRemoved };
  // What Commit does to a file that already has the name.
  enum class Existing { kReplace, kKeep };
  enum class Outcome { kCommitted, kNameTaken, kFailed };

  // An entry of the list the signal handlers walk (temp_file.cpp).
  struct Slot;

  TempFile() = default;
  ~TempFile();  // Discard()
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // A new file in folder. False with errno set when none can be made. Only from kEmpty.
  bool Create(const std::string& folder, Access access, Naming naming = Naming::kNamed);

  // Closes the file and gives it name in its folder:
  // - kReplace: a file of that name is replaced in one step. Where one was there, the
  //   new file's data reach the disk before the rename and the folder's entry after it,
  //   so that a crash leaves the old file or the new one, never an empty one. A new
  //   name costs no such wait.
  // - kKeep: the name is taken by a call that fails if it exists, so that a file made
  //   meanwhile by anyone is never replaced: kNameTaken, and the file is removed.
  // kFailed with errno set, the file still active. Only from kActive. Windows renames
  // no open file: any stream made on a duplicate of the descriptor is closed first.
  Outcome Commit(const std::string& name, Existing existing = Existing::kReplace);
  // Closes the file and removes it if it is active and this process made it.
  void Discard();

  State state() const { return state_; }
  // The file's descriptor while active, which the object owns; -1 otherwise.
  int descriptor() const { return fd_; }
  // Whether the active file is unnamed (nothing of it to remove but its descriptor).
  bool unnamed() const { return unnamed_; }
  // The file's path as made, folder and name (for messages): for an unnamed file, the
  // folder alone; empty until Create.
  const std::string& path() const { return path_; }
  // The folder's own descriptor, held open while the file is active (-1 on Windows).
  int folderDescriptor() const { return folder_; }

 private:
  bool CreateUnnamed(int dir, Access access);
  Outcome CommitUnnamed(const std::string& name, Existing existing);
  Outcome CommitNamed(const std::string& name, Existing existing);
  void Register(const std::string& name);
  void Unregister();
  void Close();

  Slot* slot_ = nullptr;  // while a name of the file is registered for removal
  State state_ = State::kEmpty;
  int fd_ = -1;
  int folder_ = -1;  // POSIX: the folder, held open while active
  bool unnamed_ = false;
  std::string name_;  // a named file's name in its folder
  std::string path_;
};
