#include "cli/batch/batch_options.h"

#include "cli/base/option_refused.h"
#include "cli/base/whole_number.h"

namespace {

constexpr int32_t kMaxJobs = 256;

}  // namespace

std::vector<OptionRecord> BatchOptions(BatchArgs& batch, const std::string& extensions) {
  const auto jobs = [&batch](const std::string& text) {
    if (!ParseWholeNumber(text, 0, kMaxJobs, &batch.jobs))
      throw OptionRefused("--jobs", text +
                                        " is not a number of jobs: give a whole number from 0 (one per processor) to " +
                                        std::to_string(kMaxJobs));
  };
  const auto outDir = [&batch](const std::string& text) {
    // An empty name would otherwise read as no --out-dir at all.
    if (text.empty()) throw OptionRefused("--out-dir", "the folder's name is empty");
    batch.outDir = text;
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
  };
}
