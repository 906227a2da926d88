#pragma once

// Bridge standing, the pending change of bridge layer and the bridge state
// of a cell transition.

#include <cstdint>
#include <string_view>

#include "util/save_codec/forms.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::pathfinding::core {
class PathGrid;
}
namespace sim::movement::ground_pose {
struct Position;
}

namespace sim::movement::movement_bridge {

struct OnBridge {
  bool value = false;
  friend bool operator==(OnBridge, OnBridge) = default;
};

struct RuntimeBridgeTransitionState {
  bool pending_mismatch = false;
  friend bool operator==(const RuntimeBridgeTransitionState&, const RuntimeBridgeTransitionState&) = default;

  static constexpr std::string_view kSavedName = "RuntimeBridgeTransitionState";
  template <class V>
  void fields(V& v) {
    v.field("pending_mismatch", pending_mismatch);
  }
};

// What a cell transition does to the bridge standing: callers set on_bridge
// on kOntoDeck, clear it on kOffBridge and leave it on kUnchanged.
inline constexpr std::uint8_t kOntoDeck = 0;
inline constexpr std::uint8_t kOffBridge = 1;
inline constexpr std::uint8_t kUnchanged = 2;

// Decides the height level and bridge standing of a mover that leaves the
// cell (x0, y0) for (x1, y1), writing the level into the position's z (its
// low 8 bits). Without a cell grid, or with either cell outside it, the
// answer is kUnchanged and the level stays.
std::uint8_t resolve_cell_transition_bridge_state(ground_pose::Position& position,
                                                  const pathfinding::core::PathGrid* cells,
                                                  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                                                  std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                                  bool on_bridge);

}  // namespace sim::movement::movement_bridge

// Saved as its truth value.
template <>
struct util::save_codec::NewtypeForm<sim::movement::movement_bridge::OnBridge> {
  static constexpr std::string_view kName = "OnBridge";
  using Inner = bool;
  static Inner get(const sim::movement::movement_bridge::OnBridge& v) { return v.value; }
  static void set(sim::movement::movement_bridge::OnBridge& v, Inner inner) { v.value = inner; }
};
