#pragma once

// The explosion animation of a detonation: where it lands (in the air, on a
// surface vessel, or on the land type of the cell under the point), which
// animation the warhead shows there (a splash list on water, the warhead's
// animation list elsewhere) and the placed effect handed to the animations.
// The animation draws, when there are any, come from the generator the
// caller passes.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/intern/intern.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace map::resolved_terrain::native_cell {
class SharedCellDummy;
}
namespace rules::ruleset {
class RuleSet;
}
namespace rules::warhead_type {
struct WarheadType;
}
namespace sim::rng {
class SimRng;
}
namespace sim::world {
class Simulation;
}
namespace sim::combat::shrapnel {
class TerrainObjects;
}

namespace sim::combat::detonation_anim {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::native_cell::SharedCellDummy;

// A landing kind: a land type index (Clear 0 … Weeds 11), or kNotLanded in
// the air and on a surface vessel.
inline constexpr std::int32_t kNotLanded = -1;
inline constexpr std::int32_t kWaterLand = 2;

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The land type of the cell under the point; off the map, or without a
// grid, the dummy cell's, stamped with the point's cell.
std::int32_t land_at(const ResolvedTerrainGrid* grid, const SharedCellDummy& dummy, const Point& at);

// The landing kind of a detonation at the point: kNotLanded more than 207
// leptons above the surface, and on water under a damaging shot when a
// surface vessel (a naval vehicle that is not underwater) heads the cell,
// unless `skip_vessel`.
std::int32_t bullet_land(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                         const shrapnel::TerrainObjects& terrain, const Point& at, bool on_bridge, bool dealt_damage,
                         bool skip_vessel);

enum class AnimForm : std::uint8_t { Explosion = 0, Splash = 1 };

struct AnimChoice {
  intern::InternedId anim{};
  AnimForm form = AnimForm::Explosion;
  friend bool operator==(const AnimChoice&, const AnimChoice&) = default;
};

// What the choice reads besides the warhead. `storm_bolt` is the lightning
// storm's own explosion for the warhead, when the storm names one.
struct SelectContext {
  intern::StringInterner& interner;
  rng::SimRng& rng;
  const ResolvedTerrainGrid* grid;
  const SharedCellDummy& dummy;
  const rules::ruleset::RuleSet& rules;
  std::optional<std::string_view> storm_bolt = std::nullopt;
};

// The animation of a warhead's detonation of `damage` with the landing kind
// at the point; none for damage 0, an empty list or a damage below the
// list's first step. An EMEffect warhead draws its pick from the
// generator; no other path draws. Chosen names are upper-cased and
// interned.
std::optional<AnimChoice> select_with_context(SelectContext& context, const rules::warhead_type::WarheadType& warhead,
                                              std::int32_t damage, std::int32_t land, const Point& at);

// An animation placed at a point: the point split into cell and in-cell
// fraction (16.16), its height and height level, and the z adjustment.
struct PlacedEffect {
  intern::InternedId anim{};
  std::int16_t cell_x = 0;
  std::int32_t fraction_x = 0;
  std::int16_t cell_y = 0;
  std::int32_t fraction_y = 0;
  std::int32_t z = 0;
  // floor(z / 104), clamped to -128..127.
  std::int8_t level = 0;
  std::int32_t z_adjust = -15;
  friend bool operator==(const PlacedEffect&, const PlacedEffect&) = default;
};

PlacedEffect placed_effect(intern::InternedId anim, const Point& at);

// The placed effect of the chosen animation; none when none is chosen.
std::optional<PlacedEffect> explosion_effect(SelectContext& context, const rules::warhead_type::WarheadType& warhead,
                                             std::int32_t damage, std::int32_t land, const Point& at);

// Takes the placed explosion effects into the world's animations.
class ExplosionEffects {
 public:
  virtual ~ExplosionEffects() = default;
  virtual void spawn(world::Simulation& world, const PlacedEffect& effect) = 0;
};

// A free-standing explosion of the warhead at the point: the animation for
// `damage` on the land under the point, handed to `effects`. A warhead the
// rules do not hold shows nothing.
void spawn_detonation(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId warhead,
                      std::int32_t damage, const Point& at, ExplosionEffects& effects);

}  // namespace sim::combat::detonation_anim
