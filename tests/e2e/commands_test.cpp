// The command line itself: info's lines, the listings, usage errors, the module's
// location, and the check that the module let go of every object at the end of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/base/command_error.h"
#include "cli/cli.h"
#include "cli/session/session.h"
#include "qel_version.h"
#include "tests/e2e/cli_fixture.h"

namespace e2e {
namespace {

// The whole output is compared, so an added, missing or reordered line fails the test. The numbers
// follow from the input: the 24-byte header plus "sixteen" and its terminating zero (8 bytes) puts
// the data at 32, AllBytes(16) is 16 * 256 = 4096 bytes, the file is 32 + 4096 = 4128 bytes long,
// and 4096 one-byte frames at 8000 Hz last 0.512 s.
TEST_F(CliTest, InfoPrintsEveryHeaderWord) {
  const std::string in = Make("in.au", AuFile(1, 8000, 1, AllBytes(16), "sixteen"));
  const RunResult r = Succeed({"info", in});
  EXPECT_EQ(r.out, "file: " + in +
                       "\n"
                       "magic: .snd\n"
                       "data offset: 32\n"
                       "data size: 4096\n"
                       "encoding: 1 (8-bit G.711 mu-law)\n"
                       "sample rate: 8000\n"
                       "channels: 1\n"
                       "annotation: \"sixteen\"\n"
                       "file size: 4128\n"
                       "bits per sample: 8\n"
                       "frames: 4096\n"
                       "duration: 0.512\n"
                       "decoded by this host: yes, through ulaw\n"
                       "parsed by the module: as the file says\n"
                       "imports: yes\n");
}

// Overwrites one 32-bit header word, high byte first as AU stores it. Words count from 0 in the
// order of AuHeader, so word 4 is the sample rate at bytes 16 to 19. The file must already reach
// past that word, since the bytes are assigned in place. It is taken by value, so the caller's
// copy stays as it was.
Bytes WithWord(Bytes file, size_t word, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[word * 4 + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  return file;
}

// Shortens a finished file without touching its header, so the size word still promises the full
// data. That mismatch is what the truncation cases rely on. A size beyond the file's length would
// append zeros instead.
Bytes Cut(Bytes file, size_t size) {
  file.resize(size);
  return file;
}

// One input file and the lines that info must print for it. Lines not listed here are not checked,
// so a case names only what is particular to its file.
struct InfoCase {
  // Also becomes the end of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores as GoogleTest requires.
  const char* name;
  Bytes file;
  std::vector<std::string> lines;  // each must be in the output
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InfoCase. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

// Joins the scratch folder and Run helpers of CliTest with a table parameter. TEST_P needs a class
// of its own for this, because CliTest itself is used with plain TEST_F.
class InfoOf : public CliTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(InfoOf, ShowsWhatTheFileSays) {
  const InfoCase& c = GetParam();
  const RunResult r = Succeed({"info", Make("in.au", c.file)});
  // A line ending in "..." is matched up to there: the rest depends on the codecs registered.
  for (const std::string& line : c.lines) {
    // The length test keeps a bare "..." from becoming an empty search string, which would be
    // found in any output.
    const bool prefix = line.size() > 3 && line.compare(line.size() - 3, 3, "...") == 0;
    // A full line is searched for with its newline, so "channels: 2" does not match "channels:
    // 24". A prefix is searched for without one, because more text follows it on the line.
    const std::string wanted = prefix ? line.substr(0, line.size() - 3) : line + "\n";
    EXPECT_NE(r.out.find(wanted), std::string::npos) << line << "\nin:\n" << r.out;
  }
}

// Frames and duration come from the size the header gives, not from the bytes present: in
// Truncated, 1000 bytes of 16-bit mono are 500 frames and 0.0625 s, shown as 0.062, though only
// 400 data bytes remain and 600 are missing. In TruncatedInsideTheAnnotation the 17 characters are
// padded to 20, so data starts at 44, the full length is 44 + 256 = 300, and a cut at 30 leaves
// 270 missing. UnknownSize has no size to go by and counts the 512 bytes to the file's end.
INSTANTIATE_TEST_SUITE_P(
    Table, InfoOf,
    ::testing::ValuesIn(std::vector<InfoCase>{
        {"LinearStereo",
         AuFile(3, 44100, 2, Bytes(44100 * 4, 0)),
         {"encoding: 3 (16-bit linear PCM)", "channels: 2", "frames: 44100", "duration: 1.000", "annotation: none",
          "decoded by this host: yes, as stored"}},
        {"Alaw",
         AuFile(27, 8000, 1, AllBytes(1)),
         {"encoding: 27 (8-bit G.711 A-law)", "decoded by this host: yes, through alaw"}},
        {"UnknownSize",
         AuFileWithSizeWord(2, 8000, 1, AllBytes(2), 0xFFFFFFFFu),
         {"data size: unknown (512 bytes to the end of the file)", "frames: 512", "duration: 0.064"}},
        {"Truncated",
         Cut(AuFile(3, 8000, 1, Bytes(1000, 1)), 24 + 400),
         {"data size: 1000", "file size: 424", "frames: 500", "duration: 0.062",
          "missing: 600 bytes (the file ends before the data the header gives)"}},
        {"TruncatedInsideTheAnnotation",
         Cut(AuFile(1, 8000, 1, AllBytes(1), "a long annotation"), 30),
         {"data offset: 44", "missing: 270 bytes (the file ends before the data the header gives)"}},
        {"AnnotationNotText",
         AuFile(1, 8000, 1, AllBytes(1), std::string("\x01\xFF\x80", 3)),
         {"annotation: 4 bytes, not text: 01 FF 80 00"}},
        {"AnnotationQuotedWithEscapes",
         AuFile(1, 8000, 1, AllBytes(1), "say \"hi\"\n"),
         {"annotation: \"say \\\"hi\\\"\\n\""}},
        {"UnsupportedEncoding",
         AuFile(24, 8000, 1, Bytes(300, 0)),
         {"encoding: 24 (G.722 ADPCM)", "bits per sample: unknown", "duration: unknown",
          "decoded by this host: no; it decodes 1 (8-bit G.711 mu-law), 2 (8-bit linear PCM), 3 (16-bit linear PCM), "
          "...",
          "parsed by the module: refused (ErrFormatNotSupported 0x8004044D)"}},
        {"UnsupportedEncodingOfKnownWidth",
         AuFile(21, 8000, 1, Bytes(300, 0)),
         {"encoding: 21 (music kit DSP commands)", "decoded by this host: no; it decodes ..."}},
        {"UnknownEncoding",
         AuFile(1000, 8000, 1, Bytes(300, 0)),
         {"encoding: 1000 (unknown)", "bits per sample: unknown", "frames: unknown", "duration: unknown"}},
        {"RateAllBitsParsedDifferently",
         WithWord(AuFile(1, 8000, 1, AllBytes(1)), 4, 0xFFFFFFFFu),
         {"sample rate: 4294967295", "parsed by the module: differs: sample rate 4294967295 in the file, -1 parsed"}},
        {"NoChannels", AuFile(1, 8000, 0, AllBytes(1)), {"channels: 0", "frames: unknown"}},
    }),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return info.param.name; });

// Several files as soxi takes them: each in its turn, a blank line between; one that
// cannot be read is reported on stderr in its turn and fails the run once all are shown.
TEST_F(CliTest, InfoOfSeveralFiles) {
  const std::string a = Make("a.au", AuFile(1, 8000, 1, AllBytes(1)));
  // Ten bytes cannot hold the 24-byte header, so this file fails before any header word can be
  // shown.
  const std::string bad = Make("bad.au", Bytes(10, 0));
  const std::string b = Make("b.au", AuFile(3, 16000, 2, Bytes(64, 0)));
  const RunResult both = Succeed({"info", a, b});
  // The first newline ends the last line of a's report and the second is the blank line, so this
  // search checks the separator and the order of the files together.
  const size_t second = both.out.find("\n\nfile: " + b + "\n");
  ASSERT_NE(second, std::string::npos) << both.out;
  // The 6 is the length of "file: ". Comparing from position 0 makes sure that no blank line or
  // other text comes before the first report.
  EXPECT_EQ(both.out.compare(0, 6 + a.size(), "file: " + a), 0);
  EXPECT_NE(both.out.find("sample rate: 16000", second), std::string::npos);

  // The bad file stands in the middle to show that the run goes on after it. Run is used instead
  // of Succeed because exit status 1 is expected.
  const RunResult r = Run({"info", a, bad, b});
  EXPECT_EQ(r.exitCode, 1);
  // The output must equal that of the run without the bad file, so the failed one may not leave a
  // second blank line or a partial report on stdout.
  EXPECT_EQ(r.out, both.out);
  EXPECT_EQ(r.err, "minihost: " + bad +
                       ": too short for an AU header: 10 bytes, the header alone is 24 "
                       "(ErrEndOfData 0x80040054)\n");
}

// One file gives an array of one, so that a glob matching one file keeps the shape.
TEST_F(CliTest, InfoJsonOfOneFileIsAnArrayOfOneObject) {
  // AllBytes(4) is 1024 bytes of data starting at 36. Cutting the file at 36 + 1000 leaves the
  // header promising 24 bytes more than there are.
  const std::string in = Make("in.au", Cut(AuFile(1, 8000, 1, AllBytes(4), "note \"x\""), 36 + 1000));
  const RunResult r = Succeed({"info", "--json", in});
  const nlohmann::json all = nlohmann::json::parse(r.out);
  ASSERT_TRUE(all.is_array()) << r.out;
  ASSERT_EQ(all.size(), 1u);
  const nlohmann::json& j = all[0];
  ASSERT_TRUE(j.is_object()) << r.out;
  EXPECT_EQ(j["file"], in);
  EXPECT_EQ(j["magic"], ".snd");
  EXPECT_EQ(j["data_offset"], 36);  // the annotation, with its terminator, padded to 12
  EXPECT_EQ(j["data_size"], 1024);
  EXPECT_EQ(j["data_size_word"], 1024);
  EXPECT_EQ(j["encoding"], 1);
  EXPECT_EQ(j["encoding_name"], "8-bit G.711 mu-law");
  EXPECT_EQ(j["sample_rate"], 8000);
  EXPECT_EQ(j["channels"], 1);
  EXPECT_EQ(j["annotation"], "note \"x\"");
  // The hex form keeps the padding that the text form drops: 8 characters and 4 zero bytes make
  // the 12 of annotation_size.
  EXPECT_EQ(j["annotation_hex"], "6E 6F 74 65 20 22 78 22 00 00 00 00");
  EXPECT_EQ(j["annotation_size"], 12);
  EXPECT_EQ(j["file_size"], 1036);
  // This is the amount the header gives, as data_size is, and not the 1000 bytes present. The
  // shortfall appears only in missing_bytes and truncated, while frames and duration (1024 / 8000
  // = 0.128) are worked out from the full amount.
  EXPECT_EQ(j["data_bytes"], 1024);
  EXPECT_EQ(j["missing_bytes"], 24);
  EXPECT_EQ(j["truncated"], true);
  EXPECT_EQ(j["bits_per_sample"], 8);
  EXPECT_EQ(j["frames"], 1024);
  EXPECT_DOUBLE_EQ(j["duration"].get<double>(), 0.128);
  EXPECT_EQ(j["decoded"], true);
  EXPECT_EQ(j["compressor"], "ulaw");
  EXPECT_EQ(j["parsed"]["result"], "ok");
  EXPECT_EQ(j["parsed"]["sample_rate"], 8000);
  EXPECT_EQ(j["parsed"]["bits_per_sample"], 8);
  EXPECT_TRUE(j["differences"].is_array());
  EXPECT_TRUE(j["differences"].empty());
  EXPECT_EQ(j["uncounted_bytes"], 0);
  EXPECT_EQ(j["importable"], true);
  EXPECT_TRUE(j["import_problem"].is_null());
}

// Covers three outcomes in one array: a file whose encoding the module refuses, one that cannot be
// opened, and one that is parsed differently from what its header says. Only the second counts as
// a failure of the run. Here --json comes after the files, while the test for one file puts it
// before.
TEST_F(CliTest, InfoJsonOfSeveralFilesIsAnArrayWithErrorObjects) {
  const std::string a = Make("a.au", AuFileWithSizeWord(24, 8000, 1, Bytes(30, 0), 0xFFFFFFFFu));
  const std::string missing = Path("absent.au");
  const std::string b = Make("b.au", WithWord(AuFile(3, 8000, 1, Bytes(8, 0)), 4, 0xFFFFFFFFu));
  const RunResult r = Run({"info", a, missing, b, "--json"});
  EXPECT_EQ(r.exitCode, 1);
  // Only the absent file may produce a line on stderr. The unsupported encoding of the first file
  // is reported as data in its object.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.compare(0, 10 + missing.size(), "minihost: " + missing), 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  ASSERT_TRUE(j.is_array()) << r.out;
  ASSERT_EQ(j.size(), 3u);

  EXPECT_EQ(j[0]["file"], a);
  // An unknown size is null here, while data_size_word keeps the raw header value. A consumer can
  // thus tell "unknown" from a real count without knowing the all-ones marker.
  EXPECT_TRUE(j[0]["data_size"].is_null());
  EXPECT_EQ(j[0]["data_size_word"], 0xFFFFFFFFu);
  EXPECT_EQ(j[0]["data_bytes"], 30);
  EXPECT_EQ(j[0]["encoding_name"], "G.722 ADPCM");
  EXPECT_TRUE(j[0]["frames"].is_null());
  EXPECT_TRUE(j[0]["bits_per_sample"].is_null());
  EXPECT_TRUE(j[0]["duration"].is_null());
  EXPECT_EQ(j[0]["decoded"], false);
  EXPECT_TRUE(j[0]["compressor"].is_null());
  EXPECT_EQ(j[0]["parsed"]["result"], "ErrFormatNotSupported 0x8004044D");
  // When the module refuses the header there are no parsed values, so the keys are absent and only
  // the result is given.
  EXPECT_FALSE(j[0]["parsed"].contains("sample_rate"));
  EXPECT_EQ(j[0]["annotation"], "");

  // The unreadable file keeps its place in the array, so the entries still line up with the
  // arguments. Its object holds the error and the result in place of the header fields.
  EXPECT_EQ(j[1]["file"], missing);
  EXPECT_NE(j[1]["error"].get<std::string>().find("cannot open"), std::string::npos) << j[1];
  EXPECT_EQ(j[1]["result"].get<std::string>().compare(0, 3, "Err"), 0) << j[1];
  EXPECT_FALSE(j[1].contains("encoding"));

  // The file's word is reported unsigned, while the module's parsed rate is signed: the same 32
  // bits read 4294967295 on one side and -1 on the other. That is the single difference expected
  // for this file.
  EXPECT_EQ(j[2]["sample_rate"], 0xFFFFFFFFu);
  ASSERT_EQ(j[2]["differences"].size(), 1u) << j[2];
  EXPECT_EQ(j[2]["differences"][0]["field"], "sample_rate");
  EXPECT_EQ(j[2]["differences"][0]["file"], 0xFFFFFFFFu);
  EXPECT_EQ(j[2]["differences"][0]["parsed"], -1);
}

// Every string is escaped as JSON needs: the annotation's quotes, backslashes and
// control characters, and (where the system allows them in names) the file's name.
TEST_F(CliTest, InfoJsonEscapesEveryString) {
  const std::string note = "say \"hi\" \\ \t\r\n";
  const std::string in = Make("note.au", AuFile(2, 8000, 1, AllBytes(1), note));
  // Parsing the output and comparing with the original string checks the escaping by its effect,
  // so either of JSON's spellings for a character would pass.
  EXPECT_EQ(nlohmann::json::parse(Succeed({"info", in, "--json"}).out)[0]["annotation"], note);
#if !defined(_WIN32)
  // Windows does not allow quotes or tabs in file names and treats the backslash as a separator,
  // so this half runs only on other systems.
  const std::string named = Make("q\"uote\\tab\t.au", AuFile(2, 8000, 1, AllBytes(1)));
  EXPECT_EQ(nlohmann::json::parse(Succeed({"info", named, "--json"}).out)[0]["file"], named);
#endif
}

// The match covers the entire output, so a class or interface that is added, dropped or moved must
// be entered here too. In this regex syntax a dot does not match a newline, which keeps each ".*"
// within its own line. The instance size is left open as a run of digits.
TEST_F(CliTest, ClassesListsTheModulesClassTable) {
  const RunResult r = Succeed({"classes"});
  const std::regex expected(
      "AU AuClassId \\{F1C591E6-32FA-4EEE-A763-EB9C2B7224FE\\} version 0x080500C0, instances of \\d+ bytes\n"
      "  IQelRegister .* version 2\n  IQelAgent .*\n  IQelReader .*\n  IQelStreamReader .*\n"
      "  IQelWriter .*\n  IQelReceptorSoundStream .*\n"
      "ulaw UlawClassId \\{39866343-A4E7-480E-99ED-D1AE42C2DA02\\} .*\n"
      "  IQelRegister .*\n  IQelCompressionInfo .*\n  IQelSoundCompress .*\n"
      "  IQelSoundDecompress .*\n"
      "AuFileEnum AuFileEnumClassId \\{[0-9A-F-]{36}\\} .*\n  IQelHxSupportFileEnumerator .*\n");
  EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
}

// Each line is looked for on its own, so the order of the entries and the class they stand under
// are not checked. The closing newline matters for the numbers: without it "integer 1" would also
// be found in a longer number. The receptor lists take 16 bytes per interface, hence bytes[48] for
// three and bytes[16] for one.
TEST_F(CliTest, RegistryShowsWhatTheClassesRegistered) {
  const RunResult r = Succeed({"registry"});
  for (const char* line : {
           "AuClassId IQelAgent\n",
           "  Name: string \"Sun AU Sound\"\n",
           "  FileExts: string \"*.au\"\n",
           "  Format: string \"kQelCfFormat_AU\"\n",
           "  UnderstoodReceptors: bytes[48] IQelReceptorSoundStream, IQelReceptorSoundBuffer, IQelReceptorMediaInfo\n",
           "  ProvidedReceptors: bytes[16] IQelReceptorSoundStream\n",
           "AuFileEnumClassId IQelHxSupportFileEnumerator\n",
           "UlawClassId IQelSoundDecompress\n",
           "  CompressorName: string \"ulaw\"\n",
           "  CompressorID: integer 1\n",
           "  CompressorName: string \"alaw\"\n",
           "  CompressorID: integer 27\n",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

struct UsageCase {
  const char* name;
  // The word "IN" stands for a sample file that exists. Its folder is known only at run time, so
  // the test puts the path in.
  std::vector<std::string> args;
  // A part of the message, not the whole of it. Many cases stop before the list of choices or the
  // closing hint.
  const char* reason;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageErrors : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrors, FailWithOneLineAndNoResultCode) {
  const UsageCase& c = GetParam();
  std::vector<std::string> args;
  // Only an argument that is exactly "IN" is replaced. Using a readable AU file leaves the faulty
  // argument as the reason for the failure, not the input.
  for (const std::string& a : c.args) args.push_back(a == "IN" ? SamplesDir() + "/tone_ulaw_8k.au" : a);
  const RunResult r = Run(args);
  // Status 2 is kept for a wrong command line. A command that starts and then fails ends with 1,
  // as the missing module and the unreadable info file do.
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.compare(0, 10, "minihost: "), 0) << r.err;
  EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  // A usage error does not come from the module, so its message must not carry a result code such
  // as "(ErrEndOfData 0x80040054)".
  EXPECT_EQ(r.err.find("0x"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// Some cases differ in one detail on purpose. The --bits and --compressor conflict is tried in
// both orders, "x.Au" shows that the extension is compared without regard to case, and
// "dir.d/x.raw" has a dot in its folder's name as well. The upper limit for channels is 1024, so
// 4096 and 65535 are refused although both fit in 16 bits. "--module a classes --module b" repeats
// an option across the command word.
INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    ::testing::ValuesIn(std::vector<UsageCase>{
        {"NoCommand", {}, "no command given; try minihost --help"},
        {"UnknownCommand", {"convert"}, "convert: unknown command; try minihost --help"},
        {"UnknownOptionBeforeTheCommand",
         {"--loud", "classes"},
         "minihost: unknown option --loud; try minihost --help"},
        {"UnknownOptionAfterTheCommand",
         {"classes", "--loud"},
         "minihost: classes: unknown option --loud; try minihost classes --help"},
        {"UnknownShortOption", {"export", "IN", "x.au", "-z", "8000"}, "export: unknown option -z;"},
        {"ImportWithoutOutput", {"import", "IN"}, "import: OUT is required; try minihost import --help"},
        {"InfoWithoutFile", {"info"}, "info: FILE is required"},
        {"ImportWithThreeFiles", {"import", "IN", "x.raw", "y.raw"}, "import: unexpected argument y.raw"},
        {"UnknownImportOption", {"import", "IN", "x.raw", "--speed", "2"}, "import: unknown option --speed"},
        {"BadMode", {"import", "IN", "x.raw", "--mode", "all"}, "--mode: all not in"},
        {"BadReceptor", {"import", "IN", "x.raw", "--receptor", "pipe"}, "--receptor: pipe not in"},
        {"OptionWithoutValue", {"import", "IN", "x.raw", "--mode"}, "import: --mode needs a value"},
        {"RepeatedOption",
         {"export", "IN", "x.au", "--rate", "8000", "--rate", "16000"},
         "export: --rate is given more than once"},
        {"RepeatedGlobalOption", {"--module", "a", "classes", "--module", "b"}, "--module is given more than once"},
        {"WholeFileToWav", {"import", "IN", "x.wav", "--mode", "file"}, "which a WAV file does not hold"},
        {"Bits12", {"export", "IN", "x.au", "--bits", "12"}, "--bits: 12 not in"},
        {"Bits16WithUlaw",
         {"export", "IN", "x.au", "--bits", "16", "--compressor", "ulaw"},
         "--bits 16 and --compressor ulaw cannot go together: ulaw writes 8-bit samples"},
        {"Bits16WithAlaw",
         {"export", "IN", "x.au", "--compressor", "alaw", "--bits", "16"},
         "--bits 16 and --compressor alaw cannot go together"},
        {"RateZero", {"export", "IN", "x.au", "--rate", "0"}, "--rate: 0 is not a rate"},
        {"RateNotANumber", {"export", "IN", "x.au", "--rate", "fast"}, "--rate: fast is not a rate"},
        {"ChannelsZero", {"export", "IN", "x.au", "--channels", "0"}, "--channels: 0 is not a channel count"},
        {"Channels4096",
         {"export", "IN", "x.au", "--channels", "4096"},
         "--channels: 4096 is not a channel count: give a whole number from 1 to 1024, or keep"},
        {"Channels65535",
         {"export", "IN", "x.au", "--channels", "65535"},
         "--channels: 65535 is not a channel count: give a whole number from 1 to 1024, or keep"},
        {"UnknownCompressor", {"export", "IN", "x.au", "--compressor", "mp3"}, "--compressor: mp3 not in"},
        {"HelpOfUnknownCommand", {"help", "convert"}, "help: convert: unknown command"},
        {"ImportRawNamedAu",
         {"import", "IN", "x.au"},
         "import: x.au: the name says .au, but import writes raw bytes without a header here; name it .raw or .pcm "
         "(export writes AU files"},
        {"ImportDataNamedAu", {"import", "IN", "x.Au", "--mode", "data"}, "the name says .au, but import writes raw"},
        {"ImportNamedFlac", {"import", "IN", "x.flac"}, "the name says .flac"},
        {"ExportNamedFlac",
         {"export", "IN", "x.flac"},
         "export: x.flac: the name says .flac, but export writes an AU file here; name it .au (no command writes"},
        {"ExportTypeAuNamedWav",
         {"export", "IN", "x.wav", "--type", "au"},
         "export: x.wav: the name says .wav, but --type au asks for an AU file; name it .au, or leave --type au out"},
        {"ExportNamedRaw", {"export", "IN", "dir.d/x.raw"}, "the name says .raw, but export writes an AU file"},
        {"RawInputType",
         {"export", "IN", "x.au", "--input", "f32,8000,1"},
         "--input: sample type f32 is not one of u8|s8|s16le|s16be"},
        {"RawInputWithoutChannels", {"export", "IN", "x.au", "--input", "s16le,8000"}, "is not TYPE,RATE,CHANNELS"},
        {"RawInputRateZero", {"export", "IN", "x.au", "--input", "u8,0,1"}, "rate 0 is not a whole number"},
    }),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// A command's options may stand between its files or after them, the program's
// anywhere; after -- every word is a file, even one that begins with a dash.
TEST_F(CliTest, OptionsStandAnywhere) {
  const std::string in = SamplesDir() + "/tone_ulaw_8k.au";
  // The three lines ask for the same import with the options moved about, and cover both spellings
  // of a value, "--receptor buffer" and "--receptor=buffer".
  for (const std::vector<std::string>& line : {
           std::vector<std::string>{"import", in, Path("a.wav"), "--quiet", "--receptor", "buffer"},
           std::vector<std::string>{"import", "--receptor=buffer", in, "--quiet", Path("a.wav")},
           std::vector<std::string>{"--quiet", "import", in, Path("a.wav"), "--receptor", "buffer"},
       }) {
    const RunResult r = Run(line);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  const std::string dashed = Make("-tone.au", ReadFile(in));
  EXPECT_EQ(Run({"import", "--", dashed, Path("-out.wav")}).exitCode, 0);
  EXPECT_TRUE(FileExists(Path("-out.wav")));
}

// Names that promise no kind, or the kind written, are taken as they are.
TEST_F(CliTest, OutputNamesThatFitAreAccepted) {
  const std::string in = SamplesDir() + "/tone_ulaw_8k.au";
  // The same extension can be right or wrong depending on the mode: .au is refused for decoded or
  // raw data but fits --mode file, which copies the AU file whole. A file named just ".au" has no
  // extension, so it promises nothing and is accepted.
  for (const std::vector<std::string>& line : {
           std::vector<std::string>{"import", in, Path("plain")},
           std::vector<std::string>{"import", in, Path("x.PCM")},
           std::vector<std::string>{"import", in, Path("x.ulaw"), "--mode", "data"},
           std::vector<std::string>{"import", in, Path("copy.au"), "--mode", "file"},
           std::vector<std::string>{"import", in, Path("copy.raw"), "--mode", "file"},
           std::vector<std::string>{"import", in, Path("x.wav")},
           std::vector<std::string>{"import", in, Path(".au")},
           std::vector<std::string>{"export", in, Path("x.snd")},
           std::vector<std::string>{"export", in, Path("noextension")},
       }) {
    const RunResult r = Run(line);
    // The checks read the output path from line[2], so each entry must keep the order command,
    // input, output, with options after them.
    EXPECT_EQ(r.exitCode, 0) << line[2] << ": " << r.err;
    EXPECT_TRUE(FileExists(line[2])) << line[2];
  }
  // The mode "file" hands over the file unchanged, header included, so the copy must match the
  // source byte for byte.
  EXPECT_EQ(ReadFile(Path("copy.au")), ReadFile(in));
}

struct HelpCase {
  const char* name;
  std::vector<std::string> args;
  // A text that must appear in the help. For most cases it is the usage line, for others an
  // option's line that only the right command's help contains.
  const char* usageLine;
};
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpTexts : public CliTest, public ::testing::WithParamInterface<HelpCase> {};

// Help goes to stdout with status 0 and needs no module; each command's help shows
// its options and an example, and `help CMD` prints what `CMD --help` prints.
TEST_P(HelpTexts, PrintWithoutTheModule) {
  const HelpCase& c = GetParam();
  // The path names a file that does not exist, so an attempt to load the module would fail the
  // run. RunMinihost is called directly because RunCli puts in --module with the real path, and
  // giving that option twice is an error.
  std::vector<std::string> args = {"--module", Path("none.so")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::ostringstream out, err;
  EXPECT_EQ(RunMinihost(args, out, err, "minihost"), 0);
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(out.str().find(c.usageLine), std::string::npos) << out.str();
  // The first letter is left off so that both "Example" and "example" match.
  EXPECT_NE(out.str().find("xample"), std::string::npos) << out.str();
}

// ExportShortAfterFiles shows that -h wins over the files named before it, and
// ExportAfterProgramFlags that the program's own flags may come first. ProgramThenCommand asks
// only for "Usage: minihost", which the program's help and a command's help both contain.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpTexts,
    ::testing::ValuesIn(std::vector<HelpCase>{
        {"Program", {"--help"}, "Usage: minihost [OPTIONS] [COMMAND]"},
        {"ProgramShort", {"-h"}, "Usage: minihost [OPTIONS] [COMMAND]"},
        {"ProgramByHelp", {"help"}, "Usage: minihost [OPTIONS] [COMMAND]"},
        {"Export", {"export", "--help"}, "Usage: minihost export [OPTIONS] IN OUT"},
        {"ExportShortAfterFiles", {"export", "a", "b", "-h"}, "Usage: minihost export [OPTIONS] IN OUT"},
        {"ExportByHelp", {"help", "export"}, "Usage: minihost export [OPTIONS] IN OUT"},
        {"Import", {"import", "--help"}, "--mode decoded|data|file"},
        {"Info", {"help", "info"}, "Usage: minihost info [OPTIONS] FILE..."},
        {"ExportAfterProgramFlags", {"--quiet", "--strict", "export", "--help"}, "--compressor ulaw|alaw|none"},
        {"ProgramThenCommand", {"--help", "import"}, "Usage: minihost"},
    }),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return info.param.name; });

// Comparing the two texts alone would also pass if both lacked the options, so a few of export's
// options are looked for as well.
TEST_F(CliTest, HelpOfACommandIsTheSameEitherWay) {
  std::ostringstream a, b, err;
  EXPECT_EQ(RunMinihost({"help", "export"}, a, err, "minihost"), 0);
  EXPECT_EQ(RunMinihost({"export", "--help"}, b, err, "minihost"), 0);
  EXPECT_EQ(a.str(), b.str());
  for (const char* option : {"--rate HZ|keep", "--channels N|keep", "--bits 8|16", "--compressor ulaw|alaw|none"})
    EXPECT_NE(a.str().find(option), std::string::npos) << option << "\n" << a.str();
}

// Only the named command's options are built for a run: a --module value that reads
// like a command must not be taken for the command.
TEST_F(CliTest, ModuleValueNamedLikeACommandIsNoCommand) {
  // The value is given both as a separate word and after an equals sign, since the search for the
  // command has to step over it in either form. Asking for help means that no module called
  // "export" is ever needed.
  for (std::vector<std::string> line : {std::vector<std::string>{"--module", "export", "import", "--help"},
                                        std::vector<std::string>{"--module=export", "import", "--help"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunMinihost(line, out, err, "minihost"), 0) << err.str();
    EXPECT_NE(out.str().find("Usage: minihost import [OPTIONS]"), std::string::npos) << out.str();
    // The usage line shows that import was chosen. This line shows that its options were built
    // too, and not those of export.
    EXPECT_NE(out.str().find("--mode decoded|data|file"), std::string::npos) << out.str();
  }
}

TEST_F(CliTest, VersionNamesTheProductAndItsLibraries) {
  // --version stands for the whole line, after a command too, whose files it needs not.
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{{"--version"},
                                                                                     {"version"},
                                                                                     {"export", "--version"},
                                                                                     {"info", "--version"},
                                                                                     {"import", "a.au", "--version"}}) {
    SCOPED_TRACE(words.front() + " " + words.back());
    // As in the help tests, the module path leads nowhere, so the version has to be printed
    // without loading it.
    std::vector<std::string> line = {"--module", Path("none.so")};
    line.insert(line.end(), words.begin(), words.end());
    std::ostringstream out, err;
    EXPECT_EQ(RunMinihost(line, out, err, "minihost"), 0) << err.str();
    const std::string text = out.str();
    // The 9 is the length of "minihost " and the 1 is the newline. Comparing from position 0 pins
    // the whole first line, so nothing may follow the version number on it.
    EXPECT_EQ(
        text.compare(0, 9 + std::strlen(QEL_VERSION_STRING) + 1, std::string("minihost ") + QEL_VERSION_STRING + "\n"),
        0)
        << text;
    // Each check works in both directions: a library must be named when the build has it and must
    // not be named when it does not. The two macros are used as values here, so they have to be
    // defined as 0 or 1 in every build.
    EXPECT_EQ(text.find("libsndfile ") != std::string::npos, MINIHOST_HAVE_SNDFILE == 1) << text;
    EXPECT_EQ(text.find("libsoxr ") != std::string::npos, MINIHOST_HAVE_SOXR == 1) << text;
  }
}

TEST_F(CliTest, MissingModuleIsNamedInTheMessage) {
  std::ostringstream out, err;
  const std::string module = Path("no_such_module");
  // The command line itself is correct, so this is a failed run with status 1 and not a usage
  // error with status 2.
  EXPECT_EQ(RunMinihost({"--module", module, "classes"}, out, err, "minihost"), 1);
  const std::string message = err.str();
  // The prefix is "minihost: " (10 characters), the path as it was given, and ": " (2 more).
  EXPECT_EQ(message.compare(0, 10 + module.size() + 2, "minihost: " + module + ": "), 0) << message;
  EXPECT_NE(message.find("cannot load the module"), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

// The end-of-run check is real: with an object of the module still held it fails the run.
TEST_F(CliTest, ModuleObjectStillAliveFailsTheRun) {
  // The session is driven directly because the test has to hold a module object at the moment of
  // the check, which a run from the command line gives no chance to do.
  GlobalOptions options;
  options.modulePath = ModulePath();
  Session session(options);
  {
    // The inner block sets the writer's lifetime: the reference is held through the first check
    // and let go at the closing brace, before the second.
    HostRef<IQelWriter> writer = session.NewAu<IQelWriter>();
    try {
      session.CheckModuleUnloadable();
      // Reached only if the check did not throw. Without it a check that noticed nothing would let
      // the test pass.
      ADD_FAILURE() << "a live writer went unnoticed";
    } catch (const CommandError& e) {
      EXPECT_EQ(e.code(), ErrStillInUse);
      EXPECT_NE(std::string(e.what()).find("live objects"), std::string::npos);
    }
  }
  // The same session passes once the writer is gone. This ties the earlier failure to the writer
  // alone and shows that a failed check can be repeated.
  EXPECT_NO_THROW(session.CheckModuleUnloadable());
}

}  // namespace
}  // namespace e2e
