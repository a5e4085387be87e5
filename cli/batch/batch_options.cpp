/*
 * Ties the operand and options of a batch to the fields of one BatchArgs. Values that need
 * checking pass through small functions that throw OptionRefused with the option's name and the
 * reason; the rest are bound to their fields directly. Rules between options, such as --shard
 * needing --out-dir, are not checked here but when the batch is planned.
 */
#include "cli/batch/batch_options.h"

#include "cli/base/option_refused.h"
#include "cli/base/whole_number.h"
#include "cli/batch/shard.h"

namespace {

// Inclusive, and used by both the check and its message, so that the two cannot disagree.
constexpr int32_t kMaxJobs = 256;

}  // namespace

// The functions below hold batch by reference, so it must outlive the returned records. extensions
// is only read while the help text is put together.
std::vector<OptionRecord> BatchOptions(BatchArgs& batch, const std::string& extensions) {
  const auto jobs = [&batch](const std::string& text) {
    // A refused text leaves batch.jobs as it was. 0 and 256 pass; 257 is out of range, and "-1" or
    // "+4" fails because only digits are taken.
    if (!ParseWholeNumber(text, 0, kMaxJobs, &batch.jobs))
      throw OptionRefused("--jobs", text +
                                        " is not a number of jobs: give a whole number from 0 (one per processor) to " +
                                        std::to_string(kMaxJobs));
  };
  const auto outDir = [&batch](const std::string& text) {
    // An empty name would otherwise read as no --out-dir at all.
    if (text.empty()) throw OptionRefused("--out-dir", "the folder's name is empty");
    // Kept as written, with or without a final separator: the plan adds a slash only where none
    // ends it, so "out" and "out/" both give "out/call.au".
    batch.outDir = text;
  };
  const auto shard = [&batch](const std::string& text) {
    // The returned text is the reason for a refusal, empty on success. A shardCount other than 0
    // is what turns sharding on in the plan, which then keeps the inputs whose ShardOf equals
    // shardIndex.
    const std::string wrong = ParseShard(text, &batch.shardIndex, &batch.shardCount);
    if (!wrong.empty()) throw OptionRefused("--shard", wrong);
  };
  return {
      Operand("MORE", &batch.more, "more inputs, with --out-dir", false),
      Value("--out-dir", "DIR", outDir,
            "every operand is an input, each written to DIR/<its name without its extension>" + extensions +
                "; DIR is made if missing",
            OptionCategory::kBatch),
      Value("-j,--jobs", "N", jobs,
            "with --out-dir, N worker processes share the files; 0: one per processor (default: 1)",
            OptionCategory::kBatch),
      Flag("-n,--no-clobber", &batch.noClobber,
           "an existing output is left as it is, and said so: a batch run again converts only what is new",
           OptionCategory::kBatch),
      Flag("-u,--update", &batch.update,
           "an output is made only where it is missing or older than its input (its modification time), as cp -u "
           "does: a touched input is converted again",
           OptionCategory::kBatch),
      Value("-T,--files-from", "FILE", &batch.filesFrom,
            "with --out-dir, more inputs named in FILE, one a line (-: standard input); names are taken as "
            "written, a leading - included; empty lines are skipped",
            OptionCategory::kBatch),
      Flag("-0,--null", &batch.nullSeparated,
           "the names of the -T list each end in a NUL, not a new line (as find -print0 writes them)",
           OptionCategory::kBatch),
      Value("--shard", "K/N", shard,
            "with --out-dir, convert only task K's share of N: the inputs whose output name, relative to DIR, "
            "hashes to K; every task checks the whole list for collisions",
            OptionCategory::kBatch)
          .WithLongHelp("The hash is 64-bit FNV-1a of the name's bytes, modulo N, plus 1, the same on every build "
                        "and platform: call.au hashes to 0x9be44599ddcda55b, task 2 of 2. Names added to a list move "
                        "no other file to another task, and a task whose share is empty exits 0."),
      Flag("--parents", &batch.parents,
           "with --out-dir, write DIR/<the input's relative path, with the new extension>, making the folders; "
           "names must be relative, without ..",
           OptionCategory::kBatch),
      Value("--report", "FILE", &batch.report,
            "append one JSON object per input to FILE as it ends (JSON Lines): file, output, status, error, "
            "result, retry, and frames, seconds, clipped for a converted export",
            OptionCategory::kBatch),
  };
}
