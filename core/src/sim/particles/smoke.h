#pragma once

// The smoke system of a damaged object.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::particles::smoke {

struct DamageSmoke {
  std::optional<std::uint64_t> id;
  friend bool operator==(const DamageSmoke&, const DamageSmoke&) = default;

  static constexpr std::string_view kSavedName = "DamageSmoke";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
  }
};

}  // namespace sim::particles::smoke
