/*
 * Works out which AU encoding codes the host can decode and renders codes as text for messages.
 * The list is rebuilt from the registry on each call, HostDecodes included, so nothing is cached.
 */
#include "cli/session/au_encodings.h"

#include <algorithm>

#include "cli/session/session.h"
#include "minihost/format/au_file_format.h"
#include "minihost/host_context.h"
#include "minihost/services/registry.h"

// The module decodes the linear encodings itself; the rest, those a registered
// decompressor of the AU family names as its code.
std::vector<int32_t> DecodedAuEncodings(Session& session) {
  const minihost::Registry& registry = session.host().Context().registry();
  std::vector<int32_t> codes;
  for (const minihost::AuEncoding& e : minihost::kAuEncodings) {
    ClassId compressor = NullId;
    // Linear encodings skip the registry lookup; for the others only its success counts, and the
    // id it fills in is not used.
    if (e.coder == minihost::AuCoder::kModuleLinear || registry.FindCompressorId(e.number, AuClassId, &compressor))
      codes.push_back(e.number);
  }
  // std::unique drops only adjacent repeats, so the sort must come first.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

bool HostDecodes(Session& session, int32_t code) {
  const std::vector<int32_t> codes = DecodedAuEncodings(session);
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// An empty list gives an empty string.
std::string DescribeAuEncodings(const std::vector<int32_t>& codes) {
  std::string text;
  for (int32_t code : codes)
    text += (text.empty() ? "" : ", ") + std::to_string(code) + " (" + minihost::AuEncodingName(code) + ")";
  return text;
}
