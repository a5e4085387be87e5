#include "cli/batch/batch_plan.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>
#include <utility>

#include "cli/base/usage_error.h"
#include "cli/batch/file_list.h"
#include "cli/batch/shard.h"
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
// a path asks the system about each of its parts. Paths are cut as strings: a million
// names are no place for a path object each.
class ResolvedPaths {
 public:
  // What path itself is (EntryOf), asked of the system only where its folder exists.
  PathEntry EntryOf(const std::string& path) {
    const Split split = SplitOf(path);
    if (split.plain && !FolderNamed(split.folder).exists) return {};
    return ::EntryOf(path);
  }

  // The same for an output, which is mostly not there yet: its folder is listed once,
  // and only a name the listing holds is asked of the system. A million names looked up
  // one by one where none exists cost more than one listing of the folder.
  PathEntry OutputEntryOf(const std::string& path) {
    const Split split = SplitOf(path);
    if (!split.plain) return ::EntryOf(path);
    Folder& folder = FolderNamed(split.folder);
    if (!folder.exists) return {};
    if (!folder.listed) List(split.folder, &folder);
    const uint64_t hash = FoldedHash(std::string_view(path).substr(split.name));
    if (folder.listingFailed || std::binary_search(folder.names.begin(), folder.names.end(), hash))
      return ::EntryOf(path);
    return {};
  }

  // entry: what path itself is, as EntryOf told it.
  std::string Of(const std::string& path, const PathEntry& entry) {
    const Split split = SplitOf(path);
    if (!split.plain || entry.link) return Resolved(path);
    const std::string& folder = FolderNamed(split.folder).resolved;
    std::string resolved = folder;
    if (resolved.empty() || !IsPathSeparator(resolved.back())) resolved += '/';
    resolved.append(path, split.name, std::string::npos);
    return resolved;
  }

 private:
  struct Folder {
    std::string resolved;
    bool exists = false;
    bool listed = false;
    bool listingFailed = false;   // every name is then asked of the system
    std::vector<uint64_t> names;  // the hashes of the names it held, sorted
  };

  // A name's hash with ASCII letters in one case, so that a file system that ignores
  // case (an output that is an input by another case) is never taken for one that
  // holds no such name: a name the hashes meet is asked of the system.
  static uint64_t FoldedHash(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return StableNameHash(folded);
  }

  static void List(const std::string& named, Folder* folder) {
    folder->listed = true;
    std::error_code error;
    for (std::filesystem::directory_iterator it(named.empty() ? "." : named, error), end; !error && it != end;
         it.increment(error))
      folder->names.push_back(FoldedHash(it->path().filename().string()));
    folder->listingFailed = static_cast<bool>(error);
    std::sort(folder->names.begin(), folder->names.end());
  }
  // A path as its folder (without the separators that end it) and where its name
  // begins; plain: the name is a file's own (not ".", "..", a drive or nothing).
  struct Split {
    std::string folder;
    size_t name = 0;
    bool plain = false;
  };

  static Split SplitOf(const std::string& path) {
    Split split;
    size_t end = path.size();
    while (end > 0 && !IsPathSeparator(path[end - 1])) --end;
    split.name = end;
    const std::string name = path.substr(end);
    split.plain = !name.empty() && name != "." && name != ".." && name.find(':') == std::string::npos;
    while (end > 1 && IsPathSeparator(path[end - 1])) --end;
    split.folder = path.substr(0, end);
    return split;
  }

  Folder& FolderNamed(const std::string& folder) {
    auto known = folders_.find(folder);
    if (known != folders_.end()) return known->second;
    Folder entry;
    const std::string named = folder.empty() ? "." : folder;
    entry.resolved = Resolved(named);
    std::error_code error;
    entry.exists = std::filesystem::is_directory(named, error);
    return folders_.emplace(folder, std::move(entry)).first->second;
  }

  std::map<std::string, Folder> folders_;
};

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || IsPathSeparator(folder.back())) return folder + name;
  return folder + "/" + name;
}

// A resolved path, found again by its hash: a million paths are kept as 16 bytes each,
// and the few whose hashes meet are resolved again to compare them whole.
struct PathKey {
  uint64_t hash;
  uint32_t index;
  bool operator<(const PathKey& other) const { return hash != other.hash ? hash < other.hash : index < other.index; }
};

// The first refusal in the order of the inputs: of the input at index, and its words.
struct Refusal {
  uint32_t index = UINT32_MAX;
  std::string message;
  void Keep(uint32_t at, std::string words) {
    if (at < index) {
      index = at;
      message = std::move(words);
    }
  }
};

// Two inputs, one output; an output that is an input. Every input's output is
// resolved once; inputs and outputs are compared by the hashes of their resolved paths,
// and equal hashes by the paths themselves.
class CollisionCheck {
 public:
  using OutputOf = std::function<std::string(uint32_t)>;
  CollisionCheck(const std::string& command, const NameList& inputs, OutputOf outputOf)
      : command_(command), inputs_(inputs), outputOf_(std::move(outputOf)) {}

  void Run() {
    std::vector<PathKey> inputKeys;
    inputKeys.reserve(inputs_.size());
    for (uint32_t i = 0; i < inputs_.size(); ++i) {
      const std::string input(inputs_[i]);
      const PathEntry entry = resolve_.EntryOf(input);
      inputKeys.push_back({Hash(resolve_.Of(input, entry)), i});
      FileIdentity identity;
      if (IdentityFrom(input, entry, &identity)) inputFiles_.emplace_back(identity, i);
    }
    std::sort(inputKeys.begin(), inputKeys.end());
    std::sort(inputFiles_.begin(), inputFiles_.end());

    std::vector<PathKey> outputKeys;
    outputKeys.reserve(inputs_.size());
    for (uint32_t i = 0; i < inputs_.size(); ++i) {
      const std::string named = outputOf_(i);
      const PathEntry entry = resolve_.OutputEntryOf(named);
      const std::string output = resolve_.Of(named, entry);
      const uint64_t hash = Hash(output);
      outputKeys.push_back({hash, i});
      const uint32_t overwritten = InputAt(inputKeys, hash, output, named, entry);
      if (overwritten != kNone)
        refusal_.Keep(i, command_ + ": " + outputOf_(i) + " would be written over the input " +
                             std::string(inputs_[overwritten]) + "; give another --out-dir");
    }
    std::sort(outputKeys.begin(), outputKeys.end());
    for (size_t first = 0; first < outputKeys.size();) {
      size_t last = first + 1;
      while (last < outputKeys.size() && outputKeys[last].hash == outputKeys[first].hash) ++last;
      if (last - first > 1) CompareOutputs(outputKeys, first, last);
      first = last;
    }
    // An output that is an input first in the order of the inputs is refused alone:
    // another --out-dir mends them all. Collisions are named together, each needing a
    // name of its own.
    if (!collisions_.empty()) {
      std::sort(collisions_.begin(), collisions_.end(),
                [](const Collision& a, const Collision& b) { return a.inputs[1] < b.inputs[1]; });
      if (collisions_.front().inputs[1] < refusal_.index) throw UsageError(CollisionMessage());
    }
    if (refusal_.index != UINT32_MAX) throw UsageError(refusal_.message);
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  static uint64_t Hash(const std::string& path) { return StableNameHash(path); }

  // The input the output named (resolved, and its hash) would be written over, by
  // its path or, where it exists, by what it is: a hard link, a bind mount or an
  // aliasing file system reach an input by names that no resolving of paths makes equal.
  uint32_t InputAt(const std::vector<PathKey>& inputKeys, uint64_t hash, const std::string& output,
                   const std::string& named, const PathEntry& entry) {
    auto same = std::lower_bound(inputKeys.begin(), inputKeys.end(), PathKey{hash, 0});
    for (; same != inputKeys.end() && same->hash == hash; ++same)
      if (ResolvedInput(same->index) == output) return same->index;
    FileIdentity identity;
    if (inputFiles_.empty() || !IdentityFrom(named, entry, &identity)) return kNone;
    const auto file = std::lower_bound(inputFiles_.begin(), inputFiles_.end(), std::pair{identity, uint32_t{0}});
    return file != inputFiles_.end() && !(identity < file->first) && !(file->first < identity) ? file->second : kNone;
  }
  std::string ResolvedOf(const std::string& path) { return resolve_.Of(path, resolve_.EntryOf(path)); }
  std::string ResolvedInput(uint32_t i) { return ResolvedOf(std::string(inputs_[i])); }
  std::string ResolvedOutput(uint32_t i) { return ResolvedOf(outputOf_(i)); }

  // The identity of what path names, a link followed, from what EntryOf told of it.
  static bool IdentityFrom(const std::string& path, const PathEntry& entry, FileIdentity* identity) {
    if (!entry.exists) return false;
    if (entry.link) return IdentityOf(path, identity);
    *identity = entry.identity;
    return true;
  }

  // Outputs whose hashes are equal: the inputs of each path more than one writes, in
  // the order of the inputs.
  void CompareOutputs(const std::vector<PathKey>& keys, size_t first, size_t last) {
    std::vector<std::pair<std::string, uint32_t>> paths;
    for (size_t k = first; k < last; ++k) paths.emplace_back(ResolvedOutput(keys[k].index), keys[k].index);
    std::sort(paths.begin(), paths.end());
    for (size_t a = 0; a < paths.size();) {
      size_t b = a + 1;
      while (b < paths.size() && paths[b].first == paths[a].first) ++b;
      if (b - a > 1) {
        Collision collision;
        for (size_t k = a; k < b; ++k) collision.inputs.push_back(paths[k].second);
        collisions_.push_back(std::move(collision));
      }
      a = b;
    }
  }

  // Every collision, up to kNamedCollisions, then how many more: one run shows all
  // there is to rename. One pair alone is said as it always was.
  std::string CollisionMessage() {
    std::string message = command_ + ": ";
    const size_t named = std::min(collisions_.size(), kNamedCollisions);
    for (size_t c = 0; c < named; ++c) {
      const std::vector<uint32_t>& inputs = collisions_[c].inputs;
      if (c > 0) message += "; ";
      for (size_t i = 0; i < inputs.size(); ++i) {
        if (i > 0) message += i + 1 == inputs.size() ? " and " : ", ";
        message += std::string(inputs_[inputs[i]]);
      }
      message += inputs.size() == 2 ? " would both be written to " : " would all be written to ";
      message += outputOf_(inputs[1]);
    }
    if (collisions_.size() > named) message += "; and " + std::to_string(collisions_.size() - named) + " more";
    if (collisions_.size() == 1 && collisions_.front().inputs.size() == 2)
      return message + "; convert them in two runs, or rename one";
    return message + "; convert them in separate runs, or rename them";
  }

  const std::string& command_;
  const NameList& inputs_;
  OutputOf outputOf_;
  ResolvedPaths resolve_;
  std::vector<std::pair<FileIdentity, uint32_t>> inputFiles_;  // each existing input by what it is
  Refusal refusal_;                                            // the first output that is an input
  // The inputs of one output, in their order: more than one.
  struct Collision {
    std::vector<uint32_t> inputs;
  };
  static constexpr size_t kNamedCollisions = 20;
  std::vector<Collision> collisions_;
};

// A name --parents can place under the output folder: relative, and never above where
// the run stands.
void CheckRelative(const std::string& command, std::string_view input) {
  const std::filesystem::path path{std::string(input)};
  bool above = false;
  for (const std::filesystem::path& part : path)
    if (part == "..") above = true;
  if (!path.has_root_path() && !above) return;
  throw UsageError(command + ": " + std::string(input) + ": --parents places each output by the input's relative " +
                   "path, and this name " + (above ? "has a .. part" : "is absolute") +
                   ": run from the top of the tree, with names relative to it");
}

NameList Inputs(const std::string& command, const std::string& in, const std::string& out, const BatchArgs& batch) {
  NameList inputs;
  if (!in.empty()) inputs.Add(in);
  if (!out.empty()) inputs.Add(out);
  for (const std::string& more : batch.more) inputs.Add(more);
  if (!batch.filesFrom.empty()) ReadFileList(batch.filesFrom, batch.nullSeparated, &inputs);
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i] == "-")
      throw UsageError(command + ": - (standard input) cannot be one of the inputs of --out-dir" + Hint(command));
    if (batch.parents) CheckRelative(command, inputs[i]);
  }
  return inputs;
}

std::shared_ptr<const BatchPlan> Plan(const std::string& command, const std::string& in, const std::string& out,
                                      const BatchArgs& batch, const std::string& extension) {
  if (batch.outDir.empty()) {
    for (const auto& [given, name] :
         {std::pair{!batch.filesFrom.empty(), "-T"}, std::pair{batch.shardCount != 0, "--shard"},
          std::pair{batch.parents, "--parents"}})
      if (given) throw UsageError(command + ": " + name + " needs --out-dir DIR" + Hint(command));
    if (in.empty()) throw UsageError(command + ": IN is required" + Hint(command));
    if (out.empty()) throw UsageError(command + ": OUT is required" + Hint(command));
    if (!batch.more.empty())
      throw UsageError(command + ": unexpected argument " + batch.more.front() +
                       " (several inputs need --out-dir DIR)" + Hint(command));
    return std::make_shared<BatchPlan>(Conversion{in, out});
  }
  if (in.empty() && batch.filesFrom.empty()) throw UsageError(command + ": IN is required" + Hint(command));
  NameList inputs = Inputs(command, in, out, batch);

  // Outputs are named as they are needed, never kept: the plan keeps the inputs' names.
  const auto relative = [&](uint32_t i) { return RelativeOutput(inputs[i], extension, batch.parents); };
  CollisionCheck(command, inputs, [&](uint32_t i) { return Joined(batch.outDir, relative(i)); }).Run();
  std::vector<uint32_t> chosen;
  for (uint32_t i = 0; i < inputs.size(); ++i)
    if (batch.shardCount == 0 || ShardOf(relative(i), batch.shardCount) == batch.shardIndex) chosen.push_back(i);
  return std::make_shared<BatchPlan>(std::move(inputs), std::move(chosen), batch.outDir, extension, batch.parents);
}

}  // namespace

BatchPlan::BatchPlan(Conversion single) : single_(std::move(single)) {}

BatchPlan::BatchPlan(NameList inputs, std::vector<uint32_t> chosen, std::string outDir, std::string extension,
                     bool parents)
    : inputs_(std::move(inputs)),
      chosen_(std::move(chosen)),
      outDir_(std::move(outDir)),
      extension_(std::move(extension)),
      parents_(parents) {}

Conversion BatchPlan::operator[](size_t i) const {
  if (!single_.in.empty() || !single_.out.empty()) return single_;
  const std::string_view input = inputs_[chosen_[i]];
  return {std::string(input), Joined(outDir_, RelativeOutput(input, extension_, parents_))};
}

std::string StemOf(const std::string& path) {
  // On POSIX systems a backslash is part of a name: "a\b.wav" is the file's own name.
  const std::string name = BaseName(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string RelativeOutput(std::string_view input, const std::string& extension, bool parents) {
  const std::string name(input);
  std::string file = StemOf(name) + extension;
  if (!parents) return file;
  const std::filesystem::path folder = std::filesystem::path(name).lexically_normal().parent_path();
  return folder.empty() ? file : (folder / file).generic_string();
}

const BatchPlan& PlanConversions(const std::string& command, const std::string& in, const std::string& out,
                                 const BatchArgs& batch, const std::string& extension) {
  if (!batch.plan) batch.plan = Plan(command, in, out, batch, extension);
  return *batch.plan;
}
