#include "cli/batch/batch_runner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "cli/base/command_error.h"
#include "cli/base/progress.h"
#include "cli/base/progress_lines.h"
#include "cli/base/usage_error.h"
#include "cli/batch/worker_pool.h"
#include "cli/files/output_file.h"
#include "cli/session/session.h"
#include "minihost/host_results.h"

namespace {

// --no-clobber: an output that exists (a link to nothing included) is left as it is and
// said so; standard output always takes the sound. Looked at before the conversion, so
// as not to convert for nothing; a file that takes the name during the conversion is
// kept all the same, by the output's commit (OutputExists).
bool LeftAsItIs(Session& session, const BatchArgs& batch, const Conversion& conversion) {
  if (!batch.noClobber || conversion.out == "-") return false;
  std::error_code error;
  if (std::filesystem::symlink_status(conversion.out, error).type() == std::filesystem::file_type::not_found)
    return false;
  session.Tell(conversion.out, "exists; left as it is");
  return true;
}

// Where every failure of a file of a batch is told, however it failed: in a line of
// its own.
void ReportFailure(std::ostream& messages, const std::string& line) { messages << line << "\n"; }

// One conversion, unless --no-clobber finds its output there before or after it.
void ConvertUnlessExists(Session& session, const BatchArgs& batch, const Conversion& conversion,
                         const ConvertOne& convert) {
  if (LeftAsItIs(session, batch, conversion)) return;
  try {
    convert(session, conversion);
  } catch (const OutputExists& e) {
    session.Tell(e.target(), e.what());
  }
}

// One file of a batch: a failure is its own line, and the run goes on. The file is let
// go of once it is done with, however that ended.
bool ConvertReporting(Session& session, const BatchArgs& batch, const Conversion& conversion, const ConvertOne& convert,
                      std::ostream& messages) {
  struct InputsClosed {
    Session& session;
    ~InputsClosed() { session.CloseInputs(); }
  } closed{session};
  try {
    ConvertUnlessExists(session, batch, conversion, convert);
    return true;
  } catch (const UsageError& e) {
    ReportFailure(messages, std::string("minihost: ") + e.what());
  } catch (const FailureReported&) {
  } catch (const CommandError& e) {
    ReportFailure(messages, FormatCommandError(e));
  } catch (const std::bad_alloc&) {
    ReportFailure(messages, FormatCommandError(CommandError(conversion.in, "out of memory", ErrOutOfMemory)));
  } catch (const std::exception& e) {
    ReportFailure(messages, FormatCommandError(CommandError(conversion.in, std::string("internal error: ") + e.what(),
                                                            ErrBadParameter)));
  }
  return false;
}

void MakeFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw CommandError(folder, "the folder cannot be made", minihost::ErrFileIo, error.value());
  if (!std::filesystem::is_directory(folder, error))
    throw CommandError(folder, "is not a folder", minihost::ErrFileIo, ENOTDIR);
}

}  // namespace

void RunConversions(Session& session, const std::vector<Conversion>& plan, const BatchArgs& batch, std::ostream& err,
                    const ConvertOne& convert) {
  if (batch.outDir.empty()) {
    ConvertUnlessExists(session, batch, plan.front(), convert);
    return;
  }
  MakeFolder(batch.outDir);
  const auto count = static_cast<uint32_t>(plan.size());
  Progress progress("converting", session.options().progress);
  progress.CountAs("files");
  progress.SetTotal(count);
  std::ostream* warnings = session.options().warnings;
  int jobs = batch.jobs == 0 ? ProcessorCount() : batch.jobs;
  jobs = std::min<int>(jobs, static_cast<int>(count));
#if defined(_WIN32)
  jobs = 1;  // no fork: the files are converted one after another in this process
#endif
  uint32_t failed = 0;
  if (jobs <= 1) {
    // Failures and warnings alike are written above the progress line.
    ProgressLines lines(err, progress);
    std::ostream messages(&lines);
    session.RedirectMessages(warnings != nullptr ? &messages : nullptr, false);  // the batch counts files, not bytes
    for (const Conversion& conversion : plan) {
      if (!ConvertReporting(session, batch, conversion, convert, messages)) ++failed;
      progress.Advance(1);
    }
  } else {
    const PoolResult result = RunInWorkers(
        count, jobs,
        [&](uint32_t i, std::ostream& messages) {
          session.RedirectMessages(warnings != nullptr ? &messages : nullptr, false);
          return ConvertReporting(session, batch, plan[i], convert, messages);
        },
        err, session.options().quiet ? nullptr : warnings, progress);
    ProgressLines lines(err, progress);
    std::ostream messages(&lines);
    for (const LostFile& lost : result.lost)
      ReportFailure(messages, "minihost: " + plan[lost.index].in + ": " + lost.what + " (" + lost.reason + ")");
    failed = result.failed + static_cast<uint32_t>(result.lost.size());
  }
  // Files converted in this process told their warnings through a stream now gone.
  session.RedirectMessages(warnings, false);
  if (failed == 0) return;
  progress.Clear();  // the summary ends the run's lines: no progress line after it
  err << "minihost: " << failed << " of " << count << (count == 1 ? " file" : " files") << " failed\n";
  throw FailureReported();
}
