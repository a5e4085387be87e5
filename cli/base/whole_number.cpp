#include "cli/base/whole_number.h"

#include <cerrno>
#include <cstdlib>

bool ParseWholeNumber(const std::string& text, int32_t low, int32_t high, int32_t* value) {
  // strtoll alone would also take leading spaces, a sign and, past its end, nothing
  // else: only digits are a number here.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < low || v > high) return false;
  *value = static_cast<int32_t>(v);
  return true;
}
