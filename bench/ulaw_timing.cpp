// Convert throughput of the ulaw filters as a plain timed loop, for targets without
// Google Benchmark (the win32 build, run under Wine): the same conversions as
// ulaw_bench, in MB of input per second, the median of several rounds.
//
//   ulaw_timing [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/filter_run.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kRoundSeconds = 0.25;

// MB/s of input over one round: whole conversions until the round's time is up.
template <class Table>
double TimeRound(FilterRun<Table>& run) {
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  int64_t conversions = 0;
  do {
    if (!run.ConvertAll()) return -1;
    ++conversions;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < kRoundSeconds);
  return static_cast<double>(conversions) * kInputBytes / elapsed / 1e6;
}

template <class Table>
bool Report(const char* name, int rounds, InterfaceConstructHook hook, const char* key, int32_t value,
            size_t outputBytes) {
  FilterRun<Table> run(hook, key, value, outputBytes);
  if (!run.constructed()) {
    std::fprintf(stderr, "%s: construction failed\n", name);
    return false;
  }
  std::vector<double> rates;
  for (int i = 0; i < rounds; ++i) {
    const double rate = TimeRound(run);
    if (rate < 0) {
      std::fprintf(stderr, "%s: conversion did not complete\n", name);
      return false;
    }
    rates.push_back(rate);
  }
  std::sort(rates.begin(), rates.end());
  std::printf("%-34s %8.0f MB/s  (rounds %d, from %.0f to %.0f)\n", name, rates[rates.size() / 2], rounds,
              rates.front(), rates.back());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  bool ok = Report<UlawDecompressTable>("decompressor Convert", rounds, Construct_ulaw_IQelSoundDecompress,
                                        "SoundFormat_iNumChannels", 1, 2 * kInputBytes);
  ok &= Report<UlawCompressTable>("compressor Convert, 16-bit input", rounds, Construct_ulaw_IQelSoundCompress,
                                  "SoundFormat_iBitsPerSample", 16, kInputBytes / 2);
  ok &= Report<UlawCompressTable>("compressor Convert, 8-bit input", rounds, Construct_ulaw_IQelSoundCompress,
                                  "SoundFormat_iBitsPerSample", 8, kInputBytes);
  return ok ? 0 : 1;
}
