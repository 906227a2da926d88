#pragma once

// An ascending list of distinct ids kept in chunks of at most 1,024, so
// that an insertion or removal anywhere moves at most one chunk's tail and
// the chunk headers, never the whole list. Appending a larger id is the
// common case and touches only the last chunk.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace sim::entity_store {

class SortedIds {
  using Chunk = std::vector<std::uint64_t>;

 public:
  static constexpr std::size_t kChunkIds = 1024;

  class Iterator {
   public:
    using value_type = std::uint64_t;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    using reference = const std::uint64_t&;
    using pointer = const std::uint64_t*;

    Iterator() = default;
    Iterator(const std::vector<Chunk>* chunks, std::size_t chunk, std::size_t index)
        : chunks_(chunks), chunk_(chunk), index_(index) {}
    reference operator*() const { return (*chunks_)[chunk_][index_]; }
    Iterator& operator++() {
      if (++index_ == (*chunks_)[chunk_].size()) {
        ++chunk_;
        index_ = 0;
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.chunk_ == b.chunk_ && a.index_ == b.index_;
    }

   private:
    const std::vector<Chunk>* chunks_ = nullptr;
    std::size_t chunk_ = 0;
    std::size_t index_ = 0;
  };

  SortedIds() = default;

  Iterator begin() const { return Iterator(&chunks_, 0, 0); }
  Iterator end() const { return Iterator(&chunks_, chunks_.size(), 0); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Adds the id at its sorted place unless it is there.
  void insert(std::uint64_t id) {
    if (chunks_.empty() || id > chunks_.back().back()) {
      if (chunks_.empty() || chunks_.back().size() >= kChunkIds) chunks_.emplace_back().reserve(kChunkIds);
      chunks_.back().push_back(id);
      ++size_;
      return;
    }
    const std::size_t c = chunk_of(id);
    Chunk& chunk = chunks_[c];
    const auto at = std::lower_bound(chunk.begin(), chunk.end(), id);
    if (at != chunk.end() && *at == id) return;
    chunk.insert(at, id);
    ++size_;
    if (chunk.size() > kChunkIds) {
      Chunk upper(chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() / 2), chunk.end());
      chunk.resize(chunk.size() / 2);
      chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(upper));
    }
  }

  void erase(std::uint64_t id) {
    if (chunks_.empty() || id > chunks_.back().back()) return;
    const std::size_t c = chunk_of(id);
    Chunk& chunk = chunks_[c];
    const auto at = std::lower_bound(chunk.begin(), chunk.end(), id);
    if (at == chunk.end() || *at != id) return;
    chunk.erase(at);
    --size_;
    if (chunk.empty()) chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
  }

  bool contains(std::uint64_t id) const {
    if (chunks_.empty() || id > chunks_.back().back()) return false;
    const Chunk& chunk = chunks_[chunk_of(id)];
    return std::binary_search(chunk.begin(), chunk.end(), id);
  }

  std::vector<std::uint64_t> to_vector() const { return std::vector<std::uint64_t>(begin(), end()); }

  friend bool operator==(const SortedIds& a, const SortedIds& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  // The first chunk whose last id is not below `id`; the caller checks
  // that one exists.
  std::size_t chunk_of(std::uint64_t id) const {
    const auto at = std::lower_bound(chunks_.begin(), chunks_.end(), id,
                                     [](const Chunk& chunk, std::uint64_t wanted) { return chunk.back() < wanted; });
    return static_cast<std::size_t>(at - chunks_.begin());
  }

  std::vector<Chunk> chunks_;
  std::size_t size_ = 0;
};

}  // namespace sim::entity_store
