/*
 * Captures the system's reason when an error is made, for the message line built later.
 */
#include "cli/base/command_error.h"

#include <cstring>

#include "minihost/minihost.h"

// strerror's text is copied at once, since a later call may overwrite it.
CommandError::CommandError(std::string file, const std::string& what, QelResult code, int systemError)
    : std::runtime_error(what), file_(std::move(file)), code_(code), systemReason_(std::strerror(systemError)) {}

std::string FormatCommandError(const CommandError& error) {
  std::string line = "minihost: ";
  if (!error.file().empty()) line += error.file() + ": ";
  line += error.what();
  // The reason is empty when no errno value was given.
  line += " (" + (error.systemReason().empty() ? minihost::DescribeResult(error.code()) : error.systemReason()) + ")";
  return line;
}
