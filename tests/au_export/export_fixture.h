// An AU instance with a writer built on it, the host services an export reaches,
// and the checks that every reference and block came back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "au/au_format.h"
#include "frame/class_hooks.h"
#include "frame/interface_object.h"
#include "host/qel_ids.h"
#include "tests/au_export/export_doubles.h"
#include "tests/support/byte_stream_double.h"
#include "tests/support/instance_fixture.h"
#include "tests/support/memory_value_dict.h"
#include "tests/support/test_handle_memory.h"
#include "tests/support/test_instance.h"

inline SoundFormat LinearFormat(int32_t dataSize, int32_t bits, int32_t frameRate = 8000, int32_t channels = 1) {
  SoundFormat f{};
  f.iDataSize = f.iNumBytes = dataSize;
  f.iFrameRate = frameRate;
  f.iNumChannels = channels;
  f.iBitsPerSample = bits;
  f.iBytesPerSample = bits / 8;
  f.iBytesPerFrame = bits / 8 * channels;
  f.Compressor = NullId;
  f.SampleType = AuClassId;
  return f;
}

inline SoundFormat MulawFormat(int32_t dataSize, int32_t frameRate = 8000, int32_t channels = 1) {
  SoundFormat f = LinearFormat(dataSize, 8, frameRate, channels);
  f.Compressor = UlawClassId;
  return f;
}

// Bytes that differ from their neighbours, so that a moved or swapped byte shows.
inline std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3 + i / 256);
  return v;
}

// Each pair of bytes in the other order, as 16-bit samples go into the file.
inline std::vector<uint8_t> Swapped(const std::vector<uint8_t>& v) {
  std::vector<uint8_t> out(v);
  for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  return out;
}

inline std::vector<uint8_t> HeaderBytes(uint32_t size, uint32_t encoding, uint32_t rate, uint32_t channels) {
  const uint32_t words[6] = {kAuMagic, 24, size, encoding, rate, channels};
  std::vector<uint8_t> bytes(24);
  for (int i = 0; i < 6; ++i) StoreBigEndian32(&bytes[static_cast<size_t>(i) * 4], words[i]);
  return bytes;
}

class ExportFixture : public InstanceFixture {
 protected:
  ExportSoundServices sound;
  TestHandleMemory memory;
  MediaServicesDouble media;
  ByteStreamDouble target;
  ByteStreamDouble converter;
  ByteStreamDouble received;  // the stream the receptor received; only the converter reads it
  MemoryValueDict formatDict;
  CallLog log;
  IQelWriter* writer = nullptr;

  void SetUp() override {
    instance.services.Provide(SoundServicesClassId, &sound);
    instance.services.Provide(MediaServicesClassId, &media);
    instance.services.ProvideService(&memory);
    instance.AnswerWith(IID_IQelReceptorSoundStream, Construct_AU_IQelReceptorSoundStream);
    sound.converter = &converter;
    media.streamForWriting = &target;
    target.name = "target";
    ASSERT_EQ(Build(Construct_AU_IQelWriter, &writer), kOk);
  }

  void TearDown() override {
    if (writer != nullptr) writer->Release();
    ExpectAllGivenBack();
  }

  void ExpectAllGivenBack() {
    ExpectInstanceGivenBack();
    EXPECT_TRUE(instance.services.Balanced());
    EXPECT_TRUE(sound.AllBalanced());
    EXPECT_TRUE(memory.Balanced());
    EXPECT_EQ(memory.LiveHandles(), 0u);
    EXPECT_EQ(memory.OpenLocks(), 0);
    EXPECT_TRUE(media.Balanced());
    EXPECT_TRUE(target.Balanced());
    EXPECT_TRUE(converter.Balanced());
    EXPECT_TRUE(received.Balanced());
    EXPECT_TRUE(formatDict.Balanced());
  }

  // The converter delivers data and says the converted sound is format.
  void Convert(const SoundFormat& format, std::vector<uint8_t> data) {
    sound.convertedFormat = format;
    converter.data = std::move(data);
  }

  QelResult Write() { return writer->WriteAuFile(&received, &formatDict, nullptr, &target); }

  std::vector<uint8_t> Header() const {
    std::vector<uint8_t> all = target.written;
    all.resize(all.size() < 24 ? all.size() : 24);
    return all;
  }
  std::vector<uint8_t> DataWritten() const {
    std::vector<uint8_t> all = target.written;
    return all.size() <= 24 ? std::vector<uint8_t>() : std::vector<uint8_t>(all.begin() + 24, all.end());
  }
  // Sizes of the Writes after the six header words.
  std::vector<uint32_t> DataWriteSizes() const {
    std::vector<uint32_t> sizes = target.writeSizes;
    return sizes.size() <= 6 ? std::vector<uint32_t>() : std::vector<uint32_t>(sizes.begin() + 6, sizes.end());
  }
};
