#pragma once

// A unit crushing the overlay of the cell it entered, answered from the
// world: the overlay's type from the overlay grid and the rules, the unit's
// crusher facts from its type, the piece destroyed by the wall damage (its
// neighbours reconnected, the world's changed cells and the navigation
// around it repaired) and the crusher's recoil.

#include <cstdint>
#include <optional>
#include <string>

#include "sim/movement/bump_crush.h"
#include "sim/movement/per_cell.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_crush {

// A crush keeps the damaged crushable pieces the reconnection leaves bare.
inline constexpr bool kCrushRemovesBareCrushable = false;

// Destroys the wall at the cell (damage -1); nothing without an overlay
// grid or overlay types. The terrain must be present.
void crush_wall_at(world::Simulation& world, const rules::ruleset::RuleSet& rules, movement::per_cell::Cell cell);

// The world's half of the cell-entry and crush questions: the overlays, the
// types' facts, an object's invulnerability and the interning of names.
class WorldCrush : public movement::per_cell::CellEntryHost,
                   public movement::bump_crush::CrushHost,
                   public movement::bump_crush::CrushSoundHost {
 public:
  WorldCrush(world::Simulation& world, const rules::ruleset::RuleSet& rules) : world_(world), rules_(rules) {}

  // The name in ASCII upper case, interned in the world's interner.
  intern::InternedId intern_upper(const std::string& name) override;
  // The type's Passengers; none when the type does not resolve.
  std::optional<std::int32_t> type_passengers(const game_entity::GameEntity& object) const override;
  // The type's C4; a veteran's veteran abilities, an elite's veteran or
  // elite abilities. False when the type does not resolve.
  bool has_c4(const game_entity::GameEntity& infantry) const override;
  // The type's IsTrain; false when the type does not resolve.
  bool is_train(const game_entity::GameEntity& object) const override;
  // The object's invulnerability at the frame.
  bool invulnerable(const game_entity::GameEntity& object, std::int32_t frame) const override;

  // The type's Crusher; a veteran's veteran abilities, an elite's veteran
  // or elite abilities. False when the type does not resolve.
  bool crushes_overlays(const game_entity::GameEntity& unit) const override;
  // None for a cell without an overlay, off the grid, or of a type the
  // rules do not list.
  std::optional<movement::per_cell::OverlayFacts> overlay_at(movement::per_cell::Cell cell) const override;
  void destroy_overlay(movement::per_cell::Cell cell) override;
  // Gives the unit a level rocking state when it has none, then the recoil.
  void overlay_crush_recoil(std::uint64_t unit) override;

 private:
  world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

}  // namespace sim::match::world_crush
