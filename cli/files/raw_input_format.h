// The shape of headerless input as --input gives it, "TYPE,RATE,CHANNELS" (as sox's
// -t raw -e -b -r -c say it in one word): "s16le,8000,1".
#pragma once

#include <string>
#include <vector>

#include "minihost/readers/raw_reader.h"

struct RawSampleType {
  const char* name;  // as --input takes it
  minihost::SampleCoding coding;
};

// The types --input knows, in the order help lists them.
const std::vector<RawSampleType>& RawSampleTypes();
// "u8|s8|s16le|s16be".
std::string RawSampleTypeNames();

// Reads "TYPE,RATE,CHANNELS" into *shape. Empty on success, else what is wrong with it.
std::string ParseRawInputFormat(const std::string& text, minihost::RawSoundShape* shape);
