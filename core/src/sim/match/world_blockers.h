#pragma once

// The blocker plane's questions answered from the world: the wall-neighbour
// counts of its overlay grid, and the blocker sources of its objects and
// terrain objects. The answers are asked on the simulation thread (the
// plane's cache writes the entity store while it asks them).

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/movement/bump_crush.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::overlay_grid {
struct OverlayGrid;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_blockers {

// The overlay grid's wall-neighbour counts as one contiguous plane. The copy
// is taken again whenever the grid's neighbour epoch moves or another grid
// takes its place, and each new copy advances the position; the log keeps
// no changes, so a reader behind the position diffs its own copy against
// the plane. Each instance has its own identity.
class WorldWallNeighbors final : public movement::bump_crush::WallNeighborAuthority {
 public:
  explicit WorldWallNeighbors(const world::Simulation& world);

  // Whether the world has an overlay grid; without one there is no
  // authority to hand the plane's cache.
  bool present() const;

  std::uint16_t width() const override;
  std::uint16_t height() const override;
  std::span<const std::uint8_t> plane() const override;
  std::uint64_t identity() const override { return identity_; }
  std::uint64_t position() const override;
  // Empty at the current position, none at any other.
  std::optional<std::vector<movement::bump_crush::WallNeighborChange>> changes_since(
      std::uint64_t position) const override;

 private:
  void refresh() const;

  const world::Simulation& world_;
  std::uint64_t identity_;
  mutable bool copied_ = false;
  mutable const overlay_grid::OverlayGrid* grid_ = nullptr;
  mutable std::uint64_t epoch_ = 0;
  mutable std::uint16_t width_ = 0;
  mutable std::uint16_t height_ = 0;
  mutable std::vector<std::uint8_t> plane_;
  mutable std::uint64_t position_ = 0;
};

// The objects' blocker facts: the passenger role and the type's foundation
// from the entity and the rules, the terrain objects from the world's store.
class WorldBlockerSources final : public movement::bump_crush::BlockerSourceHost {
 public:
  WorldBlockerSources(const world::Simulation& world, const rules::ruleset::RuleSet& rules)
      : world_(world), rules_(rules) {}

  // No role or a transport's hold admits; a passenger inside a transport
  // does not.
  bool passenger_role_admits(const game_entity::GameEntity& object) const override;
  // The display layers own this; until they land every object stands on
  // the ground layer.
  bool on_ground_display_layer(const game_entity::GameEntity&) const override { return true; }
  // The rules' foundation of the object's type in its category.
  std::optional<std::pair<std::uint16_t, std::uint16_t>> foundation(
      const game_entity::GameEntity& object) const override;
  // Only a live terrain object counts as out of limbo; one placed on no
  // cell stands on none.
  std::vector<movement::bump_crush::TerrainObjectFact> terrain_objects() const override;
  std::size_t terrain_object_count() const override;

 private:
  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

}  // namespace sim::match::world_blockers
