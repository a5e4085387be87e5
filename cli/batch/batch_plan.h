// Which file a command converts into which: IN OUT as given, or, with --out-dir, every
// operand and every name of a -T list an input, each written to DIR/<its name without
// its extension>.<the kind's extension> (with --parents, DIR/<its relative path, with
// the new extension>). Refused before any file is read or written: two inputs that
// would write one output, an output that is also an input, standard input in a batch.
// These are checked over the whole list, --shard or not, so that every task of a
// split run refuses what one would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch/batch_args.h"
#include "cli/batch/name_list.h"

struct Conversion {
  std::string in;
  std::string out;
};

// The conversions a run makes, in the order of its line and list: for a batch, its
// inputs' names kept once, and each conversion made as it is asked for.
class BatchPlan {
 public:
  class Iterator {
   public:
    Iterator(const BatchPlan* plan, size_t i) : plan_(plan), i_(i) {}
    Conversion operator*() const { return (*plan_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return i_ != other.i_; }

   private:
    const BatchPlan* plan_;
    size_t i_;
  };

  // A run of one file, IN OUT.
  explicit BatchPlan(Conversion single);
  // A batch: of inputs, those at chosen, written under outDir.
  BatchPlan(NameList inputs, std::vector<uint32_t> chosen, std::string outDir, std::string extension, bool parents);

  size_t size() const { return single_.in.empty() && single_.out.empty() ? chosen_.size() : 1; }
  bool empty() const { return size() == 0; }
  Conversion operator[](size_t i) const;
  Conversion front() const { return (*this)[0]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

 private:
  Conversion single_;
  NameList inputs_;
  std::vector<uint32_t> chosen_;
  std::string outDir_;
  std::string extension_;
  bool parents_ = false;
};

// The conversions of one command line. command names the command in messages;
// extension (".au", ".wav"...) is what the outputs of a batch end in. Made once for a
// line, and kept in batch for the next call (a list on standard input can be read only
// once). Throws UsageError, and CommandError for a list that cannot be read.
const BatchPlan& PlanConversions(const std::string& command, const std::string& in, const std::string& out,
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

// The output of input relative to the output folder: its stem and extension, or with
// parents its relative path with the new extension ("2024/01/call.wav" gives
// "2024/01/call.au"). What --shard hashes.
std::string RelativeOutput(std::string_view input, const std::string& extension, bool parents);
