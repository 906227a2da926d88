/*
 * Describes what a harvester carries and what it is doing, as plain data with equality and a field
 * visit. The cargo is a list of separate bales, each with its own type and value, and the tables
 * at the end give both enums their saved names.
 */
#pragma once

// A harvester's hold and its bales.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/save_codec/forms.h"

namespace sim::miner {

enum class MinerKind : std::uint8_t { War, Chrono, Slave, Inactive };
enum class ResourceType : std::uint8_t { Ore, Gem };

// The slave link record stores its cargo in this type too, so a change to these fields alters both
// saved forms.
struct CargoBale {
  std::uint8_t tiberium_type = 0;
  ResourceType resource_type = ResourceType::Ore;
  // One bale holds at most 65535, so a total over the cargo needs a wider type.
  std::uint16_t value = 0;
  friend bool operator==(const CargoBale&, const CargoBale&) = default;

  static constexpr std::string_view kSavedName = "CargoBale";
  template <class V>
  void fields(V& v) {
    v.field("tiberium_type", tiberium_type);
    v.field("resource_type", resource_type);
    v.field("value", value);
  }
};

struct Miner {
  MinerKind kind = MinerKind::War;
  std::optional<std::uint64_t> reserved_refinery;
  std::vector<CargoBale> cargo;
  std::uint16_t capacity_bales = 0;
  bool unload_active = false;
  bool harvesting = false;
  friend bool operator==(const Miner&, const Miner&) = default;

  static constexpr std::string_view kSavedName = "Miner";
  template <class V>
  void fields(V& v) {
    v.field("kind", kind);
    v.field("reserved_refinery", reserved_refinery);
    v.field("cargo", cargo);
    v.field("capacity_bales", capacity_bales);
    v.field("unload_active", unload_active);
    v.field("harvesting", harvesting);
  }
};

}  // namespace sim::miner

// The names stand in enumerator order, Ore at 0 and Gem at 1; a new enumerator needs its name at
// the same place and a larger array.
template <>
struct util::save_codec::EnumForm<sim::miner::ResourceType> {
  static constexpr std::string_view kName = "ResourceType";
  static constexpr std::array<std::string_view, 2> kVariants = {"Ore", "Gem"};
};

// Same order as MinerKind, from War at 0 to Inactive at 3.
template <>
struct util::save_codec::EnumForm<sim::miner::MinerKind> {
  static constexpr std::string_view kName = "MinerKind";
  static constexpr std::array<std::string_view, 4> kVariants = {"War", "Chrono", "Slave", "Inactive"};
};
