#include "cli/batch/batch_plan.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "cli/base/usage_error.h"
#include "cli/files/paths.h"

namespace {

std::string Hint(const std::string& command) { return "; try minihost " + command + " --help"; }

// The path as the file system will resolve it, links followed as far as they exist, so
// that two spellings of one file compare equal.
std::string Resolved(const std::string& path) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  return error ? std::filesystem::absolute(path, error).lexically_normal().string() : resolved.string();
}

// Resolved, for the many files of a batch: each folder is resolved once, and a file
// name alone only where it is a link. A batch's files share few folders, and resolving
// a path asks the system about each of its parts.
class ResolvedPaths {
 public:
  std::string Of(const std::string& path) {
    const std::filesystem::path named(path);
    std::error_code error;
    if (!named.has_filename() || std::filesystem::is_symlink(std::filesystem::symlink_status(named, error)))
      return Resolved(path);
    const std::string folder = named.parent_path().string();
    auto known = folders_.find(folder);
    if (known == folders_.end()) known = folders_.emplace(folder, Resolved(folder.empty() ? "." : folder)).first;
    return (std::filesystem::path(known->second) / named.filename()).lexically_normal().string();
  }

 private:
  std::map<std::string, std::string> folders_;
};

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || IsPathSeparator(folder.back())) return folder + name;
  return folder + "/" + name;
}

}  // namespace

std::string StemOf(const std::string& path) {
  // On POSIX systems a backslash is part of a name: "a\b.wav" is the file's own name.
  const std::string name = BaseName(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::vector<Conversion> PlanConversions(const std::string& command, const std::string& in, const std::string& out,
                                        const BatchArgs& batch, const std::string& extension) {
  if (batch.outDir.empty()) {
    if (out.empty()) throw UsageError(command + ": OUT is required" + Hint(command));
    if (!batch.more.empty())
      throw UsageError(command + ": unexpected argument " + batch.more.front() +
                       " (several inputs need --out-dir DIR)" + Hint(command));
    return {{in, out}};
  }
  std::vector<std::string> inputs = {in};
  if (!out.empty()) inputs.push_back(out);
  inputs.insert(inputs.end(), batch.more.begin(), batch.more.end());

  std::vector<Conversion> plan;
  std::map<std::string, std::string> inputOf;  // resolved output -> the input that writes it
  std::map<std::string, std::string> inputs_;  // resolved input -> as named
  // An existing input by what it is, not by its name: a hard link, a bind mount or an
  // aliasing file system reach it by names that no resolving of paths makes equal.
  std::map<FileIdentity, std::string> inputFiles;
  ResolvedPaths resolve;
  for (const std::string& input : inputs) {
    inputs_.emplace(resolve.Of(input), input);
    FileIdentity identity;
    if (IdentityOf(input, &identity)) inputFiles.emplace(identity, input);
  }
  for (const std::string& input : inputs) {
    if (input == "-")
      throw UsageError(command + ": - (standard input) cannot be one of the inputs of --out-dir" + Hint(command));
    const std::string output = Joined(batch.outDir, StemOf(input) + extension);
    const std::string resolved = resolve.Of(output);
    const auto taken = inputOf.find(resolved);
    if (taken != inputOf.end()) {
      std::string message = command + ": ";
      message += taken->second;
      message += " and ";
      message += input;
      message += " would both be written to ";
      message += output;
      message += "; convert them in two runs, or rename one";
      throw UsageError(message);
    }
    auto same = inputs_.find(resolved);
    const std::string* overwritten = same != inputs_.end() ? &same->second : nullptr;
    FileIdentity identity;
    if (overwritten == nullptr && !inputFiles.empty() && IdentityOf(output, &identity)) {
      const auto file = inputFiles.find(identity);
      if (file != inputFiles.end()) overwritten = &file->second;
    }
    if (overwritten != nullptr) {
      std::string message = command + ": ";
      message += output;
      message += " would be written over the input ";
      message += *overwritten;
      message += "; give another --out-dir";
      throw UsageError(message);
    }
    inputOf.emplace(resolved, input);
    plan.push_back({input, output});
  }
  return plan;
}
