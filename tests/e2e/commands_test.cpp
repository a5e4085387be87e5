// The command line itself: info's lines, the listings, usage errors, the module's
// location, and the check that the module let go of every object at the end of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "tests/e2e/cli_fixture.h"
#include "tools/cli.h"
#include "tools/command_error.h"
#include "tools/session.h"

namespace e2e {
namespace {

TEST_F(CliTest, InfoPrintsTheHeaderAsParsed) {
  const std::string in = Make("in.au", AuFile(1, 8000, 1, AllBytes(16), "sixteen"));
  const RunResult r = Succeed({"info", in});
  EXPECT_EQ(r.out,
            "data offset: 32\n"
            "data size: 4096\n"
            "encoding: 1 (8-bit G.711 mu-law)\n"
            "sample rate: 8000\n"
            "channels: 1\n"
            "bits per sample: 8\n"
            "frames: 4096\n"
            "bytes per second: 8000\n"
            "compressor: ulaw\n"
            "duration: 0.512\n");
}

TEST_F(CliTest, InfoOfLinearAlawAndUnknownSizeFiles) {
  const RunResult stereo = Succeed({"info", Make("a.au", AuFile(3, 44100, 2, Bytes(44100 * 4, 0)))});
  EXPECT_NE(stereo.out.find("encoding: 3 (16-bit linear PCM)\n"), std::string::npos);
  EXPECT_NE(stereo.out.find("frames: 44100\n"), std::string::npos);
  EXPECT_NE(stereo.out.find("bytes per second: 176400\n"), std::string::npos);
  EXPECT_NE(stereo.out.find("compressor: none\n"), std::string::npos);
  EXPECT_NE(stereo.out.find("duration: 1.000\n"), std::string::npos);

  const RunResult alaw = Succeed({"info", Make("b.au", AuFile(27, 8000, 1, AllBytes(1)))});
  EXPECT_NE(alaw.out.find("encoding: 27 (8-bit G.711 A-law)\n"), std::string::npos);
  EXPECT_NE(alaw.out.find("compressor: alaw\n"), std::string::npos);

  const RunResult open = Succeed({"info", Make("c.au", AuFileWithSizeWord(2, 8000, 1, AllBytes(2), 0xFFFFFFFFu))});
  EXPECT_NE(open.out.find("data size: unknown (512 bytes to the end of the file)\n"), std::string::npos) << open.out;
  EXPECT_NE(open.out.find("frames: 512 (to the end of the file)\n"), std::string::npos) << open.out;
}

TEST_F(CliTest, ClassesListsTheModulesClassTable) {
  const RunResult r = Succeed({"classes"});
  const std::regex expected(
      "AuClassId \\{F1C591E6-32FA-4EEE-A763-EB9C2B7224FE\\} version 0x080500C0, instances of \\d+ bytes\n"
      "  IQelRegister .* version 2\n  IQelAgent .*\n  IQelReader .*\n  IQelStreamReader .*\n"
      "  IQelWriter .*\n  IQelReceptorSoundStream .*\n"
      "UlawClassId .*\n  IQelRegister .*\n  IQelCompressionInfo .*\n  IQelSoundCompress .*\n"
      "  IQelSoundDecompress .*\n"
      "AuFileEnumClassId .*\n  IQelHxSupportFileEnumerator .*\n");
  EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
}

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
  std::vector<std::string> args;
  const char* reason;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageErrors : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrors, FailWithOneLine) {
  const UsageCase& c = GetParam();
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(a == "IN" ? SamplesDir() + "/tone_ulaw_8k.au" : a);
  const RunResult r = Run(args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.compare(0, 10, "minihost: "), 0) << r.err;
  EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(ErrBadParameter 0x80040001)"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    ::testing::ValuesIn(std::vector<UsageCase>{
        {"NoCommand", {}, "no command"},
        {"UnknownCommand", {"convert"}, "unknown command"},
        {"UnknownGlobalOption", {"--loud", "classes"}, "unknown option"},
        {"ImportWithoutOutput", {"import", "IN"}, "usage: minihost import"},
        {"InfoWithTwoFiles", {"info", "IN", "IN"}, "usage: minihost info"},
        {"UnknownImportOption", {"import", "IN", "x.raw", "--speed", "2"}, "unknown option --speed"},
        {"BadMode", {"import", "IN", "x.raw", "--mode", "all"}, "--mode all"},
        {"BadReceptor", {"import", "IN", "x.raw", "--receptor", "pipe"}, "--receptor pipe"},
        {"OptionWithoutValue", {"import", "IN", "x.raw", "--mode"}, "needs a value"},
        {"StoredBytesToWav", {"import", "IN", "x.wav", "--mode", "data"}, "WAV"},
        {"Bits12", {"export", "IN", "x.au", "--bits", "12"}, "--bits"},
        {"RateZero", {"export", "IN", "x.au", "--rate", "0"}, "--rate 0"},
        {"RateNotANumber", {"export", "IN", "x.au", "--rate", "fast"}, "--rate fast"},
        {"ChannelsZero", {"export", "IN", "x.au", "--channels", "0"}, "--channels 0"},
        {"UnknownCompressor", {"export", "IN", "x.au", "--compressor", "mp3"}, "--compressor mp3"},
    }),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

TEST_F(CliTest, HelpNeedsNoModule) {
  std::ostringstream out, err;
  EXPECT_EQ(RunMinihost({"--module", Path("none.so"), "--help"}, out, err, "minihost"), 0);
  EXPECT_NE(out.str().find("usage: minihost"), std::string::npos);
  EXPECT_EQ(err.str(), "");
}

TEST_F(CliTest, MissingModuleIsNamedInTheMessage) {
  std::ostringstream out, err;
  const std::string module = Path("no_such_module");
  EXPECT_EQ(RunMinihost({"--module", module, "classes"}, out, err, "minihost"), 1);
  const std::string message = err.str();
  EXPECT_EQ(message.compare(0, 10 + module.size() + 2, "minihost: " + module + ": "), 0) << message;
  EXPECT_NE(message.find("cannot load the module"), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

// The end-of-run check is real: with an object of the module still held it fails the run.
TEST_F(CliTest, ModuleObjectStillAliveFailsTheRun) {
  GlobalOptions options;
  options.modulePath = ModulePath();
  Session session(options);
  {
    HostRef<IQelWriter> writer = session.NewAu<IQelWriter>();
    try {
      session.CheckModuleUnloadable();
      ADD_FAILURE() << "a live writer went unnoticed";
    } catch (const CommandError& e) {
      EXPECT_EQ(e.code(), ErrStillInUse);
      EXPECT_NE(std::string(e.what()).find("live objects"), std::string::npos);
    }
  }
  EXPECT_NO_THROW(session.CheckModuleUnloadable());
}

}  // namespace
}  // namespace e2e
