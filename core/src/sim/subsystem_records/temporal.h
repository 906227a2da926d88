/*
 * Holds one optional id for an object under a temporal weapon, empty by default, with equality and
 * a field visit for saving.
 */
#pragma once

// Being erased by a temporal weapon.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::temporal {

struct TemporalState {
  std::optional<std::uint64_t> head;
  friend bool operator==(const TemporalState&, const TemporalState&) = default;

  static constexpr std::string_view kSavedName = "TemporalState";
  template <class V>
  void fields(V& v) {
    v.field("head", head);
  }
};

}  // namespace sim::temporal
