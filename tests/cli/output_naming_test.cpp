// The output naming rule: the kind of file a name's extension promises, and which
// names each command refuses for what it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/base/usage_error.h"
#include "cli/files/output_naming.h"

namespace {

// A file name and the kind its extension is expected to promise.
struct NameCase {
  const char* path;
  OutputKind kind;
};

// The signed-linear family states its rate in its name, in thousands (44 is 44.1 kHz).
TEST(OutputNaming, SignedLinearNamesGiveTheirRate) {
  // A bare .sln means 8000 Hz; otherwise the digits give the rate, so sln12 is 12 * 1000 = 12000.
  EXPECT_EQ(SlnFrameRate("a/prompt.sln"), 8000);
  EXPECT_EQ(SlnFrameRate("prompt.sln12"), 12000);
  // The extension is matched without regard to case.
  EXPECT_EQ(SlnFrameRate("prompt.SLN16"), 16000);
  // The exception to multiplying by a thousand: 44 gives 44100, not 44000.
  EXPECT_EQ(SlnFrameRate("prompt.sln44"), 44100);
  EXPECT_EQ(SlnFrameRate("prompt.sln192"), 192000);
  // Zero is the answer for every name outside the family: here a number that is no rate of the
  // family, then a name with no dot and so no extension, then another kind's extension.
  EXPECT_EQ(SlnFrameRate("prompt.sln17"), 0);
  EXPECT_EQ(SlnFrameRate("sln16"), 0);
  EXPECT_EQ(SlnFrameRate("prompt.ul"), 0);
}

TEST(OutputNaming, TheKindIsTheLastExtensionOfTheFilesOwnName) {
  for (const NameCase& c : std::vector<NameCase>{
           {"out.wav", OutputKind::kWav},
           {"OUT.WAV", OutputKind::kWav},
           {"out.Wave", OutputKind::kWav},
           {"out.au", OutputKind::kAu},
           {"out.snd", OutputKind::kAu},
           {"out.raw", OutputKind::kRaw},
           {"out.pcm", OutputKind::kRaw},
           {"out.aiff", OutputKind::kOther},
           {"out.flac", OutputKind::kOther},
           {"take.au.wav", OutputKind::kWav},
           {"take.wav.au", OutputKind::kAu},
           {"out.ul", OutputKind::kUlaw},
           {"out.ULAW", OutputKind::kUlaw},
           {"out.mu", OutputKind::kUlaw},
           {"out.al", OutputKind::kAlaw},
           {"out.alaw", OutputKind::kAlaw},
           {"prompt.sln", OutputKind::kSln},
           {"prompt.SLN16", OutputKind::kSln},
           {"prompt.sln192", OutputKind::kSln},
           {"prompt.sln17", OutputKind::kNone},
           // sox's other headerless types are no kind any command writes.
           {"out.s16", OutputKind::kOther},
           {"out.u8", OutputKind::kOther},
           {"out.sw", OutputKind::kOther},
           {"out.f32", OutputKind::kOther},
           {"out.gsm", OutputKind::kOther},
           {"out.vox", OutputKind::kOther},
           // Extensions of no kind of file stay free for raw bytes.
           {"out.wav2", OutputKind::kNone},
           {"out.bin", OutputKind::kNone},
           {"out", OutputKind::kNone},
           {"out.", OutputKind::kNone},
           {"-", OutputKind::kNone},
           // A leading dot only hides a file; a folder's extension is not the file's.
           {".wav", OutputKind::kNone},
           {"dir/.au", OutputKind::kNone},
           {"dir.wav/out", OutputKind::kNone},
           {"dir.au\\out", OutputKind::kNone},
           {"dir.d/out.au", OutputKind::kAu},
       }) {
    EXPECT_EQ(NamedOutputKind(c.path), c.kind) << c.path;
  }
}

// One call of CheckOutputName and its outcome.
struct CheckCase {
  const char* name;
  const char* command;
  const char* path;
  // The kind of file the command is about to write, which is held against the kind the path's
  // extension promises.
  OutputKind written;
  // The option that asked for this kind, or empty when none did. It changes the wording: with
  // "--type wav" the refusal says that the option asks for a WAV file and offers leaving it out,
  // where otherwise it says what the command writes here.
  const char* askedBy;
  // The full text of the UsageError, compared exactly, so a change of wording in the naming rule
  // has to be made here as well.
  const char* refusal;  // empty: the name is taken
};
// Gives googletest the case's name to print in place of the struct's bytes; it has to stay in the
// namespace of CheckCase.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class OutputNameCheck : public ::testing::TestWithParam<CheckCase> {};

// Both outcomes are checked in one body: a call that returns has to belong to a case with an empty
// refusal, and a call that throws has to carry exactly the text the case gives. A case that
// expects acceptance but is refused therefore fails in the handler, with the unwanted message
// shown.
TEST_P(OutputNameCheck, RefusesOnlyANameOfAnotherKind) {
  const CheckCase& c = GetParam();
  try {
    CheckOutputName(c.command, c.path, c.written, c.askedBy);
    // Runs only if the call above didn't throw, so a case that expected a refusal fails here and
    // shows the text that never came.
    EXPECT_STREQ(c.refusal, "") << "the name was taken";
  } catch (const UsageError& e) {
    // The std::string on one side makes this compare characters; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(e.what(), std::string(c.refusal));
  }
}

// The command matters as well as the two kinds: an AU file written to a.raw is taken from import,
// which can copy the file's bytes as they are, but refused from export. Names without an
// extension, and "-", are taken whatever is written. A refusal repeats the path as given but the
// extension in lower case, so a.WAV is said to be named .wav. The words in brackets depend on the
// extension: they tell which command writes that kind, or that none does.
INSTANTIATE_TEST_SUITE_P(
    Commands, OutputNameCheck,
    ::testing::ValuesIn(std::vector<CheckCase>{
        {"ImportWavAsWav", "import", "a.wav", OutputKind::kWav, "", ""},
        {"ImportRawAsRaw", "import", "a.raw", OutputKind::kRaw, "", ""},
        {"ImportRawWithoutExtension", "import", "a", OutputKind::kRaw, "", ""},
        {"ImportRawAsUlaw", "import", "a.ulaw", OutputKind::kRaw, "",
         "import: a.ulaw: the name says .ulaw, but import writes raw bytes without a header here; name it .raw or "
         ".pcm (export writes headerless mu-law to .ul, .ulaw and .mu)"},
        {"ImportRawAsS16", "import", "a.s16", OutputKind::kRaw, "",
         "import: a.s16: the name says .s16, but import writes raw bytes without a header here; name it .raw or "
         ".pcm (no command writes that headerless type; write .sln for 16-bit linear at 8000 Hz, .ul or .al for "
         "G.711, or .raw for the bytes)"},
        {"ExportUlawAsUlaw", "export", "a.ul", OutputKind::kUlaw, "", ""},
        {"ExportAlawAsUlaw", "export", "a.mu", OutputKind::kAlaw, "--type al",
         "export: a.mu: the name says .mu, but --type al asks for headerless A-law; name it .al or .alaw, or leave "
         "--type al out"},
        {"ExportAuAsGsm", "export", "a.gsm", OutputKind::kAu, "",
         "export: a.gsm: the name says .gsm, but export writes an AU file here; name it .au (no command writes GSM, "
         "which no codec here codes; for a phone system write .wav, .ul, .al or .sln)"},
        {"ImportWavWithoutExtension", "import", "-", OutputKind::kWav, "--type wav", ""},
        // The AU file as it is is a file of bytes too.
        {"ImportFileAsRaw", "import", "a.raw", OutputKind::kAu, "", ""},
        {"ImportFileAsAu", "import", "a.AU", OutputKind::kAu, "", ""},
        {"ExportAuAsAu", "export", "a.snd", OutputKind::kAu, "", ""},
        {"ImportRawAsAu", "import", "a.au", OutputKind::kRaw, "",
         "import: a.au: the name says .au, but import writes raw bytes without a header here; name it .raw or .pcm "
         "(export writes AU files; import --mode file copies one)"},
        {"ImportWavAsRaw", "import", "a.pcm", OutputKind::kWav, "",
         "import: a.pcm: the name says .pcm, but import writes a WAV file here; name it .wav (import writes raw "
         "bytes)"},
        {"ImportRawAsFlac", "import", "a.flac", OutputKind::kRaw, "",
         "import: a.flac: the name says .flac, but import writes raw bytes without a header here; name it .raw or "
         ".pcm (no command writes that kind)"},
        {"ExportAuAsRaw", "export", "a.raw", OutputKind::kAu, "",
         "export: a.raw: the name says .raw, but export writes an AU file here; name it .au (import writes raw "
         "bytes)"},
        {"ExportAuAsWav", "export", "a.WAV", OutputKind::kAu, "",
         "export: a.WAV: the name says .wav, but export writes an AU file here; name it .au (import and export "
         "write WAV files)"},
        {"ImportRawAsSln", "import", "a.sln", OutputKind::kRaw, "",
         "import: a.sln: the name says .sln, but import writes raw bytes without a header here; name it .raw or "
         ".pcm (export writes headerless 16-bit little-endian linear, mono, at the rate the name gives)"},
        {"TypeWavAsRaw", "import", "a.raw", OutputKind::kWav, "--type wav",
         "import: a.raw: the name says .raw, but --type wav asks for a WAV file; name it .wav, or leave --type wav "
         "out"},
    }),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

}  // namespace
