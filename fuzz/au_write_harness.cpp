// AU writing harness: WriteAuFile of an AU writer on a test instance, with sound
// services whose converted format the input chooses, a scripted converter and
// target, and handle memory that grants blocks up to a chosen size. Control bytes
// choose the converted format (compressor, width, bytes per sample, data size, rate,
// channels), the compressor's code and which service call fails, the largest block
// granted and whether locking gives an address; then come the converter's data and
// the scripts of the converter's reads and the target's writes.
//
// The target must always hold a prefix of the file a complete export writes: the
// header, the delivered data in the file's layout, then silence for linear sound;
// on success all of it, exactly the declared size. Every reference and block must
// come back.
#include <string>

#include "au/au_format.h"
#include "frame/class_hooks.h"
#include "frame/interface_object.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_stream_script.h"
#include "fuzz/harnesses.h"
#include "host/qel_ids.h"
#include "tests/au_export/export_doubles.h"
#include "tests/support/memory_value_dict.h"
#include "tests/support/test_handle_memory.h"
#include "tests/support/test_instance.h"

namespace {

constexpr QelResult kServiceFault = static_cast<QelResult>(0x80047201u);
constexpr ClassId kOtherCompressor = {0x0badc0de, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr int32_t kSpecialSizes[8] = {0, 1, -1, INT32_MIN, 2, 3, 1048577, 4099};
constexpr uint32_t kLargestGranted[8] = {0xFFFFFFFFu, 0, 1, 2, 7, 100, 4096, 1048575};

SoundFormat ChooseConvertedFormat(FuzzInput& in) {
  SoundFormat f{};
  const uint8_t c = in.Byte();
  const ClassId compressors[4] = {NullId, NullId, UlawClassId, kOtherCompressor};
  f.Compressor = compressors[c & 3];
  const int32_t widths[8] = {8, 16, 8, 16, 0, 12, 24, static_cast<int32_t>(in.Byte())};
  f.iBitsPerSample = widths[(c >> 2) & 7];
  // Bytes per sample usually follows the width; sometimes it does not.
  f.iBytesPerSample = (c & 0x20) != 0 ? static_cast<int32_t>(in.Byte() & 3) : f.iBitsPerSample / 8;
  const uint16_t size = in.Word16();
  f.iDataSize = (c & 0x40) != 0 ? kSpecialSizes[size & 7] : size;
  f.iNumBytes = f.iDataSize;
  f.iFrameRate = static_cast<int32_t>((c & 0x80) != 0 ? in.Word32() : 8000u);
  f.iNumChannels = static_cast<int32_t>(in.Byte());
  f.SampleType = AuClassId;
  return f;
}

// The file a complete export writes, given what the converter delivered; empty when
// the export must be refused before its header.
std::vector<uint8_t> CompleteFile(const SoundFormat& f, int32_t code, const std::vector<uint8_t>& delivered) {
  const bool compressed = !IsNullId(f.Compressor);
  const bool linear8 = !compressed && f.iBitsPerSample == 8 && f.iBytesPerSample == 1;
  const bool linear16 = !compressed && f.iBitsPerSample == 16 && f.iBytesPerSample == 2;
  // Linear sound of a width the file cannot declare is refused, and so is a negative size.
  if (f.iDataSize < 0 || (!compressed && !linear8 && !linear16)) return {};
  const int32_t encoding = compressed ? code : linear8 ? kAuEncodingLinear8 : kAuEncodingLinear16;
  const uint32_t words[6] = {kAuMagic,
                             24,
                             static_cast<uint32_t>(f.iDataSize),
                             static_cast<uint32_t>(encoding),
                             static_cast<uint32_t>(f.iFrameRate),
                             static_cast<uint32_t>(f.iNumChannels)};
  std::vector<uint8_t> file(24);
  for (int i = 0; i < 6; ++i) StoreBigEndian32(file.data() + 4 * i, words[i]);
  std::vector<uint8_t> data = delivered;
  if (linear8)
    for (uint8_t& b : data) b ^= 0x80;
  if (linear16) {
    data.resize(data.size() & ~size_t{1});  // half a sample at the end is not written
    for (size_t i = 0; i < data.size(); i += 2) std::swap(data[i], data[i + 1]);
  }
  file.insert(file.end(), data.begin(), data.end());
  file.resize(24 + static_cast<size_t>(f.iDataSize), 0);  // silence after an early end
  return file;
}

bool IsPrefix(const std::vector<uint8_t>& part, const std::vector<uint8_t>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

}  // namespace

std::string FuzzAuWrite(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const SoundFormat converted = ChooseConvertedFormat(in);
  const uint8_t faults = in.Byte();
  const uint8_t memoryChoice = in.Byte();
  const int32_t code = static_cast<int32_t>(in.Byte());

  TestInstance instance;
  ExportSoundServices sound;
  TestHandleMemory memory;
  ByteStreamDouble converter;
  ByteStreamDouble target;
  ByteStreamDouble soundStream;
  ScriptFromFuzzInput(&converter, &in);
  ScriptFromFuzzInput(&target, &in);
  ScriptFromFuzzInput(&soundStream, &in);
  MemoryValueDict formatDict;
  converter.data = in.Take(in.Word16());
  sound.converter = &converter;
  sound.convertedFormat = converted;
  sound.compressorCode = code;
  if ((faults & 0xF0) == 0x10) sound.dictToFormatResult = kServiceFault;
  if ((faults & 0xF0) == 0x20) sound.converterResult = kServiceFault;
  if ((faults & 0xF0) == 0x30) sound.lookupCodeResult = kServiceFault;
  memory.largestGranted = kLargestGranted[memoryChoice & 7];
  memory.lockGivesNull = (memoryChoice & 0xF8) == 0x08;
  instance.services.Provide<IQelSoundServices>(SoundServicesClassId, &sound);
  if ((faults & 0x0F) != 1) instance.services.ProvideService<IQelHandleMemory>(&memory);

  const int32_t liveBefore = LiveObjectCount;
  void* object = nullptr;
  if (Construct_AU_IQelWriter(instance.get(), &object) != kOk) return "the writer could not be made";
  auto* writer = static_cast<IQelWriter*>(object);
  const QelResult r = writer->WriteAuFile(&soundStream, &formatDict, nullptr, &target);
  writer->Release();

  std::string problem;
  auto note = [&problem](const std::string& what) { problem += (problem.empty() ? "" : "; ") + what; };
  const std::vector<uint8_t> delivered(converter.data.begin(), converter.data.begin() + converter.position);
  const std::vector<uint8_t> file = CompleteFile(converted, code, delivered);
  if (r == kOk && target.written != file) note("a successful export wrote something other than the complete file");
  if (!IsPrefix(target.written, file)) note("the target holds bytes a complete export would not have written");
  if (Failed(r) && r != kFuzzStreamFault && r != kServiceFault && r != ErrOutOfMemory && r != ErrFormatNotSupported &&
      r != ErrEndOfData && r != ErrNoInterface)
    note("WriteAuFile answered " + std::to_string(static_cast<uint32_t>(r)));
  if (!sound.AllBalanced() || !memory.Balanced() || !converter.Balanced() || !target.Balanced() ||
      !soundStream.Balanced() || !formatDict.Balanced())
    note("a reference taken was not given back");
  if (memory.LiveHandles() != 0 || memory.OpenLocks() != 0) note("a handle was left allocated or locked");
  if (instance.refs != 1 || LiveObjectCount != liveBefore || !instance.allocator.live.empty())
    note("the writer did not give back its instance or memory");
  return problem;
}
