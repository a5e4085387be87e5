// --input TYPE,RATE,CHANNELS, the option of headerless input, as import and export
// both take it.
#pragma once

#include <string>

#include "cli/base/option_record.h"
#include "cli/files/raw_input_format.h"

OptionRecord RawInputOption(RawInput& input, const std::string& help);
