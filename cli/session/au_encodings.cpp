#include "cli/session/au_encodings.h"

#include <algorithm>
#include <cstring>

#include "cli/session/session.h"
#include "minihost/format/au_file_format.h"

namespace {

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

std::vector<int32_t> DecodedAuEncodings(Session& session) {
  std::vector<int32_t> codes;
  for (const minihost::AuEncoding& e : minihost::kAuEncodings)
    if (e.coder == minihost::AuCoder::kModuleLinear) codes.push_back(e.number);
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
    text += (text.empty() ? "" : ", ") + std::to_string(code) + " (" + minihost::AuEncodingName(code) + ")";
  return text;
}
