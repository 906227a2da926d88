#pragma once

// Read-only walks over the slots. Slot order is ascending id order; every
// walk skips vacant slots and allocates nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "sim/entity_store/columns.h"

namespace sim::entity_store {

// One stored entity of a walk.
struct StoredItem {
  std::uint64_t id;
  const GameEntity& entity;
};

// The slots from `first` on that `accept(columns, slot)` admits, each
// yielded as `project(columns, slot)`.
template <class Accept, class Project>
class SlotView {
 public:
  struct Sentinel {};

  class Iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = std::invoke_result_t<const Project&, const Columns&, std::size_t>;

    Iterator() = default;
    Iterator(const SlotView* view, std::size_t slot) : view_(view), slot_(slot) { settle(); }

    value_type operator*() const { return view_->project_(*view_->columns_, slot_); }
    Iterator& operator++() {
      ++slot_;
      settle();
      return *this;
    }
    void operator++(int) { ++*this; }
    bool done() const { return slot_ >= view_->end_; }
    friend bool operator==(const Iterator& it, Sentinel) { return it.done(); }

   private:
    void settle() {
      while (slot_ < view_->end_ && !view_->accept_(*view_->columns_, slot_)) ++slot_;
    }
    const SlotView* view_ = nullptr;
    std::size_t slot_ = 0;
  };

  SlotView(const Columns& columns, std::size_t first, Accept accept, Project project)
      : columns_(&columns),
        first_(first),
        end_(std::min(columns.ids.size(), columns.entities.size())),
        accept_(std::move(accept)),
        project_(std::move(project)) {}

  Iterator begin() const { return Iterator(this, first_); }
  Sentinel end() const { return {}; }
  bool empty() const { return !(begin() != end()); }
  // At most the number of slots ahead.
  std::size_t upper_bound() const { return end_ > first_ ? end_ - first_ : 0; }

 private:
  const Columns* columns_;
  std::size_t first_;
  std::size_t end_;
  Accept accept_;
  Project project_;
};

namespace views {

struct Occupied {
  bool operator()(const Columns& c, std::size_t slot) const { return c.entities[slot] != nullptr; }
};
struct AsItem {
  StoredItem operator()(const Columns& c, std::size_t slot) const { return {c.ids[slot], *c.entities[slot]}; }
};
struct AsEntity {
  const GameEntity& operator()(const Columns& c, std::size_t slot) const { return *c.entities[slot]; }
};
struct AsId {
  std::uint64_t operator()(const Columns& c, std::size_t slot) const { return c.ids[slot]; }
};
struct AsHotRow {
  HotRow operator()(const Columns& c, std::size_t slot) const { return c.hot.row(slot); }
};
// Occupied slots whose category passes the test.
template <class Test>
struct OccupiedOf {
  Test test;
  bool operator()(const Columns& c, std::size_t slot) const {
    return c.entities[slot] != nullptr && test(c.categories[slot]);
  }
};
struct IsCategory {
  EntityCategory category;
  bool operator()(EntityCategory c) const { return c == category; }
};

}  // namespace views

// The walk over every stored entity, which knows its exact length.
class Stored : public SlotView<views::Occupied, views::AsItem> {
 public:
  explicit Stored(const Columns& columns)
      : SlotView(columns, 0, views::Occupied{}, views::AsItem{}), count_(columns.stored_count()) {}
  std::size_t size() const { return count_; }

 private:
  std::size_t count_;
};

class StoredValues : public SlotView<views::Occupied, views::AsEntity> {
 public:
  explicit StoredValues(const Columns& columns)
      : SlotView(columns, 0, views::Occupied{}, views::AsEntity{}), count_(columns.stored_count()) {}
  std::size_t size() const { return count_; }

 private:
  std::size_t count_;
};

}  // namespace sim::entity_store
