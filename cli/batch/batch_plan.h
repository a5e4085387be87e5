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

// A command's arguments for one conversion of its line, as a run of its own would have
// them: its files, and no batch.
template <class Args>
Args ForConversion(const Args& args, const Conversion& conversion) {
  Args one = args;
  one.in = conversion.in;
  one.out = conversion.out;
  one.batch = BatchArgs{};
  return one;
}

// The file's own name without its last extension: "a/take.wav" gives "take".
std::string StemOf(const std::string& path);
