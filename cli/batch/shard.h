// --shard K/N: the share of a batch one task of N converts. An input belongs to the
// task its output's name (relative to the output folder) hashes to, so that every task
// can build its list itself, in any order; a name added to the list moves no other to
// another task; and two inputs that would write one output fall to the same task.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The hash of a name's bytes that chooses its task: 64-bit FNV-1a (offset basis
// 0xcbf29ce484222325, prime 0x100000001b3), the same on every build and platform.
// "call.au" hashes to 0x9be44599ddcda55b.
uint64_t StableNameHash(std::string_view bytes);

// The task, from 1 to count, that converts the output named relative: its hash
// modulo count, plus 1.
uint32_t ShardOf(std::string_view relative, uint32_t count);

// Reads "K/N" (1 <= K <= N <= kMaxShards) into *index and *count; answers what is wrong
// with it otherwise, or "" when it is right.
std::string ParseShard(const std::string& text, uint32_t* index, uint32_t* count);

inline constexpr int32_t kMaxShards = 1000000;
