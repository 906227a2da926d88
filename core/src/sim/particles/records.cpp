/*
 * Compares particle records and folds them into a state hash. A system folds its own state first,
 * then passes the hasher to its particles in list order, so the same particles in another order
 * feed different bytes. Equality and hashing cover the same fields; presentation_order and
 * in_logic_vector are in neither.
 */
#include "sim/particles/records.h"

#include <tuple>

namespace sim::particles::records {

namespace {

using util::state_hasher::StateHasher;

// The length goes in first, then each word low byte first whatever the host's byte order: 258
// becomes 2, 1, 0, 0.
void fold_triple(StateHasher& h, const IVec3& v) {
  h.write_u64(3);
  std::array<std::uint8_t, 12> bytes{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto word = static_cast<std::uint32_t>(v[i]);
    for (std::size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
  h.write(bytes);
}

// Folds the raw bit patterns without converting to integers, so 1.0 goes in as the word
// 0x3F800000.
void fold_triple(StateHasher& h, const FVec3& v) {
  fold_triple(h, IVec3{static_cast<std::int32_t>(v[0].bits()), static_cast<std::int32_t>(v[1].bits()),
                       static_cast<std::int32_t>(v[2].bits())});
}

}  // namespace

// std::tie makes tuples of references, so no field is copied. A new saved field has to be added
// here as well as in hash and fields, or two differing particles would compare equal.
bool operator==(const Particle& a, const Particle& b) {
  auto saved = [](const Particle& p) {
    return std::tie(p.stable_id, p.native_unique_id, p.type_id, p.coords, p.origin, p.target, p.float_position,
                    p.start_rgb, p.color_index, p.color_accumulator, p.direction, p.motion, p.velocity,
                    p.lifetime_remaining, p.damage_counter, p.state_ai_advance, p.animation_state, p.translucency,
                    p.marked_for_deletion, p.drift_x, p.drift_y, p.drift_z, p.prev_delta);
  };
  return saved(a) == saved(b);
}

// The particle lists compare element by element through the operator above, so both their length
// and their order count.
bool operator==(const ParticleSystem& a, const ParticleSystem& b) {
  auto saved = [](const ParticleSystem& s) {
    return std::tie(s.stable_id, s.native_unique_id, s.type_id, s.coords, s.offset, s.particles, s.spawn_timer,
                    s.lifetime, s.spark_spawn_frames, s.facing, s.target_ref, s.owner_entity, s.target_coords,
                    s.owner_house, s.done_spawning, s.owner_fire_link, s.alive, s.in_limbo);
  };
  return saved(a) == saved(b);
}

void Particle::hash(StateHasher& h) const {
  h.write_u64(stable_id);
  h.write_i32(static_cast<std::int32_t>(native_unique_id));
  h.write_u32(type_id);
  for (const std::int32_t c : coords) h.write_i32(c);
  h.write_i16(lifetime_remaining);
  h.write_u8(animation_state);
  h.write_u8(translucency);
  h.write_u8(marked_for_deletion ? 1 : 0);
  fold_triple(h, origin);
  fold_triple(h, direction);
  fold_triple(h, motion);
  h.write_u32(velocity.bits());
  h.write_i16(damage_counter);
  h.write_u8(state_ai_advance);
  h.write_i32(drift_x);
  h.write_i32(drift_y);
  h.write_i32(drift_z);
  fold_triple(h, prev_delta);
  fold_triple(h, target);
  fold_triple(h, float_position);
  h.write_u64(3);
  h.write(start_rgb);
  h.write_i32(color_index);
  h.write_u64(color_accumulator.bits());
}

void ParticleSystem::hash(StateHasher& h) const {
  h.write_u64(stable_id);
  h.write_i32(static_cast<std::int32_t>(native_unique_id));
  h.write_u32(type_id);
  for (const std::int32_t c : coords) h.write_i32(c);
  h.write_i32(lifetime);
  h.write_u8(facing);
  h.write_u8(done_spawning ? 1 : 0);
  // Written only when set, so an unlinked system adds nothing here, unlike the flags around it,
  // which write a 0 or a 1.
  if (owner_fire_link) h.write_u16(772);
  h.write_u8(alive ? 1 : 0);
  h.write_u8(in_limbo ? 1 : 0);
  fold_triple(h, offset);
  h.write_u32(spawn_timer.bits());
  h.write_i32(spark_spawn_frames);
  // Presence goes in before the value, and the variant's index before its payload, so an empty
  // target, a cell and an entity stay distinct.
  h.write_i64(target_ref ? 1 : 0);
  if (target_ref) {
    h.write_i64(static_cast<std::int64_t>(target_ref->index()));
    if (const auto* cell = std::get_if<combat::attack_target::CellTarget>(&*target_ref)) {
      h.write_u16(cell->x);
      h.write_u16(cell->y);
    } else {
      h.write_u64(std::get<combat::attack_target::EntityTarget>(*target_ref).id);
    }
  }
  h.write_i64(owner_entity ? 1 : 0);
  if (owner_entity) h.write_u64(*owner_entity);
  fold_triple(h, target_coords);
  h.write_i64(owner_house ? 1 : 0);
  if (owner_house) h.write_u32(owner_house->value);
  h.write_u64(particles.size());
  for (const Particle& p : particles) p.hash(h);
}

// An id can appear twice, as when the owner is also the target. A cell target names no object and
// adds nothing.
std::vector<std::uint64_t> ParticleSystem::expiry_names() const {
  std::vector<std::uint64_t> names;
  if (owner_entity) names.push_back(*owner_entity);
  if (target_ref) {
    if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*target_ref)) {
      names.push_back(entity->id);
    }
  }
  for (const Particle& p : particles) names.push_back(p.stable_id);
  return names;
}

}  // namespace sim::particles::records
