#include "cli/batch/kept_outputs.h"

#include <filesystem>
#include <system_error>

namespace {

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// The time the file (a link followed) was last written; false where it has none.
bool WriteTime(const std::string& path, std::filesystem::file_time_type* time) {
  std::error_code error;
  *time = std::filesystem::last_write_time(path, error);
  return !error;
}

std::string Counted(uint32_t count, const char* one, const char* many) {
  return std::to_string(count) + (count == 1 ? one : many);
}

}  // namespace

Kept KeptOutput(const BatchArgs& batch, const Conversion& conversion) {
  if (conversion.out == "-") return Kept::kNo;
  if (batch.noClobber) return Exists(conversion.out) ? Kept::kExists : Kept::kNo;
  if (!batch.update || conversion.in == "-") return Kept::kNo;
  std::filesystem::file_time_type input;
  std::filesystem::file_time_type output;
  if (!WriteTime(conversion.in, &input) || !WriteTime(conversion.out, &output)) return Kept::kNo;
  // Made again only where the input was written after it: a time equal to the input's
  // is an output made from it, as cp -u takes it.
  return output < input ? Kept::kNo : Kept::kUpToDate;
}

const char* KeptWords(Kept kept) {
  return kept == Kept::kUpToDate ? "up to date (not older than its input); left as it is" : "exists; left as it is";
}

std::string KeptSummary(const BatchArgs& batch, uint32_t count) {
  if (batch.noClobber) return Counted(count, " output exists; left as it was", " outputs exist; left as they were");
  return Counted(count, " output is up to date; left as it was", " outputs are up to date; left as they were");
}
