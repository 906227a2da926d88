/*
 * Gives projectiles their value operations: velocities from integers, cells from positions,
 * equality, and a fold into a state hash. The fold writes members in a fixed order and at fixed
 * widths, so changing either changes the hash of an unchanged projectile. Some members are written
 * at all times, while others add bytes only when set or unusual, behind a text tag that tells them
 * apart.
 */
#include "sim/game_entity/combat/projectile.h"

#include <array>
#include <span>
#include <tuple>

#include "util/state_hasher.h"

namespace sim::projectile {

namespace {

using util::native_x87::X87Chop53;
using util::state_hasher::StateHasher;
using util::state_hasher::write_tag;

NativeF64Bits exact(std::int32_t v) {
  // Every i32 is exact in a double.
  return NativeF64Bits::from_bits(*X87Chop53::store_f64(X87Chop53::load_i32(v)));
}

void fold_coord(StateHasher& h, const ProjectileCoord& c) {
  h.write_i32(c.x);
  h.write_i32(c.y);
  h.write_i32(c.z);
}

void fold_optional_id(StateHasher& h, const std::optional<InternedId>& id) {
  // The flag is written even for an absent id, which keeps it distinct from a present id of 0.
  h.write_u64(id.has_value());
  if (id) h.write_u32(id->value);
}

}  // namespace

// Each component is kept as the bits of a double, so 1 becomes 0x3FF0000000000000; fold hashes
// those bits.
ProjectileVelocity ProjectileVelocity::from_ints(std::int32_t dx, std::int32_t dy, std::int32_t dz) {
  return {exact(dx), exact(dy), exact(dz)};
}

// Alternatives without an id, such as a cell, give none.
std::optional<std::uint64_t> object_target_id(const ProjectileTarget& target) {
  if (const auto* e = std::get_if<EntityTarget>(&target)) return e->id;
  if (const auto* t = std::get_if<TerrainTarget>(&target)) return t->id;
  return std::nullopt;
}

std::string_view special_detonation_action_name(SpecialDetonationAction action) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "MindControl", "IvanBomb",     "ElectricAssault", "Parasite",      "Temporal",  "Locomotor",
      "Airstrike",   "DirectRocker", "BombDisarm",      "MakesDisguise", "NukeMaker", "OrdinaryDamage"};
  // The enumerator's number indexes the table, so the names must stay in enumerator order and the
  // value must be below 12.
  return kNames[static_cast<std::size_t>(action)];
}

// An x of 700 gives cell 2 and -300 gives -1, while -255 to 255 all give 0. An x of 8388608
// divides to 32768, which wraps to -32768.
CellPair CellPair::of(const ProjectileCoord& at) {
  // Truncation toward zero; the retail record keeps the low 16 bits.
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(at.x / 256))),
          static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(at.y / 256)))};
}

bool operator==(const Projectile& a, const Projectile& b) {
  // Equality sees only the members listed here, so a new member must be added to the list to
  // count. The tie holds references and copies nothing.
  auto tie = [](const Projectile& p) {
    return std::tie(p.id, p.native_unique_id, p.source_id, p.position, p.launch_origin, p.launch_target,
                    p.previous_cell, p.target, p.last_target_position, p.payload, p.speed_leptons_per_frame, p.velocity,
                    p.trajectory, p.guidance, p.visual, p.arm_timer, p.fuse_frames_remaining, p.ranged_fuse,
                    p.proximity_reference, p.last_distance_half, p.tracks_target, p.target_expiry, p.collision,
                    p.on_bridge, p.firer_house, p.helios_firer_house, p.onyx_nuke_sw, p.awaiting_anim, p.awaited_anim);
  };
  return tie(a) == tie(b);
}

void Projectile::fold(StateHasher& h, std::string_view nuke_sw_name) const {
  h.write_u64(id);
  h.write_u32(native_unique_id);
  h.write_u64(source_id);
  fold_coord(h, position);
  fold_coord(h, launch_origin);
  fold_coord(h, launch_target);
  h.write_i16(previous_cell.x);
  h.write_i16(previous_cell.y);
  // The index goes first because an entity and a terrain target can carry the same id, and only
  // the index tells them apart.
  h.write_u8(static_cast<std::uint8_t>(target.index()));
  if (const auto id_of = object_target_id(target)) h.write_u64(*id_of);
  if (const auto* cell = std::get_if<CellTarget>(&target)) {
    h.write_i16(cell->rx);
    h.write_i16(cell->ry);
  }
  fold_coord(h, last_target_position);
  h.write_i32(payload.base_damage);
  h.write_u32(payload.warhead.value);
  fold_optional_id(h, payload.projectile_type);
  h.write_u8(payload.bright);
  fold_optional_id(h, payload.installed_weapon);
  // The usual multiplier adds nothing to the hash; another value is written behind its tag.
  if (payload.damage_multiplier != kUnitDamageMultiplier) {
    write_tag(h, "prism-damage-multiplier-v1");
    h.write_i32(payload.damage_multiplier);
  }
  h.write_u16(speed_leptons_per_frame);
  h.write_u64(velocity.x.bits());
  h.write_u64(velocity.y.bits());
  h.write_u64(velocity.z.bits());
  h.write_u8(static_cast<std::uint8_t>(trajectory.index()));
  // Other trajectories add only their index, so data held by them does not reach the hash.
  if (const auto* vertical = std::get_if<VerticalTrajectory>(&trajectory)) {
    h.write_i32(vertical->detonation_altitude);
    h.write_i32(vertical->acceleration);
    h.write_i32(vertical->max_speed);
  }
  h.write_u64(guidance.has_value());
  if (guidance) {
    h.write_i32(guidance->rot);
    h.write_u64(guidance->missile_rot_var.bits());
    h.write_i32(guidance->course_lock_duration);
    h.write_i32(guidance->course_frames);
    h.write_u8(guidance->course_locked);
    h.write_u8(guidance->very_high);
    h.write_i32(guidance->max_speed);
    h.write_i32(guidance->acceleration);
    h.write_i32(guidance->closing_frames);
    h.write_u64(guidance->closing_accumulator_bits.bits());
  }
  h.write_u8(visual.anim_low);
  h.write_u8(visual.anim_high);
  h.write_u8(visual.anim_rate);
  h.write_u8(visual.runtime_frame);
  h.write_u8(visual.runtime_countdown);
  h.write_i32(arm_timer.start_frame);
  h.write_i32(arm_timer.duration);
  h.write_u64(fuse_frames_remaining.has_value());
  if (fuse_frames_remaining) h.write_u16(*fuse_frames_remaining);
  h.write_u8(ranged_fuse);
  fold_coord(h, proximity_reference);
  h.write_i32(last_distance_half);
  h.write_u8(tracks_target);
  h.write_u8(static_cast<std::uint8_t>(target_expiry));
  const ProjectileCollisionPolicy& c = collision;
  for (const bool flag : {c.level, c.subject_to_walls, c.native_cell_collision, c.dropping, c.subject_to_cliffs,
                          c.flak_scatter, c.anti_air, c.airburst}) {
    h.write_u8(flag);
  }
  // An unset value hashes the same as one equal to airburst. The tag alone records a difference.
  if (c.explodes_airburst && *c.explodes_airburst != c.airburst) write_tag(h, "bullet-explodes-airburst-v1");
  h.write_u8(c.inaccurate);
  h.write_u8(c.floater);
  h.write_u64(c.elasticity_bits);
  h.write_u8(on_bridge);
  h.write_u8(c.arcing);
  // The tag itself stands for true; false writes nothing.
  if (c.subject_to_solid) write_tag(h, "onyx-bullet-subject-to-solid-v1");
  // The three houses below have separate tags, so the same id held in a different one still
  // changes the hash.
  if (firer_house) {
    write_tag(h, "bullet-firer-scheme-v1");
    h.write_u32(firer_house->value);
  }
  if (helios_firer_house) {
    write_tag(h, "helios-bullet-firer-house-v1");
    h.write_u32(helios_firer_house->value);
  }
  if (payload.source_house) {
    write_tag(h, "helios-bullet-source-house-v1");
    h.write_u32(payload.source_house->value);
  }
  if (onyx_nuke_sw) {
    write_tag(h, "onyx-bullet-nuke-sw-v1");
    // The hash takes the name the caller passes, not the stored value. The byte 0xFF, which cannot
    // occur in UTF-8 text, ends the name so that it cannot run into what follows.
    h.write(std::span(reinterpret_cast<const std::uint8_t*>(nuke_sw_name.data()), nuke_sw_name.size()));
    h.write_u8(0xFF);
  }
  if (awaiting_anim) {
    write_tag(h, "bullet-awaited-anim-v1");
    // Waiting without a known animation is a state of its own: the tag followed by a zero flag.
    h.write_u64(awaited_anim.has_value());
    if (awaited_anim) h.write_u64(*awaited_anim);
  }
}

}  // namespace sim::projectile
