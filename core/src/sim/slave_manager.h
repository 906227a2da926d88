#pragma once

// The slave miner manager of a master and the link each slave keeps.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/miner.h"

namespace sim::slave_manager {

struct SlaveManager {
  friend bool operator==(const SlaveManager&, const SlaveManager&) = default;

  static constexpr std::string_view kSavedName = "SlaveManager";
  template <class V>
  void fields(V&) {}
};

struct SlaveLink {
  std::optional<std::uint64_t> owner;
  std::vector<miner::CargoBale> cargo;
  friend bool operator==(const SlaveLink&, const SlaveLink&) = default;

  static constexpr std::string_view kSavedName = "SlaveLink";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("cargo", cargo);
  }
};

}  // namespace sim::slave_manager
