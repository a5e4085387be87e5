// export IN OUT.au [--rate HZ|keep] [--channels N|keep] [--bits N] [--compressor NAME]
// [--input TYPE,RATE,CHANNELS] [--type au|wav|ul|al|sln...]: the module's AU writer exports the
// sound of IN, read by the host's raw reader for headerless linear samples, by the
// module's own AU reader when IN is an AU file or headerless G.711 (behind a header the
// host makes), and by the host's libsndfile reader otherwise. Options not given keep the
// writer's defaults: its default export options with the given keys replaced. OUT.ul
// and OUT.al get the AU file's data alone: headerless G.711; OUT.sln its 16-bit
// samples little-endian; OUT.wav the same sound in a WAV file.
#include <cctype>
#include <cmath>
#include <functional>

#include "cli/base/progress.h"
#include "cli/base/usage_error.h"
#include "cli/batch/batch_runner.h"
#include "cli/export/export_args.h"
#include "cli/export/export_encoding.h"
#include "cli/export/resample_quality.h"
#include "cli/files/output_file.h"
#include "cli/files/output_naming.h"
#include "cli/session/au_input.h"
#include "cli/session/compressor_names.h"
#include "cli/session/session.h"
#include "minihost/convert/export_converter.h"
#include "minihost/convert/export_request.h"
#include "minihost/convert/pcm_stream.h"
#include "minihost/convert/soxr_library.h"
#include "minihost/format/au_file_format.h"
#include "minihost/format/au_wav_layout.h"
#include "minihost/host_context.h"
#include "minihost/host_results.h"
#include "minihost/readers/raw_reader.h"
#include "minihost/run_observer.h"

#if MINIHOST_HAVE_SNDFILE
#include "minihost/sndfile/sndfile_reader.h"
#endif

namespace {

struct Source {
  HostRef<IQelReader> reader;
  int32_t frameRate = 0;
  int32_t channels = 0;
  // Tells what the input's decoder wrote to stderr since it was last asked, as the
  // program's own warnings naming the input; nothing for a reader whose decoder is quiet.
  std::function<void()> tellDecoderLines = [] {};
  // Why the input's decoder stopped before the frames it was opened with; empty where
  // it did not (or the reader has no decoder of its own).
  std::function<std::string()> decodingStopped = [] { return std::string(); };
  int32_t bits = 16;  // of the linear samples it is read as (a G.711 source's are 16)
};

// An input that holds less than it promises, or no sound at all, is converted as far
// as it goes with one warning that says what was missing, as sox and ffmpeg convert
// it; --strict refuses it instead, before the output is made.
void WarnOrRefuseDamaged(Session& session, const std::string& in, const std::string& what) {
  if (session.options().strict)
    throw CommandError(in, what + " (--strict refuses a damaged or empty input)", ErrEndOfData);
  session.Warn(in, what);
}

Source OpenAuSource(Session& session, const std::string& in) {
  const AuInput input = InspectAuFile(session, in);
  // A file cut short has had its warning; one that holds no data at all has its own.
  if (input.dataBytes == 0 && input.uncountedBytes == 0 && !input.Truncated())
    WarnOrRefuseDamaged(session, in, "holds no sound: 0 bytes of data");
  Source source;
  source.reader = session.NewAu<IQelReader>();
  source.frameRate = input.format.iFrameRate;
  source.channels = input.format.iNumChannels;
  // Linear and float encodings are read at their width, the coded ones (G.711, G.72x)
  // as 16-bit samples.
  const minihost::AuEncoding* encoding = minihost::FindAuEncoding(input.encoding);
  if (encoding != nullptr &&
      (encoding->kind == minihost::AuSampleKind::kLinear || encoding->kind == minihost::AuSampleKind::kFloat))
    source.bits = static_cast<int32_t>(encoding->bitsPerSample);
  HostRef<IQelMediaItem> item = session.ItemFor(in);
  Check(source.reader->SetMediaItem(item.get()), in, "the reader refused the file");
  return source;
}

Source OpenOtherSource(Session& session, const std::string& in, Progress& progress) {
#if MINIHOST_HAVE_SNDFILE
  minihost::SndfileReader* reader = nullptr;
  std::string error;
  const QelResult r = minihost::SndfileReader::Create(session.context(), session.Input(in).file, &reader, &error);
  if (Failed(r)) throw CommandError(in, error, r);
  Source source;
  source.reader = HostRef<IQelReader>(reader);
  const minihost::SndfileInfo& info = reader->info();
  source.frameRate = info.frameRate;
  source.channels = info.channels;
  source.bits = info.bitsPerSample;
  // A damaged file has its one warning, which gives the decoder's first line as its
  // reason; what the decoder says after that, resyncing as it goes, is not told.
  const bool damaged = !info.damage.empty();
  source.tellDecoderLines = [&session, in, reader, damaged] {
    for (const std::string& line : reader->decoderLines().TakeUntold())
      if (!damaged) session.Warn(in, "the decoder said: " + line);
  };
  source.decodingStopped = [reader] { return reader->decoderLines().stopped; };
  if (!info.damage.empty())
    WarnOrRefuseDamaged(session, in, info.damage);
  else if (info.frames == 0)
    WarnOrRefuseDamaged(session, in, "holds no sound: 0 frames");
  source.tellDecoderLines();
  progress.SetTotal(static_cast<uint64_t>(info.DataSize()));
  reader->SetReadObserver([&progress](uint32_t count) { progress.Advance(count); });
  return source;
#else
  (void)session;
  (void)progress;
  throw CommandError(in,
                     "not an AU file, and this build reads no other kind (it was built without libsndfile); "
                     "for headerless samples give --input TYPE,RATE,CHANNELS",
                     ErrFormatNotSupported);
#endif
}

Source OpenRawSource(Session& session, const std::string& in, const minihost::RawSoundShape& shape) {
  minihost::RawReader* reader = nullptr;
  Check(minihost::RawReader::Create(session.context(), session.Input(in).file, shape, &reader), in,
        "cannot read the raw samples");
  Source source;
  source.reader = HostRef<IQelReader>(reader);
  source.frameRate = shape.frameRate;
  source.channels = shape.channels;
  source.bits = minihost::BitsOf(shape.coding);
  return source;
}

// What the host tells of one export, attached to its context for as long as the export
// runs and no longer. AU and raw input is read through the host's file streams: the
// share of the input file read so far is the progress (a libsndfile reader reports its
// own).
class ExportRun : public minihost::RunTally {
 public:
  ExportRun(Session& session, const std::string& in, Progress& progress) : session_(session), progress_(progress) {
    // The bytes of the file itself: a header the host puts in front of headerless sound
    // is not read from it.
    progress.SetTotal(static_cast<uint64_t>(session.Input(in).file->size()));
    session.context().AttachRunObserver(this);
  }
  ~ExportRun() override { session_.context().AttachRunObserver(nullptr); }
  ExportRun(const ExportRun&) = delete;
  ExportRun& operator=(const ExportRun&) = delete;

  void BytesRead(uint64_t count) override {
    RunTally::BytesRead(count);
    progress_.Advance(count);
  }

 private:
  Session& session_;
  Progress& progress_;
};

// An AU file by its magic, or by its name: a file named .au is read as AU or refused,
// never taken by libsndfile for headerless data.
bool IsAuInput(Session& session, const std::string& path) {
  if (HasAuMagic(*session.Input(path).file)) return true;
  if (path.size() < 3) return false;
  std::string tail = path.substr(path.size() - 3);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".au";
}

void PutInteger(IQelValueDict* options, const char* key, int32_t value, const std::string& out) {
  Check(options->Put(kDictInteger, &value, sizeof value, key), out, std::string("cannot set ") + key);
}

void PutShape(IQelValueDict* options, const char* key, const ShapeChoice& choice, int32_t sourceValue,
              const std::string& out) {
  switch (choice.kind) {
    case ShapeChoice::Kind::kWriterDefault: return;
    case ShapeChoice::Kind::kKeep: return PutInteger(options, key, sourceValue, out);
    case ShapeChoice::Kind::kValue: return PutInteger(options, key, choice.value, out);
  }
}

// The writer's defaults with the given keys replaced.
HostRef<IQelValueDict> ExportOptions(IQelWriter* writer, const ExportArgs& args, const Source& source,
                                     const std::string& out) {
  HostRef<IQelValueDict> options;
  Check(writer->NewDefaultExportOptions(options.Out()), out, "the writer gave no export options");
  PutShape(options.get(), minihost::kPrefFrameRateKey, args.rate, source.frameRate, out);
  PutShape(options.get(), minihost::kPrefNumChannelsKey, args.channels, source.channels, out);
  if (const ExportEncoding* encoding = ChooseExportEncoding(args.bits, args.compressor, args.encoding)) {
    PutInteger(options.get(), minihost::kPrefBitsSampleKey, encoding->bits, out);
    Check(options->Put(kDictId, &encoding->compressorId, sizeof encoding->compressorId, minihost::kPrefCompressorKey),
          out, "cannot set PrefCompressor");
  }
  if (args.dither) PutInteger(options.get(), minihost::kDitherKey, 1, out);
  // Levels in whole millionths of a dB, as the converter reads them.
  const auto levelUnits = [](double db) { return static_cast<int32_t>(std::lround(db * minihost::kLevelUnitsPerDb)); };
  if (args.gainGiven) PutInteger(options.get(), minihost::kGainKey, levelUnits(args.gainDb), out);
  if (args.normalize) PutInteger(options.get(), minihost::kNormKey, levelUnits(args.normDb), out);
  if (!args.quality.empty())
    PutInteger(options.get(), minihost::kResampleQualityKey, static_cast<int32_t>(ResampleQualityNamed(args.quality)),
               out);
  return options;
}

std::string Channels(int32_t count) { return std::to_string(count) + (count == 1 ? " channel" : " channels"); }

std::string Mebibytes(int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

// What the options ask, with the source's own rate, channels and width where they ask
// none, as the converter reads them; false where they cannot be read, which the writer
// refuses.
bool ReadRequest(IQelValueDict* options, const Source& source, minihost::ExportRequest* request) {
  request->frameRate = source.frameRate;
  request->channels = source.channels;
  request->bits = source.bits;
  return !Failed(minihost::ReadExportRequest(options, request));
}

// A rate conversion the host cannot make is refused before anything is written, as the
// host's converter would refuse it: without libsoxr none, with it none beyond the
// resampler's largest factor, nor one whose memory (which grows with the ratio and the
// channels) is beyond its budget, each with its figures. A request the host refuses
// for another reason is the writer's to refuse.
void CheckRateConversionAvailable(IQelValueDict* options, const Source& source, const std::string& in) {
  minihost::ExportRequest request;
  if (!ReadRequest(options, source, &request)) return;
  minihost::ExportRefusal refusal;
  // As the converter judges it: linear output is as wide as asked, coded output as the
  // source (the host's linear codecs are fed the source's own samples where they are
  // wider than 16 bits, every other compressor 16-bit samples).
  const bool wide = source.bits > 16 || (IsNullId(request.compressor) && request.bits > 16);
  const QelResult r = minihost::CheckExportRequest(source.frameRate, source.channels, request, &refusal, wide);
  const std::string rates =
      "converting " + std::to_string(source.frameRate) + " Hz to " + std::to_string(request.frameRate) + " Hz";
  if (r == ErrOutOfMemory)
    throw CommandError(in,
                       "out of memory: " + rates + " at " + Channels(refusal.channels) + " needs " +
                           Mebibytes(refusal.memoryNeed) + " of memory for the resampler, more than " +
                           refusal.memoryLimit + " leaves the process (" +
                           std::to_string(refusal.memoryHeadroom >> 20) + " MiB)",
                       r);
  if (r == minihost::ErrResamplerMemory)
    throw CommandError(in,
                       rates + " at " + Channels(refusal.channels) + " needs " + Mebibytes(refusal.memoryNeed) +
                           " of memory for the resampler, beyond its budget of " + Mebibytes(refusal.memoryBudget) +
                           "; ask for fewer channels or a nearer rate",
                       r);
  if (r == minihost::ErrRateRatio)
    throw CommandError(in,
                       rates + " is beyond the resampler: it converts frame rates by a factor of at most " +
                           std::to_string(refusal.maxRatio) + ", up or down",
                       r);
  if (r == minihost::ErrNoRateConversion)
    throw CommandError(in, rates + " needs libsoxr, which this build does not have; give --rate keep to keep the rate",
                       r);
}

// "8000 Hz, 2 channels to 8000 Hz, 1 channel, 8-bit ulaw": what the export was asked, for
// a refusal that does not say which part it could not do.
std::string DescribeRequest(Session& session, IQelValueDict* options, const Source& source) {
  auto integer = [options](const char* key) {
    int32_t value = 0;
    return Failed(options->Get(kDictInteger, &value, sizeof value, key)) ? std::string("?") : std::to_string(value);
  };
  ClassId compressor = NullId;
  const bool named = !Failed(options->Get(kDictId, &compressor, sizeof compressor, minihost::kPrefCompressorKey));
  const std::string channels = integer(minihost::kPrefNumChannelsKey);
  return std::to_string(source.frameRate) + " Hz, " + std::to_string(source.channels) +
         (source.channels == 1 ? " channel" : " channels") + " to " + integer(minihost::kPrefFrameRateKey) + " Hz, " +
         channels + (channels == "1" ? " channel, " : " channels, ") + integer(minihost::kPrefBitsSampleKey) + "-bit " +
         (!named                 ? std::string("?")
          : IsNullId(compressor) ? std::string("linear")
                                 : CompressorName(session, compressor)) +
         (source.channels > minihost::PcmStream::kMaxChannels
              ? "; the host converts sound of at most " + std::to_string(minihost::PcmStream::kMaxChannels) +
                    " channels"
              : "");
}

// systemError: errno's value for a failed write to the output, 0 when none failed.
[[noreturn]] void ThrowExportFailure(QelResult r, const std::string& in, const OutputFile& file, int systemError,
                                     const std::string& request) {
  const std::string& out = file.target();
  if (systemError != 0) file.ThrowWriteFailure(systemError);
  if (r == minihost::ErrFileIo) throw CommandError(out, "writing the file failed", r);
  if (r == minihost::ErrNoRateConversion)
    throw CommandError(in, "the frame rate cannot be converted: this build has no libsoxr", r);
  if (r == minihost::ErrRateRatio) throw CommandError(in, "the frame rate cannot be converted as asked", r);
  if (r == ErrOutOfMemory) {
#if MINIHOST_HAVE_SOXR
    const std::string shortage = minihost::SoxrLoadShortage();  // the resampler's library, where it was that
#else
    const std::string shortage;
#endif
    throw CommandError(in, shortage.empty() ? "out of memory" : shortage, r);
  }
  if (r == minihost::ErrResamplerMemory)
    throw CommandError(in, "the frame rate cannot be converted within the resampler's memory budget", r);
  if (r == minihost::ErrSourceEndedEarly) throw CommandError(in, kCutShortWhileRead, r);
  if (r == ErrFormatNotSupported) throw CommandError(in, "the sound cannot be exported as asked (" + request + ")", r);
  throw CommandError(in, "the export to " + out + " failed", r);
}

// Samples clipped in the conversion are this file's report, as sox gives it: a warning,
// not a failure (the file is written as asked).
void ReportClipping(Session& session, const std::string& in, uint64_t clipped) {
  if (clipped != 0) session.Warn(in, std::to_string(clipped) + (clipped == 1 ? " sample" : " samples") + " clipped");
}

// The kind of file the export writes: as --type says, else as OUT's name says; an AU
// file where neither asks for headerless sound or a WAV file.
OutputKind ExportKind(const ExportArgs& args) {
  if (!args.type.empty()) return NamedOutputKind("out." + args.type);
  const OutputKind named = NamedOutputKind(args.out);
  switch (named) {
    case OutputKind::kUlaw:
    case OutputKind::kAlaw:
    case OutputKind::kSln:
    case OutputKind::kWav: return named;
    default: return OutputKind::kAu;
  }
}

// The outputs of a batch are named by the type given (.ulaw for --type ulaw, as
// telephone systems' prompt folders hold them), AU files without one.
const BatchPlan& ExportPlan(const ExportArgs& args) {
  const std::string extension = args.type.empty() ? ".au" : "." + args.type;
  return PlanConversions("export", args.in, args.out, args.batch, extension);
}

bool IsG711(OutputKind kind) { return kind == OutputKind::kUlaw || kind == OutputKind::kAlaw; }

minihost::OutputContainer ContainerOf(OutputKind kind) {
  switch (kind) {
    case OutputKind::kUlaw:
    case OutputKind::kAlaw:
    case OutputKind::kSln: return minihost::OutputContainer::kHeaderless;
    case OutputKind::kWav: return minihost::OutputContainer::kWav;
    default: return minihost::OutputContainer::kAuFile;
  }
}

// The compressor whose codes headerless G.711 output holds.
std::string CompressorOf(OutputKind kind) { return kind == OutputKind::kAlaw ? "alaw" : "ulaw"; }

// The frame rate of signed-linear output: the one its name (or --type) states.
int32_t SlnRateOf(const ExportArgs& args) { return SlnFrameRate(args.type.empty() ? args.out : "out." + args.type); }

// The options as the export runs them, with what the output's kind decides. Headerless
// G.711 holds one coding, which stands for the compressor where neither --compressor
// nor -e names one (where either does, CheckOneExport has made sure that it names that
// coding); signed linear fixes the samples, the rate and the channels.
ExportArgs AsRun(const ExportArgs& asked) {
  ExportArgs args = asked;
  const OutputKind kind = ExportKind(asked);
  if (IsG711(kind) && args.compressor.empty() && args.encoding.empty()) args.compressor = CompressorOf(kind);
  if (kind == OutputKind::kSln) {
    args.compressor = "none";
    args.bits = 16;
    args.encoding.clear();
    args.rate = {ShapeChoice::Kind::kValue, SlnRateOf(asked)};
    args.channels = {ShapeChoice::Kind::kValue, 1};
  }
  return args;
}

void CheckG711Export(const ExportArgs& args, OutputKind kind, const ExportEncoding* chosen, const std::string& asked) {
  const std::string needed = CompressorOf(kind);
  const std::string law = kind == OutputKind::kUlaw ? "mu-law" : "A-law";
  if (!args.compressor.empty() && args.compressor != needed)
    throw UsageError("export: " + args.out + ": " + asked + " headerless " + law + ", but --compressor " +
                     args.compressor + " codes the sound otherwise; leave --compressor out, or give " + needed);
  if (!args.encoding.empty() && chosen->compressor != needed)
    throw UsageError("export: " + args.out + ": " + asked + " headerless " + law + ", but -e " + args.encoding +
                     " codes the sound otherwise; leave -e out, or give -e " +
                     (kind == OutputKind::kUlaw ? "mu-law" : "a-law"));
  if (args.bits != 0 && args.bits != 8)
    throw UsageError("export: " + args.out + ": " + asked + " headerless " + law + ", whose codes are 8 bits, but " +
                     "--bits " + std::to_string(args.bits) + " asks for other samples; leave --bits out");
}

// Whether what the options ask of the samples can be 16-bit linear: -e signed-integer
// alone picks its width by --bits, which such output fixes at 16.
bool HoldsSixteenBitLinear(const ExportArgs& args) {
  if (args.bits != 0 && args.bits != 16) return false;
  try {
    const ExportEncoding* at16 = ChooseExportEncoding(16, args.compressor, args.encoding);
    return at16 != nullptr && IsNullId(at16->compressorId);
  } catch (const UsageError&) {
    return false;
  }
}

// Signed-linear output holds 16-bit linear mono samples at one rate: what the options
// ask must be that, or left to it.
void CheckSlnExport(const ExportArgs& args, const ExportEncoding* chosen, const std::string& asked) {
  // chosen: what the options alone would pick; null when they ask nothing of the samples.
  const int32_t rate = SlnRateOf(args);
  const std::string what = asked + " 16-bit linear mono at " + std::to_string(rate) + " Hz";
  if (chosen != nullptr && !HoldsSixteenBitLinear(args))
    throw UsageError("export: " + args.out + ": " + what + ", but " +
                     (!args.encoding.empty()     ? "-e " + args.encoding
                      : !args.compressor.empty() ? "--compressor " + args.compressor
                                                 : "--bits " + std::to_string(args.bits)) +
                     " asks for other samples; leave it out");
  if (args.rate.kind != ShapeChoice::Kind::kWriterDefault &&
      !(args.rate.kind == ShapeChoice::Kind::kValue && args.rate.value == rate))
    throw UsageError("export: " + args.out + ": " + what + ", but --rate asks for another rate; leave --rate out" +
                     (rate == 8000 ? "" : ", or give " + std::to_string(rate)));
  if (args.channels.kind != ShapeChoice::Kind::kWriterDefault &&
      !(args.channels.kind == ShapeChoice::Kind::kValue && args.channels.value == 1))
    throw UsageError("export: " + args.out + ": " + what + ", but --channels asks for more; leave --channels out");
}

void CheckOneExport(const ExportArgs& args) {
  if (args.gainGiven && args.normalize)
    throw UsageError("export: --gain and --norm both set the level; give one (--norm=DB makes the peak DB dBFS)");
  const ExportEncoding* chosen = ChooseExportEncoding(args.bits, args.compressor, args.encoding);
  const OutputKind kind = ExportKind(args);
  CheckOutputName("export", args.out, kind, args.type.empty() ? "" : "--type " + args.type);
  const std::string asked = args.type.empty() ? "the name asks for" : "--type " + args.type + " asks for";
  if (IsG711(kind)) CheckG711Export(args, kind, chosen, asked);
  if (kind == OutputKind::kSln) CheckSlnExport(args, chosen, asked);
  // What the run will choose is chosen here once, so that no file of a batch is refused
  // for its options after others were read.
  const ExportArgs run = AsRun(args);
  ChooseExportEncoding(run.bits, run.compressor, run.encoding);
}

// A WAV file states its sound in fields of 16 and 32 bits: what they cannot state is
// refused before anything is written.
void CheckWavCanHold(IQelValueDict* options, const Source& source, const std::string& out) {
  minihost::ExportRequest request;
  if (!ReadRequest(options, source, &request)) return;
  minihost::WavShape shape;
  shape.frameRate = request.frameRate;
  shape.channels = request.channels;
  shape.bitsPerSample = request.bits;
  if (!IsNullId(request.compressor)) {
    const minihost::AuEncoding* encoding = minihost::FindAuEncodingOfCompressor(request.compressor);
    const minihost::AuWavLayout* layout = encoding ? minihost::FindAuWavLayout(encoding->number) : nullptr;
    if (layout == nullptr) return;  // the writer refuses it first
    shape.coding = layout->coding;
    shape.bitsPerSample = layout->bitsPerSample;
  }
  const std::string problem = minihost::WavShapeProblem(shape);
  if (!problem.empty()) throw CommandError(out, problem, ErrFormatNotSupported);
}

// The figures of the export, for the run's report of the file.
minihost::RunFigures RunOneExport(Session& session, const ExportArgs& asked) {
  const OutputKind kind = ExportKind(asked);
  const ExportArgs args = AsRun(asked);
  const RawInput raw = HeaderlessInputOf(args.rawInput, args.in);
  const std::string& in = args.in;
  const std::string& out = args.out;
  session.Input(in, raw);  // opened first with its shape, which every reader of it then reads by
  Progress progress("exporting " + in, session.options().progress);
  ExportRun run(session, in, progress);
  OutputFile file(out, args.batch.noClobber ? OutputFile::Existing::kKeep : OutputFile::Existing::kReplace);
  {
    // Headerless G.711 is read by the module's AU reader behind a header the host makes,
    // as the same bytes in an AU file: decoded through the host's codecs as any AU file is.
    Source source = raw.type != nullptr && raw.type->g711 ? OpenAuSource(session, in)
                    : raw.type != nullptr                 ? OpenRawSource(session, in, raw.shape)
                    : IsAuInput(session, in)              ? OpenAuSource(session, in)
                                                          : OpenOtherSource(session, in, progress);
    // --norm reads the input twice: once for its peak, once for the export.
    if (args.normalize) progress.SetTotal(2 * progress.total());
    HostRef<IQelWriter> writer = session.NewAu<IQelWriter>();
    Check(writer->SetSource(source.reader.get()), in, "the writer refused the reader");
    HostRef<IQelValueDict> options = ExportOptions(writer.get(), args, source, out);
    CheckRateConversionAvailable(options.get(), source, in);
    if (kind == OutputKind::kWav) CheckWavCanHold(options.get(), source, out);
    Check(writer->SetExportOptions(options.get()), out, "the writer refused the export options");
    const std::string request = DescribeRequest(session, options.get(), source);

    // The output is opened once all that can be checked beforehand is checked, and the
    // module writes into it through an item of the host over the open file.
    file.OpenForWriting();
    HostRef<IQelMediaItem> item;
    Check(session.host().NewItemForOpenFile(out, file.file(), item.Out(), ContainerOf(kind)), out,
          "cannot make a media item");
    const QelResult r = writer->WriteToMediaItem(item.get());
    source.tellDecoderLines();
    // A write that failed after the writer was done (the last buffer, written as the
    // stream was let go) is a failure too, though the writer has no one to tell.
    const int writeError = minihost::Host::OpenFileItemError(item.get());
    // An input whose decoder stopped early is the failure, not the output.
    if (Failed(r) && writeError == 0 && !source.decodingStopped().empty())
      throw CommandError(in, source.decodingStopped(), r);
    const int64_t tooLarge = run.figures().tooLargeBytes;
    if (r == minihost::ErrFileTooLarge && tooLarge > 0 && writeError == 0)
      throw CommandError(out,
                         "the output would be too large: its sound would take " + std::to_string(tooLarge) +
                             " bytes, and the host's streams hold at most 2147483647 (2 GiB less one)",
                         r);
    if (Failed(r) || writeError != 0) ThrowExportFailure(r, in, file, writeError, request);
  }
  session.CheckModuleUnloadable();
  // The input may be the file the output replaces, and Windows replaces no open file.
  session.CloseInputs();
  file.Commit();
  ReportClipping(session, in, run.figures().clipped);
  return run.figures();
}

}  // namespace

void CheckExportArgs(const ExportArgs& args) {
  const ExportArgs single = WithoutBatch(args);
  for (const Conversion& conversion : ExportPlan(args)) CheckOneExport(ForConversion(single, conversion));
}

void RunExport(const ExportArgs& args, const CommandRun& run) {
  const ExportArgs single = WithoutBatch(args);
  RunConversions(*run.session, ExportPlan(args), args.batch, run.err,
                 [&single](Session& s, const Conversion& conversion) -> std::optional<minihost::RunFigures> {
                   return RunOneExport(s, ForConversion(single, conversion));
                 });
}
