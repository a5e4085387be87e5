// Progress of a long run on stderr, as one line rewritten in place. Shown only when
// stderr is a terminal, not with --quiet, and only once a run has lasted long enough
// for a user to wonder; short runs print nothing. A line of another kind (a failure, a
// warning, a summary) clears it first (Clear), so that it never runs into the line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class Progress {
 public:
  Progress(std::string label, bool enabled);
  ~Progress();  // clears the line if one was shown

  void SetTotal(uint64_t total) { total_ = total; }
  uint64_t total() const { return total_; }
  // Shows "412/1000 files" instead of a share of bytes: a run of many files counts them.
  void CountAs(std::string unit) { unit_ = std::move(unit); }
  void Advance(uint64_t count);
  // Wipes the line off the terminal, if one is shown; the next Advance shows it again.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  void Show();

  std::string label_;
  std::string unit_;  // empty: bytes, shown as a percentage of the total
  bool enabled_;
  int shownWidth_ = 0;  // the characters of the line on the terminal; 0: none shown
  uint64_t total_ = 0;
  uint64_t done_ = 0;
  Clock::time_point start_;
  Clock::time_point nextUpdate_;
};
