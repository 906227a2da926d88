/*
 * Edits the hot columns one slot at a time while keeping them equally long. Whole-row methods hand
 * zip an action for a column and its matching row field, and each_column reuses the same pairing
 * where no row is involved. Methods that take a slot index check it against the common length
 * before they touch a column, so the columns are expected to be level on entry.
 */
#include "sim/entity_store/components.h"

#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "util/panic.h"

namespace sim::entity_store {

namespace {

void check_index(std::size_t index, std::size_t length, const char* what) {
  if (index >= length) {
    util::invariant_failed(
        fmt::format("index out of range: the {} index is {} but the len is {}", what, index, length));
  }
}

}  // namespace

// This is the single list that ties columns to row fields. A column left out would not grow, shift
// or shrink with the others, and its value would not travel in a row. Self and Row are deduced
// with their constness, so the same list serves writing from a const row and reading from const
// columns.
template <class Self, class Row, class F>
void HotComponents::zip(Self& self, Row& row, F&& f) {
  f(self.body_frame_counter, row.body_frame_counter);
  f(self.unit_firing_counter, row.unit_firing_counter);
  f(self.unit_death_counter, row.unit_death_counter);
  f(self.estimated_health, row.estimated_health);
  f(self.turret_rotation_latch, row.turret_rotation_latch);
  f(self.last_fire_frame, row.last_fire_frame);
  f(self.turret_rotate_latch, row.turret_rotate_latch);
  f(self.airstrike_tint, row.airstrike_tint);
  f(self.mover_facts, row.mover_facts);
  f(self.move_sound, row.move_sound);
  f(self.passive_scan, row.passive_scan);
  f(self.produce_cash, row.produce_cash);
  f(self.turret_anim_frame, row.turret_anim_frame);
  f(self.cached_spatial_threat, row.cached_spatial_threat);
  f(self.foot_occupation_enabled, row.foot_occupation_enabled);
  f(self.ion_blast_lift, row.ion_blast_lift);
  f(self.flashing, row.flashing);
  f(self.stage, row.stage);
}

template <class F>
void HotComponents::each_column(F&& f) {
  // Only fills zip's second argument; the wrapper ignores each field.
  HotRow unused;
  zip(*this, unused, [&f](auto& column, auto&) { f(column); });
}

void HotComponents::push(const HotRow& row) {
  zip(*this, row, [](auto& column, const auto& value) {
    // The cast matters for the truth values: a bool field enters its byte column as 0 or 1.
    column.push_back(static_cast<typename std::remove_cvref_t<decltype(column)>::value_type>(value));
  });
}

void HotComponents::insert(std::size_t index, const HotRow& row) {
  // An index equal to the length is valid and appends: with 3 slots, 0 to 3 pass and 4 fails.
  if (index > size()) {
    util::invariant_failed(fmt::format("insertion index (is {}) should be <= len (is {})", index, size()));
  }
  zip(*this, row, [index](auto& column, const auto& value) {
    column.insert(column.begin() + static_cast<std::ptrdiff_t>(index),
                  static_cast<typename std::remove_cvref_t<decltype(column)>::value_type>(value));
  });
}

void HotComponents::swap(std::size_t a, std::size_t b) {
  check_index(a, size(), "hot column");
  check_index(b, size(), "hot column");
  each_column([a, b](auto& column) { std::swap(column[a], column[b]); });
}

void HotComponents::truncate(std::size_t length) {
  each_column([length](auto& column) {
    // Without the test, resize would pad a shorter column with default entries.
    if (column.size() > length) column.resize(length);
  });
}

void HotComponents::reserve(std::size_t more) {
  // vector::reserve takes a total, not an increment: 10 entries and 5 more ask for 15.
  each_column([more](auto& column) { column.reserve(column.size() + more); });
}

void HotComponents::write_row(std::size_t index, const HotRow& row) {
  check_index(index, size(), "hot column");
  zip(*this, row, [index](auto& column, const auto& value) {
    column[index] = static_cast<typename std::remove_cvref_t<decltype(column)>::value_type>(value);
  });
}

HotRow HotComponents::row(std::size_t index) const {
  check_index(index, size(), "hot column");
  HotRow row;
  zip(*this, row, [index](const auto& column, auto& value) {
    // The reverse cast turns a byte back into a bool, so a nonzero byte reads as true.
    value = static_cast<std::remove_cvref_t<decltype(value)>>(column[index]);
  });
  return row;
}

}  // namespace sim::entity_store
