// --input's TYPE,RATE,CHANNELS: each type to its coding, the bounds of rate and
// channels taken and the values just past them refused, each with what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/files/raw_input_format.h"
#include "minihost/convert/pcm_stream.h"

namespace {

using minihost::SampleCoding;

// Table-driven checks of the two ways a RawInput is filled: ParseRawInputFormat from a
// TYPE,RATE,CHANNELS text and NamedHeaderlessInput from a path. The parser answers with an empty
// string on success and otherwise with a message, which is compared whole. Each table row starts
// from a fresh RawInput, so no row can pass on what an earlier one left behind. The AU header test
// parses first, since the bytes it expects come from both the parsed type and the parsed shape.
struct ShapeCase {
  const char* text;
  // Compared only where g711 is false; the value in the ulaw and alaw rows is read by no check.
  SampleCoding coding;
  int32_t rate;
  int32_t channels;
  int32_t auEncoding;  // the AU encoding of the same bytes; 0 for none
  bool g711;
};

TEST(RawInputFormat, ReadsEveryTypeAndTheBoundsOfRateAndChannels) {
  // The s16be row writes 1024 in its text but expects this constant, so a change of kMaxChannels
  // fails that row until its text follows.
  const int32_t most = minihost::PcmStream::kMaxChannels;
  for (const ShapeCase& c : std::vector<ShapeCase>{
           {"u8,8000,1", SampleCoding::kUnsigned8, 8000, 1, 0, false},
           {"s8,11025,2", SampleCoding::kSigned8, 11025, 2, 2, false},
           {"s16le,1,3", SampleCoding::kSigned16Little, 1, 3, 0, false},
           {"s16be,1000000,1024", SampleCoding::kSigned16Big, 1000000, most, 3, false},
           {"s24le,8000,1", SampleCoding::kSigned24Little, 8000, 1, 0, false},
           {"s24be,8000,1", SampleCoding::kSigned24Big, 8000, 1, 4, false},
           {"s32le,8000,1", SampleCoding::kSigned32Little, 8000, 1, 0, false},
           {"s32be,8000,1", SampleCoding::kSigned32Big, 8000, 1, 5, false},
           {"f32le,8000,1", SampleCoding::kFloat32Little, 8000, 1, 0, false},
           {"f32be,8000,1", SampleCoding::kFloat32Big, 8000, 1, 6, false},
           {"f64le,8000,1", SampleCoding::kFloat64Little, 8000, 1, 0, false},
           {"f64be,8000,1", SampleCoding::kFloat64Big, 8000, 1, 7, false},
           {"ulaw,8000,1", SampleCoding::kUnsigned8, 8000, 1, 1, true},
           {"alaw,16000,2", SampleCoding::kUnsigned8, 16000, 2, 27, true},
       }) {
    RawInput input;
    EXPECT_EQ(ParseRawInputFormat(c.text, &input), "") << c.text;
    // ASSERT, not EXPECT: the checks below dereference type, and a null would crash the run
    // instead of failing this test.
    ASSERT_NE(input.type, nullptr) << c.text;
    if (!c.g711) {
      EXPECT_EQ(input.shape.coding, c.coding) << c.text;
    }
    EXPECT_EQ(input.shape.frameRate, c.rate) << c.text;
    EXPECT_EQ(input.shape.channels, c.channels) << c.text;
    // AU holds multi-byte samples big-endian and 8-bit linear sound signed, so u8 and the
    // little-endian types expect 0 where s8 expects 2 and s16be 3.
    EXPECT_EQ(input.type->auEncoding, c.auEncoding) << c.text;
    EXPECT_EQ(input.type->g711, c.g711) << c.text;
  }
}

// The header the host makes for headerless input describes it word for word; a size
// the header cannot count runs to the end.
TEST(RawInputFormat, AuHeaderDescribesTheData) {
  RawInput input;
  ASSERT_EQ(ParseRawInputFormat("alaw,16000,2", &input), "");
  const std::vector<uint8_t> header = input.AuHeader(4000);
  // Six big-endian 32-bit words: the magic, the header's own size 24, the data size 4000 (0x0FA0),
  // encoding 27, rate 16000 (0x3E80) and 2 channels.
  const std::vector<uint8_t> expected = {'.', 's', 'n', 'd', 0, 0, 0,    24,   0, 0, 0x0F, 0xA0,
                                         0,   0,   0,   27,  0, 0, 0x3E, 0x80, 0, 0, 0,    2};
  EXPECT_EQ(header, expected);
  // All ones in the size word is AU's mark for an unknown size, so a length of exactly 4294967295
  // cannot be told from it.
  const std::vector<uint8_t> unknown = input.AuHeader(0xFFFFFFFFll);
  // Bytes 8 to 11 are the size word. The parentheses around the expected vector keep the macro
  // from splitting its arguments at the commas in the braces.
  EXPECT_EQ(std::vector<uint8_t>(unknown.begin() + 8, unknown.begin() + 12),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

// The extension decides, whatever its case, and a bare "ul" has none. Digits after sln choose the
// rate: none gives 8000, 16 gives 16000, and 44 gives 44100 rather than 44000.
TEST(RawInputFormat, HeaderlessByItsName) {
  struct NameCase {
    const char* path;
    const char* type;  // null: not headerless sound by its name
    int32_t rate;
  };
  for (const NameCase& c : std::vector<NameCase>{{"a.ul", "ulaw", 8000},
                                                 {"dir/A.ULAW", "ulaw", 8000},
                                                 {"p.mu", "ulaw", 8000},
                                                 {"p.al", "alaw", 8000},
                                                 {"p.alaw", "alaw", 8000},
                                                 {"p.sln", "s16le", 8000},
                                                 {"p.sln16", "s16le", 16000},
                                                 {"p.sln44", "s16le", 44100},
                                                 {"p.au", nullptr, 0},
                                                 {"p.raw", nullptr, 0},
                                                 {"ul", nullptr, 0}}) {
    RawInput input;
    const bool named = NamedHeaderlessInput(c.path, &input);
    EXPECT_EQ(named, c.type != nullptr) << c.path;
    // A mismatch has already failed above; going on would read a type that may not be set.
    if (!named || c.type == nullptr) continue;
    EXPECT_STREQ(input.type->name, c.type) << c.path;
    EXPECT_EQ(input.shape.coding, input.type->coding) << c.path;
    EXPECT_EQ(input.shape.frameRate, c.rate) << c.path;
    // A name says nothing of channels, so mono is expected throughout.
    EXPECT_EQ(input.shape.channels, 1) << c.path;
  }
}

struct RefusalCase {
  const char* text;
  std::string reason;
};

// Fields are counted before they are read, and an empty one still counts: "u8,,1" is refused for
// its rate, not its form. Signs, spaces and trailing letters are refused too, and a 20-digit rate
// must not wrap into range.
TEST(RawInputFormat, RefusesWithWhatIsWrong) {
  // The message lists the types in this order, so adding or reordering one in the parser needs the
  // same change here.
  const std::string kTypes = "u8|s8|s16le|s16be|s24le|s24be|s32le|s32be|f32le|f32be|f64le|f64be|ulaw|alaw";
  const std::string most = std::to_string(minihost::PcmStream::kMaxChannels);
  // Starts with a space because it follows the refused value; an empty value therefore leaves two
  // spaces in the message.
  const std::string notChannels = " is not a whole number from 1 to " + most;
  for (const RefusalCase& c : std::vector<RefusalCase>{
           {"s16le,8000", "s16le,8000 is not TYPE,RATE,CHANNELS (such as s16le,8000,1)"},
           {"s16le,8000,1,1", "s16le,8000,1,1 is not TYPE,RATE,CHANNELS (such as s16le,8000,1)"},
           {"", " is not TYPE,RATE,CHANNELS (such as s16le,8000,1)"},
           {"S16LE,8000,1", "sample type S16LE is not one of " + kTypes},
           {",8000,1", "sample type  is not one of " + kTypes},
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
    RawInput input;
    EXPECT_EQ(ParseRawInputFormat(c.text, &input), c.reason) << c.text;
  }
}

}  // namespace
