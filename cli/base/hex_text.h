// Bytes as text for messages and listings: "2E 73 6E 64".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string HexBytes(const uint8_t* bytes, size_t count);
