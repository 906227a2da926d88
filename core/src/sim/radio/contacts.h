#pragma once

// An object's radio contact slots.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sim::radio::contacts {

struct Contacts {
  // Each slot an optional contact id; a new record has one empty slot.
  std::vector<std::optional<std::uint64_t>> slots{std::nullopt};
  friend bool operator==(const Contacts&, const Contacts&) = default;

  static constexpr std::string_view kSavedName = "Contacts";
  template <class V>
  void fields(V& v) {
    v.field("slots", slots);
  }
};

}  // namespace sim::radio::contacts
