// The one way a command fails: which file, what went wrong, and the result code that
// says so. main() turns it into the single line on stderr and exit status 1.
#pragma once

#include <stdexcept>
#include <string>

#include "host/qel_results.h"

class CommandError : public std::runtime_error {
 public:
  CommandError(std::string file, const std::string& what, QelResult code)
      : std::runtime_error(what), file_(std::move(file)), code_(code) {}

  // A failure the system gave a reason for (errno's value): the line ends with the
  // system's own words, "(Permission denied)", instead of the result code.
  CommandError(std::string file, const std::string& what, QelResult code, int systemError);

  const std::string& file() const { return file_; }
  QelResult code() const { return code_; }
  const std::string& systemReason() const { return systemReason_; }
  int systemError() const { return systemError_; }  // errno's value; 0: the system gave none

 private:
  std::string file_;
  QelResult code_;
  std::string systemReason_;
  int systemError_ = 0;
};

// The run failed and every failure is already on stderr: exit status 1, nothing more
// said; or 75 where at least one failure was the machine's (IsMachineFailure).
class FailureReported : public std::exception {
 public:
  explicit FailureReported(bool machine = false) : machine_(machine) {}
  bool machine() const { return machine_; }

 private:
  bool machine_;
};

// Whether a failure came from the machine, not from the input or the request: no room
// or quota left, an I/O error, a stale network handle, memory, open files or processes
// run short. A retry, later or elsewhere, may mend it; nothing else about the file will.
bool IsMachineFailure(QelResult code, int systemError);
inline bool IsMachineFailure(const CommandError& error) { return IsMachineFailure(error.code(), error.systemError()); }

// Throws a CommandError when r is a failure.
inline void Check(QelResult r, const std::string& file, const std::string& what) {
  if (Failed(r)) throw CommandError(file, what, r);
}

// What a source that ended early (ErrSourceEndedEarly: it shrank while it was read)
// is told as, for the input it names, in every command that reads sound.
inline constexpr const char kCutShortWhileRead[] =
    "the file ended before the size it had when the run began: it was cut short while being read";

// "minihost: FILE: what went wrong (ErrName 0x8004....)".
std::string FormatCommandError(const CommandError& error);
