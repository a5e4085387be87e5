// The name under which a compressor registered itself ("ulaw", "alaw"), for messages
// and listings.
#pragma once

#include <string>

#include "host/qel_types.h"

class Session;

// "none" for NullId; the registered "CompressorName", or the id's text when there is none.
std::string CompressorName(Session& session, const ClassId& compressor);
