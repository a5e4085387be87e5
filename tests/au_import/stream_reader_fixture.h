// A stream reader built on a test AU instance whose host services make the fake sound
// services, with a receptor of each kind at hand. Tear-down releases the reader and
// checks that every reference and block came back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "au/stream_reader.h"
#include "frame/class_hooks.h"
#include "frame/interface_object.h"
#include "tests/au_import/import_doubles.h"
#include "tests/support/instance_fixture.h"
#include "tests/support/test_instance.h"

class StreamReaderFixture : public InstanceFixture {
 protected:
  FakeSoundServices sound;
  ByteStreamDouble file;
  StreamReceptorDouble streamReceptor;
  BufferReceptorDouble bufferReceptor;
  MediaInfoDouble mediaInfo;
  AU_IQelStreamReader* reader = nullptr;

  void SetUp() override {
    instance.services.Provide(SoundServicesClassId, &sound);
    sound.compressors[kAuEncodingMulaw8] = UlawClassId;
    IQelStreamReader* built = nullptr;
    ASSERT_EQ(Build(Construct_AU_IQelStreamReader, &built), kOk);
    reader = static_cast<AU_IQelStreamReader*>(built);
  }

  void TearDown() override {
    if (reader) {
      EXPECT_EQ(reader->Release(), 0);
    }
    streamReceptor.Drop();
    ExpectInstanceGivenBack();
    EXPECT_TRUE(sound.AllBalanced());
    EXPECT_TRUE(file.Balanced());
    EXPECT_TRUE(streamReceptor.Balanced());
    EXPECT_TRUE(bufferReceptor.Balanced());
    EXPECT_TRUE(mediaInfo.Balanced());
  }

  SoundFormat& record() { return instance.format(); }

  // Fills the record with a pattern, so that "untouched" can be told from "zero".
  void PaintRecord() { std::memset(&record(), 0xA5, sizeof(SoundFormat)); }
  bool RecordIsPainted() {
    SoundFormat painted;
    std::memset(&painted, 0xA5, sizeof painted);
    return std::memcmp(&painted, &record(), sizeof painted) == 0;
  }
};
