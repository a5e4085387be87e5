// MemoryHeadroom: how much more memory the system will give this process, for a
// request that must be refused cleanly rather than fail inside a library that does not
// check its allocations.
#pragma once

#include <cstdint>
#include <string>

namespace minihost {

struct MemoryHeadroom {
  static constexpr int64_t kUnlimited = INT64_MAX;
  // The least of what each limit leaves, in bytes: kUnlimited where none is known.
  int64_t bytes = kUnlimited;
  // The limit that leaves the least, as a user would name it ("the address-space limit
  // (ulimit -v)"); empty where none is known.
  std::string limit;

  // The address-space and data-size limits (less what the process has mapped), the
  // memory the system says is available (with the free swap), and the memory limit of
  // the process's control group (less what the group uses).
  static MemoryHeadroom Now();
};

}  // namespace minihost
