// import FILE.au OUT [--receptor stream|buffer] [--mode decoded|data|file] [--type wav|raw]
// [--input TYPE,RATE,CHANNELS]: the AU file read through the module's reader into a
// receptor of the host, written as a WAV file (decoded sound, OUT ending in .wav or
// --type wav) or as the raw bytes received. Headerless input (G.711 by its name or
// --input) reaches the module behind an AU header the host makes for it.
#include "cli/base/progress.h"
#include "cli/base/usage_error.h"
#include "cli/batch/batch_runner.h"
#include "cli/files/output_file.h"
#include "cli/files/output_naming.h"
#include "cli/import/import_args.h"
#include "cli/import/import_buffer_receptor.h"
#include "cli/import/import_stream_receptor.h"
#include "cli/import/sound_sink.h"
#include "cli/session/au_input.h"
#include "cli/session/compressor_names.h"
#include "cli/session/session.h"
#include "minihost/codecs/linear_encodings.h"
#include "minihost/format/au_file_format.h"
#include "minihost/format/au_wav_layout.h"
#include "minihost/host_results.h"

namespace {

ImportMode ModeNamed(const std::string& mode) {
  if (mode == "data") return ImportMode::kData;
  if (mode == "file") return ImportMode::kFile;
  return ImportMode::kDecoded;  // the option's table allows no other name
}

const InterfaceId& ReceptorKindNamed(const std::string& receptor) {
  return receptor == "buffer" ? IID_IQelReceptorSoundBuffer : IID_IQelReceptorSoundStream;
}

// What the sound comes to when the announced format gives no size: the data runs to
// the end of the file, and decoding makes 16-bit samples of 8-bit codes, or, for the
// host's wider linear encodings, as many bytes as are coded.
uint64_t BytesOfUnknownSize(const AuInput& input, ImportMode mode) {
  switch (mode) {
    case ImportMode::kFile: return static_cast<uint64_t>(input.fileSize);
    case ImportMode::kData: return static_cast<uint64_t>(input.dataBytes);
    case ImportMode::kDecoded: break;
  }
  const ClassId& compressor = input.format.Compressor;
  const bool doubled = !IsNullId(compressor) && minihost::FindLinearEncoding(compressor) == nullptr;
  return static_cast<uint64_t>(input.dataBytes) * (doubled ? 2 : 1);
}

HostRef<IQelUnknown> NewReceptor(Session& session, const InterfaceId& kind, SoundSink& sink) {
  if (kind == IID_IQelReceptorSoundBuffer)
    return HostRef<IQelUnknown>(
        static_cast<IQelReceptorSoundBuffer*>(new ImportBufferReceptor(session.context(), sink)));
  return HostRef<IQelUnknown>(static_cast<IQelReceptorSoundStream*>(new ImportStreamReceptor(session.context(), sink)));
}

// --type decides; without it, the name (.wav, .wave).
bool WavAsked(const ImportArgs& args) {
  return args.type.empty() ? NamedOutputKind(args.out) == OutputKind::kWav : args.type == "wav";
}

// The types an AU header can be made for: those whose bytes are an AU encoding's data.
std::string AuHoldableTypeNames() {
  std::string names;
  for (const RawSampleType& type : RawSampleTypes())
    if (type.auEncoding != 0) names += (names.empty() ? "" : ", ") + std::string(type.name);
  return names;
}

void CheckHeaderlessInput(const ImportArgs& args) {
  const RawInput raw = HeaderlessInputOf(args.rawInput, args.in);
  if (raw.type == nullptr) return;
  if (raw.type->auEncoding == 0 && args.rawInput.type == nullptr)
    throw UsageError("import: " + args.in + ": the name says headerless " + raw.type->name +
                     " samples, which no AU encoding stores, and the module reads what an AU file can hold; export "
                     "reads it (export " +
                     args.in + " OUT.au --bits 16 --rate keep)");
  if (raw.type->auEncoding == 0)
    throw UsageError("import: --input " + std::string(raw.type->name) +
                     ": the module reads what an AU file can hold, and no AU encoding stores " + raw.type->name +
                     " samples; import takes " + AuHoldableTypeNames() + " (export reads every type)");
  if (ModeNamed(args.mode) == ImportMode::kFile)
    throw UsageError("import: " + args.in +
                     ": --mode file copies every byte of an AU file, and this input has no header; give --mode "
                     "data for its bytes");
}

// Decoded sound goes into a WAV file when --type or the name asks for one; every other
// form is written as the bytes received.
OutputKind KindWritten(const ImportArgs& args) {
  switch (ModeNamed(args.mode)) {
    case ImportMode::kDecoded: return WavAsked(args) ? OutputKind::kWav : OutputKind::kRaw;
    case ImportMode::kData: {
      // The data of a G.711 file is headerless G.711: a name that says so is taken, once
      // the file's encoding is known to be that one (CheckDataKind). A WAV file holds
      // the data in the same encoding.
      if (WavAsked(args)) return OutputKind::kWav;
      const OutputKind named = NamedOutputKind(args.out);
      return named == OutputKind::kUlaw || named == OutputKind::kAlaw ? named : OutputKind::kRaw;
    }
    case ImportMode::kFile: return OutputKind::kAu;
  }
  return OutputKind::kRaw;
}

// Data in a WAV file must be of an encoding WAV holds.
void CheckWavData(const ImportArgs& args, const AuInput& input) {
  if (minihost::FindAuWavLayout(input.encoding) != nullptr) return;
  throw UsageError("import: " + args.out + ": --mode data writes the data as stored, and a WAV file holds no " +
                   minihost::AuEncodingName(input.encoding) + " data; name it .raw or .pcm for the bytes, or leave " +
                   "--mode out for a WAV file of decoded sound");
}

// Data written under a headerless G.711 name must be of that encoding, and under a
// WAV name of one WAV holds.
void CheckDataKind(const ImportArgs& args, const AuInput& input) {
  if (ModeNamed(args.mode) != ImportMode::kData) return;
  const OutputKind kind = KindWritten(args);
  if (kind == OutputKind::kWav) return CheckWavData(args, input);
  if (kind != OutputKind::kUlaw && kind != OutputKind::kAlaw) return;
  const int32_t needed = kind == OutputKind::kUlaw ? minihost::kAuMulaw8 : minihost::kAuAlaw8;
  if (input.encoding == needed) return;
  throw UsageError("import: " + args.out + ": the name says headerless " +
                   (kind == OutputKind::kUlaw ? "mu-law" : "A-law") + ", but the data of " + args.in + " is " +
                   minihost::AuEncodingName(input.encoding) + "; name it .raw or .pcm");
}

// The outputs of a batch: WAV files of decoded sound, the bytes for --type raw or --mode
// data (a WAV file of the data with --type wav), AU files for --mode file.
const BatchPlan& ImportPlan(const ImportArgs& args) {
  const ImportMode mode = ModeNamed(args.mode);
  const bool raw = args.type == "raw" || (mode == ImportMode::kData && args.type != "wav");
  const std::string extension = mode == ImportMode::kFile ? ".au" : raw ? ".raw" : ".wav";
  return PlanConversions("import", args.in, args.out, args.batch, extension);
}

void CheckOneImport(const ImportArgs& args) {
  CheckHeaderlessInput(args);
  if (WavAsked(args) && ModeNamed(args.mode) == ImportMode::kFile)
    throw UsageError("import: " + args.out + ": --mode file copies every byte of the AU file, which a WAV file " +
                     "does not hold; " + (args.type.empty() ? "name it .au" : "leave --type wav out") +
                     ", or give --mode data for its data in a WAV file");
  // --type raw with --mode file asks for nothing new: the AU file's bytes, under the
  // names the command's own rule allows them.
  const bool typeChose = !args.type.empty() && ModeNamed(args.mode) != ImportMode::kFile;
  CheckOutputName("import", args.out, KindWritten(args), typeChose ? "--type " + args.type : "");
}

void RunOneImport(Session& session, const ImportArgs& args) {
  const std::string& in = args.in;
  const std::string& out = args.out;
  const ImportMode mode = ModeNamed(args.mode);
  const InterfaceId& kind = ReceptorKindNamed(args.receptor);
  const bool wav = KindWritten(args) == OutputKind::kWav;
  const RawInput raw = HeaderlessInputOf(args.rawInput, args.in);
  session.Input(in, raw);  // opened first with its shape, which every reader of it then reads by

  const AuInput input = InspectAuFile(session, in, mode == ImportMode::kDecoded);
  CheckDataKind(args, input);
  OutputFile file(out, args.batch.noClobber ? OutputFile::Existing::kKeep : OutputFile::Existing::kReplace);
  file.OpenForWriting();
  Progress progress("importing " + in, session.options().progress);
  SoundSink sink(in, file, mode, wav, BytesOfUnknownSize(input, mode), progress);
  if (wav && mode == ImportMode::kData) sink.KeepDataAs(*minihost::FindAuWavLayout(input.encoding));
  if (input.Truncated()) sink.LimitTo(BytesOfUnknownSize(input, mode));
  {
    HostRef<IQelReader> reader = session.NewAu<IQelReader>();
    HostRef<IQelMediaItem> item = session.ItemFor(in);
    Check(reader->SetMediaItem(item.get()), in, "the reader refused the file");
    HostRef<IQelUnknown> receptor = NewReceptor(session, kind, sink);
    const QelResult r = reader->ReadToReceptor(receptor.get(), &kind);
    sink.RethrowFailure();
    if (r == ErrFormatNotSupported && mode == ImportMode::kDecoded && !IsNullId(input.format.Compressor))
      throw CommandError(in,
                         "the " + CompressorName(session, input.format.Compressor) + " decoder cannot decode " +
                             std::to_string(input.format.iNumChannels) + " channels at " +
                             std::to_string(input.format.iFrameRate) + " Hz",
                         r);
    if (r == minihost::ErrSourceEndedEarly) throw CommandError(in, kCutShortWhileRead, r);
    Check(r, in, "the import failed");
  }
  sink.Finish();
  session.CheckModuleUnloadable();
  // The input may be the file the output replaces, and Windows replaces no open file.
  session.CloseInputs();
  file.Commit();
}

}  // namespace

void CheckImportArgs(const ImportArgs& args) {
  const ImportArgs single = WithoutBatch(args);
  for (const Conversion& conversion : ImportPlan(args)) CheckOneImport(ForConversion(single, conversion));
}

void RunImport(const ImportArgs& args, const CommandRun& run) {
  const ImportArgs single = WithoutBatch(args);
  // An import's report line has no figures: the host counts no frames it hands over.
  RunConversions(*run.session, ImportPlan(args), args.batch, run.err,
                 [&single](Session& s, const Conversion& conversion) -> std::optional<minihost::RunFigures> {
                   RunOneImport(s, ForConversion(single, conversion));
                   return std::nullopt;
                 });
}
