/*
 * Reads the speed term out of an object's module modifiers, first as raw double bits and then as
 * the checked factor of the drive-track step; an empty answer passes through each form and means
 * that no module changes the speed.
 */
#include "sim/world_movers/movement_wiring/speeds.h"

#include <bit>

#include "sim/ext_modules/modifiers.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::world::movement_wiring {

std::optional<util::native_x87::NativeF64Bits> module_speed_modifier(const game_entity::GameEntity& entity) {
  if (!entity.seldom || !entity.seldom->module_modifiers) return std::nullopt;
  const auto applied = entity.seldom->module_modifiers->applied(ext_modules::modifiers::kSpeedTerm, 1.0);
  if (!applied) return std::nullopt;
  // The bits are carried over unchanged, so nothing is rounded on the way: a result of 1.0 travels
  // as 0x3FF0000000000000.
  return util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(*applied));
}

std::optional<util::native_x87::NativeF64Bits> module_speed_modifier(const Simulation& world, std::uint64_t id) {
  const game_entity::GameEntity* entity = world.substrate.store.get(id);
  return entity != nullptr ? module_speed_modifier(*entity) : std::nullopt;
}

std::optional<movement::track_speed::ModuleSpeedFactor> module_speed_factor(const game_entity::GameEntity& entity) {
  const auto modifier = module_speed_modifier(entity);
  if (!modifier) return std::nullopt;
  auto factor = movement::track_speed::ModuleSpeedFactor::from_double(std::bit_cast<double>(modifier->bits()));
  // Answering none here would let the object drive on as if it carried no speed term.
  if (!factor) util::invariant_failed("a module speed factor is finite and of magnitude at most 2^31");
  return *factor;
}

}  // namespace sim::world::movement_wiring
