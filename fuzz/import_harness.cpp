// Import harness: an AU file read by the real module, loaded by minihost, through the
// AU stream reader into a receptor of the host. Four control bytes come first:
//   0: bit 0 the receptor kind (stream, buffer); bits 1-2 the form of delivery it
//      asks for; bit 3 whether a media-information receptor is attached too; bits 4-6
//      the receptor's buffer (or read) size; bit 7 whether the file starts at an
//      offset in its stream, given by byte 3;
//   1: below 64, the host call (counted from this run's first) that fails;
//   2: below 32, the receptor's own call that fails;
// and the rest is the file. Whatever happens, the host's books must balance; when
// nothing failed on purpose and the read succeeded, the bytes delivered must be
// exactly those the header points at, the whole file, or their decoded samples.
#include <cstring>

#include "au/au_format.h"
#include "frame/host_ref.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/harnesses.h"
#include "fuzz/module_host.h"
#include "minihost/minihost.h"
#include "tests/support/host_books.h"
#include "tests/support/host_receptors.h"
#include "tests/ulaw/mulaw_reference.h"

namespace {

using receptors::Delivery;

constexpr uint32_t kBufferSizes[8] = {0, 1, 3, 64, 1000, 4096, 65536, 1u << 20};

struct Plan {
  bool bufferKind;
  Delivery delivery;
  bool mediaInfo;
  uint32_t bufferSize;
  uint32_t skip;  // the file's first byte in its stream
  uint32_t hostFault;
  uint32_t receptorFault;
};

Plan ReadPlan(FuzzInput& in) {
  const uint8_t c = in.Byte();
  Plan p{};
  p.bufferKind = (c & 1) != 0;
  p.delivery = static_cast<Delivery>((c >> 1) & 3);
  p.mediaInfo = (c & 8) != 0;
  p.bufferSize = kBufferSizes[(c >> 4) & 7];
  const uint8_t hostFault = in.Byte();
  const uint8_t receptorFault = in.Byte();
  p.hostFault = hostFault < 64 ? hostFault : 0;
  p.receptorFault = receptorFault < 32 ? receptorFault : 0;
  p.skip = (c & 0x80) != 0 ? in.Byte() : 0;
  return p;
}

// What a successful read must have delivered, from the header the module parsed.
// False when the header does not describe an import this can foresee.
bool ExpectedBytes(const Plan& plan, const std::vector<uint8_t>& stream, std::vector<uint8_t>* out) {
  if (stream.size() < plan.skip + 24u) return false;
  const uint8_t* h = stream.data() + plan.skip;
  const int32_t offset = static_cast<int32_t>(LoadBigEndian32(h + 4));
  const uint32_t size = LoadBigEndian32(h + 8);
  const int32_t encoding = static_cast<int32_t>(LoadBigEndian32(h + 12));
  const bool coded = encoding != kAuEncodingLinear8 && encoding != kAuEncodingLinear16;
  const bool pickType = plan.delivery == Delivery::kWholeFile || plan.delivery == Delivery::kDecodedAsType;
  const bool decode = coded && (plan.delivery == Delivery::kDecoded || plan.delivery == Delivery::kDecodedAsType);
  if (!decode && pickType) {
    out->assign(stream.begin() + plan.skip, stream.end());
    return true;
  }
  const int64_t start = static_cast<int32_t>(plan.skip + static_cast<uint32_t>(offset));
  if (start < 0 || start > static_cast<int64_t>(stream.size())) return false;
  const uint64_t available = stream.size() - static_cast<size_t>(start);
  const std::vector<uint8_t> data(stream.begin() + start,
                                  stream.begin() + start + (size < available ? size : available));
  if (!decode) {
    *out = data;
    return true;
  }
  if (encoding != kAuEncodingMulaw8) return false;  // the host's own codecs are not the module's to check
  *out = reference::DecodeToBytes(data);
  return true;
}

}  // namespace

std::string FuzzImport(const uint8_t* data, size_t size) {
  minihost::Host& host = ModuleHost();
  FuzzInput in(data, size);
  const Plan plan = ReadPlan(in);
  const std::vector<uint8_t> stream = in.Rest();

  const minihost::HostStats before = host.Stats();
  host.Faults().injected = {};
  host.Faults().failCall = plan.hostFault != 0 ? before.calls + plan.hostFault : 0;

  QelResult result = kOk;
  std::string misuse;
  std::vector<uint8_t> received;
  bool receptorFailed = false;
  {
    HostRef<IQelStreamReader> reader;
    result = host.Create(AuClassId, reader.Out());
    HostRef<IQelByteStream> file;
    if (result == kOk) result = host.NewMemoryStream(stream.data(), stream.size(), file.Out());
    if (result == kOk && plan.skip != 0) result = file->SetPosition(static_cast<int32_t>(plan.skip));

    receptors::ReceptorState* state = nullptr;
    receptors::StreamReceptor* streamReceptor = nullptr;
    HostRef<IQelUnknown> receptor;
    if (plan.bufferKind) {
      auto* r = new receptors::BufferReceptor(host.Context(), plan.bufferSize);
      state = &r->state;
      receptor = HostRef<IQelUnknown>(static_cast<IQelReceptorSoundBuffer*>(r));
    } else {
      streamReceptor = new receptors::StreamReceptor(host.Context());
      state = &streamReceptor->state;
      receptor = HostRef<IQelUnknown>(static_cast<IQelReceptorSoundStream*>(streamReceptor));
    }
    state->delivery = plan.delivery;
    state->failCall = plan.receptorFault;
    const InterfaceId& kind = plan.bufferKind ? IID_IQelReceptorSoundBuffer : IID_IQelReceptorSoundStream;

    if (result == kOk) result = reader->AddReceptor(receptor.get(), &kind);
    if (result == kOk && plan.mediaInfo) {
      HostRef<IQelUnknown> info(static_cast<IQelReceptorMediaInfo*>(new receptors::MediaInfoReceptor(host.Context())));
      result = reader->AddReceptor(info.get(), &IID_IQelReceptorMediaInfo);
    }
    if (result == kOk) result = reader->ReadStream(file.get());
    if (result == kOk && streamReceptor != nullptr)
      result = streamReceptor->Drain(plan.bufferSize != 0 ? plan.bufferSize : 1);
    misuse = state->misuse;
    received = state->bytes;
    receptorFailed = state->failed;
  }
  host.Faults().failCall = 0;

  std::string problem = books::Unbalanced(host, before);
  if (!misuse.empty()) problem += (problem.empty() ? "" : "; ") + misuse;
  if (!problem.empty() || host.Faults().injected.happened || receptorFailed || result != kOk) return problem;

  std::vector<uint8_t> expected;
  if (ExpectedBytes(plan, stream, &expected) && received != expected)
    return "delivered " + std::to_string(received.size()) + " bytes that are not the " +
           std::to_string(expected.size()) + " the file holds for this form of delivery";
  return std::string();
}
