// The host's own classes, the sample types of sound it makes itself, and the format
// code it gives the AU family.
#pragma once

#include <cstdint>

#include "host/qel_ids.h"

namespace minihost {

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

}  // namespace minihost
