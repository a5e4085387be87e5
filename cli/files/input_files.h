// The inputs named on the command line, each opened once: every reader of an input (the
// command line's own look at its header, the module's streams, the host's readers)
// reads the one open file, so that a file renamed over the input's name while the run
// goes on changes nothing any of them reads. A regular file (or a device) is read where
// it is. Standard input ("-") and an input that can be read only once (a FIFO) are read
// once, whole, at their first use, into a temporary copy that every reader then reads.
// On Linux the copy is an unnamed file; elsewhere a file of an unpredictable name in the
// temporary folder (cli/files/temp_file.h), removed on every way out of the run.
//
// The host's streams address at most 2^31-1 bytes, so a larger input is refused, and so
// is a folder, each with the reason.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "cli/files/temp_file.h"
#include "minihost/streams/readable_file.h"

class InputFiles {
 public:
  InputFiles() = default;
  ~InputFiles();
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;

  // The input named name, opened at its first use. Throws CommandError for a missing
  // file, a folder, an input over the limit, or a copy that cannot be made.
  const std::shared_ptr<minihost::ReadableFile>& Open(const std::string& name);
  // The same for a reader that reads only the start of the input: a regular file of any
  // size. Its size() may then pass the limit.
  const std::shared_ptr<minihost::ReadableFile>& OpenAnySize(const std::string& name);

  // The input named name is headerless sound, whose length is its size: a device is
  // then read to its end into a copy, as a FIFO is, instead of where it is (where its
  // size is 0). Called before the input's first Open.
  void ReadToItsEnd(const std::string& name) { readToEnd_.insert(name); }

  // Lets go of every input opened so far: a batch reads its inputs one at a time.
  void Close();

  // The most bytes an input may hold.
  static constexpr int64_t kMaxInputBytes = 0x7FFFFFFF;

 private:
  struct Copy {
    ~Copy();
    std::FILE* file = nullptr;
    TempFile named;  // a named copy's file; empty for an unnamed one
  };

  std::shared_ptr<minihost::ReadableFile> OpenOnce(const std::string& name);
  // The input read whole from in (which is closed) into a new copy, returned to be read.
  std::shared_ptr<minihost::ReadableFile> ReadIntoCopy(const std::string& name, std::FILE* in);
  void MakeEmptyCopy(const std::string& name, Copy* copy);
  void CopyBytes(const std::string& name, std::FILE* in, Copy* copy);

  std::set<std::string> readToEnd_;
  // Declared before files_, and so destroyed after: a named copy is removed once no
  // file of it is left open (Windows removes no open file).
  std::map<std::string, std::unique_ptr<Copy>> copies_;
  std::map<std::string, std::shared_ptr<minihost::ReadableFile>> files_;
};
