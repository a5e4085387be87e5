#include "minihost/convert/memory_headroom.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace minihost {

namespace {

void Consider(MemoryHeadroom* headroom, int64_t left, const char* limit) {
  left = std::max<int64_t>(left, 0);
  if (left < headroom->bytes) {
    headroom->bytes = left;
    headroom->limit = limit;
  }
}

#if defined(__linux__)

// A "Key:   123 kB" line of /proc/self/status or /proc/meminfo, in bytes; -1 if absent.
int64_t KilobytesLine(const char* path, const std::string& key) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() || line[key.size()] != ':') continue;
    std::istringstream value(line.substr(key.size() + 1));
    int64_t kib = -1;
    value >> kib;
    return kib < 0 ? -1 : kib * 1024;
  }
  return -1;
}

// One number in a file of the control-group tree; -1 for "max", a missing file or text.
int64_t NumberIn(const std::string& path) {
  std::ifstream file(path);
  int64_t value = -1;
  if (!(file >> value)) return -1;
  return value;
}

// The process's group in a hierarchy of /proc/self/cgroup: the path of the line whose
// controllers are `controllers` ("" for the unified hierarchy, "memory" for version 1's).
std::string ControlGroup(const std::string& controllers) {
  std::ifstream file("/proc/self/cgroup");
  std::string line;
  while (std::getline(file, line)) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second != std::string::npos && line.compare(first + 1, second - first - 1, controllers) == 0)
      return line.substr(second + 1);
  }
  return "";
}

// The memory limit of the group at path under root, and those of the groups above it,
// each less what its group uses.
void ConsiderControlGroups(MemoryHeadroom* headroom, const std::string& root, std::string path, const char* maxName,
                           const char* currentName) {
  if (path.empty() || path[0] != '/') return;
  for (;;) {
    const std::string folder = root + (path == "/" ? std::string() : path) + "/";
    const int64_t max = NumberIn(folder + maxName);
    const int64_t current = NumberIn(folder + currentName);
    if (max >= 0 && current >= 0) Consider(headroom, max - current, "the memory limit of its control group");
    if (path == "/") break;
    const size_t slash = path.find_last_of('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

#endif

#if !defined(_WIN32)

void ConsiderLimit(MemoryHeadroom* headroom, int resource, int64_t used, const char* limit) {
  struct rlimit value {};
  if (getrlimit(resource, &value) != 0 || value.rlim_cur == RLIM_INFINITY || used < 0) return;
  Consider(headroom, static_cast<int64_t>(value.rlim_cur) - used, limit);
}

#endif

}  // namespace

MemoryHeadroom MemoryHeadroom::Now() {
  MemoryHeadroom headroom;
#if defined(_WIN32)
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) {
    Consider(&headroom, static_cast<int64_t>(status.ullAvailVirtual), "the process's address space");
    Consider(&headroom, static_cast<int64_t>(status.ullAvailPageFile), "the memory available");
  }
#elif defined(__linux__)
  ConsiderLimit(&headroom, RLIMIT_AS, KilobytesLine("/proc/self/status", "VmSize"),
                "the address-space limit (ulimit -v)");
  // Since Linux 4.7 the data limit counts every private writable mapping, as VmData does.
  ConsiderLimit(&headroom, RLIMIT_DATA, KilobytesLine("/proc/self/status", "VmData"),
                "the data-size limit (ulimit -d)");
  const int64_t available = KilobytesLine("/proc/meminfo", "MemAvailable");
  const int64_t swap = KilobytesLine("/proc/meminfo", "SwapFree");
  if (available >= 0) Consider(&headroom, available + std::max<int64_t>(swap, 0), "the memory available");
  ConsiderControlGroups(&headroom, "/sys/fs/cgroup", ControlGroup(""), "memory.max", "memory.current");
  ConsiderControlGroups(&headroom, "/sys/fs/cgroup/memory", ControlGroup("memory"), "memory.limit_in_bytes",
                        "memory.usage_in_bytes");
#endif
  return headroom;
}

}  // namespace minihost
