/*
 * Turns the end of one file into a line of JSON and appends it to a report. The constructor opens
 * the descriptor or throws, and the destructor closes it. Append has ReportJson build the whole
 * text first and only then writes it; a report made without a path keeps the descriptor at -1 and
 * answers true.
 */
#include "cli/batch/batch_report.h"

#include <fcntl.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "cli/base/command_error.h"
#include "cli/session/file_json.h"
#include "minihost/host_results.h"

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace {

const char* StatusName(ReportLine::Status status) {
  switch (status) {
    case ReportLine::Status::kConverted: return "converted";
    case ReportLine::Status::kExists: return "exists";
    case ReportLine::Status::kFailed: return "failed";
  }
  return "failed";
}

std::string ResultName(QelResult code) {
  if (code == kOk) return "Ok";
  const QelResultInfo* info = minihost::FindAnyResultInfo(code);
  return info != nullptr ? std::string(info->name) : minihost::DescribeResult(code);
}

}  // namespace

std::string ReportJson(const ReportLine& line) {
  Json j;
  PutFileName(j, line.file);
  j["output"] = line.output;
  j["status"] = StatusName(line.status);
  // The key is written for every status, as null unless the file failed.
  j["error"] = line.status == ReportLine::Status::kFailed ? Json(line.error) : Json(nullptr);
  j["result"] = ResultName(line.result);
  j["retry"] = line.retry;
  if (line.status == ReportLine::Status::kConverted && line.hasFigures) {
    j["frames"] = line.frames;
    // The cast keeps the fraction: 72000 frames at 48000 give 1.5, not 1. A rate of 0 gives 0.0
    // instead of a division by zero.
    j["seconds"] = line.frameRate > 0 ? static_cast<double>(line.frames) / line.frameRate : 0.0;
    j["clipped"] = line.clipped;
  }
  // A file name may hold bytes that are not UTF-8, on which dump would throw by default; replace
  // puts U+FFFD in their place. The indent of -1 keeps the object on one line.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

BatchReport::BatchReport(const std::string& path) : path_(path) {
#if defined(_WIN32)
  fd_ = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
#endif
  if (fd_ < 0) throw CommandError(path, "the report cannot be opened", minihost::ErrFileIo, errno);
}

BatchReport::~BatchReport() {
#if defined(_WIN32)
  if (fd_ >= 0) _close(fd_);
#else
  if (fd_ >= 0) close(fd_);
#endif
}

bool BatchReport::Append(const ReportLine& line) const {
  if (fd_ < 0) return true;
  const std::string text = ReportJson(line) + "\n";
  // One write, never continued: a second write could land after another process's line.
#if defined(_WIN32)
  const int n = _write(fd_, text.data(), static_cast<unsigned>(text.size()));
#else
  ssize_t n = 0;
  // EINTR means that nothing was written, so trying again cannot double the line.
  do n = write(fd_, text.data(), text.size());
  while (n < 0 && errno == EINTR);
#endif
  return n >= 0 && static_cast<size_t>(n) == text.size();
}
