// FuzzInput: a harness takes its choices from the front of its input, a byte or a
// word at a time, and what is left is its data. Past the end every choice is 0, so
// every input, the empty one included, is a valid run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t Word16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t Word32() { return Word16() | static_cast<uint32_t>(Word16()) << 16; }
  // One of count choices (count > 0).
  uint32_t Pick(uint32_t count) { return Byte() % count; }

  size_t left() const { return size_ - pos_; }
  std::vector<uint8_t> Rest() {
    std::vector<uint8_t> rest(data_ + pos_, data_ + size_);
    pos_ = size_;
    return rest;
  }
  // Up to n bytes.
  std::vector<uint8_t> Take(size_t n) {
    if (n > left()) n = left();
    std::vector<uint8_t> part(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return part;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};
