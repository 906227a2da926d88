#pragma once

// The operations of an object's radio contact table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/radio/contacts.h"

namespace sim::radio::contact_table {

using contacts::Contacts;

// The slot that holds the id; else the first empty slot, which takes it;
// none when every slot holds another id.
inline std::optional<std::size_t> admit(Contacts& table, std::uint64_t id) {
  std::optional<std::size_t> empty;
  for (std::size_t i = 0; i < table.slots.size(); ++i) {
    if (table.slots[i] == id) return i;
    if (!table.slots[i] && !empty) empty = i;
  }
  if (empty) table.slots[*empty] = id;
  return empty;
}
// Some slot is empty or holds the id.
inline bool has_free_or(const Contacts& table, std::uint64_t id) {
  for (const auto& slot : table.slots) {
    if (!slot || *slot == id) return true;
  }
  return false;
}
inline bool contains(const Contacts& table, std::uint64_t id) {
  for (const auto& slot : table.slots) {
    if (slot == id) return true;
  }
  return false;
}
inline bool is_empty(const Contacts& table) {
  for (const auto& slot : table.slots) {
    if (slot) return false;
  }
  return true;
}
// The occupied slots' ids in slot order.
inline std::vector<std::uint64_t> iter_live(const Contacts& table) {
  std::vector<std::uint64_t> live;
  for (const auto& slot : table.slots) {
    if (slot) live.push_back(*slot);
  }
  return live;
}

}  // namespace sim::radio::contact_table
