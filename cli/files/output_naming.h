// The kind of file an output's name promises, checked against the kind the command
// writes: an import that writes raw samples must not name them .au, an export that
// writes an AU file must not call it .wav, and no output gets a name that sox reads as
// a headerless type other than what it holds (.s16, .u8, .gsm...). .raw, .pcm and
// names without an extension, or with one that names no kind of file, stay free for
// raw bytes.
#pragma once

#include <cstdint>
#include <string>

enum class OutputKind {
  kNone,   // a name that promises no kind: no extension, or one not of a sound file
  kRaw,    // headerless bytes (.raw, .pcm)
  kWav,    // a WAV file
  kAu,     // an AU file
  kUlaw,   // headerless mu-law (.ul, .ulaw, .mu)
  kAlaw,   // headerless A-law (.al, .alaw)
  kSln,    // headerless 16-bit little-endian linear, mono, at the name's rate (.sln 8000 Hz, .sln16 ...)
  kOther,  // another kind of sound file, or another headerless type of sox's, which no command writes
};

// The kind path's extension names (kNone for "-" and names without one).
OutputKind NamedOutputKind(const std::string& path);

// The frame rate a name of the signed-linear family states: 8000 for .sln, 16000 for
// .sln16, 44100 for .sln44 ...; 0 for any other name.
int32_t SlnFrameRate(const std::string& path);

// Throws UsageError when path's extension names another kind than `written`, saying
// which command or option writes what the name asks for. command: "import" or "export".
// askedBy: the option that chose the kind written ("--type wav"), blamed in the message
// instead of the command; empty when the command's own rule chose it.
void CheckOutputName(const std::string& command, const std::string& path, OutputKind written,
                     const std::string& askedBy = "");
