// Filters harness: the mu-law compressor or decompressor on a ulaw instance, set up
// from a format dictionary and converted to the end over a scripted source and
// output. Control bytes: 0 chooses the filter (bit 0), the sample width for Setup
// (bits 1-2: none, 8, 16, 24) and whether outputs may answer ErrEndOfData (bit 3);
// 1-2 the length of the source data, which follows; the rest scripts the streams'
// answers and, before each Convert, whether it gets no output stream. Once the source
// is exhausted and everything written, the output must be exactly the reference
// coding of the source, and every reference given back.
#include <string>

#include "frame/class_hooks.h"
#include "frame/interface_object.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_stream_script.h"
#include "fuzz/harnesses.h"
#include "tests/support/memory_value_dict.h"
#include "tests/support/test_instance.h"
#include "tests/ulaw/mulaw_reference.h"

namespace {

constexpr int32_t kWidths[4] = {0, 8, 16, 24};  // 0: the dictionary has no width

bool Expected(QelResult r, bool outputMayEnd) {
  return r == kOk || r == ErrNoOutput || r == kFuzzStreamFault || r == ErrBadParameter ||
         (r == ErrEndOfData && outputMayEnd);
}

std::string Describe(QelResult r) { return std::to_string(static_cast<uint32_t>(r)); }

// Converts until the filter reports the end of its output; what went wrong, or empty.
std::string ConvertToEnd(IQelSoundFilter* filter, FuzzInput& script, ByteStreamDouble& source, ByteStreamDouble& output,
                         bool outputMayEnd, size_t maxCalls) {
  for (size_t call = 0; call < maxCalls; ++call) {
    const bool withoutOutput = script.left() != 0 && (script.Byte() & 0x1F) == 0;
    const QelResult r = filter->Convert(&source, withoutOutput ? nullptr : &output);
    if (!source.Balanced() || !output.Balanced()) return "Convert kept a reference on a stream";
    if (!Expected(r, outputMayEnd)) return "Convert answered " + Describe(r);
    if (r == ErrNoOutput) return std::string();
  }
  return "the conversion did not end after " + std::to_string(maxCalls) + " calls";
}

}  // namespace

std::string FuzzFilters(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t control = in.Byte();
  const bool decompress = (control & 1) != 0;
  const int32_t width = kWidths[(control >> 1) & 3];
  const size_t dataSize = in.Word16();

  TestInstance instance;
  const bool outputMayEnd = (control & 8) != 0;
  ByteStreamDouble source(in.Take(dataSize));
  ByteStreamDouble output;
  ScriptFromFuzzInput(&source, &in);
  ScriptFromFuzzInput(&output, &in, outputMayEnd);
  MemoryValueDict format;
  if (width != 0) {
    format.PutInt("SoundFormat_iBitsPerSample", width);
    format.PutInt("SoundFormat_iNumChannels", 1 + (control >> 4));
  }

  const int32_t liveBefore = LiveObjectCount;
  void* object = nullptr;
  const QelResult made = decompress ? Construct_ulaw_IQelSoundDecompress(instance.get(), &object)
                                    : Construct_ulaw_IQelSoundCompress(instance.get(), &object);
  if (made != kOk) return "construction failed: " + Describe(made);
  auto* filter = static_cast<IQelSoundFilter*>(object);

  std::string problem;
  const QelResult setup = filter->Setup(0, 0, &format, 0);
  if (setup != (width != 0 ? kOk : format.missingResult)) problem = "Setup answered " + Describe(setup);
  // Every scripted step, and every 4096 bytes of data, may take a call of its own.
  const size_t maxCalls = 2 * size + source.data.size() / 1024 + 16;
  if (problem.empty()) problem = ConvertToEnd(filter, in, source, output, outputMayEnd, maxCalls);

  if (problem.empty()) {
    std::vector<uint8_t> expected;
    if (decompress) {
      expected = reference::DecodeToBytes(source.data);
    } else {
      // Without a width in the dictionary the filter keeps its initial 0: 8-bit input.
      expected = width == 16 ? reference::EncodeLinear16(source.data) : reference::EncodeLinear8(source.data);
    }
    if (output.written != expected)
      problem = "wrote " + std::to_string(output.written.size()) + " bytes that are not the reference coding (" +
                std::to_string(expected.size()) + " bytes)";
  }

  filter->Release();
  if (instance.refs != 1 || LiveObjectCount != liveBefore || !instance.allocator.live.empty())
    problem += (problem.empty() ? "" : "; ") + std::string("the filter did not give back its instance or memory");
  return problem;
}
