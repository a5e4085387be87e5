#include "cli/base/progress.h"

#include <cstdio>

namespace {
constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kUpdateInterval = std::chrono::milliseconds(100);
}  // namespace

Progress::Progress(std::string label, bool enabled)
    : label_(std::move(label)), enabled_(enabled), start_(Clock::now()), nextUpdate_(start_ + kQuietStart) {}

Progress::~Progress() {
  // NOLINTNEXTLINE(cert-err33-c): progress on a terminal; nothing to do if it fails
  if (shown_) std::fprintf(stderr, "\r%*s\r", static_cast<int>(label_.size() + 24), "");
}

void Progress::Advance(uint64_t count) {
  done_ += count;
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now < nextUpdate_) return;
  nextUpdate_ = now + kUpdateInterval;
  Show();
}

void Progress::Show() {
  shown_ = true;
  if (!unit_.empty()) {
    // NOLINTNEXTLINE(cert-err33-c): progress on a terminal; nothing to do if it fails
    std::fprintf(stderr, "\rminihost: %s %llu/%llu %s", label_.c_str(), static_cast<unsigned long long>(done_),
                 static_cast<unsigned long long>(total_), unit_.c_str());
  } else if (total_ > 0) {
    const unsigned percent = static_cast<unsigned>(done_ >= total_ ? 100 : done_ * 100 / total_);
    // NOLINTNEXTLINE(cert-err33-c): progress on a terminal; nothing to do if it fails
    std::fprintf(stderr, "\rminihost: %s %3u%%", label_.c_str(), percent);
  } else {
    // NOLINTNEXTLINE(cert-err33-c): progress on a terminal; nothing to do if it fails
    std::fprintf(stderr, "\rminihost: %s %llu MB", label_.c_str(), static_cast<unsigned long long>(done_ / 1000000));
  }
  std::fflush(stderr);  // NOLINT(cert-err33-c): progress on a terminal; nothing to do if it fails
}
