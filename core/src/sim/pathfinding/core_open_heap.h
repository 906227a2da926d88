#pragma once

// The heap under the search's open list: a binary min-heap by priority
// with one staged entry beside it. Each slot holds its priority beside its
// entry, so a sift moves one slot a level, and one sentinel slot past the
// last lets a sift pick a child without a branch on the heap's end.
// Neither list shrinks, so a warm heap allocates nothing.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace sim::pathfinding::core {

template <class Entry>
class StagedMinHeap {
 public:
  void clear() {
    slots_.assign(1, sentinel());
    has_staged_ = false;
  }
  void clear_staged() { has_staged_ = false; }
  void set_limit(std::size_t limit) { limit_ = limit; }
  std::size_t heap_size() const { return slots_.size() - 1; }

  // Staged when nothing is; the lower of it and the staged entry stays
  // staged and the other is pushed (the staged one on a tie).
  void offer(float priority, const Entry& entry) {
    if (!has_staged_) {
      staged_ = Slot{priority, entry};
      has_staged_ = true;
    } else if (priority < staged_.priority) {
      push(staged_);
      staged_ = Slot{priority, entry};
    } else {
      push(Slot{priority, entry});
    }
  }

  // The staged entry when it is strictly below the root, else the root (the
  // staged entry then takes the root's place). False when both are empty.
  bool pop(float& priority, Entry& entry) {
    const std::size_t size = slots_.size() - 1;
    Slot* const slots = slots_.data();
    if (!has_staged_) {
      if (size == 0) return false;
      priority = slots[0].priority;
      entry = slots[0].entry;
      const Slot last = slots[size - 1];
      slots_.pop_back();
      slots_.back() = sentinel();
      if (size > 1) fill_root(last);
      return true;
    }
    has_staged_ = false;
    if (size == 0 || staged_.priority < slots[0].priority) {
      priority = staged_.priority;
      entry = staged_.entry;
      return true;
    }
    priority = slots[0].priority;
    entry = slots[0].entry;
    sift_down(staged_);
    return true;
  }

 private:
  struct Slot {
    float priority = 0.0F;
    Entry entry{};
  };

  static Slot sentinel() { return Slot{std::numeric_limits<float>::infinity(), Entry{}}; }

  // Dropped when it would bring the heap to its limit; sifts up while
  // strictly below the parent.
  void push(const Slot& slot) {
    const std::size_t size = slots_.size() - 1;
    if (size + 1 >= limit_) return;
    slots_.push_back(sentinel());
    Slot* const slots = slots_.data();
    std::size_t at = size;
    while (at > 0) {
      const std::size_t parent = (at - 1) / 2;
      if (!(slot.priority < slots[parent].priority)) break;
      slots[at] = slots[parent];
      at = parent;
    }
    slots[at] = slot;
  }

  // Fills the hole at the root with a slot that belongs near the top, the
  // staged one: the right child is taken only when strictly below the left,
  // and the slot moves down only while strictly above it.
  void sift_down(const Slot& slot) {
    const std::size_t size = slots_.size() - 1;
    Slot* const slots = slots_.data();
    std::size_t at = 0;
    for (;;) {
      const std::size_t left = 2 * at + 1;
      if (left >= size) break;
      const std::size_t child = left + (slots[left + 1].priority < slots[left].priority ? 1 : 0);
      if (!(slot.priority > slots[child].priority)) break;
      slots[at] = slots[child];
      at = child;
    }
    slots[at] = slot;
  }

  // Fills the hole at the root as a sift down would (the right child taken
  // only when strictly below the left, the slot moving down only while
  // strictly above it): the hole goes down the lesser-child path to a leaf,
  // one comparison a level, and the slot climbs back over the path's slots
  // that are not below it. The path's priorities never fall, so both stop
  // at the same place.
  void fill_root(const Slot& slot) {
    const std::size_t size = slots_.size() - 1;
    Slot* const slots = slots_.data();
    std::size_t at = 0;
    for (;;) {
      const std::size_t left = 2 * at + 1;
      if (left >= size) break;
      const std::size_t child = left + (slots[left + 1].priority < slots[left].priority ? 1 : 0);
      slots[at] = slots[child];
      at = child;
    }
    while (at > 0) {
      const std::size_t parent = (at - 1) / 2;
      if (slots[parent].priority < slot.priority) break;
      slots[at] = slots[parent];
      at = parent;
    }
    slots[at] = slot;
  }

  std::vector<Slot> slots_ = std::vector<Slot>(1, sentinel());  // the entries, then the sentinel
  Slot staged_{};
  bool has_staged_ = false;
  std::size_t limit_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace sim::pathfinding::core
