#include "cli/batch/batch_runner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "cli/base/command_error.h"
#include "cli/base/progress.h"
#include "cli/base/progress_lines.h"
#include "cli/base/usage_error.h"
#include "cli/batch/batch_report.h"
#include "cli/batch/kept_outputs.h"
#include "cli/batch/shared_count.h"
#include "cli/batch/worker_pool.h"
#include "cli/files/output_file.h"
#include "cli/session/session.h"
#include "minihost/host_results.h"

namespace {

constexpr const char kLinePrefix[] = "minihost: ";

// -n, -u: an output left as it is is said so at once in a single run, and in a batch
// only with --verbose (the batch counts them). Looked at before the conversion, so as
// not to convert for nothing; with -n, a file that takes the name during the
// conversion is kept all the same, by the output's commit (OutputExists), and reported
// as existing.
bool LeftAsItIs(Session& session, const BatchArgs& batch, const Conversion& conversion, bool told) {
  const Kept kept = KeptOutput(batch, conversion);
  if (kept != Kept::kNo && told) session.Tell(conversion.out, KeptWords(kept));
  return kept != Kept::kNo;
}

void MakeFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw CommandError(folder, "the folder cannot be made", minihost::ErrFileIo, error.value());
  if (!std::filesystem::is_directory(folder, error))
    throw CommandError(folder, "is not a folder", minihost::ErrFileIo, ENOTDIR);
}

// How one file ended, as its report line says it.
ReportLine Ended(const Conversion& conversion, ReportLine::Status status) {
  ReportLine line;
  line.file = conversion.in;
  line.output = conversion.out;
  line.status = status;
  return line;
}

ReportLine Converted(const Conversion& conversion, const std::optional<minihost::RunFigures>& figures) {
  ReportLine line = Ended(conversion, ReportLine::Status::kConverted);
  if (figures) {
    line.hasFigures = true;
    line.frames = figures->frames;
    line.frameRate = figures->frameRate;
    line.clipped = figures->clipped;
  }
  return line;
}

ReportLine Failure(const Conversion& conversion, const std::string& message, QelResult code, bool machine) {
  ReportLine line = Ended(conversion, ReportLine::Status::kFailed);
  line.error =
      message.compare(0, sizeof kLinePrefix - 1, kLinePrefix) == 0 ? message.substr(sizeof kLinePrefix - 1) : message;
  line.result = code;
  line.retry = machine;
  return line;
}

// The end of one file: its report line, and for a failure the line on messages. A
// report that cannot be written is said once, and the run goes on.
class FileEnds {
 public:
  FileEnds(const BatchReport& report, std::ostream& messages) : report_(report), messages_(messages) {}

  // told: the failure's own line is already written.
  void Tell(const ReportLine& line, bool told = false) {
    if (line.status == ReportLine::Status::kFailed && !told) messages_ << kLinePrefix << line.error << "\n";
    if (!report_.Append(line) && !reportFailed_) {
      reportFailed_ = true;
      messages_ << kLinePrefix << report_.path() << ": the report cannot be written (" << std::strerror(errno) << ")\n";
    }
  }

 private:
  const BatchReport& report_;
  std::ostream& messages_;
  bool reportFailed_ = false;
};

// One file of a batch: a failure is its own line, and the run goes on. The file is let
// go of once it is done with, however that ended. Answers the line that tells its end.
ReportLine ConvertReporting(Session& session, const BatchArgs& batch, const Conversion& conversion,
                            const ConvertOne& convert) {
  const bool told = session.options().verbose;
  struct InputsClosed {
    Session& session;
    ~InputsClosed() { session.CloseInputs(); }
  } closed{session};
  try {
    if (LeftAsItIs(session, batch, conversion, told)) return Ended(conversion, ReportLine::Status::kExists);
    if (batch.parents) MakeFolder(std::filesystem::path(conversion.out).parent_path().string());
    return Converted(conversion, convert(session, conversion));
  } catch (const OutputExists& e) {
    if (told) session.Tell(e.target(), e.what());
    return Ended(conversion, ReportLine::Status::kExists);
  } catch (const UsageError& e) {
    return Failure(conversion, e.what(), ErrBadParameter, false);
  } catch (const FailureReported& e) {
    ReportLine line = Failure(conversion, conversion.in + ": failed", ErrBadParameter, e.machine());
    line.told = true;
    return line;
  } catch (const CommandError& e) {
    return Failure(conversion, FormatCommandError(e), e.code(), IsMachineFailure(e));
  } catch (const std::bad_alloc&) {
    return Failure(conversion, FormatCommandError(CommandError(conversion.in, "out of memory", ErrOutOfMemory)),
                   ErrOutOfMemory, true);
  } catch (const std::exception& e) {
    return Failure(
        conversion,
        FormatCommandError(CommandError(conversion.in, std::string("internal error: ") + e.what(), ErrBadParameter)),
        ErrBadParameter, false);
  }
}

// A run of one file, IN OUT: a failure ends the run as it always has, told once by the
// caller; the report has its line first.
void ConvertSingle(Session& session, const BatchArgs& batch, const Conversion& conversion, const ConvertOne& convert) {
  const BatchReport report = batch.report.empty() ? BatchReport() : BatchReport(batch.report);
  ReportLine line = Ended(conversion, ReportLine::Status::kExists);
  try {
    if (!LeftAsItIs(session, batch, conversion, true)) line = Converted(conversion, convert(session, conversion));
  } catch (const OutputExists& e) {
    session.Tell(e.target(), e.what());  // the name was taken while the file was converted
    line.status = ReportLine::Status::kExists;
  } catch (const CommandError& e) {
    (void)report.Append(Failure(conversion, FormatCommandError(e), e.code(), IsMachineFailure(e)));
    throw;
  } catch (const std::bad_alloc&) {
    (void)report.Append(Failure(conversion,
                                FormatCommandError(CommandError(conversion.in, "out of memory", ErrOutOfMemory)),
                                ErrOutOfMemory, true));
    throw;
  }
  (void)report.Append(line);
}

}  // namespace

void RunConversions(Session& session, const BatchPlan& plan, const BatchArgs& batch, std::ostream& err,
                    const ConvertOne& convert) {
  if (batch.outDir.empty()) return ConvertSingle(session, batch, plan.front(), convert);
  MakeFolder(batch.outDir);
  const BatchReport report = batch.report.empty() ? BatchReport() : BatchReport(batch.report);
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
  // Failures that were the machine's, counted by whichever process converted the file.
  SharedCount machineFailures;
  SharedCount kept;  // outputs left as they were (-n, -u)
  uint32_t failed = 0;
  bool workerLost = false;
  if (jobs <= 1) {
    // Failures and warnings alike are written above the progress line.
    ProgressLines lines(err, progress);
    std::ostream messages(&lines);
    session.RedirectMessages(warnings != nullptr ? &messages : nullptr, false);  // the batch counts files, not bytes
    FileEnds ends(report, messages);
    for (const Conversion& conversion : plan) {
      const ReportLine line = ConvertReporting(session, batch, conversion, convert);
      ends.Tell(line, line.told);
      if (line.status == ReportLine::Status::kFailed) ++failed;
      if (line.retry) machineFailures.Add(1);
      if (line.status == ReportLine::Status::kExists) kept.Add(1);
      progress.Advance(1);
    }
  } else {
    const PoolResult result = RunInWorkers(
        count, jobs,
        [&](uint32_t i, std::ostream& messages) {
          session.RedirectMessages(warnings != nullptr ? &messages : nullptr, false);
          const ReportLine line = ConvertReporting(session, batch, plan[i], convert);
          FileEnds(report, messages).Tell(line, line.told);
          if (line.retry) machineFailures.Add(1);
          if (line.status == ReportLine::Status::kExists) kept.Add(1);
          return line.status != ReportLine::Status::kFailed;
        },
        err, session.options().quiet ? nullptr : warnings, progress);
    ProgressLines lines(err, progress);
    std::ostream messages(&lines);
    // A file whose worker was lost is the machine's failure: a retry may convert it.
    FileEnds ends(report, messages);
    for (const LostFile& lost : result.lost)
      ends.Tell(Failure(plan[lost.index], plan[lost.index].in + ": " + lost.what + " (" + lost.reason + ")",
                        minihost::ErrHostFailure, true));
    failed = result.failed + static_cast<uint32_t>(result.lost.size());
    workerLost = !result.lost.empty();
  }
  // Files converted in this process told their warnings through a stream now gone.
  session.RedirectMessages(warnings, false);
  if (kept.Value() > 0 && !session.options().quiet && warnings != nullptr) {
    progress.Clear();
    err << "minihost: " << KeptSummary(batch, kept.Value()) << "\n";
  }
  if (failed == 0) return;
  progress.Clear();  // the summary ends the run's lines: no progress line after it
  err << "minihost: " << failed << " of " << count << (count == 1 ? " file" : " files") << " failed\n";
  throw FailureReported(workerLost || machineFailures.Value() > 0);
}
