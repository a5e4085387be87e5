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

bool ParseWholeNumberOrThousands(const std::string& text, int32_t low, int32_t high, int32_t* value) {
  if (text.size() < 2 || text.back() != 'k') return ParseWholeNumber(text, low, high, value);
  const std::string number = text.substr(0, text.size() - 1);
  const size_t point = number.find('.');
  std::string whole = number.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : number.substr(point + 1);
  if (whole.empty() || (point != std::string::npos && fraction.empty())) return false;
  // Digits past the thousandths make no whole number unless they are zeros.
  while (fraction.size() > 3 && fraction.back() == '0') fraction.pop_back();
  if (fraction.size() > 3) return false;
  fraction.resize(3, '0');
  // Digits only (ParseWholeNumber checks), and few enough that the product cannot wrap.
  if (whole.size() > 9) return false;
  return ParseWholeNumber(whole + fraction, low, high, value);
}
