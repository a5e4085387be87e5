// The option records of a run of several files, shared by the converting commands.
#pragma once

#include <string>
#include <vector>

#include "cli/base/option_record.h"
#include "cli/batch/batch_args.h"

// The operand MORE and the batch's options, bound to batch. extensions: what the
// outputs of a batch end in, for --out-dir's help (".au (.ul or .al with ...)").
std::vector<OptionRecord> BatchOptions(BatchArgs& batch, const std::string& extensions);
