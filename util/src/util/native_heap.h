#pragma once

// The retail engine's bounded min-heap in array form. Its push and pop move
// elements exactly as the retail code does, which fixes the order in which
// items of equal cost leave it: an element never passes an equal parent,
// and on equal children the left one rises.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace util::native_heap {

template <class T>
struct NativeHeap {
  // The heap in array order; the children of slot i are 2i + 1 and 2i + 2.
  std::vector<T> slots;
  // The bound: the heap holds at most size - 1 elements.
  std::size_t size = 0;

  NativeHeap() = default;
  explicit NativeHeap(std::size_t bound) : size(bound) {}

  // Saved as the record "NativeHeap": the slots as a list, then the bound.
  static constexpr std::string_view kSavedName = "NativeHeap";
  template <class V>
  void fields(V& v) {
    v.field("slots", slots);
    v.field("size", size);
  }

  // Whether a heap read from outside data fits its owner's `entry_count`
  // entries: no more elements than the bound admits (size - 1) and every
  // slot an index below the count. The reader takes any slots; an owner
  // whose heap indexes its entries checks them before it pops one.
  bool slots_fit(std::size_t entry_count) const
    requires std::is_unsigned_v<T>
  {
    if (!slots.empty() && slots.size() >= size) return false;
    return std::ranges::all_of(slots, [&](T slot) { return std::size_t{slot} < entry_count; });
  }

  // Adds the element, or drops it silently when the heap is full.
  // `before(a, b)` is true when a must leave the heap before b.
  template <class Before>
  void push(T element, Before&& before) {
    const std::size_t n = slots.size();
    if (n + 1 >= size) return;
    slots.push_back(std::move(element));
    T x = std::move(slots[n]);
    std::size_t i = n;
    while (i > 0) {
      const std::size_t parent = (i - 1) / 2;
      if (!before(x, slots[parent])) break;
      slots[i] = std::move(slots[parent]);
      i = parent;
    }
    slots[i] = std::move(x);
  }

  // Removes and returns the top element, or nothing when empty.
  template <class Before>
  std::optional<T> pop(Before&& before) {
    if (slots.empty()) return std::nullopt;
    if (slots.size() == 1) {
      std::optional<T> only(std::move(slots.front()));
      slots.pop_back();
      return only;
    }
    std::optional<T> top(std::move(slots.front()));
    T x = std::move(slots.back());
    slots.pop_back();
    const std::size_t n = slots.size();
    std::size_t i = 0;
    while (2 * i + 1 < n) {
      const std::size_t left = 2 * i + 1;
      const std::size_t right = std::min(2 * i + 2, n - 1);
      const std::size_t child = before(slots[right], slots[left]) ? right : left;
      if (!before(slots[child], x)) break;
      slots[i] = std::move(slots[child]);
      i = child;
    }
    slots[i] = std::move(x);
    return top;
  }
};

}  // namespace util::native_heap
