/*
 * Keeps the system's words for a failure when the error is built, sorts failures of the machine
 * from the rest, and writes the final line, where those words take precedence over the result
 * code's description.
 */
#include "cli/base/command_error.h"

#include <cerrno>
#include <cstring>

#include "minihost/minihost.h"

// The reason is copied at once, since a later strerror call may overwrite the text it returned.
CommandError::CommandError(std::string file, const std::string& what, QelResult code, int systemError)
    : std::runtime_error(what),
      file_(std::move(file)),
      code_(code),
      systemReason_(std::strerror(systemError)),
      systemError_(systemError) {}

bool IsMachineFailure(QelResult code, int systemError) {
  // This result code counts by itself, whatever errno says.
  if (code == ErrOutOfMemory) return true;
  switch (systemError) {
    case ENOSPC:
    case EIO:
    case ENOMEM:
    case EMFILE:
    case ENFILE:
    case EAGAIN:
#if defined(EDQUOT)
    case EDQUOT:
#endif
#if defined(ESTALE)
    case ESTALE:
#endif
#if defined(ETIMEDOUT)
    case ETIMEDOUT:
#endif
#if defined(ENOBUFS)
    case ENOBUFS:
#endif
#if defined(ENOLCK)
    case ENOLCK:
#endif
      return true;
    default: return false;
  }
}

std::string FormatCommandError(const CommandError& error) {
  std::string line = "minihost: ";
  if (!error.file().empty()) line += error.file() + ": ";
  line += error.what();
  line += " (" + (error.systemReason().empty() ? minihost::DescribeResult(error.code()) : error.systemReason()) + ")";
  return line;
}
