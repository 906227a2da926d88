#pragma once

// Tank-bunker links and a bunker building's runtime.

#include <string_view>

namespace sim::docking::bunker_install {

struct BunkerLinks {
  friend bool operator==(const BunkerLinks&, const BunkerLinks&) = default;

  static constexpr std::string_view kSavedName = "BunkerLinks";
  template <class V>
  void fields(V&) {}
};

struct BunkerRuntime {
  friend bool operator==(const BunkerRuntime&, const BunkerRuntime&) = default;

  static constexpr std::string_view kSavedName = "BunkerRuntime";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::docking::bunker_install
