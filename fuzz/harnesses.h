// The entry functions of the fuzz harnesses. Each runs one input and answers an empty
// string, or what went wrong that the sanitizers cannot see: a reference not given
// back, the host's books out of balance, bytes delivered that the input does not
// hold, a result no step can give, a conversion that never ends. The libFuzzer
// programs abort on an answer; the regression test reports it with the input's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// An AU file read by the module through minihost, in each receptor kind and delivery.
std::string FuzzImport(const uint8_t* data, size_t size);
// The mu-law compressor and decompressor over scripted source and output streams.
std::string FuzzFilters(const uint8_t* data, size_t size);
// AU file writing from a scripted converter, format and target.
std::string FuzzAuWrite(const uint8_t* data, size_t size);
// A whole export through minihost, as the command line makes one, from an AU file or
// a file libsndfile reads, with chosen options and a failing host call; and the
// module's other classes and slots.
std::string FuzzExport(const uint8_t* data, size_t size);

// The module the harnesses that run the real module load, once, before their first input.
void SetModulePath(const std::string& path);

// Every harness by the name of its corpus folders and its libFuzzer program.
struct FuzzHarness {
  const char* name;
  std::string (*entry)(const uint8_t*, size_t);
};

inline constexpr FuzzHarness kFuzzHarnesses[] = {
    {"import", FuzzImport},
    {"filters", FuzzFilters},
    {"au_write", FuzzAuWrite},
    {"export", FuzzExport},
};

inline const FuzzHarness* FindFuzzHarness(const char* name) {
  for (const FuzzHarness& h : kFuzzHarnesses)
    if (std::strcmp(h.name, name) == 0) return &h;
  return nullptr;
}
