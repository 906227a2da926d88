#pragma once

// The zone batch's host over the live world: its terrain grid, playfield
// bounds and zone grid; a recalculated cell is republished to the
// navigation caches, which repair its zones.

#include <cstdint>
#include <optional>
#include <string>

#include "sim/pathfinding/zone_recalc.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_zone_batch {

inline constexpr const char* kNoTerrain = "zone batch has no live terrain";
inline constexpr const char* kNoFineZones = "zone batch has no native fine-zone storage";
inline constexpr const char* kNoZoneOwner = "zone batch has no live zone owner";
inline constexpr const char* kNoZoneStorage = "zone batch coordinate has no native zone storage";

// Borrows the world and the rules; owns nothing.
class WorldZoneBatch final : public pathfinding::zone_incremental::ZoneBatchHost {
 public:
  WorldZoneBatch(world::Simulation& world, const rules::ruleset::RuleSet& rules) : world_(world), rules_(rules) {}

  const pathfinding::zone_incremental::ResolvedTerrainGrid* terrain() const override;
  std::string missing_terrain_message() const override { return kNoTerrain; }
  std::optional<pathfinding::zone_incremental::PlayfieldBounds> playfield_bounds() const override;
  const pathfinding::zone_incremental::ZoneGrid* zone_grid() const override;
  std::string missing_fine_zone_message() const override { return kNoFineZones; }
  util::Result<> clear_fine_zone(std::int16_t x, std::int16_t y) override;
  // Republishes the cell with its building presence and repairs its zones;
  // a negative coordinate does nothing.
  util::Result<> recalc_at(std::int16_t x, std::int16_t y) override;
  // With the zone grid's own bridge records.
  util::Result<> patch_hierarchy(std::int16_t x, std::int16_t y) override;

 private:
  world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

}  // namespace sim::match::world_zone_batch
