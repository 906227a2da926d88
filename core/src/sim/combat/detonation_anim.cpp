/*
 * Turns a warhead, a damage and a point into a placed explosion animation. The landing kind comes
 * first, either the plain land type from land_at or bullet_land's, which also weighs height and
 * surface vessels. select_with_context then picks a name by damage or by draw, and placed_effect
 * splits the point into cell and fraction for the spawner. Two pieces of shared state are touched
 * on the way: the dummy cell, stamped anew whenever it stands in for a real one, and the
 * generator, so the order of calls matters to both.
 */
#include "sim/combat/detonation_anim.h"

#include <algorithm>
#include <limits>
#include <string>

#include "map/bridge_facts.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/shrapnel.h"
#include "sim/game_entity/game_entity.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/projectile/terrain_view.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"
#include "util/lepton.h"
#include "util/panic.h"

namespace sim::combat::detonation_anim {

namespace {

constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

// The dummy stamped with the point's cell (truncated toward zero).
const SharedCellDummy& stamped(const SharedCellDummy& dummy, const Point& at) {
  // The stamp changes the shared dummy even through a const reference, so its values must be read
  // before the next stamp. The division truncates: x = -1 gives cell 0, x = -256 gives cell -1.
  dummy.stamp_coord(static_cast<std::int16_t>(at.x / 256), static_cast<std::int16_t>(at.y / 256));
  return dummy;
}

// Whether the cell under the point carries the structural bridge flag.
bool on_bridge_cell(const ResolvedTerrainGrid* grid, const SharedCellDummy& dummy, const Point& at) {
  if (grid != nullptr) {
    const occupancy::CellRef cell = occupancy::get_cellclass_fallback_leptons(grid, at.x, at.y);
    if (const auto* native = cell.native_cell()) return native->bridge_facts.has_structural_bridge();
  }
  // Reached without a grid, and also with one when the point has no native cell.
  return (stamped(dummy, at).bridge_flags_0x1180() & map::bridge_facts::kStructuralBridgeFlag) != 0;
}

// The entry of a damage-stepped list: min(e, step × n − 1) / step, none
// when the product does not fit 32 bits or e lies below the first step.
std::optional<std::size_t> stepped_index(std::int32_t e, std::size_t n, std::int64_t step) {
  // Dividing the limit instead of multiplying the count keeps the check itself from overflowing,
  // and the product below then fits.
  if (n == 0 || static_cast<std::int64_t>(n) > kI32Max / step) return std::nullopt;
  const std::int64_t clamped = std::min<std::int64_t>(e, step * static_cast<std::int64_t>(n) - 1);
  // Division truncates toward zero, so with step 25 everything from -24 to 24 lands on entry 0,
  // while -25 yields none. At the other end, three entries cap the value at 74: a damage of 60 or
  // of 500 gives entry 2.
  if (clamped <= -step) return std::nullopt;
  return static_cast<std::size_t>(clamped / step);
}

// An empty name counts as no animation, so nothing is interned for it.
std::optional<AnimChoice> chosen(SelectContext& context, std::string_view name, AnimForm form) {
  if (name.empty()) return std::nullopt;
  return AnimChoice{context.interner.intern(util::ascii::uppercase(name)), form};
}

// A surface vessel heads the cell under the point.
bool vessel_heads_cell(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                       const shrapnel::TerrainObjects& terrain, const Point& at) {
  const auto* grid = world.resolved_terrain_grid();
  if (grid == nullptr) return false;
  const occupancy::CellRef cell = occupancy::get_cellclass_fallback_leptons(grid, at.x, at.y);
  const auto* native = cell.native_cell();
  if (native == nullptr) return false;
  // The lookup uses the native cell's own coordinates, not the point's. Only the head of the cell
  // is considered, so a vessel further down does not count.
  const shrapnel::GroundHead head =
      shrapnel::ground_head(world, world.substrate.occupancy, terrain, shrapnel::Cell{native->rx, native->ry});
  const auto* entity = std::get_if<shrapnel::EntityHead>(&head);
  if (entity == nullptr) return false;
  const game_entity::GameEntity* e = world.entities().get(entity->id);
  if (e == nullptr || e->category != map::entities::EntityCategory::Unit) return false;
  const auto* type = fire_error_world::type_of(world, rules, *e);
  return type != nullptr && type->behaviour.naval && !type->behaviour.underwater;
}

}  // namespace

std::int32_t land_at(const ResolvedTerrainGrid* grid, const SharedCellDummy& dummy, const Point& at) {
  if (grid != nullptr) {
    const occupancy::CellRef cell = occupancy::get_cellclass_fallback_leptons(grid, at.x, at.y);
    if (const auto* native = cell.native_cell()) return native->land_type;
    // Off the map the reference brings its own dummy cell, whose land type is used without
    // stamping here.
    if (const auto* off_map = cell.dummy_cell()) return static_cast<std::int32_t>(off_map->land_type());
  }
  return static_cast<std::int32_t>(stamped(dummy, at).land_type());
}

std::int32_t bullet_land(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                         const shrapnel::TerrainObjects& terrain, const Point& at, bool on_bridge, bool dealt_damage,
                         bool skip_vessel) {
  const auto* grid = world.resolved_terrain_grid();
  const std::int32_t surface = projectile::TerrainView(grid).surface_z({at.x, at.y, at.z}, on_bridge);
  // Widened to 64 bits so that extreme heights cannot overflow. Over a surface at 100, z = 307
  // still lands and z = 308 is in the air.
  if (std::int64_t{at.z} - surface > 207) return kNotLanded;
  const std::int32_t land = land_at(grid, world.shared_cell_dummy, at);
  // The vessel lookup matters only for a damaging shot on water; every other case has its answer
  // already.
  if (land != kWaterLand || !dealt_damage || skip_vessel) return land;
  return vessel_heads_cell(world, rules, terrain, at) ? kNotLanded : kWaterLand;
}

std::optional<AnimChoice> select_with_context(SelectContext& context, const rules::warhead_type::WarheadType& warhead,
                                              std::int32_t damage, std::int32_t land, const Point& at) {
  // The cases below are tried in order and the first that applies decides, even when it ends in no
  // animation. A negative damage that stays negative can still pick entry 0, if it lies above
  // minus one step.
  if (damage == 0) return std::nullopt;
  // The magnitude of a healing shot under Onyx (wrapping at the lowest
  // value, as the 32-bit negation does).
  const std::int32_t e = context.rules.onyx_plays && damage < 0
                             ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(damage))
                             : damage;
  // Water under a structural bridge is left out, so a hit there goes on to the warhead's own
  // animations.
  if (land == kWaterLand && warhead.conventional && !on_bridge_cell(context.grid, context.dummy, at)) {
    const std::int32_t ground = projectile::TerrainView(context.grid).ground_z({at.x, at.y, at.z});
    if (std::int64_t{at.z} < std::int64_t{ground} + 208) {
      const auto& splashes = context.rules.select_anim.splash_list;
      const auto index = stepped_index(e, splashes.size(), 35);
      // A damage below the first splash step, or an empty splash list, shows nothing; it does not
      // fall back to the warhead's list.
      if (!index) return std::nullopt;
      return chosen(context, splashes[*index], AnimForm::Splash);
    }
  }
  // The storm's own bolt outranks the lightning warhead's general explosion, but an empty name is
  // passed over.
  if (context.storm_bolt && !context.storm_bolt->empty()) {
    return chosen(context, *context.storm_bolt, AnimForm::Explosion);
  }
  const auto& select = context.rules.select_anim;
  if (!select.lightning_warhead.empty() && select.lightning_warhead == warhead.name) {
    return chosen(context, select.weather_con_bolt_explosion, AnimForm::Explosion);
  }
  const auto& list = warhead.anim_list;
  if (list.empty()) return std::nullopt;
  // The draw ignores damage apart from the zero check above. It must stay behind the earlier
  // returns, since an additional draw would shift later results of the same generator.
  if (warhead.em_effect) {
    // The highest index, size minus one, has to fit a signed 32-bit value, so exactly 2^31 entries
    // still pass.
    if (list.size() > std::size_t{1} << 31) util::invariant_failed("native AnimList count fits i32");
    const std::int32_t r = context.rng.next_range_i32_inclusive(0, static_cast<std::int32_t>(list.size() - 1));
    return chosen(context, list[static_cast<std::size_t>(r)], AnimForm::Explosion);
  }
  // With four entries, damage 30 picks entry 1 and anything from 75 up picks entry 3.
  const auto index = stepped_index(e, list.size(), 25);
  if (!index) return std::nullopt;
  return chosen(context, list[*index], AnimForm::Explosion);
}

PlacedEffect placed_effect(intern::InternedId anim, const Point& at) {
  const auto x = util::lepton::split_lepton_axis(at.x);
  const auto y = util::lepton::split_lepton_axis(at.y);
  // Rounded toward minus infinity: a height of -1 is level -1.
  const std::int64_t level = (std::int64_t{at.z} - (at.z < 0 ? 103 : 0)) / 104;
  // The level saturates while z keeps the exact height: z = 20000 is level 192, stored as 127.
  // Below zero, z = -104 is still level -1 and z = -105 is level -2.
  return PlacedEffect{.anim = anim,
                      .cell_x = x.cell,
                      .fraction_x = x.fraction,
                      .cell_y = y.cell,
                      .fraction_y = y.fraction,
                      .z = at.z,
                      .level = static_cast<std::int8_t>(std::clamp<std::int64_t>(level, -128, 127)),
                      .z_adjust = -15};
}

std::optional<PlacedEffect> explosion_effect(SelectContext& context, const rules::warhead_type::WarheadType& warhead,
                                             std::int32_t damage, std::int32_t land, const Point& at) {
  const auto choice = select_with_context(context, warhead, damage, land, at);
  if (!choice) return std::nullopt;
  // The form is dropped here, so a splash and an explosion are placed alike.
  return placed_effect(choice->anim, at);
}

void spawn_detonation(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId warhead,
                      std::int32_t damage, const Point& at, ExplosionEffects& effects) {
  const auto* type = rules.warhead(world.interner.name(warhead));
  if (type == nullptr) return;
  const auto* grid = world.resolved_terrain_grid();
  // The context carries no storm bolt, and an EMEffect warhead draws from the scenario generator.
  SelectContext context{world.interner, world.scenario_rng, grid, world.shared_cell_dummy, rules};
  // Plain land type, not bullet_land: neither height nor a vessel turns this into kNotLanded,
  // though the splash still needs the point to be near the ground.
  const std::int32_t land = land_at(grid, world.shared_cell_dummy, at);
  if (const auto effect = explosion_effect(context, *type, damage, land, at)) effects.spawn(world, *effect);
}

}  // namespace sim::combat::detonation_anim
