// SharedCount: a count the worker processes of a batch add to and the parent reads
// once they are gone, in memory shared across fork (a plain count where there is no
// fork).
#pragma once

#include <atomic>
#include <cstdint>

class SharedCount {
 public:
  SharedCount();
  ~SharedCount();
  SharedCount(const SharedCount&) = delete;
  SharedCount& operator=(const SharedCount&) = delete;

  void Add(uint32_t n) { count_->fetch_add(n); }
  uint32_t Value() const { return count_->load(); }

 private:
  std::atomic<uint32_t>* count_;
  bool mapped_ = false;
};
