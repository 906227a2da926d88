#pragma once

// The heap under the search's open list: a binary min-heap by priority
// with one staged entry beside it. The priorities are kept apart from the
// entries, with one sentinel past the last so a sift picks a child without
// a branch on the heap's end. Neither list shrinks, so a warm heap
// allocates nothing.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace sim::pathfinding::core {

template <class Entry>
class StagedMinHeap {
 public:
  void clear() {
    priorities_.assign(1, sentinel());
    entries_.clear();
    has_staged_ = false;
  }
  void clear_staged() { has_staged_ = false; }
  void set_limit(std::size_t limit) { limit_ = limit; }
  std::size_t heap_size() const { return entries_.size(); }

  // Staged when nothing is; the lower of it and the staged entry stays
  // staged and the other is pushed (the staged one on a tie).
  void offer(float priority, const Entry& entry) {
    if (!has_staged_) {
      staged_priority_ = priority;
      staged_ = entry;
      has_staged_ = true;
    } else if (priority < staged_priority_) {
      push(staged_priority_, staged_);
      staged_priority_ = priority;
      staged_ = entry;
    } else {
      push(priority, entry);
    }
  }

  // The staged entry when it is strictly below the root, else the root (the
  // staged entry then takes the root's place). False when both are empty.
  bool pop(float& priority, Entry& entry) {
    const std::size_t size = entries_.size();
    if (!has_staged_) {
      if (size == 0) return false;
      priority = priorities_[0];
      entry = entries_[0];
      const float last_priority = priorities_[size - 1];
      const Entry last = entries_[size - 1];
      entries_.pop_back();
      priorities_.pop_back();
      priorities_.back() = sentinel();
      if (size > 1) sift_from_leaf(last_priority, last);
      return true;
    }
    has_staged_ = false;
    if (size == 0 || staged_priority_ < priorities_[0]) {
      priority = staged_priority_;
      entry = staged_;
      return true;
    }
    priority = priorities_[0];
    entry = entries_[0];
    sift_down(0, staged_priority_, staged_);
    return true;
  }

 private:
  static float sentinel() { return std::numeric_limits<float>::infinity(); }

  // Dropped when it would bring the heap to its limit; sifts up while
  // strictly below the parent.
  void push(float priority, const Entry& entry) {
    const std::size_t size = entries_.size();
    if (size + 1 >= limit_) return;
    entries_.push_back(entry);
    priorities_.push_back(sentinel());
    float* const priorities = priorities_.data();
    Entry* const entries = entries_.data();
    std::size_t at = size;
    while (at > 0) {
      const std::size_t parent = (at - 1) / 2;
      if (!(priority < priorities[parent])) break;
      priorities[at] = priorities[parent];
      entries[at] = entries[parent];
      at = parent;
    }
    priorities[at] = priority;
    entries[at] = entry;
  }

  // Fills the hole at `at`: the right child is taken only when strictly
  // below the left, and the entry moves down only while strictly above it.
  void sift_down(std::size_t at, float priority, const Entry& entry) {
    const std::size_t size = entries_.size();
    const float* const priorities_in = priorities_.data();
    float* const priorities = priorities_.data();
    Entry* const entries = entries_.data();
    for (;;) {
      const std::size_t left = 2 * at + 1;
      if (left >= size) break;
      const std::size_t child = left + (priorities_in[left + 1] < priorities_in[left] ? 1 : 0);
      if (!(priority > priorities[child])) break;
      priorities[at] = priorities[child];
      entries[at] = entries[child];
      at = child;
    }
    priorities[at] = priority;
    entries[at] = entry;
  }

  // The same placement as sift_down(0, ...) for an entry that belongs near
  // the bottom, the former last one: the hole goes down the lesser-child
  // path to a leaf, one comparison a level, and the entry climbs back over
  // the path's entries that are not below it.
  void sift_from_leaf(float priority, const Entry& entry) {
    const std::size_t size = entries_.size();
    float* const priorities = priorities_.data();
    Entry* const entries = entries_.data();
    std::size_t at = 0;
    for (;;) {
      const std::size_t left = 2 * at + 1;
      if (left >= size) break;
      const std::size_t child = left + (priorities[left + 1] < priorities[left] ? 1 : 0);
      priorities[at] = priorities[child];
      entries[at] = entries[child];
      at = child;
    }
    while (at > 0) {
      const std::size_t parent = (at - 1) / 2;
      if (priorities[parent] < priority) break;
      priorities[at] = priorities[parent];
      entries[at] = entries[parent];
      at = parent;
    }
    priorities[at] = priority;
    entries[at] = entry;
  }

  std::vector<float> priorities_ = std::vector<float>(1, sentinel());  // one past the entries
  std::vector<Entry> entries_;
  float staged_priority_ = 0.0F;
  Entry staged_{};
  bool has_staged_ = false;
  std::size_t limit_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace sim::pathfinding::core
