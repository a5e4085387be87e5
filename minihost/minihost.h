// minihost: a stand-in host for the plug-in module. It loads the module by its five
// exports, lists and registers its classes, owns the class instances, and provides
// every host service the module calls: memory, handle memory, byte streams, value
// dictionaries, the registrar and registry, file lookup, sound services (format
// dictionaries, compressor lookup, sound streams, decoding streams, export
// converters) and media services (items naming files). It also registers a G.711
// A-law codec of its own as a compressor of the AU family.
//
// Everything here is single-threaded, as the module requires.
//
// Ownership, everywhere: an object handed out through an out-parameter carries one
// reference for the caller; an object passed in is borrowed for the call.
//
// Objects of a host program (receptors, readers, their streams) can be built on
// minihost/host_object.h, which counts them with the host's own objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/qel_ids.h"
#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "host/qel_types.h"
#include "host/sound_format.h"
#include "minihost/host_ops.h"

// MINIHOST_HAVE_SNDFILE and MINIHOST_HAVE_SOXR (0 or 1) are defined for every target
// linking minihost: whether libsndfile and libsoxr were found for this configuration.

namespace minihost {

class HostContext;

// ---- Result codes of the host's own -------------------------------------------------
// The module passes host failures through unchanged, so these reach the caller too.
inline constexpr QelResult ErrFileNotFound = static_cast<QelResult>(0x80041F01u);
inline constexpr QelResult ErrFileIo = static_cast<QelResult>(0x80041F02u);
inline constexpr QelResult ErrNoRateConversion = static_cast<QelResult>(0x80041F03u);
inline constexpr QelResult ErrFileTooLarge = static_cast<QelResult>(0x80041F04u);
inline constexpr QelResult ErrNotOpen = static_cast<QelResult>(0x80041F05u);
inline constexpr QelResult ErrModuleLoad = static_cast<QelResult>(0x80041F06u);
// A source gave out before the size it announced (a file that shrank while it was
// read, a stream that delivered less than its end said). The host never pads such a
// sound with silence: the read fails with this code.
inline constexpr QelResult ErrSourceEndedEarly = static_cast<QelResult>(0x80041F07u);
// The resampler cannot convert between the two frame rates asked for.
inline constexpr QelResult ErrRateRatio = static_cast<QelResult>(0x80041F08u);

// Name and message of a result code, of the module's table or of the host's; null
// for a code neither knows.
const QelResultInfo* FindAnyResultInfo(QelResult code);
// "ErrName 0x8004...." (or "0x........" alone for an unknown code).
std::string DescribeResult(QelResult code);

// ---- The host's classes ----------------------------------------------------------------
// The host's G.711 A-law codec: answers IQelSoundDecompress, IQelSoundCompress and
// IQelCompressionInfo, and is registered under IQelSoundDecompress with
// "CompressorFormat" AuClassId, "CompressorName" "alaw", "CompressorID" 27.
inline constexpr ClassId AlawClassId = {0x5c0e8a31, 0x2b7d, 0x4f60, {0x9a, 0x14, 0xc3, 0x58, 0x7e, 0x02, 0xd1, 0x6b}};

// The host's linear codecs for the wider AU encodings, each registered as A-law is,
// under its "CompressorName" and with the AU encoding as its "CompressorID": 24-bit
// ("pcm24", 4) and 32-bit ("pcm32", 5) linear PCM, 32-bit ("float", 6) and 64-bit
// ("double", 7) IEEE float. The file holds the samples big-endian; decoded, they are
// the host's: little-endian at their own width (minihost/codecs/linear_encodings.h).
inline constexpr ClassId Pcm24ClassId = {0x7a4c2e10, 0x51b3, 0x4d2e, {0x8f, 0x06, 0x2c, 0x91, 0xd4, 0x37, 0xa8, 0x15}};
inline constexpr ClassId Pcm32ClassId = {0x7a4c2e11, 0x51b3, 0x4d2e, {0x8f, 0x06, 0x2c, 0x91, 0xd4, 0x37, 0xa8, 0x15}};
inline constexpr ClassId Float32ClassId = {
    0x7a4c2e12, 0x51b3, 0x4d2e, {0x8f, 0x06, 0x2c, 0x91, 0xd4, 0x37, 0xa8, 0x15}};
inline constexpr ClassId Float64ClassId = {
    0x7a4c2e13, 0x51b3, 0x4d2e, {0x8f, 0x06, 0x2c, 0x91, 0xd4, 0x37, 0xa8, 0x15}};

// The host's ADPCM decoders, where the build has libsndfile, which decodes them:
// G.721 ("g721", 23), G.723 at 24 kbit/s ("g723_24", 25) and at 40 kbit/s ("g723_40",
// 26), mono only, to 16-bit samples (minihost/codecs/g72x_encodings.h). Decoders only:
// they answer no IQelSoundCompress.
inline constexpr ClassId G721ClassId = {0x7a4c2e20, 0x51b3, 0x4d2e, {0x8f, 0x06, 0x2c, 0x91, 0xd4, 0x37, 0xa8, 0x15}};
inline constexpr ClassId G723_24ClassId = {
    0x7a4c2e21, 0x51b3, 0x4d2e, {0x8f, 0x06, 0x2c, 0x91, 0xd4, 0x37, 0xa8, 0x15}};
inline constexpr ClassId G723_40ClassId = {
    0x7a4c2e22, 0x51b3, 0x4d2e, {0x8f, 0x06, 0x2c, 0x91, 0xd4, 0x37, 0xa8, 0x15}};

// Sample type of sound the host makes itself (read by a host reader, say), whose
// data is always in the host's layout.
inline constexpr ClassId HostPcmSampleType = {
    0x8e21f4c7, 0x6a03, 0x4d95, {0xb2, 0x7c, 0x15, 0xe9, 0x40, 0x8a, 0x3f, 0xd6}};
// Sample type of linear sound whose samples are IEEE floating point, 32 or 64 bits,
// full scale at 1.0, in the host's layout: what the float codecs decode and what the
// host reader delivers of float files. Integer samples never carry it, so a record's
// sample type is all that tells a 32-bit float from a 32-bit integer.
inline constexpr ClassId HostFloatSampleType = {
    0x8e21f4c8, 0x6a03, 0x4d95, {0xb2, 0x7c, 0x15, 0xe9, 0x40, 0x8a, 0x3f, 0xd6}};

// The format code LookupFormatCode gives for "kQelCfFormat_AU".
inline constexpr uint16_t kAuFormatCode = 0xC0A1;
inline constexpr const char kAuFormatName[] = "kQelCfFormat_AU";

// ---- Sample layouts ----------------------------------------------------------------------
// Linear data comes in two layouts. As stored in a file (kStored): for AU sound
// signed 8-bit and big-endian signed 16-bit. The host's own (kHost): unsigned 8-bit
// (128 is silence) and little-endian signed 16-bit, and the wider samples the host
// decodes little-endian at their own width: signed 24-bit (three bytes) and 32-bit
// integers, 32- and 64-bit IEEE floats (HostFloatSampleType); decoded sound, converter
// output and sound of HostPcmSampleType are in this layout.
//
// The layout travels in the record's HostData (which the module never reads; zero
// there means kStored) and, in format dictionaries, under kSampleLayoutKey.
enum class SampleLayout : int32_t { kStored = 0, kHost = 1 };
inline constexpr const char kSampleLayoutKey[] = "MiniHost_SampleLayout";

void SetSampleLayout(SoundFormat* format, SampleLayout layout);
// What the record's HostData says; kStored when nothing is marked there.
SampleLayout RecordedSampleLayout(const SoundFormat& format);
// The layout of linear data read from stream as format describes it. Streams the host
// made know their own layout and answer first (a record can carry a stale mark: the
// AU instance's record is reused from read to read); for any other stream the
// record's mark decides, and without one the sample type: AU data is kStored,
// everything else kHost. Buffer receptors, which get no stream, know the layout from
// their choice in NegotiateFormat: decoded sound is kHost, data as stored kStored.
SampleLayout ResolveSampleLayout(const SoundFormat& format, IQelByteStream* stream);

// Fills the derived fields of a record (bytes per sample and frame, frame counts,
// bytes per second, iNumBytes) from iBitsPerSample, iNumChannels, iDataSize and
// iFrameRate, in whole-number arithmetic.
void FillDerivedFields(SoundFormat* format);
// Gives a record samples of a new width: iBitsPerSample bits, iDataSize the bytes of
// that many samples at that width, iReserved zero, and the derived fields filled.
void SetSampleWidth(SoundFormat* format, int32_t bits, int64_t samples);

// A record describing linear sound made by the host: HostPcmSampleType, kHost layout.
SoundFormat MakeHostPcmFormat(int32_t frameRate, int32_t numChannels, int32_t bitsPerSample, int32_t dataSize);
// Whether a record's linear samples are IEEE floats (its sample type is HostFloatSampleType).
bool HasFloatSamples(const SoundFormat& format);

// ---- Test hooks ----------------------------------------------------------------------------
// Faults the host's objects produce on purpose. Every host operation passes one check
// point (the host's call counter) before it does anything; these hooks act there.
struct FaultPlan {
  // IQelAllocator::Alloc answers null for a size this accepts.
  std::function<bool(uint32_t size)> refuseAlloc;
  // IQelHandleMemory::AllocHandle answers null, and SetHandleSize fails, for such a size.
  std::function<bool(uint32_t size)> refuseHandle;
  // Byte streams over files and memory (not sound streams or converters):
  uint32_t writeLimit = 0;      // a Write accepts at most this many bytes; 0: no limit
  int64_t failWritesFrom = -1;  // a Write reaching this position fails with streamFailure
  int64_t failReadsFrom = -1;   // a Read reaching this position fails with streamFailure
  QelResult streamFailure = ErrFileIo;
  // The host call numbered failCall (from 1, as HostStats::calls counts them) fails
  // with the code of its kind (HostOpFailure); 0 fails none. The call that was failed
  // is noted in `injected`.
  uint64_t failCall = 0;
  struct Injected {
    bool happened = false;
    HostOp op = HostOp::kCount;
    QelResult code = 0;
  } injected;
};

struct HostStats {
  int32_t liveObjects = 0;    // host objects alive, the host's own permanent ones not counted
  int32_t liveBlocks = 0;     // IQelAllocator blocks not freed
  int32_t liveHandles = 0;    // handles not freed
  int32_t liveInstances = 0;  // class instances of the module not yet destroyed
  uint64_t calls = 0;         // host operations made so far, all objects together
};

// ---- Module and registry descriptions ------------------------------------------------------
struct InterfaceDescription {
  InterfaceId interfaceId;
  uint32_t interfaceVersion;
};

struct ClassDescription {
  ClassId classId;
  uint32_t classVersion;
  int32_t instanceSize;
  std::vector<InterfaceDescription> interfaces;  // in the order the module lists them
};

// One value of a host dictionary.
struct DictValue {
  std::string key;
  int32_t type;                // kDictInteger, kDictId, kDictBytes or kDictString
  std::vector<uint8_t> bytes;  // integers 4 bytes, ids 16, strings without terminator
};

struct RegistryEntryView {
  ClassId classId;
  InterfaceId interfaceId;
  IQelValueDict* entry;  // borrowed; lives as long as the host
};

// The values of a dictionary made by this host, in key order; empty for another's.
std::vector<DictValue> ListDictValues(IQelValueDict* dict);

// Text forms for printing: "{F1C591E6-32FA-4EEE-A763-EB9C2B7224FE}".
std::string IdToString(const QelGuid& id);
// A known name for an id ("AuClassId", "IQelWriter", "AlawClassId"...), or IdToString.
std::string IdName(const QelGuid& id);

// ---- The host ---------------------------------------------------------------------------
enum class FileAccess { kRead, kWrite };

class Host {
 public:
  Host();
  ~Host();  // releases what the host holds; unloads the module when DllCanUnloadNow allows
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Loads the module at path, resolves its five exports, lists its classes with
  // DllGetClassInfo and has every class offering IQelRegister register with the
  // host's registrar. Once per host; a second call answers ErrAlreadyOpen. On failure
  // LoadError() says what went wrong.
  QelResult LoadModule(const std::string& path);
  const std::string& LoadError() const;
  const std::string& ModulePath() const;
  bool ModuleLoaded() const;

  const std::vector<ClassDescription>& Classes() const;
  std::vector<RegistryEntryView> RegistryEntries() const;
  // The module's DllCanUnloadNow: 0 when no interface object of it is alive.
  QelResult CanUnloadNow() const;
  // The module's DllGetClassObject, as a host that asks for class factories calls it;
  // ErrNotOpen without a module.
  QelResult GetClassObject(const ClassId* classId, const InterfaceId* iid, void** out) const;

  // A new instance of a class, of the module or of the host, and its interface iid.
  // For a module class the instance lives while interface objects built on it do.
  QelResult CreateInstance(const ClassId& classId, const InterfaceId& iid, void** out);
  template <class I>
  QelResult Create(const ClassId& classId, I** out) {
    return CreateInstance(classId, QelIid<I>::value, reinterpret_cast<void**>(out));
  }

  // The host's services (borrowed; they live as long as the host).
  IQelHostServices* Services();
  IQelAllocator* Allocator();

  // New host objects, as the services would make them.
  QelResult NewSoundServices(IQelSoundServices** out);
  QelResult NewMediaServices(IQelMediaServices** out);
  QelResult NewDict(IQelValueDict** out);
  QelResult NewItemForPath(const std::string& path, IQelMediaItem** out);
  // A media item holding size bytes at data instead of a file: opened for reading it
  // gives a stream over a copy of them; opened for writing, a new stream whose bytes
  // become the item's.
  QelResult NewMemoryItem(const void* data, size_t size, IQelMediaItem** out);
  // A media item named name whose writing stream writes into file, which the program
  // holds open (a temporary file, a device, a pipe, standard output): in sequence from
  // where it stands, never closing it. file must outlive the item's streams.
  QelResult NewItemForOpenFile(const std::string& name, std::FILE* file, IQelMediaItem** out);
  // errno's value for the last failed write through such an item; 0 for none or for
  // any other item.
  static int OpenFileItemError(IQelMediaItem* item);
  // The bytes of a memory item made by this host; null for any other item.
  static const std::vector<uint8_t>* MemoryItemBytes(IQelMediaItem* item);
  // A byte stream on a file, already open: kRead needs the file, kWrite creates or
  // truncates it. ErrFileNotFound or ErrFileIo when the file cannot be opened.
  QelResult OpenFileStream(const std::string& path, FileAccess access, IQelByteStream** out);
  // A byte stream over memory, usable at once (Open and Close only mark it); empty, or
  // holding a copy of size bytes at data, positioned at 0.
  QelResult NewMemoryStream(IQelByteStream** out);
  QelResult NewMemoryStream(const void* data, size_t size, IQelByteStream** out);
  // The bytes of a memory stream made by this host; null for any other stream.
  static const std::vector<uint8_t>* MemoryStreamBytes(IQelByteStream* stream);

  FaultPlan& Faults();
  HostStats Stats() const;

  HostContext& Context();

 private:
  std::unique_ptr<HostContext> context_;
};

}  // namespace minihost
