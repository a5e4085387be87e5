// The resampler's quality as --quality names it, with sox's letters for its rate
// effect's options: q (quick), l (low), m (medium), h (high), v (very high).
#pragma once

#include <string>
#include <vector>

#include "minihost/convert/resampler.h"

std::vector<std::string> ResampleQualityNames();
// The quality a name gives; kAutomatic for an empty name (the option not given).
minihost::ResampleQuality ResampleQualityNamed(const std::string& name);
