// NameList: the inputs of a batch, which may be a million names from a list, kept in
// one block of bytes, each found by where it ends: a name costs its bytes and one
// offset, not a string of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class NameList {
 public:
  void Add(std::string_view name) {
    bytes_.append(name);
    ends_.push_back(bytes_.size());
  }
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
};
