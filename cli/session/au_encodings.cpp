#include "cli/session/au_encodings.h"

#include <algorithm>
#include <cstring>

#include "au/au_format.h"
#include "cli/session/session.h"

namespace {

// The encoding numbers of the AU format as its header defines them.
constexpr AuEncoding kEncodings[] = {
    {1, "8-bit G.711 mu-law", 8},
    {2, "8-bit linear PCM", 8},
    {3, "16-bit linear PCM", 16},
    {4, "24-bit linear PCM", 24},
    {5, "32-bit linear PCM", 32},
    {6, "32-bit IEEE float", 32},
    {7, "64-bit IEEE float", 64},
    {8, "fragmented sample data", 0},
    {10, "DSP program", 0},
    {11, "8-bit fixed point", 8},
    {12, "16-bit fixed point", 16},
    {13, "24-bit fixed point", 24},
    {14, "32-bit fixed point", 32},
    {18, "16-bit linear with emphasis", 16},
    {19, "16-bit linear compressed", 16},
    {20, "16-bit linear with emphasis and compression", 16},
    {21, "music kit DSP commands", 0},
    {23, "4-bit G.721 ADPCM", 4},
    {24, "G.722 ADPCM", 0},
    {25, "3-bit G.723 ADPCM", 3},
    {26, "5-bit G.723 ADPCM", 5},
    {27, "8-bit G.711 A-law", 8},
};

bool IntegerValue(const minihost::DictValue& value, int32_t* out) {
  if (value.type != kDictInteger || value.bytes.size() != sizeof *out) return false;
  std::memcpy(out, value.bytes.data(), sizeof *out);
  return true;
}

bool IdValue(const minihost::DictValue& value, ClassId* out) {
  if (value.type != kDictId || value.bytes.size() != sizeof *out) return false;
  std::memcpy(out, value.bytes.data(), sizeof *out);
  return true;
}

}  // namespace

const AuEncoding* FindAuEncoding(int32_t code) {
  for (const AuEncoding& e : kEncodings)
    if (e.code == code) return &e;
  return nullptr;
}

const char* AuEncodingName(int32_t code) {
  const AuEncoding* e = FindAuEncoding(code);
  return e ? e->name : "unknown";
}

std::vector<int32_t> DecodedAuEncodings(Session& session) {
  std::vector<int32_t> codes = {kAuEncodingLinear8, kAuEncodingLinear16};
  for (const minihost::RegistryEntryView& entry : session.host().RegistryEntries()) {
    if (entry.interfaceId != IID_IQelSoundDecompress) continue;
    ClassId family = NullId;
    int32_t code = 0;
    bool hasCode = false;
    for (const minihost::DictValue& value : minihost::ListDictValues(entry.entry)) {
      if (value.key == "CompressorFormat") IdValue(value, &family);
      if (value.key == "CompressorID") hasCode = IntegerValue(value, &code);
    }
    if (hasCode && family == AuClassId) codes.push_back(code);
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

bool HostDecodes(Session& session, int32_t code) {
  const std::vector<int32_t> codes = DecodedAuEncodings(session);
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::string DescribeAuEncodings(const std::vector<int32_t>& codes) {
  std::string text;
  for (int32_t code : codes)
    text += (text.empty() ? "" : ", ") + std::to_string(code) + " (" + AuEncodingName(code) + ")";
  return text;
}
