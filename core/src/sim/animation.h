#pragma once

// The running animation sequence of an entity.

#include <string_view>

namespace sim::animation {

struct Animation {
  friend bool operator==(const Animation&, const Animation&) = default;

  static constexpr std::string_view kSavedName = "Animation";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::animation
