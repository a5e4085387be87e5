#include "cli/files/output_naming.h"

#include <cctype>
#include <string>

#include "cli/base/usage_error.h"
#include "cli/files/paths.h"

namespace {

struct NamedKind {
  const char* extension;
  OutputKind kind;
  bool soxHeaderless = false;  // one of sox's headerless types, which no command writes
};

// Extensions of sound files as sox and libsndfile name them. Any other stays raw.
constexpr NamedKind kExtensions[] = {
    {"raw", OutputKind::kRaw},
    {"pcm", OutputKind::kRaw},
    {"wav", OutputKind::kWav},
    {"wave", OutputKind::kWav},
    {"au", OutputKind::kAu},
    {"snd", OutputKind::kAu},
    {"aif", OutputKind::kOther},
    {"aiff", OutputKind::kOther},
    {"aifc", OutputKind::kOther},
    {"flac", OutputKind::kOther},
    {"ogg", OutputKind::kOther},
    {"oga", OutputKind::kOther},
    {"opus", OutputKind::kOther},
    {"mp3", OutputKind::kOther},
    {"caf", OutputKind::kOther},
    {"w64", OutputKind::kOther},
    {"rf64", OutputKind::kOther},
    {"voc", OutputKind::kOther},
    {"sd2", OutputKind::kOther},
    {"paf", OutputKind::kOther},
    {"nist", OutputKind::kOther},
    {"sph", OutputKind::kOther},
    {"sf", OutputKind::kOther},
    {"ircam", OutputKind::kOther},
    {"m4a", OutputKind::kOther},
    {"mp4", OutputKind::kOther},
    {"wma", OutputKind::kOther},
    {"mat", OutputKind::kOther},
    {"xi", OutputKind::kOther},
    {"avr", OutputKind::kOther},
    // Headerless G.711, written by export and read by import and export.
    {"ul", OutputKind::kUlaw},
    {"ulaw", OutputKind::kUlaw},
    {"mu", OutputKind::kUlaw},
    {"al", OutputKind::kAlaw},
    {"alaw", OutputKind::kAlaw},
    // Headerless signed linear, 16-bit little-endian mono, at the rate its name gives,
    // as telephone systems name it.
    {"sln", OutputKind::kSln},
    {"sln12", OutputKind::kSln},
    {"sln16", OutputKind::kSln},
    {"sln24", OutputKind::kSln},
    {"sln32", OutputKind::kSln},
    {"sln44", OutputKind::kSln},
    {"sln48", OutputKind::kSln},
    {"sln96", OutputKind::kSln},
    {"sln192", OutputKind::kSln},
    // sox's other headerless types: a file of any other content under their names would
    // be read as something it is not.
    {"u8", OutputKind::kOther, true},
    {"s8", OutputKind::kOther, true},
    {"u16", OutputKind::kOther, true},
    {"s16", OutputKind::kOther, true},
    {"u24", OutputKind::kOther, true},
    {"s24", OutputKind::kOther, true},
    {"u32", OutputKind::kOther, true},
    {"s32", OutputKind::kOther, true},
    {"f32", OutputKind::kOther, true},
    {"f64", OutputKind::kOther, true},
    {"u1", OutputKind::kOther, true},
    {"s1", OutputKind::kOther, true},
    {"u2", OutputKind::kOther, true},
    {"s2", OutputKind::kOther, true},
    {"u3", OutputKind::kOther, true},
    {"s3", OutputKind::kOther, true},
    {"u4", OutputKind::kOther, true},
    {"s4", OutputKind::kOther, true},
    {"f4", OutputKind::kOther, true},
    {"f8", OutputKind::kOther, true},
    {"sb", OutputKind::kOther, true},
    {"ub", OutputKind::kOther, true},
    {"sw", OutputKind::kOther, true},
    {"uw", OutputKind::kOther, true},
    {"sl", OutputKind::kOther, true},
    {"lu", OutputKind::kOther, true},
    {"la", OutputKind::kOther, true},
    {"gsm", OutputKind::kOther, true},
    {"vox", OutputKind::kOther, true},
    {"ima", OutputKind::kOther, true},
    {"cdr", OutputKind::kOther, true},
    {"cvsd", OutputKind::kOther, true},
    {"cvu", OutputKind::kOther, true},
    {"vms", OutputKind::kOther, true},
    {"dat", OutputKind::kOther, true},
};

// The extension in lower case: what follows the last dot of the file's own name
// (a leading dot only hides the file); empty when there is none.
std::string ExtensionOf(const std::string& path) {
  const std::string name = BaseName(path);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

const NamedKind* Named(const std::string& extension) {
  for (const NamedKind& named : kExtensions)
    if (extension == named.extension) return &named;
  return nullptr;
}

OutputKind KindOf(const std::string& extension) {
  const NamedKind* named = Named(extension);
  return named != nullptr ? named->kind : OutputKind::kNone;
}

// How messages speak of each kind: what is written, the name it wants, who writes it.
struct KindWords {
  const char* written;
  const char* nameIt;
  const char* whoWrites;
};

KindWords WordsFor(OutputKind kind) {
  switch (kind) {
    case OutputKind::kWav: return {"a WAV file", "name it .wav", "import and export write WAV files"};
    case OutputKind::kAu: return {"an AU file", "name it .au", "export writes AU files; import --mode file copies one"};
    case OutputKind::kRaw: return {"raw bytes without a header", "name it .raw or .pcm", "import writes raw bytes"};
    case OutputKind::kUlaw:
      return {"headerless mu-law", "name it .ul, .ulaw or .mu",
              "export writes headerless mu-law to .ul, .ulaw and .mu"};
    case OutputKind::kAlaw:
      return {"headerless A-law", "name it .al or .alaw", "export writes headerless A-law to .al and .alaw"};
    case OutputKind::kSln:
      return {"headerless 16-bit linear", "name it .sln (8000 Hz) or .sln16 (16000 Hz)",
              "export writes headerless 16-bit little-endian linear, mono, at the rate the name gives"};
    case OutputKind::kNone:
    case OutputKind::kOther: break;
  }
  return {"raw bytes without a header", "name it .raw or .pcm", "no command writes that kind"};
}

// Who writes what the name asks for; for a kind no command writes, what to write
// instead where a telephone system is the likely reader.
std::string WhoWrites(OutputKind named, const std::string& extension) {
  if (named != OutputKind::kOther) return WordsFor(named).whoWrites;
  if (extension == "gsm")
    return "no command writes GSM, which no codec here codes; for a phone system write .wav, .ul, .al or .sln";
  const NamedKind* kind = Named(extension);
  if (kind != nullptr && kind->soxHeaderless)
    return "no command writes that headerless type; write .sln for 16-bit linear at 8000 Hz, .ul or .al for "
           "G.711, or .raw for the bytes";
  return WordsFor(named).whoWrites;
}

}  // namespace

OutputKind NamedOutputKind(const std::string& path) { return KindOf(ExtensionOf(path)); }

int32_t SlnFrameRate(const std::string& path) {
  const std::string extension = ExtensionOf(path);
  if (KindOf(extension) != OutputKind::kSln) return 0;
  if (extension == "sln") return 8000;
  const int32_t thousands = std::stoi(extension.substr(3));
  return thousands == 44 ? 44100 : thousands * 1000;
}

void CheckOutputName(const std::string& command, const std::string& path, OutputKind written,
                     const std::string& askedBy) {
  const std::string extension = ExtensionOf(path);
  const OutputKind named = KindOf(extension);
  if (named == written || named == OutputKind::kNone) return;
  // The AU file as it is is a file of bytes too.
  if (written == OutputKind::kAu && command == "import" && named == OutputKind::kRaw) return;
  if (!askedBy.empty())
    throw UsageError(command + ": " + path + ": the name says ." + extension + ", but " + askedBy + " asks for " +
                     WordsFor(written).written + "; " + WordsFor(written).nameIt + ", or leave " + askedBy + " out");
  throw UsageError(command + ": " + path + ": the name says ." + extension + ", but " + command + " writes " +
                   WordsFor(written).written + " here; " + WordsFor(written).nameIt + " (" +
                   WhoWrites(named, extension) + ")");
}
