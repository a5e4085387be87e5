// Fault injection over whole runs through minihost and the real module: the Nth host
// call fails, for N = 1, 2, 3, ... until a run completes without a fault. At every N
// the run must end with the injected failure, or succeed as if nothing had failed
// where the failed call's result is ignored by design or the call is one the host's
// own code makes and goes past; afterwards every reference and every block must be
// back and the module unloadable. Runs: the registration (loading the module), an
// import of each receptor kind and form of delivery, an export with the default
// options and a 16-bit one. The import sweeps also fail each of the receptor's own
// calls in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "au/au_format.h"
#include "frame/host_ref.h"
#include "minihost/minihost.h"
#include "tests/support/host_books.h"
#include "tests/support/host_receptors.h"
#if MINIHOST_HAVE_SNDFILE
#include "tests/support/sndfile_decoding.h"
#endif
#include "tests/ulaw/mulaw_reference.h"

namespace {

using minihost::HostOp;
using receptors::Delivery;

const std::string kSamples = QEL_SAMPLES_DIR;
const std::string kUlawFile = kSamples + "/tone_ulaw_8k.au";
const char kExportFile[] = "fault_sweep_export.au";
// A run with more host calls than this is taken as one that never completes.
constexpr uint64_t kMaxCalls = 20000;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The data bytes an AU file's header points at.
std::vector<uint8_t> DataOf(const std::vector<uint8_t>& file) {
  const uint32_t offset = LoadBigEndian32(file.data() + 4);
  const uint32_t size = LoadBigEndian32(file.data() + 8);
  return std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + size);
}

// Calls whose failure the caller goes past by design: the results of Close, Flush, of
// the releases of memory and of a host filter's Finish when its stream is let go of
// are not looked at, and a refused AllocHandle is asked again for half the size.
bool IgnoredByDesign(HostOp op) {
  return op == HostOp::kStreamClose || op == HostOp::kStreamFlush || op == HostOp::kFree || op == HostOp::kFreeHandle ||
         op == HostOp::kUnlockHandle || op == HostOp::kAllocHandle || op == HostOp::kFilterFinish;
}

// Calls the host's own code makes and goes past when they fail: it needs no
// end-of-data answer from a decoder after the last byte it wants.
bool PassedByHost(HostOp op) { return op == HostOp::kStreamRead; }

// One run: its result, and the bytes it delivered when they are to be checked.
struct RunResult {
  QelResult result = kOk;
  std::vector<uint8_t> bytes;
  bool receptorFailed = false;  // the receptor's planned fault happened
};
using Scenario = std::function<RunResult(minihost::Host&)>;

std::string Describe(uint64_t n, const minihost::FaultPlan::Injected& fault) {
  return "host call " + std::to_string(n) + " (" + (fault.happened ? minihost::HostOpName(fault.op) : "none") +
         ") failed";
}

class FaultSweep : public testing::Test {
 protected:
  // Runs `run` with the Nth host call failing, N = 1, 2, ... until a run meets no
  // fault; `expected` is what a complete run delivers. The module is loaded first
  // unless the run is the loading.
  void Sweep(const Scenario& run, const std::vector<uint8_t>& expected, bool loadFirst = true) {
    uint64_t n = 1;
    for (; n <= kMaxCalls; ++n) {
      minihost::Host host;
      if (loadFirst) {
        ASSERT_EQ(host.LoadModule(QEL_MODULE_PATH), kOk) << host.LoadError();
      }
      const minihost::HostStats before = host.Stats();
      host.Faults().failCall = before.calls + n;
      const RunResult out = run(host);
      host.Faults().failCall = 0;
      const minihost::FaultPlan::Injected fault = host.Faults().injected;
      const std::string where = Describe(n, fault);
      EXPECT_EQ(books::Unbalanced(host, before), "") << where;
      if (!fault.happened) {
        EXPECT_EQ(out.result, kOk) << minihost::DescribeResult(out.result) << " with no fault";
        EXPECT_EQ(out.bytes, expected) << "a complete run delivered other bytes";
        break;
      }
      failedOps_.insert(fault.op);
      if (out.result == fault.code) {
        ++surfaced_;
      } else if (out.result == kOk && (IgnoredByDesign(fault.op) || PassedByHost(fault.op))) {
        // Gone past, by the caller's design or by the host's own code: the run must be
        // as if nothing had failed.
        EXPECT_EQ(out.bytes, expected) << where << "; the run went past it and delivered other bytes";
        if (!IgnoredByDesign(fault.op)) absorbed_.insert(minihost::HostOpName(fault.op));
      } else {
        ADD_FAILURE() << where << " with " << minihost::DescribeResult(fault.code) << ", and the run answered "
                      << minihost::DescribeResult(out.result);
      }
      if (HasFailure()) return;  // the first N that goes wrong says enough
    }
    ASSERT_LE(n, kMaxCalls) << "the run did not complete within " << kMaxCalls << " host calls";
    calls_ = n - 1;
    RecordProperty("host_calls", static_cast<int>(calls_));
    RecordProperty("failures_surfaced", static_cast<int>(surfaced_));
    std::string absorbed;
    for (const std::string& op : absorbed_) absorbed += (absorbed.empty() ? "" : " ") + op;
    RecordProperty("absorbed_by_host", absorbed);
  }

  uint64_t calls_ = 0;
  uint64_t surfaced_ = 0;
  std::set<HostOp> failedOps_;
  std::set<std::string> absorbed_;
};

// ---- Registration -------------------------------------------------------------------------

TEST_F(FaultSweep, Registration) {
  Sweep(
      [](minihost::Host& host) {
        return RunResult{host.LoadModule(QEL_MODULE_PATH), {}};
      },
      {},
      /*loadFirst=*/false);
  // The class list, the registrar's entries and their values all come from the host.
  for (HostOp op : {HostOp::kAlloc, HostOp::kRegistrarAddEntry, HostOp::kDictPut, HostOp::kQueryInterface})
    EXPECT_TRUE(failedOps_.count(op)) << minihost::HostOpName(op) << " was never failed";
}

// ---- Import -------------------------------------------------------------------------------

// The sound files of the sweeps: the mu-law sample, and files of two of the host's
// own wider encodings (24-bit linear, 64-bit float) and of G.721, which the host
// decodes through libsndfile, written here, 8000 Hz mono.
enum class Source { kUlaw, kPcm24, kDouble, kG721 };

std::vector<uint8_t> AuFile(uint32_t encoding, const std::vector<uint8_t>& data);

const char* WideFileName(Source s) {
  switch (s) {
    case Source::kPcm24: return "fault_sweep_pcm24.au";
    case Source::kDouble: return "fault_sweep_double.au";
    default: return "fault_sweep_g721.au";
  }
}

uint32_t EncodingOf(Source s) {
  switch (s) {
    case Source::kPcm24: return 4;
    case Source::kDouble: return 7;
    case Source::kG721: return 23;
    default: return kAuEncodingMulaw8;
  }
}

// 3000 bytes: 1000 24-bit samples, or 375 doubles, none of them alike.
std::vector<uint8_t> WideData(Source s) {
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 97 + 13) % 251);
  // Doubles with a sane exponent (between 2^-8 and 2^8), so that their value is a level.
  if (s == Source::kDouble)
    for (size_t i = 0; i < data.size(); i += 8) data[i] = static_cast<uint8_t>(data[i] % 2 ? 0x3F : 0xBF);
  return data;
}

std::string SourcePath(Source s) {
  if (s == Source::kUlaw) return kUlawFile;
  const std::string path = WideFileName(s);
  std::ofstream out(path, std::ios::binary);
  const std::vector<uint8_t> file = AuFile(EncodingOf(s), WideData(s));
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return path;
}

// The samples of a wide file in the host's layout: each sample's bytes reversed.
std::vector<uint8_t> HostLayout(Source s, std::vector<uint8_t> data) {
  const size_t width = s == Source::kPcm24 ? 3 : 8;
  for (size_t i = 0; i + width <= data.size(); i += width) std::reverse(data.begin() + i, data.begin() + i + width);
  return data;
}

struct ImportCase {
  const char* name;
  bool buffer;
  Delivery delivery;
  bool mediaInfo;
  Source source = Source::kUlaw;
};

// An AU reader on a media item of the file, into a receptor of the host.
RunResult Import(minihost::Host& host, const ImportCase& c, uint32_t receptorFault) {
  HostRef<IQelReader> reader;
  if (QelResult r = host.Create(AuClassId, reader.Out())) return {r, {}};
  HostRef<IQelMediaItem> item;
  if (QelResult r = host.NewItemForPath(SourcePath(c.source), item.Out())) return {r, {}};
  if (QelResult r = reader->SetMediaItem(item.get())) return {r, {}};

  receptors::ReceptorState* state = nullptr;
  HostRef<IQelUnknown> receptor;
  if (c.buffer) {
    auto* b = new receptors::BufferReceptor(host.Context(), 1000);
    receptor = HostRef<IQelUnknown>(static_cast<IQelReceptorSoundBuffer*>(b));
    state = &b->state;
    b->offersMediaInfo = c.mediaInfo;
  } else {
    auto* s = new receptors::StreamReceptor(host.Context());
    receptor = HostRef<IQelUnknown>(static_cast<IQelReceptorSoundStream*>(s));
    state = &s->state;
    s->offersMediaInfo = c.mediaInfo;
    s->drainOnSet = true;
    s->readSize = 3000;
  }
  state->delivery = c.delivery;
  state->failCall = receptorFault;
  state->failure = static_cast<QelResult>(0x80047301u);
  const InterfaceId& kind = c.buffer ? IID_IQelReceptorSoundBuffer : IID_IQelReceptorSoundStream;
  const QelResult r = reader->ReadToReceptor(receptor.get(), &kind);
  EXPECT_EQ(state->misuse, "");
  return {r, state->bytes, state->failed};
}

std::vector<uint8_t> ExpectedImport(const ImportCase& c) {
  const std::vector<uint8_t> file = ReadFile(SourcePath(c.source));
  if (c.delivery == Delivery::kWholeFile) return file;
  if (c.delivery == Delivery::kData) return DataOf(file);
#if MINIHOST_HAVE_SNDFILE
  if (c.source == Source::kG721) return sndfile_decoding::DecodedSamples16(SourcePath(c.source));
#endif
  if (c.source != Source::kUlaw) return HostLayout(c.source, DataOf(file));
  return reference::DecodeToBytes(DataOf(file));
}

class ImportSweep : public FaultSweep, public testing::WithParamInterface<ImportCase> {};

TEST_P(ImportSweep, EveryHostCallFails) {
  const ImportCase c = GetParam();
  Sweep([&c](minihost::Host& host) { return Import(host, c, 0); }, ExpectedImport(c));
  for (HostOp op : {HostOp::kOpenItemForReading, HostOp::kStreamRead, HostOp::kNewSoundStream, HostOp::kAlloc})
    EXPECT_TRUE(failedOps_.count(op)) << minihost::HostOpName(op) << " was never failed";
}

// Each of the receptor's own calls fails in turn, k = 1, 2, ... until none is left.
TEST_P(ImportSweep, EveryReceptorCallFails) {
  const ImportCase c = GetParam();
  const std::vector<uint8_t> expected = ExpectedImport(c);
  for (uint32_t k = 1;; ++k) {
    ASSERT_LT(k, 1000u);
    minihost::Host host;
    ASSERT_EQ(host.LoadModule(QEL_MODULE_PATH), kOk) << host.LoadError();
    const minihost::HostStats before = host.Stats();
    const RunResult out = Import(host, c, k);
    EXPECT_EQ(books::Unbalanced(host, before), "") << "receptor call " << k << " failed";
    if (!out.receptorFailed) {  // the receptor has no call k: the run was complete
      EXPECT_EQ(out.result, kOk);
      EXPECT_EQ(out.bytes, expected);
      break;
    }
    EXPECT_EQ(out.result, static_cast<QelResult>(0x80047301u)) << "receptor call " << k << " failed";
    if (HasFailure()) return;
  }
}

const ImportCase kImportCases[] = {
    {"StreamData", false, Delivery::kData, false},
    {"StreamWholeFile", false, Delivery::kWholeFile, false},
    {"StreamDecoded", false, Delivery::kDecoded, false},
    {"StreamDecodedWithMediaInfo", false, Delivery::kDecodedAsType, true},
    {"BufferData", true, Delivery::kData, false},
    {"BufferWholeFile", true, Delivery::kWholeFile, false},
    {"BufferDecoded", true, Delivery::kDecoded, false},
    {"Pcm24StreamDecoded", false, Delivery::kDecoded, false, Source::kPcm24},
    {"DoubleBufferDecoded", true, Delivery::kDecoded, false, Source::kDouble},
#if MINIHOST_HAVE_SNDFILE
    {"G721StreamDecoded", false, Delivery::kDecoded, false, Source::kG721},
#endif
};

INSTANTIATE_TEST_SUITE_P(KindsAndDeliveries, ImportSweep, testing::ValuesIn(kImportCases),
                         [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// ---- Export ---------------------------------------------------------------------------------

// What an export asks for beyond the writer's defaults (8000 Hz, one channel, mu-law).
struct ExportAsk {
  bool linear16 = false;                // linear 16-bit sound
  const ClassId* compressor = nullptr;  // one of the host's codecs
};

// The AU writer exporting an AU reader's sound of a file into a media item of a new file.
RunResult Export(minihost::Host& host, const ExportAsk& ask, Source from = Source::kUlaw) {
  std::remove(kExportFile);
  RunResult out;
  {
    HostRef<IQelWriter> writer;
    if (QelResult r = host.Create(AuClassId, writer.Out())) return {r, {}};
    if (ask.linear16 || ask.compressor != nullptr) {
      HostRef<IQelValueDict> options;
      if (QelResult r = writer->GetExportOptions(options.Out())) return {r, {}};
      const int32_t bits = 16;
      if (ask.linear16) {
        if (QelResult r = options->Put(kDictInteger, &bits, 4, "PrefBitsSample")) return {r, {}};
      }
      const ClassId& compressor = ask.compressor != nullptr ? *ask.compressor : NullId;
      if (QelResult r = options->Put(kDictId, &compressor, 16, "PrefCompressor")) return {r, {}};
    }
    HostRef<IQelReader> source;
    if (QelResult r = host.Create(AuClassId, source.Out())) return {r, {}};
    HostRef<IQelMediaItem> sourceItem;
    if (QelResult r = host.NewItemForPath(SourcePath(from), sourceItem.Out())) return {r, {}};
    if (QelResult r = source->SetMediaItem(sourceItem.get())) return {r, {}};
    if (QelResult r = writer->SetSource(source.get())) return {r, {}};
    HostRef<IQelMediaItem> target;
    if (QelResult r = host.NewItemForPath(kExportFile, target.Out())) return {r, {}};
    out.result = writer->WriteToMediaItem(target.get());
  }
  out.bytes = ReadFile(kExportFile);
  std::remove(kExportFile);
  return out;
}

std::vector<uint8_t> AuFile(uint32_t encoding, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> file(kAuHeaderSize);
  const uint32_t words[6] = {kAuMagic, 24, static_cast<uint32_t>(data.size()), encoding, 8000, 1};
  for (int i = 0; i < 6; ++i) StoreBigEndian32(file.data() + 4 * i, words[i]);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

TEST_F(FaultSweep, ExportWithDefaultOptions) {
  // Mu-law at 8000 frames per second, one channel: the source's data as it is.
  Sweep([](minihost::Host& host) { return Export(host, {}); }, AuFile(kAuEncodingMulaw8, DataOf(ReadFile(kUlawFile))));
  for (HostOp op : {HostOp::kOpenItemForWriting, HostOp::kStreamWrite, HostOp::kNewExportConverter,
                    HostOp::kAllocHandle, HostOp::kLockHandle})
    EXPECT_TRUE(failedOps_.count(op)) << minihost::HostOpName(op) << " was never failed";
}

TEST_F(FaultSweep, ExportAs16Bit) {
  std::vector<uint8_t> samples = reference::DecodeToBytes(DataOf(ReadFile(kUlawFile)));
  for (size_t i = 0; i + 1 < samples.size(); i += 2) std::swap(samples[i], samples[i + 1]);  // big-endian in the file
  Sweep([](minihost::Host& host) { return Export(host, {true}); }, AuFile(kAuEncodingLinear16, samples));
  for (HostOp op : {HostOp::kNewExportConverter, HostOp::kStreamWrite, HostOp::kDictGet})
    EXPECT_TRUE(failedOps_.count(op)) << minihost::HostOpName(op) << " was never failed";
}

// Through the host's float coder: the mu-law file decoded to 16 bits, each sample
// then v / 32768 as a big-endian float.
TEST_F(FaultSweep, ExportAsFloat) {
  const std::vector<uint8_t> decoded = reference::DecodeToBytes(DataOf(ReadFile(kUlawFile)));
  std::vector<uint8_t> floats;
  for (size_t i = 0; i + 1 < decoded.size(); i += 2) {
    const float v = static_cast<int16_t>(decoded[i] | (decoded[i + 1] << 8)) / 32768.0f;
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 3; b >= 0; --b) floats.push_back(static_cast<uint8_t>(bits >> (8 * b)));
  }
  Sweep([](minihost::Host& host) { return Export(host, {false, &minihost::Float32ClassId}); }, AuFile(6, floats));
  for (HostOp op : {HostOp::kFilterConvert, HostOp::kToCompressedFormat, HostOp::kFilterCheckFormat})
    EXPECT_TRUE(failedOps_.count(op)) << minihost::HostOpName(op) << " was never failed";
}

// A 24-bit file decoded by the host's codec and coded by its double coder, the 24-bit
// samples reaching it whole: each sample v / 2^23 as a big-endian double.
TEST_F(FaultSweep, ExportPcm24AsDouble) {
  const std::vector<uint8_t> data = WideData(Source::kPcm24);
  std::vector<uint8_t> doubles;
  for (size_t i = 0; i + 2 < data.size(); i += 3) {
    int32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    if (v >= 0x800000) v -= 0x1000000;
    const double d = v / 8388608.0;
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int b = 7; b >= 0; --b) doubles.push_back(static_cast<uint8_t>(bits >> (8 * b)));
  }
  Sweep(
      [](minihost::Host& host) {
        return Export(host, {false, &minihost::Float64ClassId}, Source::kPcm24);
      },
      AuFile(7, doubles));
  for (HostOp op : {HostOp::kFilterConvert, HostOp::kToUncompressedFormat, HostOp::kToCompressedFormat})
    EXPECT_TRUE(failedOps_.count(op)) << minihost::HostOpName(op) << " was never failed";
}

}  // namespace
