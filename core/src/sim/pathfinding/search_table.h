#pragma once

// A per-cell table reused from search to search: a cell's value is valid
// only while its present bit is set, and starting a search clears only the
// bit words the previous one wrote. Neither list ever shrinks, so a warm
// table allocates nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "util/panic.h"

namespace sim::pathfinding::search_table {

template <class T>
class SearchTable {
 public:
  // Values grow to `count` (new entries take `fill`, old ones keep stale
  // values); the previous search's bit words are zeroed.
  void begin(std::size_t count, const T& fill) {
    if (values_.size() < count) values_.resize(count, fill);
    const std::size_t high = std::min(dirty_high_, present_.size());
    for (std::size_t w = dirty_low_; w < high; ++w) present_[w] = 0;
    dirty_low_ = std::numeric_limits<std::size_t>::max();
    dirty_high_ = 0;
    const std::size_t words = (count + 63) / 64;
    if (present_.size() < words) present_.resize(words, 0);
  }

  void set(std::size_t index, const T& value) {
    if (index >= values_.size() || index / 64 >= present_.size()) util::invariant_failed("search table index in range");
    const std::size_t word = index / 64;
    present_[word] |= std::uint64_t{1} << (index % 64);
    dirty_low_ = std::min(dirty_low_, word);
    dirty_high_ = std::max(dirty_high_, word + 1);
    values_[index] = value;
  }

  bool present(std::size_t index) const {
    const std::size_t word = index / 64;
    return word < present_.size() && ((present_[word] >> (index % 64)) & 1) != 0;
  }
  // Null when the entry is not present.
  const T* get(std::size_t index) const { return present(index) ? &values_[index] : nullptr; }

  std::size_t capacity() const { return values_.size(); }

  // The same without range checks, for inner loops: the index must lie
  // below the count of the last `begin`.
  bool holds(std::size_t index) const { return ((present_[index / 64] >> (index % 64)) & 1) != 0; }
  const T& value(std::size_t index) const { return values_[index]; }
  // The present bits of index, index + 1 and index + 2 as bits 0 to 2;
  // index + 2 must lie below the count of the last `begin`.
  std::uint32_t holds_three(std::size_t index) const {
    const std::size_t word = index / 64;
    const std::size_t offset = index % 64;
    std::uint64_t bits = present_[word] >> offset;
    if (offset > 61) bits |= present_[word + 1] << (64 - offset);
    return static_cast<std::uint32_t>(bits & 7);
  }
  void put(std::size_t index, const T& value) {
    const std::size_t word = index / 64;
    present_[word] |= std::uint64_t{1} << (index % 64);
    dirty_low_ = std::min(dirty_low_, word);
    dirty_high_ = std::max(dirty_high_, word + 1);
    values_[index] = value;
  }

 private:
  std::vector<std::uint64_t> present_;
  std::vector<T> values_;
  std::size_t dirty_low_ = std::numeric_limits<std::size_t>::max();
  std::size_t dirty_high_ = 0;
};

}  // namespace sim::pathfinding::search_table
