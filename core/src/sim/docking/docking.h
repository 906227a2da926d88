/*
 * Wraps one optional id, empty by default, and hands it to a visitor under the key "id" for
 * saving.
 */
#pragma once

// A pending dock entry.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::docking {

struct PendingEntry {
  std::optional<std::uint64_t> id;
  friend bool operator==(const PendingEntry&, const PendingEntry&) = default;

  static constexpr std::string_view kSavedName = "PendingEntry";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
  }
};

}  // namespace sim::docking
