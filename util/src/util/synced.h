#pragma once

// Presentation copies that receive only what changed. A source remembers the
// one copy it last synced into (its mark's peer); a sync into that copy sends
// only what was written since, and a sync into any other copy sends
// everything. A copy must change only through syncs from its one source.

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/panic.h"

namespace util::synced {

inline constexpr std::size_t kChunkItems = 256;
// One changed word covers 64 chunks.
inline constexpr std::size_t kItemsPerChangedWord = 64 * kChunkItems;

// The next identity or version from one process-wide counter: 1 first, never
// 0, never the same twice within a run. Never saved.
std::uint64_t next_id();

// The identity of one source or copy, and the identity of the copy this
// source last synced into (0: none). A copied mark is a stranger to every
// other mark: it takes a fresh identity and no peer. A moved mark keeps its
// identity, and the moved-from mark takes a fresh one.
class SyncMark {
 public:
  SyncMark() : id_(next_id()) {}
  SyncMark(const SyncMark&) : SyncMark() {}
  SyncMark& operator=(const SyncMark& other) {
    if (this != &other) {
      id_ = next_id();
      peer_ = 0;
    }
    return *this;
  }
  SyncMark(SyncMark&& other) noexcept : id_(other.id_), peer_(other.peer_) { other.become_new(); }
  SyncMark& operator=(SyncMark&& other) noexcept {
    if (this != &other) {
      id_ = other.id_;
      peer_ = other.peer_;
      other.become_new();
    }
    return *this;
  }
  ~SyncMark() = default;

  std::uint64_t id() const { return id_; }
  std::uint64_t peer() const { return peer_; }

  // True when this source last synced into the copy with that mark.
  bool knows(const SyncMark& copy) const { return peer_ != 0 && peer_ == copy.id_; }
  void synced(const SyncMark& copy) { peer_ = copy.id_; }

 private:
  void become_new() {
    id_ = next_id();
    peer_ = 0;
  }

  std::uint64_t id_;
  std::uint64_t peer_ = 0;
};

// An array of fixed length kept in chunks of 256 items, with one changed bit
// per chunk. Its saved form is the flat sequence of its items; a vector built
// from a flat array (as on loading) is new and syncs everything first.
template <class T>
class ChunkedVec {
  using Chunk = std::vector<T>;

  template <bool Const>
  class Iterator {
    using Chunks = std::conditional_t<Const, const std::vector<Chunk>, std::vector<Chunk>>;

   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const T&, T&>;
    using iterator_category = std::forward_iterator_tag;

    Iterator() = default;
    Iterator(Chunks* chunks, std::size_t index) : chunks_(chunks), index_(index) {}
    reference operator*() const { return (*chunks_)[index_ / kChunkItems][index_ % kChunkItems]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    Chunks* chunks_ = nullptr;
    std::size_t index_ = 0;
  };

 public:
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  // Every item, for writing, in index order (what a whole write hands out).
  class AllItems {
   public:
    iterator begin() const { return iterator(chunks_, 0); }
    iterator end() const { return iterator(chunks_, len_); }

   private:
    friend class ChunkedVec;
    AllItems(std::vector<Chunk>* chunks, std::size_t len) : chunks_(chunks), len_(len) {}
    std::vector<Chunk>* chunks_;
    std::size_t len_;
  };

  // The items of the flat array in order, 256 to a chunk, the last chunk
  // taking the rest.
  explicit ChunkedVec(std::vector<T> items) : len_(items.size()) {
    chunks_.reserve((len_ + kChunkItems - 1) / kChunkItems);
    for (std::size_t start = 0; start < len_; start += kChunkItems) {
      const std::size_t end = std::min(start + kChunkItems, len_);
      chunks_.emplace_back(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(start)),
                           std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(end)));
    }
  }
  ChunkedVec() : ChunkedVec(std::vector<T>()) {}

  static ChunkedVec filled(const T& value, std::size_t count) {
    ChunkedVec vec(std::vector<T>{});
    vec.len_ = count;
    vec.chunks_.reserve((count + kChunkItems - 1) / kChunkItems);
    for (std::size_t start = 0; start < count; start += kChunkItems) {
      vec.chunks_.emplace_back(std::min(kChunkItems, count - start), value);
    }
    return vec;
  }

  // A copy holds equal items and is new: a fresh mark, no peer, everything
  // to sync.
  ChunkedVec(const ChunkedVec& other) : chunks_(other.chunks_), len_(other.len_) {}
  ChunkedVec& operator=(const ChunkedVec& other) {
    if (this != &other) *this = ChunkedVec(other);
    return *this;
  }
  ChunkedVec(ChunkedVec&& other) noexcept
      : chunks_(std::move(other.chunks_)),
        changed_chunks_(std::move(other.changed_chunks_)),
        len_(other.len_),
        writes_(other.writes_),
        mark_(std::move(other.mark_)),
        version_(other.version_),
        full_sync_(other.full_sync_) {
    other.become_empty();
  }
  ChunkedVec& operator=(ChunkedVec&& other) noexcept {
    if (this != &other) {
      chunks_ = std::move(other.chunks_);
      changed_chunks_ = std::move(other.changed_chunks_);
      len_ = other.len_;
      writes_ = other.writes_;
      mark_ = std::move(other.mark_);
      version_ = other.version_;
      full_sync_ = other.full_sync_;
      other.become_empty();
    }
    return *this;
  }
  ~ChunkedVec() = default;

  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  std::size_t chunk_count() const { return chunks_.size(); }

  const T& operator[](std::size_t index) const {
    check_invariant(index < len_, "chunked index in range");
    return item(index);
  }

  // Marks the item's chunk changed whether or not the caller then changes
  // the item, so callers that may store an unchanged value read first.
  T& write(std::size_t index) {
    check_invariant(index < len_, "chunked index in range");
    mark_written(index);
    return item(index);
  }

  // As write for an index below the length; none (nothing marked) otherwise.
  T* get_mut(std::size_t index) {
    if (index >= len_) return nullptr;
    mark_written(index);
    return &item(index);
  }

  // Hands out every item for writing; the next sync copies everything.
  AllItems write_all() {
    ++writes_;
    full_sync_ = true;
    version_ = next_id();
    return AllItems(&chunks_, len_);
  }

  // The number of write accesses since construction.
  std::uint64_t writes() const { return writes_; }
  // Replaced whenever the contents may have changed.
  std::uint64_t version() const { return version_; }
  const SyncMark& mark() const { return mark_; }

  std::vector<T> to_vec() const {
    std::vector<T> items;
    items.reserve(len_);
    for (const Chunk& chunk : chunks_) items.insert(items.end(), chunk.begin(), chunk.end());
    return items;
  }

  const_iterator begin() const { return const_iterator(&chunks_, 0); }
  const_iterator end() const { return const_iterator(&chunks_, len_); }

  // Equal length and items; chunk history, marks and versions do not count.
  friend bool operator==(const ChunkedVec& a, const ChunkedVec& b) {
    return a.len_ == b.len_ && a.chunks_ == b.chunks_;
  }

  // Copies everything when forced or when the copy is a stranger, otherwise
  // the chunks written since the last sync. Only the copy's items, length and
  // version change.
  void sync_into(ChunkedVec& copy) {
    sync(copy, false, [](std::size_t, std::size_t) {});
  }

  // As sync_into, skipping what already equals the copy; true when the
  // copy's items changed (and only then its version).
  bool sync_into_changed_eq(ChunkedVec& copy)
    requires std::equality_comparable<T>
  {
    return sync(copy, true, [](std::size_t, std::size_t) {});
  }

  // As sync_into, reporting each copied range of items (start, end excluded)
  // right after it is copied: (0, len) for a full copy.
  template <class OnRange>
  void sync_into_ranges(ChunkedVec& copy, OnRange&& on_range) {
    sync(copy, false, on_range);
  }

 private:
  T& item(std::size_t index) { return chunks_[index / kChunkItems][index % kChunkItems]; }
  const T& item(std::size_t index) const { return chunks_[index / kChunkItems][index % kChunkItems]; }

  void mark_written(std::size_t index) {
    ++writes_;
    const std::size_t word = index / kItemsPerChangedWord;
    if (changed_chunks_.size() <= word) changed_chunks_.resize(word + 1, 0);
    changed_chunks_[word] |= std::uint64_t{1} << ((index / kChunkItems) % 64);
    version_ = next_id();
  }

  void become_empty() {
    chunks_.clear();
    changed_chunks_.clear();
    len_ = 0;
    writes_ = 0;
    version_ = next_id();
    full_sync_ = true;
  }

  template <class OnRange>
  bool sync(ChunkedVec& copy, bool skip_equal, OnRange&& on_range) {
    bool copied = false;
    if (full_sync_ || !mark_.knows(copy.mark_)) {
      if (!skip_equal || copy.len_ != len_ || copy.chunks_ != chunks_) {
        copy.chunks_ = chunks_;
        copy.len_ = len_;
        on_range(std::size_t{0}, len_);
        copied = true;
      }
    } else {
      for (std::size_t word = 0; word < changed_chunks_.size(); ++word) {
        for (std::uint64_t bits = changed_chunks_[word]; bits != 0; bits &= bits - 1) {
          const std::size_t c = 64 * word + static_cast<std::size_t>(std::countr_zero(bits));
          check_invariant(c < copy.chunks_.size(), "a partial sync goes into a copy with the source's chunks");
          if (skip_equal && copy.chunks_[c] == chunks_[c]) continue;
          copy.chunks_[c] = chunks_[c];
          on_range(c * kChunkItems, std::min(c * kChunkItems + chunks_[c].size(), len_));
          copied = true;
        }
      }
    }
    if (copied) copy.version_ = next_id();
    std::ranges::fill(changed_chunks_, 0);
    full_sync_ = false;
    mark_.synced(copy.mark_);
    return copied;
  }

  std::vector<Chunk> chunks_;
  // Bit c % 64 of word c / 64: chunk c was handed out for writing since the
  // last sync. Grows on demand; a sync zeroes it but keeps its size.
  std::vector<std::uint64_t> changed_chunks_;
  std::size_t len_ = 0;
  std::uint64_t writes_ = 0;
  SyncMark mark_;
  std::uint64_t version_ = next_id();  // taken after the mark's identity
  bool full_sync_ = true;
};

// A whole value with one changed flag. Its saved form is the value alone.
template <class T>
class Synced {
 public:
  Synced()
    requires std::default_initializable<T>
      : Synced(T()) {}
  // A fresh mark and version; not changed, though the first sync into any
  // copy still copies because the mark has no peer.
  explicit Synced(T value) : value_(std::move(value)) {}
  // A value read from a saved form: as new, and changed.
  static Synced restored(T value) {
    Synced synced(std::move(value));
    synced.changed_ = true;
    return synced;
  }

  Synced(const Synced& other) : value_(other.value_), changed_(true) {}
  Synced& operator=(const Synced& other) {
    if (this != &other) {
      value_ = other.value_;
      mark_ = other.mark_;  // a fresh identity
      version_ = next_id();
      changed_ = true;
    }
    return *this;
  }
  Synced(Synced&&) noexcept = default;
  Synced& operator=(Synced&&) noexcept = default;
  ~Synced() = default;

  const T& get() const { return value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }

  T& write() {
    changed_ = true;
    version_ = next_id();
    return value_;
  }

  std::uint64_t version() const { return version_; }
  const SyncMark& mark() const { return mark_; }
  bool changed() const { return changed_; }

  void sync_into(Synced& copy) {
    if (changed_ || !mark_.knows(copy.mark_)) {
      copy.value_ = value_;
      copy.version_ = next_id();
    }
    changed_ = false;
    mark_.synced(copy.mark_);
  }

 private:
  T value_;
  SyncMark mark_;
  std::uint64_t version_ = next_id();
  bool changed_ = false;
};

}  // namespace util::synced

namespace util::save_codec {
template <class T>
struct ProxyForm;
}

// A chunked vector is saved as the list of its items in index order (no
// chunks, marks or changed bits); one read back is new and syncs everything
// first.
template <class T>
struct util::save_codec::ProxyForm<util::synced::ChunkedVec<T>> {
  using Proxy = std::vector<T>;
  static std::vector<T> to_proxy(const util::synced::ChunkedVec<T>& vec) { return vec.to_vec(); }
  static void from_proxy(util::synced::ChunkedVec<T>& vec, std::vector<T>&& items) {
    vec = util::synced::ChunkedVec<T>(std::move(items));
  }
};

// A synced value is saved as its value alone; one read back is new and
// changed.
template <class T>
struct util::save_codec::ProxyForm<util::synced::Synced<T>> {
  using Proxy = T;
  static const T& to_proxy(const util::synced::Synced<T>& synced) { return synced.get(); }
  static void from_proxy(util::synced::Synced<T>& synced, T&& value) {
    synced = util::synced::Synced<T>::restored(std::move(value));
  }
};
