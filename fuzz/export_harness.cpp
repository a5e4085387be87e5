// Export harness: a whole export through minihost with the real module, as
// `minihost export` makes one. The source is an AU file read by the module's AU reader
// from a memory item, or a file libsndfile reads from memory (WAV, AIFF or any other
// it knows) behind the host's reader; the AU writer takes it with SetSource, gets
// export options with SetExportOptions and writes with WriteToMediaItem (a memory
// item) or WriteToStream (a memory stream). Control bytes come first:
//   0: bit 0 the source (AU reader, libsndfile reader); bit 1 WriteToStream instead
//      of WriteToMediaItem; bit 2 the options start empty instead of from the
//      writer's defaults; bit 3 SetExportOptions is never called (the writer keeps
//      its own options, which the edits below then change through GetExportOptions);
//      bit 4 the writer is first handed a null source and null options; bits 5-7 are
//      not read;
//   1-2: the host call that fails, counted from this run's first (0: none);
//   3-6: what is done to "PrefFrameRate", "PrefNumChannels", "PrefBitsSample" and
//      "PrefCompressor": bits 0-1 leave it, put a value, put a wrong type or size,
//      remove it; bits 2-7 which value (the last of a table: the raw word of 7-10);
//   7-10: a raw value;
//   11-12: not read;
// and the rest is the source file. The bytes not read keep the layout of the
// committed corpus.
//
// Every run, failed or not, must leave the host's books balanced and the module
// unloadable. A run that succeeds without a fault having been injected must have
// written the file the export oracle (tests/support/au_export_oracle.h) works out.
//
// Bounds: a run's output stops at kMaxOutput bytes (a write past it fails with
// kOutputCapped, and the run is not checked further), and a libsndfile source that
// claims more than kMaxSourceBytes of samples is not run, so that an input costs a few
// milliseconds and megabytes however absurd its rates and channel counts. Sizes past
// what a file can declare are not capped: their refusal comes before any work.
#include <cstring>
#include <string>
#include <vector>

#include "frame/host_ref.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/harnesses.h"
#include "fuzz/module_host.h"
#include "host/qel_ids.h"
#include "minihost/minihost.h"
#include "minihost/services/value_dict.h"
#include "tests/support/au_export_oracle.h"
#include "tests/support/host_books.h"

#if MINIHOST_HAVE_SNDFILE
#include "minihost/sndfile/sndfile_reader.h"
#endif

namespace {

constexpr QelResult kOutputCapped = static_cast<QelResult>(0x80047301u);
// A result no step of an export gives: the writer took a null source or null options.
constexpr QelResult kNullTaken = static_cast<QelResult>(0x80047300u);
constexpr int64_t kMaxOutput = 1 << 20;
constexpr int32_t kMaxSourceBytes = 4 << 20;

constexpr ClassId kUnknownId = {0x0badc0de, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// ---- The options ----------------------------------------------------------------------

enum class Edit { kLeave, kPut, kPutWrongType, kRemove };

struct OptionEdit {
  Edit edit;
  uint32_t choice;  // bits 2-7 of its control byte
};

struct Plan {
  bool sndfileSource;
  bool toStream;
  bool emptyOptions;
  bool keepWriterOptions;
  bool nullFirst;
  uint32_t failCall;
  OptionEdit rate, channels, bits, compressor;
  uint32_t raw;
};

OptionEdit ReadEdit(FuzzInput& in) {
  const uint8_t c = in.Byte();
  return {static_cast<Edit>(c & 3), static_cast<uint32_t>(c >> 2)};
}

Plan ReadPlan(FuzzInput& in) {
  Plan p{};
  const uint8_t c = in.Byte();
  p.sndfileSource = (c & 1) != 0;
  p.toStream = (c & 2) != 0;
  p.emptyOptions = (c & 4) != 0;
  p.keepWriterOptions = (c & 8) != 0;
  p.nullFirst = (c & 0x10) != 0;
  p.failCall = in.Word16();
  p.rate = ReadEdit(in);
  p.channels = ReadEdit(in);
  p.bits = ReadEdit(in);
  p.compressor = ReadEdit(in);
  p.raw = in.Word32();
  for (int unread = 0; unread < 2; ++unread) in.Byte();
  return p;
}

// Integers worth asking for: usual ones, edges of what the host accepts, and nonsense.
constexpr int32_t kRates[] = {8000, 44100, 1, 2, 70000, 1000000, 0, -1, INT32_MAX, INT32_MIN, 11025, 48000, 7999, 3};
constexpr int32_t kChannels[] = {1, 2, 0, -1, 3, 6, 255, 1024, 1025, 65535, 65536, INT32_MAX, INT32_MIN};
constexpr int32_t kBits[] = {8, 16, 0, 12, 24, 32, -8, 1, 64, 4, 15, 17, INT32_MAX, INT32_MIN};
const ClassId kCompressors[] = {UlawClassId,
                                minihost::AlawClassId,
                                NullId,
                                AuClassId,
                                kUnknownId,
                                SoundServicesClassId,
                                AuFileEnumClassId,
                                minihost::Pcm24ClassId,
                                minihost::Pcm32ClassId,
                                minihost::Float32ClassId,
                                minihost::Float64ClassId};

template <size_t N>
int32_t ChooseInteger(const int32_t (&table)[N], const OptionEdit& e, uint32_t raw) {
  return e.choice < N ? table[e.choice % N] : e.choice == N ? static_cast<int32_t>(raw) : table[e.choice % N];
}

ClassId ChooseId(const OptionEdit& e, uint32_t raw) {
  constexpr size_t n = sizeof kCompressors / sizeof kCompressors[0];
  if (e.choice != n) return kCompressors[e.choice % n];
  ClassId id = kUnknownId;  // the raw word makes a nearby id
  id.data1 = raw;
  return id;
}

// A value of the wrong type, or of the right type and the wrong size; the choice picks which.
QelResult PutWrongType(IQelValueDict* options, const char* key, bool integerKey, uint32_t choice) {
  static const char kText[] = "44100";
  const uint8_t bytes[4] = {0x40, 0x1f, 0, 0};  // 8000, cut to three bytes where bytes are put
  switch (choice % 4) {
    case 0: return options->Put(kDictString, kText, 0, key);
    case 1: return options->Put(kDictBytes, bytes, 3, key);
    case 2:
      return integerKey ? options->Put(kDictId, &UlawClassId, 16, key) : options->Put(kDictInteger, bytes, 4, key);
    default:
      return integerKey ? options->Put(kDictInteger, bytes, 2, key) : options->Put(kDictId, &UlawClassId, 4, key);
  }
}

QelResult ApplyIntegerEdit(IQelValueDict* options, const char* key, const OptionEdit& e, int32_t value) {
  switch (e.edit) {
    case Edit::kPut: return options->Put(kDictInteger, &value, sizeof value, key);
    case Edit::kPutWrongType: return PutWrongType(options, key, true, e.choice);
    case Edit::kRemove: return options->Remove(key);
    case Edit::kLeave: break;
  }
  return kOk;
}

QelResult ApplyEdits(IQelValueDict* options, const Plan& p) {
  if (QelResult r = ApplyIntegerEdit(options, "PrefFrameRate", p.rate, ChooseInteger(kRates, p.rate, p.raw))) return r;
  if (QelResult r =
          ApplyIntegerEdit(options, "PrefNumChannels", p.channels, ChooseInteger(kChannels, p.channels, p.raw)))
    return r;
  if (QelResult r = ApplyIntegerEdit(options, "PrefBitsSample", p.bits, ChooseInteger(kBits, p.bits, p.raw))) return r;
  switch (p.compressor.edit) {
    case Edit::kPut: {
      const ClassId id = ChooseId(p.compressor, p.raw);
      return options->Put(kDictId, &id, sizeof id, "PrefCompressor");
    }
    case Edit::kPutWrongType: return PutWrongType(options, "PrefCompressor", false, p.compressor.choice);
    case Edit::kRemove: return options->Remove("PrefCompressor");
    case Edit::kLeave: break;
  }
  return kOk;
}

// ---- The run ------------------------------------------------------------------------------

struct Run {
  QelResult result = kOk;
  std::vector<uint8_t> written;
  HostRef<IQelValueDict> options;  // those the writer held at the end
  oracle::SourceShape source;
  bool skipped = false;  // the source is bigger than a run may be
};

QelResult OpenAuSource(minihost::Host& host, const std::vector<uint8_t>& file, HostRef<IQelReader>* reader) {
  if (QelResult r = host.Create(AuClassId, reader->Out())) return r;
  HostRef<IQelMediaItem> item;
  if (QelResult r = host.NewMemoryItem(file.data(), file.size(), item.Out())) return r;
  return (*reader)->SetMediaItem(item.get());
}

QelResult OpenSndfileSource(minihost::Host& host, const std::vector<uint8_t>& file, HostRef<IQelReader>* reader,
                            Run* run) {
#if MINIHOST_HAVE_SNDFILE
  minihost::SndfileReader* made = nullptr;
  std::string error;
  if (QelResult r = minihost::SndfileReader::CreateFromMemory(host.Context(), file, &made, &error)) return r;
  *reader = HostRef<IQelReader>(made);
  const minihost::SndfileInfo& info = made->info();
  run->skipped = info.DataSize() > kMaxSourceBytes;
  run->source.known = true;
  run->source.frameRate = info.frameRate;
  run->source.channels = info.channels;
  run->source.bits = info.bitsPerSample;
  return kOk;
#else
  (void)host, (void)file, (void)reader;
  run->skipped = true;  // this build reads no such file
  return kOk;
#endif
}

// The writer's options as the plan has them: its own, changed in place, or a new
// dictionary (empty, or the writer's defaults) changed and handed over.
QelResult SetOptions(IQelWriter* writer, const Plan& p, HostRef<IQelValueDict>* options) {
  if (p.keepWriterOptions) {
    if (QelResult r = writer->GetExportOptions(options->Out())) return r;
    return ApplyEdits(options->get(), p);
  }
  if (p.emptyOptions) {
    if (QelResult r = ModuleHost().NewDict(options->Out())) return r;
  } else if (QelResult r = writer->NewDefaultExportOptions(options->Out())) {
    return r;
  }
  if (QelResult r = ApplyEdits(options->get(), p)) return r;
  return writer->SetExportOptions(options->get());
}

QelResult Export(minihost::Host& host, const Plan& p, const std::vector<uint8_t>& file, Run* run) {
  HostRef<IQelReader> source;
  if (p.sndfileSource) {
    if (QelResult r = OpenSndfileSource(host, file, &source, run)) return r;
    if (run->skipped) return kOk;
  } else {
    if (QelResult r = OpenAuSource(host, file, &source)) return r;
    run->source = oracle::AuSourceShape(file);
  }
  HostRef<IQelWriter> writer;
  if (QelResult r = host.Create(AuClassId, writer.Out())) return r;
  if (p.nullFirst &&
      (writer->SetSource(nullptr) != ErrBadParameter || writer->SetExportOptions(nullptr) != ErrBadParameter))
    return kNullTaken;
  if (QelResult r = writer->SetSource(source.get())) return r;
  HostRef<IQelValueDict> options;
  if (QelResult r = SetOptions(writer.get(), p, &options)) return r;
  if (QelResult r = writer->GetExportOptions(run->options.Out())) return r;

  if (p.toStream) {
    HostRef<IQelByteStream> target;
    if (QelResult r = host.NewMemoryStream(target.Out())) return r;
    const QelResult r = writer->WriteToStream(target.get());
    if (const std::vector<uint8_t>* bytes = minihost::Host::MemoryStreamBytes(target.get())) run->written = *bytes;
    return r;
  }
  HostRef<IQelMediaItem> item;
  if (QelResult r = host.NewMemoryItem(nullptr, 0, item.Out())) return r;
  const QelResult r = writer->WriteToMediaItem(item.get());
  if (const std::vector<uint8_t>* bytes = minihost::Host::MemoryItemBytes(item.get())) run->written = *bytes;
  return r;
}

}  // namespace

std::string FuzzExport(const uint8_t* data, size_t size) {
  minihost::Host& host = ModuleHost();
  FuzzInput in(data, size);
  const Plan plan = ReadPlan(in);
  const std::vector<uint8_t> file = in.Rest();

  const minihost::HostStats before = host.Stats();
  minihost::FaultPlan& faults = host.Faults();
  faults.injected = {};
  faults.failCall = plan.failCall != 0 ? before.calls + plan.failCall : 0;
  faults.failWritesFrom = kMaxOutput;
  faults.streamFailure = kOutputCapped;

  std::string problem;
  auto note = [&problem](const std::string& what) {
    if (!what.empty()) problem += (problem.empty() ? "" : "; ") + what;
  };
  {
    Run run;
    run.result = Export(host, plan, file, &run);
    faults.failCall = 0;
    faults.failWritesFrom = -1;
    faults.streamFailure = minihost::ErrFileIo;
    if (run.result == kNullTaken) note("the writer took a null source or null options");
    if (run.result == kOk && !run.skipped && !faults.injected.happened)
      note(oracle::CheckWrittenFile(run.written, run.options.get(), run.source));
  }
  note(books::Unbalanced(host, before));
  return problem;
}
