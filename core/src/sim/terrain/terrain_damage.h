#pragma once

// Damage, fire and removal of the world's terrain objects.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/terrain/terrain_object.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::warhead_type {
struct WarheadType;
}
namespace sim::rng {
class SimRng;
}

namespace sim::terrain_object {

enum class TerrainDamageKind : std::uint8_t { Destroyed, Unaffected, Damaged };

struct TerrainDamageOutcome {
  TerrainDamageKind kind = TerrainDamageKind::Unaffected;
  // Destroyed: the object, its cell and whether its type spawns tiberium.
  std::uint64_t id = 0;
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
  bool spawns_tiberium = false;
  // Damaged: the health left.
  std::int32_t health = 0;
  friend bool operator==(const TerrainDamageOutcome&, const TerrainDamageOutcome&) = default;
};

// The damage of a warhead at `distance` leptons to one terrain object.
// Only a live object with strength left, of a known type that is not
// immune, hit by a Wood warhead is affected. `damage` becomes the damage
// dealt; unless `raw`, the warhead's falloff and its Verses against the
// type's armour are applied first. A destroyed object goes to `destroyed`.
TerrainDamageOutcome receive_damage(TerrainObjectStore& store, std::vector<std::uint64_t>& destroyed, std::uint64_t id,
                                    std::int32_t& damage, std::int32_t distance,
                                    const rules::warhead_type::WarheadType& warhead,
                                    const rules::ruleset::RuleSet& rules, const intern::StringInterner& names,
                                    bool suppress, bool raw);

// Sets a flammable terrain object burning; false when it is missing,
// already burning, of an unknown type, a tiberium spawner or not
// flammable. A burning object takes one raw draw for its fire animation.
bool terrain_catch_fire(TerrainObjectStore& store, const rules::ruleset::RuleSet& rules,
                        const intern::StringInterner& names, rng::SimRng& rng, std::uint64_t id);

// Takes a destroyed object out of the store: out of every cell list that
// names it (its successor takes its place), out of the spawner cells, its
// animation dropped. None when the store does not hold it.
std::optional<TerrainObjectState> remove_object(TerrainObjectStore& store, std::uint64_t id);

}  // namespace sim::terrain_object
