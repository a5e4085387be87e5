// The wider linear AU encodings the host codes itself: 24- and 32-bit integers,
// 32- and 64-bit IEEE floats. Each is one class of the host (decompressor, compressor
// and compression info), registered in the AU family under its name and encoding.
// Their coding is only the byte order and the width: the file holds the samples
// big-endian, the host's layout little-endian at the same width, so decoding keeps
// every sample and the decoded data is as large as the coded.
#pragma once

#include <cstdint>

#include "host/qel_types.h"
#include "minihost/convert/pcm_kernels.h"
#include "minihost/format/au_file_format.h"
#include "minihost/host_classes.h"

namespace minihost {

struct LinearEncoding {
  ClassId classId;
  const char* name;      // its "CompressorName", and the name an export asks for it by
  int32_t code;          // the AU encoding, its "CompressorID"
  SampleCoding stored;   // as the file holds it
  SampleCoding decoded;  // the host's
};

inline constexpr LinearEncoding kLinearEncodings[] = {
    {Pcm24ClassId, "pcm24", kAuLinear24, SampleCoding::kSigned24Big, SampleCoding::kSigned24Little},
    {Pcm32ClassId, "pcm32", kAuLinear32, SampleCoding::kSigned32Big, SampleCoding::kSigned32Little},
    {Float32ClassId, "float", kAuFloat32, SampleCoding::kFloat32Big, SampleCoding::kFloat32Little},
    {Float64ClassId, "double", kAuFloat64, SampleCoding::kFloat64Big, SampleCoding::kFloat64Little},
};

// The entry of a class; null for a class that is none of these.
const LinearEncoding* FindLinearEncoding(const ClassId& classId);

}  // namespace minihost
