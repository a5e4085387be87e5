// Session: one run of the command line. It holds the host with the module loaded,
// makes the objects every command needs, and at the end checks that the module let
// go of every object it built (DllCanUnloadNow).
#pragma once

#include <map>
#include <ostream>
#include <string>

#include "cli/base/command_error.h"
#include "cli/files/input_files.h"
#include "cli/files/raw_input_format.h"
#include "frame/host_ref.h"
#include "minihost/host.h"

struct GlobalOptions {
  std::string modulePath;  // empty: DefaultModulePath (cli/files/module_location.h)
  // The other place DefaultModulePath looked, where neither held the module; empty
  // when modulePath was found or given.
  std::string moduleAlsoLookedIn;
  bool quiet = false;
  bool verbose = false;              // each output a batch leaves told, not only counted
  bool progress = false;             // stderr is a terminal and not quiet
  bool strict = false;               // damaged input refused, not read as far as it holds
  std::ostream* warnings = nullptr;  // where warnings go (stderr); null: nowhere
};

class Session {
 public:
  // Loads the module and registers its classes. Throws CommandError.
  explicit Session(const GlobalOptions& options);

  minihost::Host& host() { return host_; }
  minihost::HostContext& context() { return host_.Context(); }
  const GlobalOptions& options() const { return options_; }

  // Interface I of a new AU instance.
  template <class I>
  HostRef<I> NewAu() {
    HostRef<I> out;
    Check(host_.Create(AuClassId, out.Out()), options_.modulePath, "cannot make an AU object");
    return out;
  }
  // The input named path (a file, or "-" for standard input), opened at its first use
  // and read by every reader of it from then on (cli/files/input_files.h); raw, given
  // at that first use, says it is headerless sound of that shape. Throws CommandError
  // for a folder, a missing file, or one too large.
  const InputFile& Input(const std::string& path, const RawInput& raw = RawInput()) { return inputs_.Open(path, raw); }
  // The same of any size, for a reader of the input's start only.
  const InputFile& InputOfAnySize(const std::string& path) { return inputs_.OpenAnySize(path); }
  // A media item of the input named path, for the module's readers: headerless sound of
  // a type an AU file can hold is read behind an AU header the host makes, so that the
  // module reads it as it reads the same bytes in an AU file.
  HostRef<IQelMediaItem> ItemFor(const std::string& path);
  // That item's data, opened for reading, as the module's reader opens it.
  HostRef<IQelByteStream> OpenForReading(const std::string& path);
  // Lets go of every input opened so far, once the objects of a conversion are released:
  // a batch reads its inputs one at a time.
  void CloseInputs() { inputs_.Close(); }
  // One line on stderr, "minihost: FILE: warning: text", unless --quiet.
  void Warn(const std::string& file, const std::string& text);
  // A line that is no warning, "minihost: FILE: text", unless --quiet.
  void Tell(const std::string& file, const std::string& text);
  // From now on warnings go to warnings, and a run shows its own progress or not: a
  // worker of a batch reports through its parent, which counts files.
  void RedirectMessages(std::ostream* warnings, bool progress) {
    options_.warnings = warnings;
    options_.progress = progress;
  }

  // The module must answer 0 once every object of the run is released; anything else is
  // a leak in the module or in this program, and fails the run.
  void CheckModuleUnloadable();

 private:
  GlobalOptions options_;

  InputFiles inputs_;  // before host_: the copies outlive every stream the host has on them
  minihost::Host host_;
};
