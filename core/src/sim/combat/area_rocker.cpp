/*
 * Rocks the objects around a blast whose warhead is a rocker. apply turns the damage into a force
 * with rocking_force, walks the block of cells around the detonation, and gives the occupants on
 * the blast's layer an impulse away from a source point. That point is the blast itself or, in the
 * detonation cell with a live attacker, one that center_point places close to the object on the
 * attacker's side. The arithmetic runs in chopped x87 form with explicit stores to 32 or 64 bits,
 * and those stores are part of the result. Only the objects' rocking state is written.
 */
#include "sim/combat/area_rocker.h"

#include <bit>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/rocking/impulse.h"
#include "sim/world/simulation.h"
#include "util/native_x87/masked.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::combat::area_rocker {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;
using util::native_x87::NativeF32Bits;
using X = MaskedX87Chop53;

inline constexpr std::uint64_t kHundredth = 0x3F847AE147AE147Bull;  // 0.01
inline constexpr std::uint64_t kMaxForce = 0x4010000000000000ull;   // 4.0
inline constexpr std::uint64_t kMinForce = 0x3FD3333333333333ull;   // 0.3
inline constexpr std::uint32_t kPush = 0x41200000u;                 // 10.0f
// Cells scanned to either side of the detonation cell, which makes a block of 7 by 7.
inline constexpr std::int32_t kBlock = 3;

// World position in leptons: cell 10 with an in-cell offset of 128 gives 2688. The height comes
// from the terrain and bridge state, so both are passed along with the position.
std::array<std::int32_t, 3> object_point(const world::Simulation& world, const entity_store::GameEntity& e) {
  const auto& p = e.position;
  // The integer part of the 16.16 in-cell offsets.
  const std::int32_t x = p.rx * 256 + p.sub_x.whole();
  const std::int32_t y = p.ry * 256 + p.sub_y.whole();
  movement::ground_pose::PoseFacts facts{.position = p, .on_bridge = e.on_bridge.value, .category = e.category};
  return {x, y, movement::ground_pose::object_world_z_leptons(facts, world.resolved_terrain_grid())};
}

}  // namespace

// One hundredth of the damage, capped at 4, and no force at 0.3 or less. Damage 100 gives 1.0 and
// 400 or more gives 4.0. Damage 30 gives none, because the chopped product equals the 0.3 constant
// exactly, while 31 passes. Zero and negative damage also end up with none.
std::optional<NativeF32Bits> rocking_force(std::int32_t damage) {
  MaskedX87Value force = X::mul(X::load_i32(damage), X::load_f64(kHundredth));
  if (X::compare(force, X::load_f64(kMaxForce)) == MaskedX87Ordering::Less) {
    force = X::load_f64(X::store_f64_masked_chop(force));
  } else {
    force = X::load_f64(kMaxForce);
  }
  if (X::compare(force, X::load_f64(kMinForce)) != MaskedX87Ordering::Greater) return std::nullopt;
  return NativeF32Bits::from_bits(X::store_f32_masked_chop(force));
}

// Steps about ten leptons from the object toward the attacker. An attacker 300 and 400 leptons
// away on x and y gives offsets close to 6 and 8, which are then cut toward zero.
std::array<std::int32_t, 3> center_point(const std::array<std::int32_t, 3>& object,
                                         const std::array<std::int32_t, 3>& attacker) {
  std::array<std::uint32_t, 3> c{};
  for (std::size_t i = 0; i < 3; ++i) {
    // The difference in 32 bits, wrapping.
    const auto d =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(attacker[i]) - static_cast<std::uint32_t>(object[i]));
    c[i] = X::store_f32_masked_chop(X::load_i32(d));
  }
  const auto sq = [&](std::size_t i) { return X::mul(X::load_f32(c[i]), X::load_f32(c[i])); };
  // The sum of squares is stored as a double before the root is taken, which drops any extra range
  // or precision at this point.
  const MaskedX87Value squared = X::load_f64(X::store_f64_masked_chop(X::add(X::add(sq(0), sq(1)), sq(2))));
  if (!squared.is_finite()) util::invariant_failed("finite area rocker component");
  const auto root = util::native_x87::sqrt_approx_f32(squared.finite());
  if (!root) util::invariant_failed("finite area rocker component");
  const MaskedX87Value length = X::load_f32(*root);
  // When both points coincide the length is zero and the division is skipped. The components stay
  // zero, and the result is the object's own point.
  if (X::compare(length, X::load_i32(0)) != MaskedX87Ordering::Equal) {
    for (auto& component : c) component = X::store_f32_masked_chop(X::div(X::load_f32(component), length));
  }
  std::array<std::int32_t, 3> center{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint32_t offset = X::store_f32_masked_chop(X::mul(X::load_f32(c[i]), X::load_f32(kPush)));
    const std::int32_t step = X::ftol_i32_low_masked(X::load_f32(offset));
    // Added as unsigned so that an overflow wraps, where signed addition would be undefined.
    center[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(object[i]) + static_cast<std::uint32_t>(step));
  }
  return center;
}

void apply(world::Simulation& world, const rules::ruleset::RuleSet& rules,
           const rules::warhead_type::WarheadType& warhead, const RockingBlast& blast) {
  const auto force = rocking_force(blast.damage);
  if (!warhead.rocker || !force) return;
  const auto* grid = world.resolved_terrain_grid();
  if (grid == nullptr) return;
  const auto layer =
      blast.layer == 1 ? movement::locomotor::MovementLayer::Bridge : movement::locomotor::MovementLayer::Ground;
  // Id 0 means no attacker. One that has left the store is also null here, and the detonation cell
  // is then treated like the cells around it.
  const entity_store::GameEntity* attacker = blast.attacker != 0 ? world.substrate.store.get(blast.attacker) : nullptr;
  const bool spread = std::bit_cast<double>(warhead.cell_spread.bits()) > 0.0;
  const auto frame = static_cast<std::int32_t>(world.session.binary_frame);
  for (std::int32_t x = blast.cell_x - kBlock; x <= blast.cell_x + kBlock; ++x) {
    for (std::int32_t y = blast.cell_y - kBlock; y <= blast.cell_y + kBlock; ++y) {
      const auto cell = grid->native_cell_identity(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
      if (cell.is_dummy()) continue;
      // The occupancy lookup uses the coordinates read back from the grid's cell, while the
      // detonation test below compares the loop's own x and y.
      const auto [cx, cy] = grid->native_cell_coord(cell);
      const auto* occupancy =
          world.substrate.occupancy.get(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy));
      if (occupancy == nullptr) continue;
      const bool detonation_cell = x == blast.cell_x && y == blast.cell_y;
      // Copied: the impulses write the objects, not the cell lists.
      const std::vector<occupancy::CellOccupant> occupants(occupancy->occupants().begin(),
                                                           occupancy->occupants().end());
      for (const auto& occupant : occupants) {
        // Layer 1 is the bridge and any other value the ground, so a blast on a bridge does not
        // rock what stands beneath it, nor the reverse.
        if (occupant.layer != layer) continue;
        const entity_store::GameEntity* e = world.substrate.store.get(occupant.entity_id);
        if (e == nullptr) continue;
        const auto handle = rules.type_handle(world.interner.name(e->type_ref));
        if (!handle) continue;
        const rules::object_type::ObjectType& type = rules.objects[handle->index];
        const auto at = object_point(world, *e);
        std::array<std::int32_t, 3> center{blast.x, blast.y, blast.z};
        // The attacker's direction replaces the blast point only in the detonation cell.
        // Elsewhere, or without an attacker, the warhead needs a cell spread above zero. With no
        // spread, only the detonation cell's occupants are rocked, and only while the attacker
        // exists.
        if (detonation_cell && attacker != nullptr) {
          center = center_point(at, object_point(world, *attacker));
        } else if (!spread) {
          continue;
        }
        // The values are computed before the writable pointer is taken. Objects without a loaded
        // voxel are not skipped here; the impulse carries that fact in its applies flag.
        const rocking::impulse::RockerImpulse impulse{.object = at,
                                                      .source = center,
                                                      .strength = *force,
                                                      .weight = type.movement.weight,
                                                      .facing = e->body_facing_current(frame),
                                                      .full = true,
                                                      .applies = rules.object_has_loaded_voxel(*handle)};
        entity_store::GameEntity* rocked = world.substrate.store.get_mut(occupant.entity_id);
        if (rocked == nullptr) util::invariant_failed("a rocked object stays in the store while it is rocked");
        rocking::impulse::apply_rocker_impulse(rocked->rocking, impulse);
      }
    }
  }
}

}  // namespace sim::combat::area_rocker
