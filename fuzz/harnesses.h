// The entry functions of the fuzz harnesses. Each runs one input and answers an empty
// string, or what went wrong that the sanitizers cannot see: a reference not given
// back, the host's books out of balance, bytes delivered that the input does not
// hold, a result no step can give, a conversion that never ends. The libFuzzer
// programs abort on an answer; the regression test reports it with the input's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An AU file read by the module through minihost, in each receptor kind and delivery.
std::string FuzzImport(const uint8_t* data, size_t size);
// The mu-law compressor and decompressor over scripted source and output streams.
std::string FuzzFilters(const uint8_t* data, size_t size);
// AU file writing from a scripted converter, format and target.
std::string FuzzAuWrite(const uint8_t* data, size_t size);

// The module FuzzImport loads, once, before its first input.
void SetImportModulePath(const std::string& path);
