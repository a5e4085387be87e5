// The inputs named on the command line, as the readers are to open them. A regular
// file (or a device) is read where it is, as often as the readers like. Standard input
// ("-") and an input that can be read only once (a FIFO, a socket) are read once, whole, at their
// first use, into a temporary copy that every reader then opens: no second open of a
// FIFO waits for a writer that has gone. On Linux the copy is an unnamed file reached
// through /proc/self/fd; elsewhere a file of an unpredictable name in the temporary
// folder (cli/files/temp_file.h), removed on every way out of the run.
//
// The host's streams address at most 2^31-1 bytes, so a larger input is refused, and
// so is a folder, each with the reason.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "cli/files/temp_file.h"

class InputFiles {
 public:
  InputFiles() = default;
  ~InputFiles();
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;

  // The path to open for the input named name. Throws CommandError for a missing
  // file, a folder, an input over the limit, or a copy that cannot be made.
  const std::string& Readable(const std::string& name);

  // The input named name is headerless sound, whose length is its size: a device is
  // then read to its end into a copy, as a FIFO is, instead of where it is (where its
  // size is 0). Called before the input's first Readable.
  void ReadToItsEnd(const std::string& name) { readToEnd_.insert(name); }

  // The most bytes an input may hold.
  static constexpr int64_t kMaxInputBytes = 0x7FFFFFFF;

 private:
  struct Copy {
    ~Copy();
    std::FILE* file = nullptr;
    std::string path;  // what readers open
    TempFile named;    // a named copy's file; empty for an unnamed one
  };

  // The input read whole into a new copy, returned as it was made (its path empty).
  void MakeCopy(const std::string& name, Copy* copy);
  void MakeEmptyCopy(const std::string& name, Copy* copy);

  std::map<std::string, std::string> readable_;
  std::set<std::string> readToEnd_;
  std::map<std::string, std::unique_ptr<Copy>> copies_;
};
