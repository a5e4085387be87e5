#include "cli/info/headerless_info.h"

#include "cli/session/session.h"
#include "minihost/convert/pcm_kernels.h"
#include "minihost/format/au_file_format.h"

namespace {

// The encoding in the words info uses for AU files, with the byte order where the
// AU format has no such encoding: "s16le" is "16-bit linear PCM, little-endian".
std::string EncodingName(const RawSampleType& type, int32_t bits) {
  if (type.g711) return minihost::AuEncodingName(type.auEncoding);
  const std::string name = type.name;
  const bool floating = name[0] == 'f';
  std::string text = std::to_string(bits) + (floating ? "-bit IEEE float" : "-bit linear PCM");
  if (name[0] == 'u') text = std::to_string(bits) + "-bit unsigned linear PCM";
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "le") == 0) text += ", little-endian";
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "be") == 0) text += ", big-endian";
  return text;
}

}  // namespace

HeaderlessInfo ReadHeaderlessInfo(Session& session, const std::string& path, const RawInput& raw, bool byName) {
  HeaderlessInfo info;
  info.path = path;
  info.raw = raw;
  info.byName = byName;
  info.bitsPerSample = raw.type->g711 ? 8 : minihost::BytesOf(raw.shape.coding) * 8;
  info.encoding = EncodingName(*raw.type, info.bitsPerSample);
  info.fileSize = session.InputOfAnySize(path).file->size();
  const int64_t frameBytes = static_cast<int64_t>(info.bitsPerSample / 8) * raw.shape.channels;
  info.frames = info.fileSize / frameBytes;
  info.partialBytes = info.fileSize % frameBytes;
  info.duration = static_cast<double>(info.frames) / raw.shape.frameRate;
  return info;
}
