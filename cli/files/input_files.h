// The inputs named on the command line, each opened once: every reader of an input (the
// command line's own look at its header, the module's streams, the host's readers)
// reads the one open file, so that a file renamed over the input's name while the run
// goes on changes nothing any of them reads. A regular file (or a device) is read where
// it is. Standard input ("-") and an input that can be read only once (a FIFO) are read
// once, whole, at their first use, into a temporary copy that every reader then reads.
// On Linux the copy is an unnamed file; elsewhere a file of an unpredictable name in the
// temporary folder (cli/files/temp_file.h), removed on every way out of the run.
//
// An input may be headerless sound, whose shape the command line gives when it first
// opens it (--input, or a .ul or .al name): the input then carries that shape to every
// reader, and is as long as its file, so that a device is read to its end into a copy.
// A file whose size the system does not know (those of /proc and sysfs, made as they are
// read) is read into a copy too.
//
// The host's streams address at most 2^31-1 bytes, so a larger input is refused, and so
// is a folder, each with the reason.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/files/raw_input_format.h"
#include "cli/files/temp_file.h"
#include "minihost/streams/readable_file.h"

// One input of the run: its open file and what it holds.
struct InputFile {
  std::shared_ptr<minihost::ReadableFile> file;
  RawInput raw;  // its type set: headerless sound of this shape; else the file says what it is

  // The AU header the module reads headerless sound behind, for a type an AU file can
  // hold; empty for any other input. The header and the sound are read as one stream,
  // which holds at most InputFiles::kMaxInputBytes: throws CommandError for sound that
  // does not fit behind the header.
  std::vector<uint8_t> AuHeader() const;
};

class InputFiles {
 public:
  InputFiles() = default;
  ~InputFiles();
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;

  // The input named name, opened at its first use; raw, where its type is set, says it
  // is headerless sound of that shape, and is given at that first use (a later Open
  // that gives it to an input opened without it is a fault of the program, and throws
  // std::logic_error). Throws CommandError for a missing file, a folder, an input over
  // the limit, or a copy that cannot be made.
  const InputFile& Open(const std::string& name, const RawInput& raw = RawInput());
  // The same for a reader that reads only the start of the input: a regular file of any
  // size. Its size() may then pass the limit.
  const InputFile& OpenAnySize(const std::string& name);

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

  // limited: an input over kMaxInputBytes is refused.
  const InputFile& Open(const std::string& name, const RawInput& raw, bool limited);
  std::shared_ptr<minihost::ReadableFile> OpenOnce(const std::string& name, bool headerless);
  // The input read whole from in (which is closed) into a new copy, returned to be read.
  std::shared_ptr<minihost::ReadableFile> ReadIntoCopy(const std::string& name, std::FILE* in);
  void MakeEmptyCopy(const std::string& name, Copy* copy);
  void CopyBytes(const std::string& name, std::FILE* in, Copy* copy);

  // Declared before inputs_, and so destroyed after: a named copy is removed once no
  // file of it is left open (Windows removes no open file).
  std::map<std::string, std::unique_ptr<Copy>> copies_;
  std::map<std::string, InputFile> inputs_;
};
