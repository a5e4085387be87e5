#include "cli/files/raw_input_format.h"

#include "cli/base/whole_number.h"
#include "minihost/convert/pcm_stream.h"

const std::vector<RawSampleType>& RawSampleTypes() {
  static const std::vector<RawSampleType> types = {
      {"u8", minihost::SampleCoding::kUnsigned8},
      {"s8", minihost::SampleCoding::kSigned8},
      {"s16le", minihost::SampleCoding::kSigned16Little},
      {"s16be", minihost::SampleCoding::kSigned16Big},
  };
  return types;
}

std::string RawSampleTypeNames() {
  std::string names;
  for (const RawSampleType& type : RawSampleTypes()) names += (names.empty() ? "" : "|") + std::string(type.name);
  return names;
}

std::string ParseRawInputFormat(const std::string& text, minihost::RawSoundShape* shape) {
  const size_t first = text.find(',');
  const size_t second = first == std::string::npos ? std::string::npos : text.find(',', first + 1);
  if (second == std::string::npos || text.find(',', second + 1) != std::string::npos)
    return text + " is not TYPE,RATE,CHANNELS (such as s16le,8000,1)";
  const std::string type = text.substr(0, first);
  const std::string rate = text.substr(first + 1, second - first - 1);
  const std::string channels = text.substr(second + 1);
  bool known = false;
  for (const RawSampleType& t : RawSampleTypes())
    if (type == t.name) {
      shape->coding = t.coding;
      known = true;
    }
  if (!known) return "sample type " + type + " is not one of " + RawSampleTypeNames();
  if (!ParseWholeNumber(rate, 1, 1000000, &shape->frameRate))
    return "rate " + rate + " is not a whole number from 1 to 1000000";
  if (!ParseWholeNumber(channels, 1, minihost::PcmStream::kMaxChannels, &shape->channels))
    return "channels " + channels + " is not a whole number from 1 to " +
           std::to_string(minihost::PcmStream::kMaxChannels);
  return "";
}
