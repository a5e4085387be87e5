/*
 * Maps an output's name to one of count tasks by its hash, and reads the K/N that names a task.
 */
#include "cli/batch/shard.h"

#include "cli/base/whole_number.h"

uint64_t StableNameHash(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    // Without the cast, a byte above 0x7F would be sign-extended where char is signed, and the
    // hash would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

uint32_t ShardOf(std::string_view relative, uint32_t count) {
  // count must not be 0. A hash of 10 among 4 tasks gives 10 % 4 + 1 = 3.
  return static_cast<uint32_t>(StableNameHash(relative) % count) + 1;
}

std::string ParseShard(const std::string& text, uint32_t* index, uint32_t* count) {
  const std::string wanted =
      " is not a share: give K/N, task K of N, with 1 <= K <= N <= " + std::to_string(kMaxShards);
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return text + wanted;
  int32_t k = 0;
  int32_t n = 0;
  if (!ParseWholeNumber(text.substr(0, slash), 1, kMaxShards, &k) ||
      !ParseWholeNumber(text.substr(slash + 1), 1, kMaxShards, &n) || k > n)
    return text + wanted;
  *index = static_cast<uint32_t>(k);
  *count = static_cast<uint32_t>(n);
  return "";
}
