// A value an option does not take, in this program's own words. The options' checks
// throw it from inside the parser (which passes it through untouched, as it is none
// of its own exceptions); the command table then names the command and the help to
// read, and it reaches the user as a UsageError.
#pragma once

#include <stdexcept>
#include <string>

class OptionRefused : public std::runtime_error {
 public:
  OptionRefused(const std::string& option, const std::string& reason) : std::runtime_error(option + ": " + reason) {}
};
