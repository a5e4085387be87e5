#include "cli/session/duration_text.h"

#include <cstdio>

std::string DurationText(double seconds) {
  char text[32];
  // NOLINTNEXTLINE(cert-err33-c): a duration has at most 10 digits before the point
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}
