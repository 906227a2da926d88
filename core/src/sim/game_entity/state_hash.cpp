// The entity's deep copy and the sections it adds to the state hash.

#include <cstring>
#include <string_view>
#include <variant>

#include "sim/game_entity/game_entity.h"

namespace sim::game_entity {
namespace {

using util::state_hasher::StateHasher;
using util::state_hasher::write_tag;

// Written for absent values too, so that absence leaves its own mark in the hash.
void write_present(StateHasher& h, bool present) { h.write_i64(present ? 1 : 0); }

void write_target(StateHasher& h, const distributed_fire::Target& target) {
  write_present(h, target.has_value());
  if (!target) return;
  // The alternative's index goes first, so that an entity id and a cell hash as different kinds of
  // target. Reordering the variant would change the hash.
  h.write_i64(static_cast<std::int64_t>(target->index()));
  if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*target)) {
    h.write_u64(entity->id);
  } else {
    const auto& cell = std::get<combat::attack_target::CellTarget>(*target);
    h.write_u16(cell.x);
    h.write_u16(cell.y);
  }
}

// The driver state a vehicle starts with.
bool driver_at_default(const vehicle_theft::VehicleDriverState& d) {
  // Must name every field that hash_capture_infantry_type writes; a field missing here could
  // differ between two states without changing the hash.
  return !d.killed && !d.survivors_handled && !d.vehicle_seek && d.captured.health == -1 && !d.captured.owner &&
         d.captured.experience.bits() == 0;
}

}  // namespace

// A memberwise copy, except that the copy's names count as unread even where the source's were
// already read.
GameEntity GameEntity::clone() const {
  GameEntity copy = *this;
  copy.names_unread = true;
  return copy;
}

// Needs an entity with a building part, as `building` is dereferenced unchecked.
void GameEntity::hash_building_body(StateHasher& h) const {
  const BuildingPart& part = *building;
  write_present(h, part.building_body.has_value());
  if (const auto& body = part.building_body) {
    h.write_i32(body->state);
    h.write_i32(body->queued);
    h.write_u64(body->construction_control.size());
    std::array<std::uint8_t, 12> bytes{};
    for (std::size_t i = 0; i < 3; ++i) {
      // Each word is laid out low byte first by shifts, so the hash does not depend on the host's
      // byte order: 0x01020304 becomes 04 03 02 01.
      const auto word = static_cast<std::uint32_t>(body->construction_control[i]);
      for (std::size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    h.write(bytes);
    // No presence mark here: a missing rate adds nothing, and the tag sets a present one apart
    // from what follows.
    if (body->sell_rate) {
      write_tag(h, "onyx-building-sell-rate-v1");
      h.write_i32(*body->sell_rate);
    }
  }
  write_present(h, part.building_sale.has_value());
  if (const auto& sale = part.building_sale) {
    h.write_u8(sale->undeploy_order ? 1 : 0);
    if (sale->delegated_owner) {
      write_tag(h, "delegated-redeploy");
      h.write_u32(sale->delegated_owner->value);
    }
  }
}

void GameEntity::hash_distributed_fire(StateHasher& h) const {
  const auto& state = *seldom->distributed_fire;
  // An empty state adds nothing at all, not even the two zero sizes. Otherwise candidates and
  // history are hashed in stored order, so their order counts.
  if (state.is_empty()) return;
  h.write_u32(7378256);
  h.write_u64(state.candidates.size());
  for (const auto& candidate : state.candidates) {
    write_target(h, candidate.target);
    h.write_i32(candidate.score);
  }
  h.write_u64(state.history.size());
  for (const auto& entry : state.history) write_target(h, entry);
}

void GameEntity::hash_emp_state(StateHasher& h) const {
  if (!emp.is_present()) return;
  const emp::EmpState& state = *emp;
  // A record back at rest hashes like an absent one, so a leftover record makes no difference.
  if (state.remaining == 0 && state.last_mission == -1 && !state.sparkle) return;
  write_tag(h, "techno-emp-v1");
  h.write_i32(state.remaining);
  write_present(h, state.sparkle.has_value());
  if (state.sparkle) h.write_u64(*state.sparkle);
  h.write_i32(state.last_mission);
}

void GameEntity::hash_capture_infantry_type(StateHasher& h) const {
  // Written for every entity; the driver state follows under its own tag only once it differs from
  // the default.
  h.write_i32(static_cast<std::int32_t>(seldom->capture_infantry_type_index));
  const auto& driver = seldom->onyx->vehicle_driver;
  if (driver_at_default(driver)) return;
  write_tag(h, "onyx-vehicle-driver-v1");
  write_present(h, driver.captured.owner.has_value());
  if (driver.captured.owner) h.write_u32(*driver.captured.owner);
  h.write_i32(driver.captured.health);
  h.write_u32(driver.captured.experience.bits());
  h.write_u8(driver.killed ? 1 : 0);
  h.write_u8(driver.survivors_handled ? 1 : 0);
  h.write_u8(driver.vehicle_seek ? 1 : 0);
}

}  // namespace sim::game_entity
