/*
 * Copies the reference sets of processed types onto the runtime types, folds the animation set
 * into a state hash and searches the weapon slots. The apply_to methods assign rather than merge,
 * so an absent name or empty list replaces whatever the target held. The two helpers at the top
 * serve only the animation set: one changes case on the way to the runtime config, the other feeds
 * the hasher.
 */
#include "rules/native_processing/processed_type/references.h"

#include <span>

#include "util/ascii.h"

namespace rules::native_processing::processed_type {

namespace {

// Absent stays absent, so the target can still tell it from an empty text.
OptionalText upper_ascii(const OptionalText& text) {
  if (!text) return std::nullopt;
  return util::ascii::uppercase(*text);
}

// The leading 0 or 1 separates absent from empty, and the closing 0xFF keeps adjacent texts apart:
// "AB" folds as 1, 0x41, 0x42, 0xFF, an empty text as 1, 0xFF, and an absent one as just 0.
void fold(util::state_hasher::StateHasher& hasher, const OptionalText& value) {
  if (!value) {
    hasher.write_isize(0);
    return;
  }
  hasher.write_isize(1);
  hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(value->data()), value->size()));
  hasher.write_u8(0xFF);
}

}  // namespace

void TechnoTypeReferences::apply_to(object_type::ObjectType& type) const {
  type.custom_palette_name = palette_binding;
  type.death_weapon = death_weapon;
  type.debris_types = debris_types;
  type.debris_anims = debris_anims;
  type.docks = dock;
  type.deploys_into = deploys_into;
  type.undeploys_into = undeploys_into;
  type.powers_unit = powers_unit;
  type.explosion = explosion;
  type.destroy_anim = destroy_anim;
  type.natural_particle_system = natural_particle_system;
  type.refinery_smoke_particle_system = refinery_smoke_particle_system;
  type.damage_particle_systems = damage_particle_systems;
  type.destroy_particle_systems = destroy_particle_systems;
  type.unloading_class = unloading_class;
  type.water_image = water_image;
  type.deploying_anim = deploying_anim;
  type.enslaves = enslaves;
  type.spawns = spawns;
  type.occupy_weapon = occupy_weapon;
  type.elite_occupy_weapon = elite_occupy_weapon;
  type.dead_bodies = dead_bodies;
  type.free_unit = free_unit;
  type.to_overlay = to_overlay;
  type.script_conversion = convert_script;
  // The water and land conversions go through the type's own binder instead of a plain assignment.
  object_type::ObjectType::bind_surface_conversions(type, convert_water, convert_land);
}

void AnimTypeReferences::apply_to(art_data::AnimTypeRuntimeConfig& config) const {
  config.next = upper_ascii(next);
  config.spawns = upper_ascii(spawns);
  config.tiberium_spawn_type = upper_ascii(tiberium_spawn_type);
  config.bounce_anim = upper_ascii(bounce_anim);
  config.expire_anim = upper_ascii(expire_anim);
  config.trailer_anim = upper_ascii(trailer_anim);
  config.warhead = upper_ascii(warhead);
  config.spawned_particle_system = upper_ascii(spawns_particle);
  config.weapon = weapon;
  config.start_sound = upper_ascii(start_sound);
  config.stop_sound = upper_ascii(stop_sound);
  config.bounce_sound = upper_ascii(bounce_sound);
  config.expire_sound = upper_ascii(expire_sound);
}

void AnimTypeReferences::hash(util::state_hasher::StateHasher& hasher) const {
  // Every text here folds even when absent, which keeps its place in the sequence; reordering the
  // list would change existing hashes. The stored case is hashed, not the upper-cased form that
  // apply_to writes.
  for (const OptionalText* value : {&next, &spawns, &tiberium_spawn_type, &bounce_anim, &expire_anim, &trailer_anim,
                                    &warhead, &spawns_particle, &start_sound, &stop_sound}) {
    fold(hasher, *value);
  }
  // Fields that later layouts added fold only when set, so older hashes stay.
  if (weapon) fold(hasher, weapon);
  // Folded as a pair, so the hash shows which one is set: only a bounce sound gives its text and
  // then 0, only an expire sound gives 0 and then its text.
  if (bounce_sound || expire_sound) {
    fold(hasher, bounce_sound);
    fold(hasher, expire_sound);
  }
}

void VoxelAnimTypeReferences::apply_to(voxel_anim_type::VoxelAnimType& type) const {
  type.spawns = spawns;
  type.bounce_anim = bounce_anim;
  type.expire_anim = expire_anim;
  type.trailer_anim = trailer_anim;
  type.warhead = warhead;
  type.attached_system = attached_system;
}

// Scans upward and returns the lowest free slot: with 2 and 3 taken the result is 4, and with 2 to
// 17 all taken it is empty.
std::optional<std::size_t> WeaponSlots::unused_prism_slot(bool elite_slots) const {
  const auto& slots = elite_slots ? elite : base;
  for (std::size_t slot = 2; slot < kWeaponSlotCount; ++slot) {
    if (!slots[slot]) return slot;
  }
  return std::nullopt;
}

}  // namespace rules::native_processing::processed_type
