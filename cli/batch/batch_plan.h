// Which file a command converts into which: IN OUT as given, or, with --out-dir, every
// operand an input, each written to DIR/<its name without its extension>.<the kind's
// extension>. Refused before any file is read or written: two inputs that would write
// one output, an output that is also an input, standard input in a batch.
#pragma once

#include <string>
#include <vector>

#include "cli/batch/batch_args.h"

struct Conversion {
  std::string in;
  std::string out;
};

// The conversions of one command line. command names the command in messages;
// extension (".au", ".wav"...) is what the outputs of a batch end in. Throws UsageError.
std::vector<Conversion> PlanConversions(const std::string& command, const std::string& in, const std::string& out,
                                        const BatchArgs& batch, const std::string& extension);

// A command's arguments as a run of one file of its line has them, its files aside: no
// batch, but its --no-clobber, which each output obeys as it takes its name. Made once
// for a line, whose operands may be thousands: ForConversion then names each
// conversion's files in a copy of it.
template <class Args>
Args WithoutBatch(Args args) {
  const bool noClobber = args.batch.noClobber;
  args.batch = BatchArgs{};
  args.batch.noClobber = noClobber;
  return args;
}

// The arguments of single (WithoutBatch) for one conversion, as a run of its own would
// have them.
template <class Args>
Args ForConversion(Args single, const Conversion& conversion) {
  single.in = conversion.in;
  single.out = conversion.out;
  return single;
}

// The file's own name without its last extension: "a/take.wav" gives "take".
std::string StemOf(const std::string& path);
