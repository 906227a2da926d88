#pragma once

// A sparse map from a cell (x, y) to one value. Cells with both coordinates
// below 1024 live in a dense square (index (x << shift) | y) that is
// allocated on the first write and grows in powers of two from 64 to 1024;
// cells with a coordinate of 1024 or more live in an ordered overflow map.
// Every walk, saved form and hash built from the map visits cells in key
// order: ascending x, then ascending y. A presentation copy is brought up to
// date with only the cells written since the last sync into it.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "util/panic.h"
#include "util/synced.h"

namespace sim::occupancy {

struct CellKey {
  std::uint16_t x = 0;
  std::uint16_t y = 0;

  friend constexpr bool operator==(const CellKey&, const CellKey&) = default;
  friend constexpr auto operator<=>(const CellKey&, const CellKey&) = default;
};

inline constexpr std::uint32_t kDenseCellLimit = 1024;
inline constexpr std::uint32_t kSmallestCellSquare = 64;

template <class T>
class CellMap {
 public:
  CellMap() = default;

  // The dense square's side and log2 of it.
  std::uint32_t side() const { return side_; }
  std::uint8_t shift() const { return shift_; }
  // Filled dense elements (overflow entries not counted).
  std::size_t dense_len() const { return len_; }
  // All entries, dense and overflow.
  std::size_t size() const { return len_ + overflow_.size(); }
  bool empty() const { return size() == 0; }
  // True when the next sync copies the whole map.
  bool needs_resync() const { return resync_; }
  const util::synced::SyncMark& mark() const { return mark_; }

  const T* get(std::uint16_t x, std::uint16_t y) const {
    if (const auto index = dense_index(x, y)) return filled(*index) ? &*entries_[*index] : nullptr;
    if (!is_overflow(x, y)) return nullptr;
    const auto found = overflow_.find(CellKey{x, y});
    return found == overflow_.end() ? nullptr : &found->second;
  }

  // Stores the value and hands back the one it replaced.
  std::optional<T> insert(std::uint16_t x, std::uint16_t y, T value) {
    if (is_overflow(x, y)) {
      resync_ = true;
      auto [at, fresh] = overflow_.try_emplace(CellKey{x, y}, std::move(value));
      if (fresh) return std::nullopt;
      std::optional<T> previous = std::move(at->second);
      at->second = std::move(value);
      return previous;
    }
    const std::size_t index = prepare_dense_write(x, y);
    std::optional<T> previous = std::exchange(entries_[index], std::move(value));
    if (!previous) fill(index);
    return previous;
  }

  // The value at the key for writing, first storing make() when absent.
  template <class Make>
  T& get_or_insert_with(std::uint16_t x, std::uint16_t y, Make&& make) {
    if (is_overflow(x, y)) {
      resync_ = true;
      auto found = overflow_.find(CellKey{x, y});
      if (found == overflow_.end()) found = overflow_.emplace(CellKey{x, y}, make()).first;
      return found->second;
    }
    const std::size_t index = prepare_dense_write(x, y);
    if (!entries_[index]) {
      entries_[index].emplace(make());
      fill(index);
    }
    return *entries_[index];
  }

  // The value at the key for an update in place, or none. A dense element
  // found is marked written before the caller changes it; any overflow key
  // asks for a full sync, found or not.
  T* find_for_update(std::uint16_t x, std::uint16_t y) {
    if (const auto index = dense_index(x, y)) {
      if (!filled(*index)) return nullptr;
      mark_dirty(*index);
      return &*entries_[*index];
    }
    if (!is_overflow(x, y)) return nullptr;
    resync_ = true;
    const auto found = overflow_.find(CellKey{x, y});
    return found == overflow_.end() ? nullptr : &found->second;
  }

  // Removes and hands back the value at the key.
  std::optional<T> remove(std::uint16_t x, std::uint16_t y) {
    if (const auto index = dense_index(x, y)) {
      if (!filled(*index)) return std::nullopt;
      mark_dirty(*index);
      std::optional<T> taken = std::exchange(entries_[*index], std::nullopt);
      filled_[*index / 64] &= ~(std::uint64_t{1} << (*index % 64));
      --len_;
      return taken;
    }
    if (!is_overflow(x, y)) return std::nullopt;
    resync_ = true;
    const auto found = overflow_.find(CellKey{x, y});
    if (found == overflow_.end()) return std::nullopt;
    std::optional<T> taken = std::move(found->second);
    overflow_.erase(found);
    return taken;
  }

  // Calls visit(key, value) for every entry in key order.
  template <class Visit>
  void for_each(Visit&& visit) const {
    auto overflow = overflow_.begin();
    for (std::size_t word = 0; word < filled_.size(); ++word) {
      for (std::uint64_t bits = filled_[word]; bits != 0; bits &= bits - 1) {
        const std::size_t index = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        const CellKey key{static_cast<std::uint16_t>(index >> shift_), static_cast<std::uint16_t>(index & (side_ - 1))};
        for (; overflow != overflow_.end() && overflow->first < key; ++overflow)
          visit(overflow->first, overflow->second);
        if (!entries_[index]) util::invariant_failed("filled slot");
        visit(key, *entries_[index]);
      }
    }
    for (; overflow != overflow_.end(); ++overflow) visit(overflow->first, overflow->second);
  }

  // The keys in key order.
  std::vector<CellKey> keys() const {
    std::vector<CellKey> out;
    out.reserve(size());
    for_each([&out](CellKey key, const T&) { out.push_back(key); });
    return out;
  }

  // Calls visit(key, value) for every filled dense element, for writing, in
  // index order; each element is marked written.
  template <class Visit>
  void for_each_dense_mut(Visit&& visit) {
    for (std::size_t word = 0; word < filled_.size(); ++word) {
      for (std::uint64_t bits = filled_[word]; bits != 0; bits &= bits - 1) {
        const std::size_t index = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        if (!entries_[index]) util::invariant_failed("filled slot");
        mark_dirty(index);
        visit(CellKey{static_cast<std::uint16_t>(index >> shift_), static_cast<std::uint16_t>(index & (side_ - 1))},
              *entries_[index]);
      }
    }
  }

  // As for_each_dense_mut, then the overflow entries in key order (which
  // asks for a full sync when there are any).
  template <class Visit>
  void for_each_mut(Visit&& visit) {
    for_each_dense_mut(visit);
    if (!overflow_.empty()) resync_ = true;
    for (auto& [key, value] : overflow_) visit(key, value);
  }

  // Makes the next sync a full copy.
  void request_resync() { resync_ = true; }

  // Brings the copy up to date with this map: everything when this map asks
  // for a full sync or last synced into another copy, else only the dense
  // elements written since. The copy's own mark and flags stay as they are.
  void sync_into(CellMap& target) {
    const bool full = resync_ || !mark_.knows(target.mark_) || target.entries_.size() != entries_.size();
    if (full) {
      target.side_ = side_;
      target.shift_ = shift_;
      target.entries_ = entries_;
      target.overflow_ = overflow_;
    } else if (!entries_.empty()) {
      for (std::size_t word = 0; word < dirty_.size(); ++word) {
        for (std::uint64_t bits = dirty_[word]; bits != 0; bits &= bits - 1) {
          const std::size_t index = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
          target.entries_[index] = entries_[index];
        }
      }
    }
    target.filled_ = filled_;
    target.len_ = len_;
    std::fill(dirty_.begin(), dirty_.end(), 0);
    resync_ = false;
    mark_.synced(target.mark_);
  }

 private:
  static bool is_overflow(std::uint16_t x, std::uint16_t y) { return (x | y) >= kDenseCellLimit; }

  std::optional<std::size_t> dense_index(std::uint16_t x, std::uint16_t y) const {
    if (static_cast<std::uint32_t>(x | y) >= side_ || entries_.empty()) return std::nullopt;
    return (static_cast<std::size_t>(x) << shift_) | y;
  }
  bool filled(std::size_t index) const { return (filled_[index / 64] >> (index % 64)) & 1; }
  void fill(std::size_t index) {
    filled_[index / 64] |= std::uint64_t{1} << (index % 64);
    ++len_;
  }
  void mark_dirty(std::size_t index) {
    dirty_.resize(entries_.size() / 64, 0);
    dirty_[index / 64] |= std::uint64_t{1} << (index % 64);
  }

  void grow(std::uint32_t needed) {
    const std::uint32_t new_side = std::clamp(std::bit_ceil(needed + 1), kSmallestCellSquare, kDenseCellLimit);
    const std::uint8_t old_shift = shift_;
    const std::uint32_t old_side = side_;
    side_ = new_side;
    shift_ = static_cast<std::uint8_t>(std::countr_zero(new_side));
    resync_ = true;
    dirty_.clear();
    if (entries_.empty()) return;
    std::vector<std::optional<T>> old_entries = std::exchange(entries_, std::vector<std::optional<T>>(cell_count()));
    std::vector<std::uint64_t> old_filled = std::exchange(filled_, std::vector<std::uint64_t>(cell_count() / 64, 0));
    for (std::size_t word = 0; word < old_filled.size(); ++word) {
      for (std::uint64_t bits = old_filled[word]; bits != 0; bits &= bits - 1) {
        const std::size_t old_index = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        const std::size_t index = ((old_index >> old_shift) << shift_) | (old_index & (old_side - 1));
        entries_[index] = std::move(old_entries[old_index]);
        filled_[index / 64] |= std::uint64_t{1} << (index % 64);
      }
    }
  }

  std::size_t cell_count() const { return std::size_t{side_} * side_; }

  // Grows and allocates as needed and marks the element written.
  std::size_t prepare_dense_write(std::uint16_t x, std::uint16_t y) {
    if (static_cast<std::uint32_t>(x | y) >= side_) grow(std::max(x, y));
    if (entries_.empty()) {
      entries_.resize(cell_count());
      filled_.assign(cell_count() / 64, 0);
      dirty_.clear();
      resync_ = true;
    }
    const std::size_t index = (static_cast<std::size_t>(x) << shift_) | y;
    mark_dirty(index);
    return index;
  }

  std::uint32_t side_ = kSmallestCellSquare;
  std::uint8_t shift_ = 6;
  std::vector<std::optional<T>> entries_;
  std::vector<std::uint64_t> filled_;
  std::vector<std::uint64_t> dirty_;
  std::size_t len_ = 0;
  std::map<CellKey, T> overflow_;
  bool resync_ = true;
  // Copying a map gives the copy a fresh mark with no partner.
  util::synced::SyncMark mark_;
};

}  // namespace sim::occupancy

namespace util::save_codec {
template <class T>
struct ProxyForm;
}

// Saved as a map from (x, y) to the value in the codec's map form, whose
// entries are ordered by their encoded key bytes: that order holds for the
// saved bytes, though the cell walks stay in key order. One read back starts
// from a new map, so it has the smallest square that holds its keys and
// syncs everything first.
template <class T>
struct util::save_codec::ProxyForm<sim::occupancy::CellMap<T>> {
  using Proxy = std::map<std::pair<std::uint16_t, std::uint16_t>, T>;
  static Proxy to_proxy(const sim::occupancy::CellMap<T>& map) {
    Proxy out;
    map.for_each([&out](sim::occupancy::CellKey key, const T& value) {
      out.emplace_hint(out.end(), std::pair{key.x, key.y}, value);
    });
    return out;
  }
  static void from_proxy(sim::occupancy::CellMap<T>& map, Proxy&& entries) {
    sim::occupancy::CellMap<T> loaded;
    for (auto& [key, value] : entries) loaded.insert(key.first, key.second, std::move(value));
    map = std::move(loaded);
  }
};
