#pragma once

// The search's open list: StagedMinHeap's rules and pop order (a binary
// min-heap by priority with one staged entry beside it, a sentinel slot
// past the last), sifting down two levels per round of loads. A slot keeps
// its priority as an unsigned key of the same order, so a sift compares
// integers. Priorities are not NaN; a negative zero pops as zero. The slot
// list only grows (its length is the capacity, the count is kept apart), so
// a warm heap allocates nothing.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace sim::pathfinding::core {

template <class Entry>
class StagedLookaheadHeap {
 public:
  void clear() {
    size_ = 0;
    slots_[0] = sentinel();
    has_staged_ = false;
  }
  void clear_staged() { has_staged_ = false; }
  std::size_t heap_size() const { return size_; }

  // Staged when nothing is; the lower of it and the staged entry stays
  // staged and the other is pushed (the staged one on a tie).
  [[gnu::always_inline]] void offer(float priority, const Entry& entry) {
    const Slot slot{key_of(priority), entry};
    if (!has_staged_) {
      staged_ = slot;
      has_staged_ = true;
    } else if (slot.key < staged_.key) {
      const Slot staged = staged_;
      staged_ = slot;
      push(staged);
    } else {
      push(slot);
    }
  }

  // The staged entry when it is strictly below the root, else the root (the
  // staged entry then takes the root's place). False when both are empty.
  [[gnu::always_inline]] bool pop(float& priority, Entry& entry) {
    const std::size_t size = size_;
    Slot* const slots = slots_.data();
    if (!has_staged_) {
      if (size == 0) return false;
      priority = priority_of(slots[0].key);
      entry = slots[0].entry;
      const Slot last = slots[size - 1];
      slots[size - 1] = sentinel();
      size_ = size - 1;
      if (size > 1) fill_root(slots, size - 1, last);
      return true;
    }
    has_staged_ = false;
    const Slot staged = staged_;
    if (size == 0 || staged.key < slots[0].key) {
      priority = priority_of(staged.key);
      entry = staged.entry;
      return true;
    }
    priority = priority_of(slots[0].key);
    entry = slots[0].entry;
    sift_down(slots, size, staged);
    return true;
  }

 private:
  struct Slot {
    std::uint32_t key = 0;
    Entry entry{};
  };

  // The priority's bits turned so that unsigned order is the float order:
  // a nonnegative priority gains the sign bit, a negative one is inverted,
  // and a negative zero first becomes zero, so the two zeros tie.
  [[gnu::always_inline]] static std::uint32_t key_of(float priority) {
    auto bits = std::bit_cast<std::uint32_t>(priority);
    if (bits == 0x80000000u) bits = 0;
    return bits ^ (static_cast<std::uint32_t>(static_cast<std::int32_t>(bits) >> 31) | 0x80000000u);
  }
  [[gnu::always_inline]] static float priority_of(std::uint32_t key) {
    const std::uint32_t negative = (key >> 31) ^ 1u;
    return std::bit_cast<float>(key ^ ((0u - negative) | 0x80000000u));
  }

  static Slot sentinel() { return Slot{key_of(std::numeric_limits<float>::infinity()), Entry{}}; }

  // Sifts up while strictly below the parent.
  [[gnu::always_inline]] void push(const Slot slot) {
    const std::size_t size = size_;
    if (2 * size + 8 > slots_.size()) slots_.resize(2 * slots_.size(), sentinel());
    Slot* const slots = slots_.data();
    slots[size + 1] = sentinel();
    size_ = size + 1;
    std::size_t at = size;
    while (at > 0) {
      const std::size_t parent = (at - 1) / 2;
      if (!(slot.key < slots[parent].key)) break;
      slots[at] = slots[parent];
      at = parent;
    }
    slots[at] = slot;
  }

  // The lesser child of `at` (the right one only when strictly below the
  // left) and that child's own lesser child, from one round of loads: the
  // four grandchildren are read beside the two children, so a level's choice
  // does not wait for the one above. The grandchild is meaningful only when
  // the child has children; the reads stay inside the slot list, whose
  // length exceeds twice the count by the spare room push keeps.
  struct Descent {
    std::size_t child;
    std::size_t grandchild;
  };
  [[gnu::always_inline]] static Descent descend(const Slot* const slots, const std::size_t at) {
    const std::size_t left = 2 * at + 1;
    const std::size_t first = 2 * left + 1;
    const bool right = slots[left + 1].key < slots[left].key;
    const std::size_t low_grandchild = first + (slots[first + 1].key < slots[first].key ? 1 : 0);
    const std::size_t high_grandchild = first + 2 + (slots[first + 3].key < slots[first + 2].key ? 1 : 0);
    const std::size_t mask = 0 - static_cast<std::size_t>(right);
    return Descent{left + static_cast<std::size_t>(right),
                   low_grandchild ^ ((low_grandchild ^ high_grandchild) & mask)};
  }

  // Fills the hole at the root with a slot that belongs near the top, the
  // staged one: the right child is taken only when strictly below the left,
  // and the slot moves down only while strictly above it.
  static void sift_down(Slot* const slots, const std::size_t size, const Slot slot) {
    std::size_t at = 0;
    for (;;) {
      if (2 * at + 1 >= size) break;
      const Descent next = descend(slots, at);
      if (!(slots[next.child].key < slot.key)) break;
      slots[at] = slots[next.child];
      at = next.child;
      if (2 * at + 1 >= size) break;
      if (!(slots[next.grandchild].key < slot.key)) break;
      slots[at] = slots[next.grandchild];
      at = next.grandchild;
    }
    slots[at] = slot;
  }

  // Fills the hole at the root as a sift down would (the right child taken
  // only when strictly below the left, the slot moving down only while
  // strictly above it): the hole goes down the lesser-child path to a leaf,
  // and the slot climbs back over the path's slots that are not below it.
  // The path's priorities never fall, so both stop at the same place.
  static void fill_root(Slot* const slots, const std::size_t size, const Slot slot) {
    std::size_t at = 0;
    for (;;) {
      if (2 * at + 1 >= size) break;
      const Descent next = descend(slots, at);
      slots[at] = slots[next.child];
      at = next.child;
      if (2 * at + 1 >= size) break;
      slots[at] = slots[next.grandchild];
      at = next.grandchild;
    }
    while (at > 0) {
      const std::size_t parent = (at - 1) / 2;
      if (slots[parent].key < slot.key) break;
      slots[at] = slots[parent];
      at = parent;
    }
    slots[at] = slot;
  }

  std::vector<Slot> slots_ = std::vector<Slot>(64, sentinel());  // the entries, the sentinel, then spare room
  std::size_t size_ = 0;
  Slot staged_{};
  bool has_staged_ = false;
};

}  // namespace sim::pathfinding::core
