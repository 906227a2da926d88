#pragma once

// The object an object is tethered to.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::radio::tether {

struct Tether {
  std::optional<std::uint64_t> partner;
  friend bool operator==(const Tether&, const Tether&) = default;

  static constexpr std::string_view kSavedName = "Tether";
  template <class V>
  void fields(V& v) {
    v.field("partner", partner);
  }
};

}  // namespace sim::radio::tether
