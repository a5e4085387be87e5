// A command line that asks for something this program does not do: an unknown
// command or option, a missing or repeated one, a value out of range, options that
// cannot go together. It is the user's to mend, so it carries no result code: the
// program prints "minihost: what was wrong" and exits 2.
#pragma once

#include <stdexcept>
#include <string>

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& what) : std::runtime_error(what) {}
};
