#include "cli/base/progress.h"

#include <cstdio>
#include <string>

namespace {
constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kUpdateInterval = std::chrono::milliseconds(100);
}  // namespace

Progress::Progress(std::string label, bool enabled)
    : label_(std::move(label)), enabled_(enabled), start_(Clock::now()), nextUpdate_(start_ + kQuietStart) {}

Progress::~Progress() { Clear(); }

void Progress::Clear() {
  if (shownWidth_ == 0) return;
  // NOLINTNEXTLINE(cert-err33-c): progress on a terminal; nothing to do if it fails
  std::fprintf(stderr, "\r%*s\r", shownWidth_, "");
  std::fflush(stderr);  // NOLINT(cert-err33-c): progress on a terminal; nothing to do if it fails
  shownWidth_ = 0;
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
  std::string line = "minihost: " + label_;
  if (!unit_.empty()) {
    line += " " + std::to_string(done_) + "/" + std::to_string(total_) + " " + unit_;
  } else if (total_ > 0) {
    const unsigned percent = static_cast<unsigned>(done_ >= total_ ? 100 : done_ * 100 / total_);
    char shown[8];
    // NOLINTNEXTLINE(cert-err33-c): it fits
    std::snprintf(shown, sizeof shown, " %3u%%", percent);
    line += shown;
  } else {
    line += " " + std::to_string(done_ / 1000000) + " MB";
  }
  // A shorter line than the one before it is padded over the rest of that one.
  const int width = static_cast<int>(line.size());
  const int pad = shownWidth_ > width ? shownWidth_ - width : 0;
  // NOLINTNEXTLINE(cert-err33-c): progress on a terminal; nothing to do if it fails
  std::fprintf(stderr, "\r%s%*s", line.c_str(), pad, "");
  std::fflush(stderr);  // NOLINT(cert-err33-c): progress on a terminal; nothing to do if it fails
  shownWidth_ = width + pad;
}
