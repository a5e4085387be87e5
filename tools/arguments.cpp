/*
 * Splits a command's words into positional words and named options, refusing unknown options at
 * once so that a typing error is not silently ignored. Counts and number ranges are checked later,
 * when the command asks for them. Failures are thrown as CommandError with ErrBadParameter.
 */
#include "tools/arguments.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "tools/command_error.h"

Arguments::Arguments(const std::string& command, const std::vector<std::string>& words,
                     const std::vector<std::string>& accepted)
    : command_(command) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A bare "--" and single-dash words such as "-5" count as positional.
    if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
      positional_.push_back(word);
      continue;
    }
    const size_t equals = word.find('=');
    // For "--rate=8000" the equals sign is at 6, so the name is the 4 characters from 2.
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (std::find(accepted.begin(), accepted.end(), name) == accepted.end())
      throw CommandError("", command + ": unknown option --" + name, ErrBadParameter);
    if (equals != std::string::npos) {
      // A repeated option keeps its last value, and "--rate=" stores an empty one.
      options_[name] = word.substr(equals + 1);
    } else if (i + 1 < words.size()) {
      options_[name] = words[++i];
    } else {
      throw CommandError("", command + ": --" + name + " needs a value", ErrBadParameter);
    }
  }
}

// positional() indexes without a check, so call this before it.
void Arguments::ExpectPositional(size_t count, const char* usage) const {
  if (positional_.size() != count) throw CommandError("", std::string("usage: minihost ") + usage, ErrBadParameter);
}

// Check Has() first: Value() throws std::out_of_range for an option that was not given.
int32_t Arguments::Integer(const std::string& option, int32_t low, int32_t high) const {
  const std::string& text = Value(option);
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // strtoll accepts "" as 0 with end on the terminator, hence the separate test for empty text.
  // "8k" stops at the k and is refused.
  if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
    throw CommandError("", command_ + ": --" + option + " " + text + ": not a whole number from " +
                               std::to_string(low) + " to " + std::to_string(high),
                       ErrBadParameter);
  return static_cast<int32_t>(value);
}
