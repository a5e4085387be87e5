// --report FILE: one JSON object per input as it ends (JSON Lines), for a pipeline to
// collect. Each line is appended by one write to a file opened with O_APPEND, so that
// the worker processes of a run, and the runs of one machine, may share one report
// without their lines mixing.
#pragma once

#include <cstdint>
#include <string>

#include "host/qel_results.h"

struct ReportLine {
  enum class Status { kConverted, kExists, kFailed };
  std::string file;
  std::string output;
  Status status = Status::kConverted;
  std::string error;     // the failure's line, for a failed file
  QelResult result = 0;  // kOk, or the failure's code
  bool retry = false;    // the failure was the machine's: a retry may mend it
  // For a converted file where the run knows them.
  bool hasFigures = false;
  int64_t frames = 0;
  int32_t frameRate = 0;
  uint64_t clipped = 0;
  bool told = false;  // not reported: the failure's own line was written where it happened
};

// The line's JSON, without its end of line: {"file":...,"output":...,"status":...}.
std::string ReportJson(const ReportLine& line);

class BatchReport {
 public:
  // No report: Append does nothing.
  BatchReport() = default;
  // Opens path for appending, made if missing. Throws CommandError.
  explicit BatchReport(const std::string& path);
  ~BatchReport();
  BatchReport(const BatchReport&) = delete;
  BatchReport& operator=(const BatchReport&) = delete;

  // Writes line whole, in one write; a report that cannot be written is said once on
  // err's stream by the caller (answers false).
  bool Append(const ReportLine& line) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};
