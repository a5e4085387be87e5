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

#include <cstdio>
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

// Calls whose failure the caller goes past by design: the results of Close, Flush and
// of the releases of memory are not looked at, and a refused AllocHandle is asked
// again for half the size.
bool IgnoredByDesign(HostOp op) {
  return op == HostOp::kStreamClose || op == HostOp::kStreamFlush || op == HostOp::kFree ||
         op == HostOp::kFreeHandle || op == HostOp::kUnlockHandle || op == HostOp::kAllocHandle;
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
  Sweep([](minihost::Host& host) { return RunResult{host.LoadModule(QEL_MODULE_PATH), {}}; }, {},
        /*loadFirst=*/false);
  // The class list, the registrar's entries and their values all come from the host.
  for (HostOp op : {HostOp::kAlloc, HostOp::kRegistrarAddEntry, HostOp::kDictPut, HostOp::kQueryInterface})
    EXPECT_TRUE(failedOps_.count(op)) << minihost::HostOpName(op) << " was never failed";
}

// ---- Import -------------------------------------------------------------------------------

struct ImportCase {
  const char* name;
  bool buffer;
  Delivery delivery;
  bool mediaInfo;
};

// An AU reader on a media item of the file, into a receptor of the host.
RunResult Import(minihost::Host& host, const ImportCase& c, uint32_t receptorFault) {
  HostRef<IQelReader> reader;
  if (QelResult r = host.Create(AuClassId, reader.Out())) return {r, {}};
  HostRef<IQelMediaItem> item;
  if (QelResult r = host.NewItemForPath(kUlawFile, item.Out())) return {r, {}};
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

std::vector<uint8_t> ExpectedImport(Delivery d) {
  const std::vector<uint8_t> file = ReadFile(kUlawFile);
  if (d == Delivery::kWholeFile) return file;
  if (d == Delivery::kData) return DataOf(file);
  return reference::DecodeToBytes(DataOf(file));
}

class ImportSweep : public FaultSweep, public testing::WithParamInterface<ImportCase> {};

TEST_P(ImportSweep, EveryHostCallFails) {
  const ImportCase c = GetParam();
  Sweep([&c](minihost::Host& host) { return Import(host, c, 0); }, ExpectedImport(c.delivery));
  for (HostOp op : {HostOp::kOpenItemForReading, HostOp::kStreamRead, HostOp::kNewSoundStream, HostOp::kAlloc})
    EXPECT_TRUE(failedOps_.count(op)) << minihost::HostOpName(op) << " was never failed";
}

// Each of the receptor's own calls fails in turn, k = 1, 2, ... until none is left.
TEST_P(ImportSweep, EveryReceptorCallFails) {
  const ImportCase c = GetParam();
  const std::vector<uint8_t> expected = ExpectedImport(c.delivery);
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
};

INSTANTIATE_TEST_SUITE_P(KindsAndDeliveries, ImportSweep, testing::ValuesIn(kImportCases),
                         [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// ---- Export ---------------------------------------------------------------------------------

// The AU writer exporting an AU reader's sound of the mu-law file into a media item of
// a new file; options16 asks for linear 16-bit sound instead of the default mu-law.
RunResult Export(minihost::Host& host, bool options16) {
  std::remove(kExportFile);
  RunResult out;
  {
    HostRef<IQelWriter> writer;
    if (QelResult r = host.Create(AuClassId, writer.Out())) return {r, {}};
    if (options16) {
      HostRef<IQelValueDict> options;
      if (QelResult r = writer->GetExportOptions(options.Out())) return {r, {}};
      const int32_t bits = 16;
      if (QelResult r = options->Put(kDictInteger, &bits, 4, "PrefBitsSample")) return {r, {}};
      if (QelResult r = options->Put(kDictId, &NullId, 16, "PrefCompressor")) return {r, {}};
    }
    HostRef<IQelReader> source;
    if (QelResult r = host.Create(AuClassId, source.Out())) return {r, {}};
    HostRef<IQelMediaItem> sourceItem;
    if (QelResult r = host.NewItemForPath(kUlawFile, sourceItem.Out())) return {r, {}};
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
  std::vector<uint8_t> file(24);
  const uint32_t words[6] = {kAuMagic, 24, static_cast<uint32_t>(data.size()), encoding, 8000, 1};
  for (int i = 0; i < 6; ++i) StoreBigEndian32(file.data() + 4 * i, words[i]);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

TEST_F(FaultSweep, ExportWithDefaultOptions) {
  // Mu-law at 8000 frames per second, one channel: the source's data as it is.
  Sweep([](minihost::Host& host) { return Export(host, false); },
        AuFile(kAuEncodingMulaw8, DataOf(ReadFile(kUlawFile))));
  for (HostOp op : {HostOp::kOpenItemForWriting, HostOp::kStreamWrite, HostOp::kNewExportConverter,
                    HostOp::kAllocHandle, HostOp::kLockHandle})
    EXPECT_TRUE(failedOps_.count(op)) << minihost::HostOpName(op) << " was never failed";
}

TEST_F(FaultSweep, ExportAs16Bit) {
  std::vector<uint8_t> samples = reference::DecodeToBytes(DataOf(ReadFile(kUlawFile)));
  for (size_t i = 0; i + 1 < samples.size(); i += 2) std::swap(samples[i], samples[i + 1]);  // big-endian in the file
  Sweep([](minihost::Host& host) { return Export(host, true); }, AuFile(kAuEncodingLinear16, samples));
  for (HostOp op : {HostOp::kNewExportConverter, HostOp::kStreamWrite, HostOp::kDictGet})
    EXPECT_TRUE(failedOps_.count(op)) << minihost::HostOpName(op) << " was never failed";
}

}  // namespace
