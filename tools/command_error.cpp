/*
 * Turns a CommandError into one line of text, leaving out the file part when it is empty.
 */
#include "tools/command_error.h"

#include "minihost/minihost.h"

std::string FormatCommandError(const CommandError& error) {
  std::string line = "minihost: ";
  if (!error.file().empty()) line += error.file() + ": ";
  line += error.what();
  line += " (" + minihost::DescribeResult(error.code()) + ")";
  return line;
}
