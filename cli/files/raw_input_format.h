// The shape of headerless input as --input gives it, "TYPE,RATE,CHANNELS" (as sox's
// -t raw -e -b -r -c say it in one word): "s16le,8000,1", "ulaw,8000,1". Linear samples
// are read by the host itself; G.711 codes, and linear samples an AU file can hold, reach
// the module's AU reader behind a header the host makes for them.
#pragma once

#include <string>
#include <vector>

#include "minihost/readers/raw_reader.h"

struct RawSampleType {
  const char* name;               // as --input takes it
  minihost::SampleCoding coding;  // linear samples; unused for G.711 codes
  int32_t auEncoding;             // the AU encoding whose data is these very bytes; 0 for none
  bool g711;                      // G.711 codes, not linear samples
};

// The types --input knows, in the order help lists them.
const std::vector<RawSampleType>& RawSampleTypes();
// "u8|s8|s16le|s16be|...".
std::string RawSampleTypeNames();

struct RawInput {
  const RawSampleType* type = nullptr;
  minihost::RawSoundShape shape;  // rate and channels; the coding for linear samples

  // The AU header the host puts in front of the data for the module to read it by, for
  // a type an AU file can hold: dataBytes of this shape.
  std::vector<uint8_t> AuHeader(int64_t dataBytes) const;
};

// Reads "TYPE,RATE,CHANNELS" into *input. Empty on success, else what is wrong with it.
std::string ParseRawInputFormat(const std::string& text, RawInput* input);

// Headerless sound by its name, as sox and telephone systems take it: .ul, .ulaw and .mu
// are mu-law, .al and .alaw A-law, 8000 Hz mono; .sln is 16-bit little-endian linear at
// 8000 Hz mono, .sln16 the same at 16000 Hz, and so on. False for any other name.
bool NamedHeaderlessInput(const std::string& path, RawInput* input);

// The headerless input a command line names: --input as given (its type set), else
// in's name; no type for any other input.
RawInput HeaderlessInputOf(const RawInput& given, const std::string& in);
