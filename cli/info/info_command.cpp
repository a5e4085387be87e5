// info FILE... [--json] [--input TYPE,RATE,CHANNELS]: the header of each AU file, word
// by word, with what the file really holds and what the module's parser made of it, or
// the shape and length of headerless sound; as "name: value" lines, or as JSON for
// scripts (an array of one object per file). A file that
// cannot be read is reported in its turn, and the run fails once all are shown.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/base/command_error.h"
#include "cli/base/hex_text.h"
#include "cli/info/headerless_info.h"
#include "cli/info/info_args.h"
#include "cli/session/au_encodings.h"
#include "cli/session/au_file_info.h"
#include "cli/session/duration_text.h"
#include "cli/session/file_json.h"
#include "cli/session/session.h"
#include "minihost/format/au_file_format.h"
#include "minihost/host_results.h"

namespace {

// Keeps an annotation on one line of the listing, with its line breaks and tabs as escapes. Its
// caller passes only text that AnnotationText accepted, so no other control characters reach it.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default: quoted += c;
    }
  }
  return quoted + "\"";
}

// %g drops trailing zeros, so a whole number such as 16 prints as "16".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);  // NOLINT(cert-err33-c): %g gives at most 13 characters
  return text;
}

std::string DescribeAnnotation(const AuFileInfo& info) {
  // annotationSize is the room the header sets aside, while info.annotation holds the bytes read
  // from it, which can be fewer.
  if (info.annotationSize == 0) return "none";
  std::string text;
  if (AnnotationText(info.annotation, &text)) return text.empty() ? "none (zero bytes only)" : Quoted(text);
  // The first bytes tell what it is; --json gives them all.
  constexpr size_t kShown = 32;
  std::string hex = HexBytes(info.annotation.data(), std::min(info.annotation.size(), kShown));
  // The dots tell that the header sets aside more than is shown: 40 bytes show 32 and the dots, 20
  // bytes show all 20 without them.
  if (static_cast<int64_t>(std::min(info.annotation.size(), kShown)) < info.annotationSize) hex += " ...";
  return std::to_string(info.annotationSize) + " bytes, not text: " + hex;
}

// The compressor's name is filled in only after a successful parse that named one; without it the
// sound is said to be decoded as stored.
std::string DescribeDecoding(Session& session, const AuFileInfo& info) {
  if (!info.decoded) return "no; it decodes " + DescribeAuEncodings(DecodedAuEncodings(session));
  return info.compressor.empty() ? "yes, as stored" : "yes, through " + info.compressor;
}

// Differences carry the names of the JSON keys; this turns "data_offset" into the listing's "data
// offset".
std::string FieldName(const char* key) {
  std::string name = key;
  for (char& c : name)
    if (c == '_') c = ' ';
  return name;
}

std::string DescribeParse(const AuFileInfo& info) {
  // Tested first, because a refused header was not compared and its empty list of differences
  // would read as agreement.
  if (Failed(info.parseResult)) return "refused (" + minihost::DescribeResult(info.parseResult) + ")";
  if (info.differences.empty()) return "as the file says";
  std::string text = "differs:";
  for (size_t i = 0; i < info.differences.size(); ++i) {
    const ParsedDifference& d = info.differences[i];
    // Two differences read "differs: data size 100 in the file, 96 parsed; channels 2 in the file,
    // 1 parsed".
    text += std::string(i ? ";" : "") + " " + FieldName(d.field) + " " + std::to_string(d.file) + " in the file, " +
            std::to_string(d.parsed) + " parsed";
  }
  return text;
}

void PrintText(Session& session, const AuFileInfo& info, std::ostream& out) {
  const minihost::AuHeaderWords& h = info.header;
  out << "file: " << info.path << "\n";
  // Fixed text, as ReadAuFileInfo throws for a file with any other magic.
  out << "magic: .snd\n";
  out << "data offset: " << h.dataOffset << "\n";
  // The unknown size is tested first, so that its marker word is not printed as if it were a real
  // size.
  if (info.unknownSize) {
    out << "data size: unknown (" << info.dataBytes << " bytes to the end of the file)\n";
  } else if (info.uncountedBytes > 0) {
    out << "data size: 0 (" << info.uncountedBytes << " bytes follow the header, which it does not count)\n";
  } else {
    out << "data size: " << h.dataSize << "\n";
  }
  out << "encoding: " << h.encoding << " (" << minihost::AuEncodingName(h.encoding) << ")\n";
  out << "sample rate: " << h.sampleRate << "\n";
  out << "channels: " << h.channels << "\n";
  out << "annotation: " << DescribeAnnotation(info) << "\n";
  out << "file size: " << info.fileSize << "\n";
  out << "bits per sample: " << (info.bitsPerSample > 0 ? Number(info.bitsPerSample) : "unknown") << "\n";
  // A negative count or duration stands for unknown; 0 is a real value and is printed.
  out << "frames: " << (info.frames >= 0 ? std::to_string(info.frames) : "unknown") << "\n";
  out << "duration: " << (info.duration >= 0 ? DurationText(info.duration) : "unknown") << "\n";
  if (info.missingBytes > 0)
    out << "missing: " << info.missingBytes << " bytes (the file ends before the data the header gives)\n";
  out << "decoded by this host: " << DescribeDecoding(session, info) << "\n";
  out << "parsed by the module: " << DescribeParse(info) << "\n";
  out << "imports: " << (info.importProblem.empty() ? "yes" : "no (" + info.importProblem + ")") << "\n";
}

// A whole number stays one in the JSON (8, not 8.0).
Json OrNull(bool known, double value) {
  // Null keeps an unknown value apart from a real number.
  if (!known) return Json(nullptr);
  if (value == std::floor(value)) return Json(static_cast<int64_t>(value));
  return Json(value);
}

// Each AU file that could be read gives the same top-level keys, with null where a value is
// unknown. Only the "parsed" object varies: after a refusal it holds nothing but "result".
Json ToJson(const AuFileInfo& info) {
  const minihost::AuHeaderWords& h = info.header;
  std::string text;
  const bool isText = AnnotationText(info.annotation, &text);
  Json j;
  PutFileName(j, info.path);
  j["magic"] = ".snd";
  j["data_offset"] = h.dataOffset;
  j["data_size"] = info.unknownSize ? Json(nullptr) : Json(h.dataSize);
  // The word as stored, so a script still sees 4294967295 where data_size is null.
  j["data_size_word"] = h.dataSize;
  j["encoding"] = h.encoding;
  j["encoding_name"] = minihost::AuEncodingName(h.encoding);
  j["sample_rate"] = h.sampleRate;
  j["channels"] = h.channels;
  j["annotation"] = isText ? Json(text) : Json(nullptr);
  // Given for text too, and the only form of an annotation that is not text. It covers the bytes
  // read, at most 64 KiB, so annotation_size can be larger than what is here.
  j["annotation_hex"] = HexBytes(info.annotation.data(), info.annotation.size());
  j["annotation_size"] = info.annotationSize;
  j["file_size"] = info.fileSize;
  j["data_bytes"] = info.dataBytes;
  j["missing_bytes"] = info.missingBytes;
  j["truncated"] = info.missingBytes > 0;
  j["bits_per_sample"] = OrNull(info.bitsPerSample > 0, info.bitsPerSample);
  j["frames"] = info.frames >= 0 ? Json(info.frames) : Json(nullptr);
  // Does not go through OrNull, so a duration of whole seconds stays a floating-point number.
  j["duration"] = info.duration >= 0 ? Json(info.duration) : Json(nullptr);
  j["decoded"] = info.decoded;
  j["compressor"] = info.compressor.empty() ? Json(nullptr) : Json(info.compressor);
  Json parsed;
  parsed["result"] = Failed(info.parseResult) ? minihost::DescribeResult(info.parseResult) : "ok";
  // After a refusal the parsed fields say nothing about the file, so they are left out.
  if (!Failed(info.parseResult)) {
    const SoundFormat& f = info.parsed;
    parsed["data_offset"] = f.iDataOffset;
    parsed["data_size"] = f.iDataSize;
    parsed["sample_rate"] = f.iFrameRate;
    parsed["channels"] = f.iNumChannels;
    parsed["bits_per_sample"] = f.iBitsPerSample;
    parsed["bytes_per_second"] = f.iBytesPerSecond;
  }
  j["parsed"] = parsed;
  // Made an array from the start, since a default Json would come out as null, not [], when
  // nothing differs.
  Json differences = Json::array();
  for (const ParsedDifference& d : info.differences)
    differences.push_back(Json{{"field", d.field}, {"file", d.file}, {"parsed", d.parsed}});
  j["differences"] = differences;
  j["uncounted_bytes"] = info.uncountedBytes;
  j["importable"] = info.importProblem.empty();
  j["import_problem"] = info.importProblem.empty() ? Json(nullptr) : Json(info.importProblem);
  return j;
}

// The shape as --input would give it: "ulaw,8000,1".
std::string ShapeText(const HeaderlessInfo& info) {
  return std::string(info.raw.type->name) + "," + std::to_string(info.raw.shape.frameRate) + "," +
         std::to_string(info.raw.shape.channels);
}

void PrintHeaderlessText(const HeaderlessInfo& info, std::ostream& out) {
  out << "file: " << info.path << "\n";
  out << "headerless: " << ShapeText(info) << (info.byName ? ", by its name" : ", as --input gives it") << "\n";
  out << "encoding: " << info.encoding << "\n";
  out << "sample rate: " << info.raw.shape.frameRate << "\n";
  out << "channels: " << info.raw.shape.channels << "\n";
  out << "file size: " << info.fileSize << "\n";
  out << "bits per sample: " << info.bitsPerSample << "\n";
  // Whole frames only: 4002 bytes of 16-bit stereo, at 4 bytes a frame, are 1000 frames, and the
  // line on the partial frame tells of the other 2 bytes.
  out << "frames: " << info.frames << "\n";
  out << "duration: " << DurationText(info.duration) << "\n";
  if (info.partialBytes > 0)
    out << "partial frame: " << info.partialBytes << (info.partialBytes == 1 ? " byte" : " bytes")
        << " at the end, which no reader takes\n";
}

Json HeaderlessJson(const HeaderlessInfo& info) {
  Json j;
  PutFileName(j, info.path);
  // This key marks the object as headerless sound; the objects of AU files do not have it.
  j["headerless"] = true;
  j["type"] = info.raw.type->name;
  j["by_name"] = info.byName;
  j["encoding_name"] = info.encoding;
  j["sample_rate"] = info.raw.shape.frameRate;
  j["channels"] = info.raw.shape.channels;
  j["file_size"] = info.fileSize;
  j["bits_per_sample"] = info.bitsPerSample;
  j["frames"] = info.frames;
  j["duration"] = info.duration;
  // Present even when 0, while the text listing leaves the line out.
  j["partial_frame_bytes"] = info.partialBytes;
  return j;
}

}  // namespace

// Takes the files in order, and each ends in a listing, a JSON object or an error message. Only a
// CommandError is held to its file; another exception ends the run at once, before the JSON array
// is printed.
void RunInfo(const InfoArgs& args, const CommandRun& run) {
  Session& session = *run.session;
  std::ostream& out = run.out;
  std::ostream& err = run.err;
  // Filled during the loop and printed once after it, while text listings go out file by file.
  Json all = Json::array();
  bool failed = false;
  for (size_t i = 0; i < args.files.size(); ++i) {
    const std::string& path = args.files[i];
    try {
      const RawInput raw = HeaderlessInputOf(args.rawInput, path);
      // A null type means that neither --input nor the file's name makes it headerless sound, so
      // it is read as AU.
      if (raw.type != nullptr) {
        const HeaderlessInfo info = ReadHeaderlessInfo(session, path, raw, args.rawInput.type == nullptr);
        if (args.json) {
          all.push_back(HeaderlessJson(info));
        } else {
          if (i) out << "\n";
          PrintHeaderlessText(info, out);
        }
        continue;
      }
      const AuFileInfo info = ReadAuFileInfo(session, path);
      if (args.json) {
        all.push_back(ToJson(info));
      } else {
        if (i) out << "\n";
        PrintText(session, info, out);
      }
    } catch (const CommandError& e) {
      failed = true;
      // The error takes the file's place in the array, which so keeps one entry for each FILE, in
      // the order given.
      if (args.json) all.push_back(FileErrorJson(path, e));
      // Flushed first, so that on a shared terminal the message comes after the listings before
      // it.
      out.flush();
      err << FormatCommandError(e) << "\n";
    }
  }
  // An array whatever the number of files, so that a glob matching one file gives a
  // script the same shape.
  if (args.json) out << all.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
  // Thrown after the array is out, so a script gets complete JSON even when a file failed.
  if (failed) throw FailureReported();
}
