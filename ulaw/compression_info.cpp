#include "ulaw/compression_info.h"

#include "frame/class_hooks.h"
#include "frame/create_host_object.h"
#include "frame/derived_fields.h"
#include "frame/host_ref.h"

namespace {

// Wraps as 32-bit arithmetic does instead of overflowing.
int32_t Doubled(int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) * 2u); }

// The fields that follow from the new width and compressor. The frame counts and the
// byte rate are not recomputed: the counts stay the host's, the rate was scaled.
void SetFollowingFields(SoundFormat* f, const ClassId& compressor) {
  f->iNumBytes = f->iDataSize;
  f->iNumFrames = f->iTotalFrames;
  f->Compressor = compressor;
  for (int32_t& reserved : f->iReserved) reserved = 0;
  f->iBytesPerSample = DerivedBytesPerSample(f->iBitsPerSample);
  // Channels times the bytes of one sample, fractions kept until the truncation:
  // 24-bit stereo compressed to 12 bits is 2 x 1.5 = 3 bytes a frame.
  f->iBytesPerFrame = TruncateDerived(static_cast<double>(f->iNumChannels) * (f->iBitsPerSample * 0.125));
}

void CompressFormat(SoundFormat* f) {
  // Mu-law codes every sample in 8 bits; 8-bit input therefore keeps its sizes.
  if (f->iBitsPerSample != 8) {
    f->iBitsPerSample /= 2;
    f->iDataSize /= 2;
    f->iBytesPerSecond /= 2;
  }
  SetFollowingFields(f, UlawClassId);
}

void DecompressFormat(SoundFormat* f) {
  f->iBitsPerSample = Doubled(f->iBitsPerSample);
  f->iDataSize = Doubled(f->iDataSize);
  f->iBytesPerSecond = Doubled(f->iBytesPerSecond);
  SetFollowingFields(f, NullId);
}

}  // namespace

ulaw_IQelCompressionInfo::ulaw_IQelCompressionInfo(InstanceHeader* owner) : InterfaceObject(owner) {}

QelResult ulaw_IQelCompressionInfo::ToCompressedFormat(IQelValueDict* formatDict) {
  return RewriteDict(formatDict, CompressFormat);
}

QelResult ulaw_IQelCompressionInfo::ToUncompressedFormat(IQelValueDict* formatDict) {
  return RewriteDict(formatDict, DecompressFormat);
}

QelResult ulaw_IQelCompressionInfo::ReservedOperation(int32_t, int32_t, int32_t, int32_t) { return E_NOTIMPL; }

// Nothing reaches the dictionary unless the whole record was read from it.
QelResult ulaw_IQelCompressionInfo::RewriteDict(IQelValueDict* formatDict, Rewrite rewrite) {
  HostRef<IQelSoundServices> services;
  QelResult r = CreateHostObject(hostServices(), SoundServicesClassId, &services);
  if (Failed(r)) return r;
  SoundFormat format = {};
  r = services->DictToFormat(formatDict, &format);
  if (Failed(r)) return r;
  rewrite(&format);
  return services->FormatToDict(&format, &formatDict);
}

QelResult QEL_CALL Construct_ulaw_IQelCompressionInfo(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<ulaw_IQelCompressionInfo>(instance, interfaceOut);
}
