/*
 * Turns a description of headerless sound, either the option's three-part text or the kind of a
 * file's name, into a RawInput: a row of one static type table with its coding, rate and channels.
 * Both ways find the row through FindType, and HeaderlessInputOf turns to the name only when no
 * type was given. AuHeader builds its header from the finished result, so it needs a type already
 * set.
 */
#include "cli/files/raw_input_format.h"

#include "cli/base/whole_number.h"
#include "cli/files/output_naming.h"
#include "minihost/convert/pcm_stream.h"
#include "minihost/format/au_file_format.h"

namespace {

using minihost::SampleCoding;

// The match is exact, case included. The pointer leads into the static table, so a RawInput may
// keep it for the whole run.
const RawSampleType* FindType(const std::string& name) {
  for (const RawSampleType& type : RawSampleTypes())
    if (name == type.name) return &type;
  return nullptr;
}

}  // namespace

const std::vector<RawSampleType>& RawSampleTypes() {
  // Built once and never changed, since RawInput::type points at its rows. The rows with encoding
  // 0 have no AU counterpart.
  static const std::vector<RawSampleType> types = {
      {"u8", SampleCoding::kUnsigned8, 0, false},
      {"s8", SampleCoding::kSigned8, minihost::kAuLinear8, false},
      {"s16le", SampleCoding::kSigned16Little, 0, false},
      {"s16be", SampleCoding::kSigned16Big, minihost::kAuLinear16, false},
      {"s24le", SampleCoding::kSigned24Little, 0, false},
      {"s24be", SampleCoding::kSigned24Big, minihost::kAuLinear24, false},
      {"s32le", SampleCoding::kSigned32Little, 0, false},
      {"s32be", SampleCoding::kSigned32Big, minihost::kAuLinear32, false},
      {"f32le", SampleCoding::kFloat32Little, 0, false},
      {"f32be", SampleCoding::kFloat32Big, minihost::kAuFloat32, false},
      {"f64le", SampleCoding::kFloat64Little, 0, false},
      {"f64be", SampleCoding::kFloat64Big, minihost::kAuFloat64, false},
      {"ulaw", SampleCoding::kUnsigned8, minihost::kAuMulaw8, true},
      {"alaw", SampleCoding::kUnsigned8, minihost::kAuAlaw8, true},
  };
  return types;
}

std::string RawSampleTypeNames() {
  std::string names;
  for (const RawSampleType& type : RawSampleTypes()) names += (names.empty() ? "" : "|") + std::string(type.name);
  return names;
}

std::vector<uint8_t> RawInput::AuHeader(int64_t dataBytes) const {
  minihost::AuHeaderWords words;
  words.magic = minihost::kAuFileMagic;
  // The data offset equals the header's own size, so the samples follow it directly.
  words.dataOffset = static_cast<uint32_t>(minihost::kAuHeaderBytes);
  // More than the header can count runs to the end of the file, as the format says.
  words.dataSize = dataBytes >= 0 && dataBytes < static_cast<int64_t>(minihost::kAuUnknownDataSize)
                       ? static_cast<uint32_t>(dataBytes)
                       : minihost::kAuUnknownDataSize;
  words.encoding = static_cast<uint32_t>(type->auEncoding);
  words.sampleRate = static_cast<uint32_t>(shape.frameRate);
  words.channels = static_cast<uint32_t>(shape.channels);
  std::vector<uint8_t> header(minihost::kAuHeaderBytes);
  minihost::WriteAuHeader(words, header.data());
  return header;
}

std::string ParseRawInputFormat(const std::string& text, RawInput* input) {
  const size_t first = text.find(',');
  const size_t second = first == std::string::npos ? std::string::npos : text.find(',', first + 1);
  // Exactly two commas pass: "s16le,8000,1" has them at 5 and 10, giving a rate of 4 characters
  // from position 6, while "s16le,8000" and "s16le,8000,1,2" are refused.
  if (second == std::string::npos || text.find(',', second + 1) != std::string::npos)
    return text + " is not TYPE,RATE,CHANNELS (such as s16le,8000,1)";
  const std::string type = text.substr(0, first);
  const std::string rate = text.substr(first + 1, second - first - 1);
  const std::string channels = text.substr(second + 1);
  const RawSampleType* known = FindType(type);
  if (known == nullptr) return "sample type " + type + " is not one of " + RawSampleTypeNames();
  // Fields are filled as they are accepted, so a refused rate or channel count leaves the type and
  // coding already set in input.
  input->type = known;
  input->shape.coding = known->coding;
  if (!ParseWholeNumber(rate, 1, 1000000, &input->shape.frameRate))
    return "rate " + rate + " is not a whole number from 1 to 1000000";
  if (!ParseWholeNumber(channels, 1, minihost::PcmStream::kMaxChannels, &input->shape.channels))
    return "channels " + channels + " is not a whole number from 1 to " +
           std::to_string(minihost::PcmStream::kMaxChannels);
  return "";
}

// On false, input is left untouched, which HeaderlessInputOf relies on.
bool NamedHeaderlessInput(const std::string& path, RawInput* input) {
  const OutputKind kind = NamedOutputKind(path);
  const char* type = kind == OutputKind::kUlaw   ? "ulaw"
                     : kind == OutputKind::kAlaw ? "alaw"
                     : kind == OutputKind::kSln  ? "s16le"
                                                 : nullptr;
  if (type == nullptr) return false;
  // No null check is needed: the three names chosen above are all rows of the table.
  input->type = FindType(type);
  input->shape.coding = input->type->coding;
  input->shape.frameRate = kind == OutputKind::kSln ? SlnFrameRate(path) : 8000;
  input->shape.channels = 1;
  return true;
}

RawInput HeaderlessInputOf(const RawInput& given, const std::string& in) {
  RawInput input = given;
  // The result may be ignored, because a type still null afterwards tells the caller that the
  // input is not headerless.
  if (input.type == nullptr) NamedHeaderlessInput(in, &input);
  return input;
}
