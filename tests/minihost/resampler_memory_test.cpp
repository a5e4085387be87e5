// The resampler's memory estimate is an upper bound for every recipe. Over a grid of
// rate pairs up and down, ratios from 1.09 to 500000, channel counts and all five
// recipes, a child process makes each resampler the estimate accepts and converts with
// it as PcmStream does (blocks of 64 KiB of 16-bit input, 16384 frames out, then the
// flush), under an address-space limit of what it had mapped plus the estimate and the
// margin the resampler asks the system to leave: it converts without a signal, and its
// resident size grows by less than the estimate. (Its peak address space holds the
// resampler's probe of the need, so that the limit is what shows the need's bound.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cli/base/sanitized_build.h"
#include "host/qel_results.h"
#include "minihost/convert/memory_headroom.h"
#include "minihost/convert/resampler.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using minihost::ResampleQuality;
using minihost::Resampler;

#if !defined(_WIN32) && !defined(QEL_SANITIZED)

// A "Key:   123 kB" line of /proc/self/status, in bytes.
int64_t StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::stoll(line.substr(n + 1)) * 1024;
  return -1;
}

struct Case {
  int32_t inRate;
  int32_t outRate;
  int channels;
  ResampleQuality recipe;
};

std::string Describe(const Case& c) {
  static const char* const kNames[] = {"quick", "low", "medium", "high", "very high"};
  return std::to_string(c.inRate) + " Hz to " + std::to_string(c.outRate) + " Hz, " + std::to_string(c.channels) +
         " channels, " + kNames[static_cast<int>(c.recipe)];
}

// The input and output blocks of PcmStream, for one request.
struct Blocks {
  explicit Blocks(const Case& c)
      : frames(std::max(1, 32768 / c.channels)),
        in(frames * static_cast<size_t>(c.channels)),
        out(kOutFrames * static_cast<size_t>(c.channels)) {
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>((i * 7919) % 2001) / 1000.0f - 1.0f;
  }
  static constexpr size_t kOutFrames = 16384;
  size_t frames;
  std::vector<float> in;
  std::vector<float> out;
};

// Converts as PcmStream does; false where the resampler refuses or fails.
bool Convert(const Case& c, Blocks& b) {
  Resampler resampler;
  if (resampler.Open(c.inRate, c.outRate, c.channels, false, c.recipe) != kOk) return false;
  // Three blocks or two seconds of sound, whichever is less; down, where conversion slows
  // in step with the factor and the state is filled by the first block, a block and a
  // half, and at the quick recipe (slower still) 4096 frames.
  const auto block = static_cast<int64_t>(b.frames);
  int64_t frames = std::min<int64_t>(3 * block, std::max<int64_t>(2, 2 * int64_t{c.inRate}));
  if (c.outRate < c.inRate) frames = std::min<int64_t>(frames, block + block / 2);
  if (c.recipe == ResampleQuality::kQuick && c.outRate < c.inRate) frames = std::min<int64_t>(frames, 4096);
  for (int64_t left = frames; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(b.frames)));
    for (size_t at = 0; at < n;) {
      size_t consumed = 0;
      size_t produced = 0;
      if (resampler.Process(b.in.data() + at * c.channels, n - at, &consumed, b.out.data(), Blocks::kOutFrames,
                            &produced) != kOk)
        return false;
      at += consumed;
    }
    left -= static_cast<int64_t>(n);
  }
  for (size_t produced = 1; produced != 0;) {
    size_t consumed = 0;
    if (resampler.Process(nullptr, 0, &consumed, b.out.data(), Blocks::kOutFrames, &produced) != kOk) return false;
  }
  return true;
}

// A child that converts under an address-space limit of what it has mapped, the need
// and the margin Open asks the system to leave: the least under which Open makes the
// resampler. One that takes more address space than that fails an allocation, which
// libsoxr does not check: a signal.
struct Child {
  pid_t pid = -1;
  int fd = -1;
};

Child StartChild(const Case& c, int64_t need) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The library, its run-time and the allocator's first arenas are had before the
    // baseline, as they are in the program before a resampler is made.
    const Case warm{1, 2, 2, ResampleQuality::kQuick};
    Blocks warmBlocks(warm);
    Convert(warm, warmBlocks);
    Blocks blocks(c);
    const int64_t size = StatusBytes("VmSize");
    const int64_t rss = StatusBytes("VmRSS");
    const rlim_t limit = static_cast<rlim_t>(size + need + Resampler::kMemoryMargin + (int64_t{1} << 20));
    const struct rlimit cap = {limit, limit};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
    if (!Convert(c, blocks)) _exit(2);
    const int64_t resident = StatusBytes("VmHWM") - rss;
    if (write(fds[1], &resident, sizeof resident) != static_cast<ssize_t>(sizeof resident)) _exit(4);
    _exit(0);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return {};
  }
  return {pid, fds[0]};
}

// The child's growth in peak resident size, in bytes, or a failure: the exit status or
// the signal that ended it.
struct Growth {
  bool converted = false;
  std::string failure;
  int64_t resident = 0;
};

Growth FinishChild(const Child& child) {
  if (child.pid < 0) return {false, "no child"};
  int64_t resident = 0;
  const ssize_t got = read(child.fd, &resident, sizeof resident);
  close(child.fd);
  int status = 0;
  if (waitpid(child.pid, &status, 0) != child.pid) return {false, "no child"};
  if (WIFSIGNALED(status)) return {false, "ended by signal " + std::to_string(WTERMSIG(status))};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != static_cast<ssize_t>(sizeof resident))
    return {false, "exit status " + std::to_string(WEXITSTATUS(status))};
  return {true, "", resident};
}

TEST(ResamplerMemory, EveryAcceptedRequestPeaksUnderItsEstimate) {
  if (!Resampler::Available()) GTEST_SKIP() << "no resampler in this build";
  const std::vector<std::pair<int32_t, int32_t>> pairs = {
      {44100, 48000}, {8000, 44100},  {1, 7},        {1, 100}, {3, 1000}, {1, 5300}, {3, 10000}, {1, 40000},
      {2, 1000000},   {48000, 44100}, {44100, 8000}, {100, 1}, {1000, 3}, {5300, 1}, {20000, 1}};
  const ResampleQuality recipes[] = {ResampleQuality::kQuick, ResampleQuality::kLow, ResampleQuality::kMedium,
                                     ResampleQuality::kHigh, ResampleQuality::kVeryHigh};
  // Larger requests take longer to measure and show nothing more: the state is per
  // channel, and the largest ratios are measured at one.
  const int64_t measuredUpTo = int64_t{160} << 20;
  std::vector<std::pair<Case, int64_t>> accepted;
  for (ResampleQuality recipe : recipes) {
    for (const auto& [inRate, outRate] : pairs) {
      for (int channels : {1, 3, 16, 64}) {
        const int64_t need = Resampler::MemoryNeed(inRate, outRate, channels, recipe);
        if (need > Resampler::kMemoryBudget || need > measuredUpTo) continue;
        // Far down, where the filter is long and its flush takes a second a channel, the
        // state per channel is measured at one and three channels, and farther at one.
        if ((inRate >= 100 * outRate && channels > 3) || (inRate >= 1000 * outRate && channels > 1)) continue;
        accepted.push_back({{inRate, outRate, channels, recipe}, need});
      }
    }
  }
  // A few children at a time, each alone under its limit.
  const size_t together = 4;
  for (size_t first = 0; first < accepted.size(); first += together) {
    std::vector<Child> children;
    for (size_t i = first; i < std::min(accepted.size(), first + together); ++i)
      children.push_back(StartChild(accepted[i].first, accepted[i].second));
    for (size_t i = 0; i < children.size(); ++i) {
      const auto& [c, need] = accepted[first + i];
      const Growth g = FinishChild(children[i]);
      EXPECT_TRUE(g.converted) << Describe(c) << ": " << g.failure;
      EXPECT_LE(g.resident, need) << Describe(c);
    }
  }
  const int measured = static_cast<int>(accepted.size());
  RecordProperty("requests_measured", measured);
}

#endif

#if defined(__linux__) && !defined(QEL_SANITIZED)
// Each limit the system sets is seen, less what the process has: a child under an
// address-space limit, and one under a data-size limit, each 64 MiB above what it has.
TEST(MemoryHeadroom, SeesTheAddressSpaceAndDataLimits) {
  struct Limit {
    int resource;
    const char* used;
    const char* named;
  };
  for (const Limit& l : {Limit{RLIMIT_AS, "VmSize", "ulimit -v"}, Limit{RLIMIT_DATA, "VmData", "ulimit -d"}}) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int64_t above = int64_t{64} << 20;
      const rlim_t limit = static_cast<rlim_t>(StatusBytes(l.used) + above);
      const struct rlimit cap = {limit, limit};
      if (setrlimit(l.resource, &cap) != 0) _exit(3);
      const minihost::MemoryHeadroom h = minihost::MemoryHeadroom::Now();
      const bool seen = h.bytes <= above && h.bytes > above - (int64_t{4} << 20);
      _exit(seen && h.limit.find(l.named) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << l.named;
  }
}
#endif

// The estimate refuses what took gigabytes: the quick recipe's output for each step of
// the ratio, the very high recipe at the budget's edge; and the automatic choice is
// estimated at the larger of its two recipes.
TEST(ResamplerMemory, TheBudgetRefusesWhatTookGigabytes) {
  EXPECT_FALSE(Resampler::WithinBudget(1, 100000, 1, ResampleQuality::kQuick));
  EXPECT_TRUE(Resampler::WithinBudget(1, 100000, 1, ResampleQuality::kVeryHigh));
  EXPECT_FALSE(Resampler::WithinBudget(1, 5300, 1024, ResampleQuality::kVeryHigh));
  EXPECT_EQ(Resampler::MemoryNeed(1, 5300, 1024),
            std::max(Resampler::MemoryNeed(1, 5300, 1024, ResampleQuality::kHigh),
                     Resampler::MemoryNeed(1, 5300, 1024, ResampleQuality::kVeryHigh)));
  EXPECT_EQ(Resampler::RecipeFor(ResampleQuality::kAutomatic, true), ResampleQuality::kVeryHigh);
  EXPECT_EQ(Resampler::RecipeFor(ResampleQuality::kAutomatic, false), ResampleQuality::kHigh);
  EXPECT_EQ(Resampler::RecipeFor(ResampleQuality::kLow, true), ResampleQuality::kLow);
}

}  // namespace
