/*
 * Describes which vehicle and bunker belong together and which state a bunker is in, in a form the
 * save codec can walk. Each saved struct hands its fields to a visitor under fixed text keys, and
 * the specialisations at the end supply the names for the variant and the enum.
 */
#pragma once

// Tank-bunker links and a bunker building's runtime.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "util/save_codec/forms.h"

namespace sim::docking::bunker_install {

// On a vehicle: none, or the bunker it is installed in.
struct NoBunker {
  friend bool operator==(NoBunker, NoBunker) = default;
};
using BunkerLink = std::variant<NoBunker, std::uint64_t>;

struct BunkerLinks {
  // On the bunker: the vehicle installed or being installed.
  std::optional<std::uint64_t> occupant;
  // Starts as NoBunker, since a default-built variant holds its first alternative.
  BunkerLink link;
  friend bool operator==(const BunkerLinks&, const BunkerLinks&) = default;

  static constexpr std::string_view kSavedName = "BunkerLinks";
  template <class V>
  void fields(V& v) {
    v.field("occupant", occupant);
    v.field("link", link);
  }
};

enum class BunkerState : std::uint8_t { Idle, ClearWait, TurnToBuilding, TrackStep, TurnSouth, WallsUp, Occupied };

struct BunkerRuntime {
  BunkerState state = BunkerState::Idle;
  friend bool operator==(const BunkerRuntime&, const BunkerRuntime&) = default;

  static constexpr std::string_view kSavedName = "BunkerRuntime";
  template <class V>
  void fields(V& v) {
    v.field("state", state);
  }
};

}  // namespace sim::docking::bunker_install

template <>
struct util::save_codec::VariantForm<sim::docking::bunker_install::BunkerLink> {
  static constexpr std::string_view kName = "BunkerLink";
  // Listed in the order of BunkerLink's alternatives, NoBunker first and the id second; a change
  // to one order needs the same change in the other.
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"None", VariantKind::Unit}, {"Installed", VariantKind::Newtype}}};
};

template <>
struct util::save_codec::EnumForm<sim::docking::bunker_install::BunkerState> {
  static constexpr std::string_view kName = "BunkerState";
  // Each name sits at its enumerator's value, so TrackStep, value 3, is entry 3. A new state needs
  // a name at the same position.
  static constexpr std::array<std::string_view, 7> kVariants = {"Idle",      "ClearWait", "TurnToBuilding", "TrackStep",
                                                                "TurnSouth", "WallsUp",   "Occupied"};
};
