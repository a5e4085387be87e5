/*
 * Turns a SoundFormat record into dictionary values and back. PutFormat and GetFormat walk the
 * same two tables of keys and fields, so both directions agree on names and sizes; the reserved
 * bytes and the sample layout are handled beside the tables. The output format code goes one way
 * only: PutFormat derives it from the registry, and GetFormat does not read it.
 */
#include "minihost/services/format_dict.h"

#include <cstring>

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "minihost/sample_layout.h"
#include "minihost/services/registry.h"
#include "minihost/services/value_dict.h"

namespace minihost {

namespace {

constexpr const char kOutputFormatIdKey[] = "SoundFormat_OutputFormatID";
constexpr const char kReservedKey[] = "SoundFormat_iReserved";

// A key and the 32-bit field it stands for. The member pointer lets one loop reach the field in
// whichever record it is given.
struct IntegerField {
  const char* key;
  int32_t SoundFormat::*field;
};

// GetFormat stops at a key it cannot read, so a row added here also makes dictionaries written
// without that key unreadable.
constexpr IntegerField kIntegerFields[] = {
    {"SoundFormat_iDataOffset", &SoundFormat::iDataOffset},
    {"SoundFormat_iDataSize", &SoundFormat::iDataSize},
    {"SoundFormat_iNumBytes", &SoundFormat::iNumBytes},
    {"SoundFormat_iNumFrames", &SoundFormat::iNumFrames},
    {"SoundFormat_iTotalFrames", &SoundFormat::iTotalFrames},
    {"SoundFormat_iFrameRate", &SoundFormat::iFrameRate},
    {"SoundFormat_iBytesPerSecond", &SoundFormat::iBytesPerSecond},
    {"SoundFormat_iBitsPerSample", &SoundFormat::iBitsPerSample},
    {"SoundFormat_iBytesPerSample", &SoundFormat::iBytesPerSample},
    {"SoundFormat_iNumChannels", &SoundFormat::iNumChannels},
    {"SoundFormat_iBytesPerFrame", &SoundFormat::iBytesPerFrame},
};

// The same pairing for the 16-byte ids, kept apart because they are stored under another value
// type and size.
struct IdField {
  const char* key;
  ClassId SoundFormat::*field;
};

constexpr IdField kIdFields[] = {
    {"SoundFormat_Compressor", &SoundFormat::Compressor},
    {"SoundFormat_SampleType", &SoundFormat::SampleType},
};

}  // namespace

// Stops at the first value the dictionary refuses. The values put before it stay, so a failed call
// can leave dict partly rewritten.
QelResult PutFormat(IQelValueDict* dict, const SoundFormat& format, const Registry& registry) {
  if (dict == nullptr) return ErrBadParameter;
  for (const IntegerField& f : kIntegerFields) {
    if (QelResult r = dict->Put(kDictInteger, &(format.*f.field), 4, f.key)) return r;
  }
  for (const IdField& f : kIdFields) {
    if (QelResult r = dict->Put(kDictId, &(format.*f.field), 16, f.key)) return r;
  }
  if (QelResult r = dict->Put(kDictBytes, format.iReserved, sizeof format.iReserved, kReservedKey)) return r;
  // Copied to a 4-byte integer, the form in which GetFormat reads it back and compares it with
  // SampleLayout::kHost.
  const int32_t layout = static_cast<int32_t>(RecordedSampleLayout(format));
  if (QelResult r = dict->Put(kDictInteger, &layout, 4, kSampleLayoutKey)) return r;

  int32_t code = 0;
  // A null compressor id has no code to look up. A compressor with no code registered under this
  // sample type goes the same way, to the removal below.
  if (!IsNullId(format.Compressor) && registry.FindCompressorCode(format.Compressor, format.SampleType, &code)) {
    return dict->Put(kDictInteger, &code, 4, kOutputFormatIdKey);
  }
  // A dictionary rewritten from coded to linear sound must not keep the old code; one
  // that never had a code has nothing to remove.
  const QelResult removed = dict->Remove(kOutputFormatIdKey);
  return removed == ErrNoSuchKey ? kOk : removed;
}

QelResult GetFormat(IQelValueDict* dict, SoundFormat* format) {
  if (dict == nullptr || format == nullptr) return ErrBadParameter;
  // The values are gathered in a local record and copied out after the last read, which is what
  // keeps the caller's record whole when a read fails midway.
  SoundFormat f;
  std::memset(&f, 0, sizeof f);
  for (const IntegerField& field : kIntegerFields) {
    if (QelResult r = dict->Get(kDictInteger, &(f.*field.field), 4, field.key)) return r;
  }
  for (const IdField& field : kIdFields) {
    if (QelResult r = dict->Get(kDictId, &(f.*field.field), 16, field.key)) return r;
  }
  if (QelResult r = dict->Get(kDictBytes, f.iReserved, sizeof f.iReserved, kReservedKey)) return r;
  int32_t layout = 0;
  // A dictionary from elsewhere may not carry the host's key: then the data is as
  // stored. A read that fails otherwise must not pass the data off in the wrong layout.
  const QelResult layoutRead = dict->Get(kDictInteger, &layout, 4, kSampleLayoutKey);
  if (layoutRead != kOk && layoutRead != ErrNoSuchKey) return layoutRead;
  // Both tests are needed: without the key, layout is merely the 0 it started with and says
  // nothing about the data.
  if (layoutRead == kOk && layout == static_cast<int32_t>(SampleLayout::kHost))
    SetSampleLayout(&f, SampleLayout::kHost);
  *format = f;
  return kOk;
}

}  // namespace minihost
