// --input's TYPE,RATE,CHANNELS: each type to its coding, the bounds of rate and
// channels taken and the values just past them refused, each with what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/files/raw_input_format.h"
#include "minihost/convert/pcm_stream.h"

namespace {

using minihost::SampleCoding;

struct ShapeCase {
  const char* text;
  SampleCoding coding;
  int32_t rate;
  int32_t channels;
};

TEST(RawInputFormat, ReadsEveryTypeAndTheBoundsOfRateAndChannels) {
  const int32_t most = minihost::PcmStream::kMaxChannels;
  for (const ShapeCase& c : std::vector<ShapeCase>{
           {"u8,8000,1", SampleCoding::kUnsigned8, 8000, 1},
           {"s8,11025,2", SampleCoding::kSigned8, 11025, 2},
           {"s16le,1,3", SampleCoding::kSigned16Little, 1, 3},
           {"s16be,1000000,1024", SampleCoding::kSigned16Big, 1000000, most},
       }) {
    minihost::RawSoundShape shape;
    EXPECT_EQ(ParseRawInputFormat(c.text, &shape), "") << c.text;
    EXPECT_EQ(shape.coding, c.coding) << c.text;
    EXPECT_EQ(shape.frameRate, c.rate) << c.text;
    EXPECT_EQ(shape.channels, c.channels) << c.text;
  }
}

struct RefusalCase {
  const char* text;
  std::string reason;
};

TEST(RawInputFormat, RefusesWithWhatIsWrong) {
  const std::string most = std::to_string(minihost::PcmStream::kMaxChannels);
  const std::string notChannels = " is not a whole number from 1 to " + most;
  for (const RefusalCase& c : std::vector<RefusalCase>{
           {"s16le,8000", "s16le,8000 is not TYPE,RATE,CHANNELS (such as s16le,8000,1)"},
           {"s16le,8000,1,1", "s16le,8000,1,1 is not TYPE,RATE,CHANNELS (such as s16le,8000,1)"},
           {"", " is not TYPE,RATE,CHANNELS (such as s16le,8000,1)"},
           {"S16LE,8000,1", "sample type S16LE is not one of u8|s8|s16le|s16be"},
           {",8000,1", "sample type  is not one of u8|s8|s16le|s16be"},
           {"u8,0,1", "rate 0 is not a whole number from 1 to 1000000"},
           {"u8,1000001,1", "rate 1000001 is not a whole number from 1 to 1000000"},
           {"u8,-8000,1", "rate -8000 is not a whole number from 1 to 1000000"},
           {"u8,8k,1", "rate 8k is not a whole number from 1 to 1000000"},
           {"u8,,1", "rate  is not a whole number from 1 to 1000000"},
           {"u8,99999999999999999999,1", "rate 99999999999999999999 is not a whole number from 1 to 1000000"},
           {"u8,8000,0", "channels 0" + notChannels},
           {"u8,8000,1025", "channels 1025" + notChannels},
           {"u8,8000,2x", "channels 2x" + notChannels},
           {"u8,+8000,1", "rate +8000 is not a whole number from 1 to 1000000"},
           {"u8,8000, 2", "channels  2" + notChannels},
           {"u8,8000,", "channels " + notChannels},
       }) {
    minihost::RawSoundShape shape;
    EXPECT_EQ(ParseRawInputFormat(c.text, &shape), c.reason) << c.text;
  }
}

}  // namespace
