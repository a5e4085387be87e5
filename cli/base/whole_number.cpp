#include "cli/base/whole_number.h"

#include <cerrno>
#include <cstdlib>

bool ParseWholeNumber(const std::string& text, int32_t low, int32_t high, int32_t* value) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high) return false;
  *value = static_cast<int32_t>(v);
  return true;
}
