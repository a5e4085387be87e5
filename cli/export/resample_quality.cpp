/*
 * Maps quality letters to resampler settings through one constant table, read by both the list of
 * names and the lookup, so the two agree.
 */
#include "cli/export/resample_quality.h"

namespace {

struct QualityName {
  const char* name;
  minihost::ResampleQuality quality;
};

constexpr QualityName kQualityNames[] = {
    {"q", minihost::ResampleQuality::kQuick},    {"l", minihost::ResampleQuality::kLow},
    {"m", minihost::ResampleQuality::kMedium},   {"h", minihost::ResampleQuality::kHigh},
    {"v", minihost::ResampleQuality::kVeryHigh},
};

}  // namespace

std::vector<std::string> ResampleQualityNames() {
  std::vector<std::string> names;
  for (const QualityName& q : kQualityNames) names.push_back(q.name);
  return names;
}

minihost::ResampleQuality ResampleQualityNamed(const std::string& name) {
  for (const QualityName& q : kQualityNames)
    if (name == q.name) return q.quality;
  // An unknown name also ends here, with no error; ResampleQualityNames tells which names are
  // known.
  return minihost::ResampleQuality::kAutomatic;
}
