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
//      bit 4 the writer is first handed a null source and null options; bits 5-7
//      the probes at the end (the agent and the slots no export calls; the
//      support-file enumerator and DllGetClassObject; the stream counts);
//   1-2: the host call that fails, counted from this run's first (0: none);
//   3-6: what is done to "PrefFrameRate", "PrefNumChannels", "PrefBitsSample" and
//      "PrefCompressor": bits 0-1 leave it, put a value, put a wrong type or size,
//      remove it; bits 2-7 which value (the last of a table: the raw word of 7-10);
//   7-10: a raw value;
//   11-12: the probes' arguments;
// and the rest is the source file.
//
// Every run, failed or not, must leave the host's books balanced and the module
// unloadable. A run that succeeds without a fault having been injected must have
// written an AU file whose header says what was asked (encoding, rate, channels, the
// source's values for keys not given) and whose data is exactly as long as the header
// says.
//
// Bounds: a run's output stops at kMaxOutput bytes (a write past it fails with
// kOutputCapped, and the run is not checked further), and a libsndfile source that
// claims more than kMaxSourceBytes of samples is not run, so that an input costs a few
// milliseconds and megabytes however absurd its rates and channel counts. Sizes past
// what a file can declare are not capped: their refusal comes before any work.
#include <cstring>
#include <string>
#include <vector>

#include "au/au_format.h"
#include "frame/host_ref.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/harnesses.h"
#include "fuzz/module_host.h"
#include "host/qel_ids.h"
#include "minihost/minihost.h"
#include "minihost/services/value_dict.h"
#include "tests/support/host_books.h"

#if MINIHOST_HAVE_SNDFILE
#include "minihost/sndfile/sndfile_reader.h"
#endif

namespace {

constexpr QelResult kOutputCapped = static_cast<QelResult>(0x80047301u);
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
  uint8_t probes;
  uint32_t failCall;
  OptionEdit rate, channels, bits, compressor;
  uint32_t raw;
  uint8_t probeArgs[2];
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
  p.probes = static_cast<uint8_t>(c >> 5);
  p.failCall = in.Word16();
  p.rate = ReadEdit(in);
  p.channels = ReadEdit(in);
  p.bits = ReadEdit(in);
  p.compressor = ReadEdit(in);
  p.raw = in.Word32();
  p.probeArgs[0] = in.Byte();
  p.probeArgs[1] = in.Byte();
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

// ---- What a successful export must have written ------------------------------------------

// The source as its reader describes it; known is false where the harness cannot tell.
struct SourceShape {
  bool known = false;
  int32_t frameRate = 0;
  int32_t channels = 0;
  int32_t bits = 0;      // of the linear sound, decoded where coded
  int32_t encoding = 0;  // the AU encoding it keeps when passed through; 0 for linear
  ClassId compressor = NullId;
};

SourceShape AuSourceShape(const std::vector<uint8_t>& file) {
  SourceShape s;
  if (file.size() < 24) return s;
  const int32_t encoding = static_cast<int32_t>(LoadBigEndian32(file.data() + 12));
  s.frameRate = static_cast<int32_t>(LoadBigEndian32(file.data() + 16));
  s.channels = static_cast<int32_t>(LoadBigEndian32(file.data() + 20));
  s.known = true;
  switch (encoding) {
    case kAuEncodingLinear8: s.bits = 8; break;
    case kAuEncodingLinear16: s.bits = 16; break;
    case kAuEncodingMulaw8:
      s.bits = 16;
      s.encoding = encoding;
      s.compressor = UlawClassId;
      break;
    case kAuEncodingAlaw8:
      s.bits = 16;
      s.encoding = encoding;
      s.compressor = minihost::AlawClassId;
      break;
    case 4:
    case 5:
    case 6:
    case 7: {  // the host's wider linear and float codecs, decoded at their own width
      const ClassId wide[4] = {minihost::Pcm24ClassId, minihost::Pcm32ClassId, minihost::Float32ClassId,
                               minihost::Float64ClassId};
      const int32_t bits[4] = {24, 32, 32, 64};
      s.bits = bits[encoding - 4];
      s.encoding = encoding;
      s.compressor = wide[encoding - 4];
      break;
    }
    default: s.known = false;  // decoded, if at all, by a compressor this harness does not follow
  }
  return s;
}

// An option as the export converter reads it: its value, or found false for a key the
// options do not hold (the source's value is kept).
template <class T>
QelResult ReadBack(IQelValueDict* options, int32_t type, const char* key, T* value, bool* found) {
  *found = false;
  const QelResult r = options->Get(type, value, sizeof *value, key);
  if (r == minihost::ErrNoSuchKey) return kOk;
  if (r == kOk) *found = true;
  return r;
}

int32_t LinearEncoding(int32_t bits) {
  switch (bits) {
    case 8: return kAuEncodingLinear8;
    case 16: return kAuEncodingLinear16;
    case 24: return 4;
    case 32: return 5;
    default: return -1;
  }
}

int32_t CompressorEncoding(const ClassId& compressor) {
  if (compressor == UlawClassId) return kAuEncodingMulaw8;
  if (compressor == minihost::AlawClassId) return kAuEncodingAlaw8;
  if (compressor == minihost::Pcm24ClassId) return 4;
  if (compressor == minihost::Pcm32ClassId) return 5;
  if (compressor == minihost::Float32ClassId) return 6;
  if (compressor == minihost::Float64ClassId) return 7;
  return -1;
}

// What is wrong with the file a successful export wrote; empty when nothing is.
std::string CheckWrittenFile(const std::vector<uint8_t>& file, IQelValueDict* options, const SourceShape& source) {
  if (file.size() < 24) return "a successful export wrote " + std::to_string(file.size()) + " bytes, not an AU file";
  if (LoadBigEndian32(file.data()) != kAuMagic) return "a successful export wrote a file without the AU magic";
  const uint32_t offset = LoadBigEndian32(file.data() + 4);
  const uint32_t size = LoadBigEndian32(file.data() + 8);
  const int32_t encoding = static_cast<int32_t>(LoadBigEndian32(file.data() + 12));
  const int32_t rate = static_cast<int32_t>(LoadBigEndian32(file.data() + 16));
  const int32_t channels = static_cast<int32_t>(LoadBigEndian32(file.data() + 20));
  if (offset != 24) return "the header's data offset is " + std::to_string(offset);
  if (size != file.size() - 24)
    return "the header declares " + std::to_string(size) + " data bytes and the file holds " +
           std::to_string(file.size() - 24);

  int32_t wantRate = source.frameRate, wantChannels = source.channels, wantBits = source.bits;
  ClassId wantCompressor = source.compressor;
  bool rateFound = false, channelsFound = false, bitsFound = false, compressorFound = false;
  if (ReadBack(options, kDictInteger, "PrefFrameRate", &wantRate, &rateFound) ||
      ReadBack(options, kDictInteger, "PrefNumChannels", &wantChannels, &channelsFound) ||
      ReadBack(options, kDictInteger, "PrefBitsSample", &wantBits, &bitsFound) ||
      ReadBack(options, kDictId, "PrefCompressor", &wantCompressor, &compressorFound))
    return "the export succeeded with an option the converter cannot read";
  if (!source.known) return std::string();  // only the file's own consistency can be checked
  if (rate != wantRate) return "the header's rate is " + std::to_string(rate) + ", not " + std::to_string(wantRate);
  if (channels != wantChannels)
    return "the header's channel count is " + std::to_string(channels) + ", not " + std::to_string(wantChannels);
  const bool passedThrough = !IsNullId(source.compressor) && wantCompressor == source.compressor &&
                             wantRate == source.frameRate && wantChannels == source.channels;
  const int32_t wantEncoding = passedThrough              ? source.encoding
                               : IsNullId(wantCompressor) ? LinearEncoding(wantBits)
                                                          : CompressorEncoding(wantCompressor);
  if (encoding != wantEncoding)
    return "the header's encoding is " + std::to_string(encoding) + ", not " + std::to_string(wantEncoding);
  return std::string();
}

// ---- The run ------------------------------------------------------------------------------

struct Run {
  QelResult result = kOk;
  std::vector<uint8_t> written;
  HostRef<IQelValueDict> options;  // those the writer held at the end
  SourceShape source;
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
    run->source = AuSourceShape(file);
  }
  HostRef<IQelWriter> writer;
  if (QelResult r = host.Create(AuClassId, writer.Out())) return r;
  if (p.nullFirst &&
      (writer->SetSource(nullptr) != ErrBadParameter || writer->SetExportOptions(nullptr) != ErrBadParameter))
    return kOutputCapped - 1;  // noted as an impossible answer below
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

// ---- The module's other classes and slots ---------------------------------------------------

const InterfaceId* const kInterfaces[] = {
    &IID_IQelUnknown,
    &IID_IQelRegister,
    &IID_IQelAgent,
    &IID_IQelReader,
    &IID_IQelStreamReader,
    &IID_IQelWriter,
    &IID_IQelReceptorSoundStream,
    &IID_IQelReceptorSoundBuffer,
    &IID_IQelReceptorMediaInfo,
    &IID_IQelHxSupportFileEnumerator,
    &IID_IQelCompressionInfo,
    &IID_IQelSoundCompress,
    &IID_IQelSoundDecompress,
    &IID_IClassFactory,
    &IID_IQelByteStream,
};
const ClassId* const kClasses[] = {&AuClassId, &UlawClassId, &AuFileEnumClassId, &kUnknownId, &NullId};

template <size_t N, class T>
T Pick(T const (&table)[N], uint8_t choice) {
  return table[choice % N];
}

// An answer of success must come with an object, and any other with none.
std::string CheckHandedOut(const char* what, QelResult r, IQelUnknown* object) {
  if (r == kOk && object == nullptr) return std::string(what) + " succeeded and gave no object";
  if (r != kOk && object != nullptr) return std::string(what) + " failed and gave an object";
  return std::string();
}

// The AU class's agent asked for one of the interfaces, and what it gives asked again.
std::string ProbeAgent(minihost::Host& host, uint8_t choice) {
  HostRef<IQelAgent> agent;
  if (host.Create(AuClassId, agent.Out()) != kOk) return std::string();
  IQelUnknown* found = nullptr;
  const QelResult r = agent->QueryInterface(Pick(kInterfaces, choice), reinterpret_cast<void**>(&found));
  std::string problem = CheckHandedOut("the agent's QueryInterface", r, found);
  if (found != nullptr) {
    IQelUnknown* back = nullptr;
    const QelResult again = found->QueryInterface(&IID_IQelAgent, reinterpret_cast<void**>(&back));
    if (problem.empty()) problem = CheckHandedOut("QueryInterface back to the agent", again, back);
    if (back != nullptr) back->Release();
    found->Release();
  }
  return problem;
}

// The slots of the AU class no export calls: the reader's options and values, the
// writer's receptor kinds and values, the stream reader's reserved slots, the
// receptor's notices, and the reserved operations of the ulaw class.
std::string ProbeSlots(minihost::Host& host, uint8_t choice) {
  const int32_t n = static_cast<int8_t>(choice);
  std::string problem;
  auto note = [&problem](const std::string& what) {
    if (!what.empty()) problem += (problem.empty() ? "" : "; ") + what;
  };
  HostRef<IQelReader> reader;
  if (host.Create(AuClassId, reader.Out()) == kOk) {
    HostRef<IQelValueDict> options;
    const QelResult got = reader->GetImportOptions(options.Out());
    note(CheckHandedOut("GetImportOptions", got, options.get()));
    if (options) reader->SetImportOptions(options.get());
    options.Reset();
    const QelResult made = reader->NewDefaultImportOptions(options.Out());
    note(CheckHandedOut("NewDefaultImportOptions", made, options.get()));
    int32_t value = 0;
    char text[64];
    int32_t length = sizeof text;
    reader->GetIndexedValue(n, &value);
    reader->CheckPair(n, n >> 1);
    reader->GetSingleValue(&value);
    reader->GetIndexedText(n, text, &length);
    reader->SetSingleValue(n);
  }
  HostRef<IQelWriter> writer;
  if (host.Create(AuClassId, writer.Out()) == kOk) {
    int32_t count = 0;
    InterfaceId kind = NullId;
    if (writer->CountReceptorKinds(&count) != kOk || count != 1) note("the writer does not count one receptor kind");
    const QelResult r = writer->GetReceptorKind(n & 1, &kind);
    if ((n & 1) == 0 ? r != kOk || kind != IID_IQelReceptorSoundStream : r != ErrBadParameter)
      note("the writer's receptor kind " + std::to_string(n & 1) + " answered " + minihost::DescribeResult(r));
    int32_t value = 0;
    writer->GetIndexedValue(n, &value);
    writer->GetSingleValue(&value);  // no source: refused
  }
  HostRef<IQelStreamReader> streamReader;
  if (host.Create(AuClassId, streamReader.Out()) == kOk) {
    streamReader->ReservedPair8(n, 1);
    streamReader->ReservedPair9(n, 2);
    streamReader->ReservedTriple10(n, 3, 4);
    streamReader->ReservedPair11(n, 5);
  }
  HostRef<IQelReceptorSoundStream> receptor;
  if (host.Create(AuClassId, receptor.Out()) == kOk) {
    receptor->Notify(n);
    receptor->SetExtra(reader.get());
  }
  HostRef<IQelCompressionInfo> info;
  if (host.Create(UlawClassId, info.Out()) == kOk) info->ReservedOperation(n, 1, 2, 3);
  HostRef<IQelSoundCompress> compressor;
  if (host.Create(UlawClassId, compressor.Out()) == kOk) compressor->ReservedOperation(n, 1, 2, 3);
  return problem;
}

// The support-file enumerator's count and one of its paths.
std::string ProbeEnumerator(minihost::Host& host, uint8_t choice) {
  HostRef<IQelHxSupportFileEnumerator> files;
  if (host.Create(AuFileEnumClassId, files.Out()) != kOk) return std::string();
  int32_t count = -1;
  const QelResult counted = files->GetFileCount(&count);
  if (counted == kOk && count != 1) return "the enumerator counts " + std::to_string(count) + " support files";
  if (counted != kOk && count != 0) return "a failed GetFileCount left a count of " + std::to_string(count);
  char path[260];
  std::memset(path, 0x55, sizeof path);
  const QelResult r = files->GetFilePath(static_cast<int8_t>(choice), path);
  if (r == kOk && std::memchr(path, '\0', sizeof path) == nullptr) return "GetFilePath gave a path without its end";
  if (r == kOk && static_cast<int8_t>(choice) != 0) return "GetFilePath answered for index " + std::to_string(choice);
  return std::string();
}

// DllGetClassObject makes nothing and writes nothing, whatever it is asked.
std::string ProbeClassObject(minihost::Host& host, uint8_t choice) {
  void* out = &out;
  const QelResult r = host.GetClassObject(Pick(kClasses, choice), Pick(kInterfaces, choice >> 3), &out);
  if (r != ErrClassUnavailable) return "DllGetClassObject answered " + minihost::DescribeResult(r);
  if (out != &out) return "DllGetClassObject wrote its out-parameter";
  return std::string();
}

// The stream counts of an AU stream reader with a receptor or two attached.
std::string ProbeStreamCounts(minihost::Host& host, uint8_t choice) {
  HostRef<IQelStreamReader> reader;
  if (host.Create(AuClassId, reader.Out()) != kOk) return std::string();
  HostRef<IQelReceptorSoundStream> receptor;
  if (host.Create(AuClassId, receptor.Out()) != kOk) return std::string();
  int32_t attached = 0;
  for (int i = 0; i < (choice & 3); ++i) {
    const InterfaceId& kind = i == 1 ? IID_IQelReceptorMediaInfo : IID_IQelReceptorSoundStream;
    if (reader->AddReceptor(i == 2 ? nullptr : receptor.get(), &kind) == kOk) ++attached;
  }
  int32_t count = -1;
  if (reader->CountStreams(&count) == kOk && count != attached)
    return "CountStreams answered " + std::to_string(count) + " with " + std::to_string(attached) + " attached";
  // Every index below the count names a stream (negative ones too, in a signed comparison).
  const int32_t index = static_cast<int8_t>(choice) >> 2;
  const QelResult r = reader->GetStreamInfo(index, nullptr);
  if ((r == ErrNoSuchStream) == (index < attached))
    return "GetStreamInfo(" + std::to_string(index) + ") answered " + minihost::DescribeResult(r);
  return std::string();
}

std::string Probe(minihost::Host& host, const Plan& p) {
  std::string problem;
  auto note = [&problem](const std::string& what) {
    if (!what.empty()) problem += (problem.empty() ? "" : "; ") + what;
  };
  if (p.probes & 1) {
    note(ProbeAgent(host, p.probeArgs[0]));
    note(ProbeSlots(host, p.probeArgs[1]));
  }
  if (p.probes & 2) {
    note(ProbeEnumerator(host, p.probeArgs[1]));
    note(ProbeClassObject(host, p.probeArgs[0]));
  }
  if (p.probes & 4) note(ProbeStreamCounts(host, p.probeArgs[1]));
  return problem;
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
    note(Probe(host, plan));
    faults.failCall = 0;
    faults.failWritesFrom = -1;
    faults.streamFailure = minihost::ErrFileIo;
    if (run.result == kOutputCapped - 1) note("the writer took a null source or null options");
    if (run.result == kOk && !run.skipped && !faults.injected.happened)
      note(CheckWrittenFile(run.written, run.options.get(), run.source));
  }
  note(books::Unbalanced(host, before));
  return problem;
}
