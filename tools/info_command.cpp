// info FILE.au: the header as the module parses it, one "name: value" line each.
#include <cstdio>

#include "tools/au_input.h"
#include "tools/commands.h"
#include "tools/compressor_names.h"
#include "tools/session.h"

namespace {

void PrintInfo(Session& session, const std::string& path, std::ostream& out) {
  const AuInput input = InspectAuFile(session, path);
  const SoundFormat& f = input.format;

  // A header that leaves the size open gives no frame count; what the file holds does.
  const int64_t frames =
      input.unknownSize ? (f.iBytesPerFrame > 0 ? input.dataBytes / f.iBytesPerFrame : 0) : f.iTotalFrames;
  char duration[32];
  // The cast makes this a floating division: 12000 frames at 8000 a second print as 1.500, where
  // whole numbers would give 1. snprintf cuts a text longer than the buffer instead of running
  // past it.
  std::snprintf(duration, sizeof duration, "%.3f", static_cast<double>(frames) / f.iFrameRate);

  out << "data offset: " << f.iDataOffset << "\n";
  // With the size left open, the header's own size figure is not printed; the bytes counted in the
  // file stand in for it.
  if (input.unknownSize) {
    out << "data size: unknown (" << input.dataBytes << " bytes to the end of the file)\n";
  } else {
    out << "data size: " << f.iDataSize << "\n";
  }
  out << "encoding: " << input.encoding << " (" << AuEncodingName(input.encoding) << ")\n";
  out << "sample rate: " << f.iFrameRate << "\n";
  out << "channels: " << f.iNumChannels << "\n";
  out << "bits per sample: " << f.iBitsPerSample << "\n";
  out << "frames: " << frames << (input.unknownSize ? " (to the end of the file)" : "") << "\n";
  out << "bytes per second: " << f.iBytesPerSecond << "\n";
  out << "compressor: " << CompressorName(session, f.Compressor) << "\n";
  out << "duration: " << duration << "\n";
}

}  // namespace

void RunInfo(Session& session, const InfoArgs& args, std::ostream& out) {
  for (size_t i = 0; i < args.files.size(); ++i) {
    // A single file prints without a heading, so its output is only "name: value" lines. With
    // several, a blank line goes before each heading but the first.
    if (args.files.size() > 1) out << (i ? "\n" : "") << "file: " << args.files[i] << "\n";
    PrintInfo(session, args.files[i], out);
  }
}
