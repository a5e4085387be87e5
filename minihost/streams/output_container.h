// What an output of the host's holds of the AU file the module writes into it.
#pragma once

namespace minihost {

enum class OutputContainer {
  kAuFile,      // the AU file as it is
  kHeaderless,  // its data alone, in the layout little-endian containers hold
  kWav,         // its data in a WAV file
};

}  // namespace minihost
