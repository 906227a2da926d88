#pragma once

// The idle wander of a visceroid.

#include <cstdint>
#include <string_view>

namespace sim::visceroid {

struct IdleWander {
  std::int32_t direction = -1;
  friend bool operator==(const IdleWander&, const IdleWander&) = default;

  static constexpr std::string_view kSavedName = "IdleWander";
  template <class V>
  void fields(V& v) {
    v.field("direction", direction);
  }
};

}  // namespace sim::visceroid
