// The words after a command: positional ones in order, and options "--name value" or
// "--name=value" from a list the command accepts.
#pragma once

#include <map>
#include <string>
#include <vector>

class Arguments {
 public:
  // Throws CommandError for an option not in `accepted`, or one without its value.
  Arguments(const std::string& command, const std::vector<std::string>& words,
            const std::vector<std::string>& accepted);

  // Throws CommandError unless there are exactly `count` positional words.
  void ExpectPositional(size_t count, const char* usage) const;
  const std::string& positional(size_t i) const { return positional_[i]; }

  bool Has(const std::string& option) const { return options_.count(option) != 0; }
  const std::string& Value(const std::string& option) const { return options_.at(option); }
  // The option's value as a whole number in [low, high]. Throws CommandError.
  int32_t Integer(const std::string& option, int32_t low, int32_t high) const;

 private:
  std::string command_;
  std::vector<std::string> positional_;
  std::map<std::string, std::string> options_;
};
