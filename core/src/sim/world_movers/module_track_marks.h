#pragma once

// The marks' services answered by the ground modules, for a services class
// of another module whose interface extends them: the class derives from
// this beside its own interface.

#include <cstdint>
#include <vector>

#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/track_marks.h"

namespace sim::world::movement_wiring {

class ModuleTrackMarks : public virtual track_marks::TrackMarksServices {
 public:
  explicit ModuleTrackMarks(WorldModuleServices& module) : marks_(module) {}

  std::vector<track_marks::CellObject> cell_objects(const Simulation& world, std::uint16_t x, std::uint16_t y,
                                                    bool deck) const override {
    return marks_.cell_objects(world, x, y, deck);
  }
  const movement::bump_crush::CrushHost& crush_host() const override { return marks_.crush_host(); }
  void commit_noncombat_aoe_receiver(Simulation& world, const rules::ruleset::RuleSet& rules,
                                     std::uint64_t terrain_object, std::int32_t damage, intern::InternedId warhead,
                                     std::uint16_t x, std::uint16_t y) override {
    marks_.commit_noncombat_aoe_receiver(world, rules, terrain_object, damage, warhead, x, y);
  }
  void commit_direct_damage_receiver(Simulation& world, const rules::ruleset::RuleSet& rules,
                                     const track_marks::DirectDamage& damage) override {
    marks_.commit_direct_damage_receiver(world, rules, damage);
  }

 private:
  WorldModuleServices& marks_;
};

}  // namespace sim::world::movement_wiring
