// Which file a command converts into which: IN OUT as given, or, with --out-dir, every
// operand an input, each written to DIR/<its name without its extension>.<the kind's
// extension>. Refused before any file is read or written: two inputs that would write
// one output, an output that is also an input, standard input in a batch.
#pragma once

#include <string>
#include <vector>

#include "cli/command_args.h"

struct Conversion {
  std::string in;
  std::string out;
};

// The conversions of one command line. command names the command in messages;
// extension (".au", ".wav"...) is what the outputs of a batch end in. Throws UsageError.
std::vector<Conversion> PlanConversions(const std::string& command, const std::string& in, const std::string& out,
                                        const BatchArgs& batch, const std::string& extension);

// The file's own name without its last extension: "a/take.wav" gives "take".
std::string StemOf(const std::string& path);
