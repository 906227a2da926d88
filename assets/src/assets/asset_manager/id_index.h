#pragma once

// The asset store's id index: for each MIX id held by a searched archive, the
// search-order position of the first archive holding it. An open-addressing
// table (linear probing, at most half full), so that a lookup is one or two
// cache lines and a mount of ten thousand ids stays well under a millisecond.
// Ids come straight from archive indexes, so the hash multiplier is drawn
// per process: an archive cannot be built to collide. Only speed depends on
// it, never a result.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace assets::asset_manager {

struct AssetLocation {
  std::size_t priority = 0;  // position in the search order
  std::int32_t id = 0;       // the MIX id

  friend bool operator==(const AssetLocation&, const AssetLocation&) = default;
};

// An id's slot: the location and the position of the id's entry in that
// archive's sorted index, so that a lookup needs no second search.
struct IndexedEntry {
  AssetLocation location;
  std::size_t position = 0;
};

class IdIndex {
 public:
  std::optional<AssetLocation> find(std::int32_t id) const {
    const Slot* slot = probe(id);
    if (slot == nullptr) return std::nullopt;
    return AssetLocation{slot->priority, id};
  }
  std::optional<IndexedEntry> find_entry(std::int32_t id) const {
    const Slot* slot = probe(id);
    if (slot == nullptr) return std::nullopt;
    return IndexedEntry{{slot->priority, id}, slot->position};
  }
  bool contains(std::int32_t id) const { return probe(id) != nullptr; }

  // Inserts id -> (priority, position) unless the id is present; an entry is
  // never replaced.
  bool insert_first(std::int32_t id, std::size_t priority, std::size_t position = 0) {
    if ((size_ + 1) * 2 > slots_.size()) grow((size_ + 1) * 2);
    for (std::size_t at = home(id);; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.priority == kEmpty) {
        slot = {id, static_cast<std::uint32_t>(priority), static_cast<std::uint32_t>(position)};
        ++size_;
        return true;
      }
      if (slot.id == id) return false;
    }
  }

  // Room for `count` ids in all without growing again.
  void reserve(std::size_t count) {
    if (count * 2 > slots_.size()) grow(count * 2);
  }

  void clear() {
    slots_.clear();
    mask_ = 0;
    size_ = 0;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  struct Slot {
    std::int32_t id = 0;
    std::uint32_t priority = kEmpty;
    std::uint32_t position = 0;
  };

  const Slot* probe(std::int32_t id) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t at = home(id);; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.priority == kEmpty) return nullptr;
      if (slot.id == id) return &slot;
    }
  }

  std::size_t home(std::int32_t id) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * multiplier_) >> 32) &
           mask_;
  }
  static std::uint64_t process_multiplier();

  void grow(std::size_t minimum) {
    std::size_t capacity = 16;
    while (capacity < minimum) capacity *= 2;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    size_ = 0;
    for (const Slot& slot : old) {
      if (slot.priority != kEmpty) insert_first(slot.id, slot.priority, slot.position);
    }
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
  std::uint64_t multiplier_ = process_multiplier();
};

}  // namespace assets::asset_manager
