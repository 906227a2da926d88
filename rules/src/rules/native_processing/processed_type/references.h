/*
 * Groups the names that a processed type holds of other types, kept as text rather than as indexes
 * or pointers. A set is filled elsewhere, then its apply_to writes the names onto the runtime
 * type; the animation set can also be folded into a hash. Every struct exposes its members to a
 * visitor through fields and compares them all with the defaulted equality, so a new member must
 * be added to fields and, where it has to reach the runtime type, to apply_to as well.
 */
#pragma once

// The reference sets of processed types (the names of the types a type
// refers to) and the weapon slots of techno types.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/art_data/anim_type_runtime_config.h"
#include "rules/object_type.h"
#include "rules/superweapon_type.h"
#include "rules/voxel_anim_type.h"
#include "rules/weapon_offsets.h"
#include "util/state_hasher.h"

namespace rules::native_processing::processed_type {

using OptionalText = std::optional<std::string>;
using TextList = std::vector<std::string>;
using OptionalTechnoReference = std::optional<superweapon_type::TechnoTypeReference>;

// Single names are optional, so absent and empty differ. The lists have no such state: one that
// was never given and one given with no entries are both empty.
struct TechnoTypeReferences {
  // apply_to copies this unchanged into custom_palette_name, so the lower case must already be in
  // place by then.
  OptionalText palette_binding;  // "Palette", in lower case
  OptionalText death_weapon;
  TextList debris_types;
  TextList debris_anims;
  TextList dock;
  OptionalText deploys_into;
  OptionalText undeploys_into;
  OptionalText powers_unit;
  TextList explosion;
  TextList destroy_anim;
  OptionalText natural_particle_system;
  OptionalText refinery_smoke_particle_system;
  TextList damage_particle_systems;
  TextList destroy_particle_systems;
  OptionalText unloading_class;
  OptionalText water_image;
  OptionalText deploying_anim;
  OptionalText enslaves;
  OptionalText spawns;
  OptionalText occupy_weapon;
  OptionalText elite_occupy_weapon;
  TextList dead_bodies;
  OptionalText free_unit;
  OptionalText to_overlay;
  // Assigned directly to script_conversion, while the two conversions below are handed together to
  // bind_surface_conversions.
  OptionalTechnoReference convert_script;
  OptionalTechnoReference convert_water;
  OptionalTechnoReference convert_land;

  // The record's name is a fixed text, so renaming the struct does not change it.
  static constexpr std::string_view kSavedName = "TechnoTypeReferences";
  template <class V>
  void fields(V& v) {
    v.field("palette_binding", palette_binding);
    v.field("death_weapon", death_weapon);
    v.field("debris_types", debris_types);
    v.field("debris_anims", debris_anims);
    v.field("dock", dock);
    v.field("deploys_into", deploys_into);
    v.field("undeploys_into", undeploys_into);
    v.field("powers_unit", powers_unit);
    v.field("explosion", explosion);
    v.field("destroy_anim", destroy_anim);
    v.field("natural_particle_system", natural_particle_system);
    v.field("refinery_smoke_particle_system", refinery_smoke_particle_system);
    v.field("damage_particle_systems", damage_particle_systems);
    v.field("destroy_particle_systems", destroy_particle_systems);
    v.field("unloading_class", unloading_class);
    v.field("water_image", water_image);
    v.field("deploying_anim", deploying_anim);
    v.field("enslaves", enslaves);
    v.field("spawns", spawns);
    v.field("occupy_weapon", occupy_weapon);
    v.field("elite_occupy_weapon", elite_occupy_weapon);
    v.field("dead_bodies", dead_bodies);
    v.field("free_unit", free_unit);
    v.field("to_overlay", to_overlay);
    v.field("convert_script", convert_script);
    v.field("convert_water", convert_water);
    v.field("convert_land", convert_land);
  }
  friend bool operator==(const TechnoTypeReferences&, const TechnoTypeReferences&) = default;

  // Replaces every reference attribute of the object type with these.
  void apply_to(object_type::ObjectType& type) const;
};

// The texts are stored in the case they were given. Upper case appears only in the config that
// apply_to writes, so two sets that differ just in case are unequal here and still give the same
// config, unless the difference lies in weapon.
struct AnimTypeReferences {
  OptionalText next;
  OptionalText spawns;
  OptionalText tiberium_spawn_type;
  OptionalText bounce_anim;
  OptionalText expire_anim;
  OptionalText trailer_anim;
  OptionalText warhead;
  // Ends up in the config under another name, spawned_particle_system.
  OptionalText spawns_particle;
  // Takes part in the hash only when set, so a set without it hashes as if the field did not
  // exist.
  OptionalText weapon;
  OptionalText start_sound;
  OptionalText stop_sound;
  // These two sounds join the hash together as soon as either is set; with both absent they add
  // nothing.
  OptionalText bounce_sound;
  OptionalText expire_sound;

  static constexpr std::string_view kSavedName = "AnimTypeReferences";
  template <class V>
  void fields(V& v) {
    v.field("next", next);
    v.field("spawns", spawns);
    v.field("tiberium_spawn_type", tiberium_spawn_type);
    v.field("bounce_anim", bounce_anim);
    v.field("expire_anim", expire_anim);
    v.field("trailer_anim", trailer_anim);
    v.field("warhead", warhead);
    v.field("spawns_particle", spawns_particle);
    v.field("weapon", weapon);
    v.field("start_sound", start_sound);
    v.field("stop_sound", stop_sound);
    v.field("bounce_sound", bounce_sound);
    v.field("expire_sound", expire_sound);
  }
  friend bool operator==(const AnimTypeReferences&, const AnimTypeReferences&) = default;

  // Every text upper-cased in ASCII except the weapon's.
  void apply_to(art_data::AnimTypeRuntimeConfig& config) const;
  // The fold of the rules configuration hash.
  void hash(util::state_hasher::StateHasher& hasher) const;
};

// Unlike the animation set above, these names reach the runtime type in the case held here, and
// the struct has no hash of its own.
struct VoxelAnimTypeReferences {
  OptionalText spawns;
  OptionalText bounce_anim;
  OptionalText expire_anim;
  OptionalText trailer_anim;
  OptionalText warhead;
  OptionalText attached_system;

  static constexpr std::string_view kSavedName = "VoxelAnimTypeReferences";
  template <class V>
  void fields(V& v) {
    v.field("spawns", spawns);
    v.field("bounce_anim", bounce_anim);
    v.field("expire_anim", expire_anim);
    v.field("trailer_anim", trailer_anim);
    v.field("warhead", warhead);
    v.field("attached_system", attached_system);
  }
  friend bool operator==(const VoxelAnimTypeReferences&, const VoxelAnimTypeReferences&) = default;

  // Overwrites all six names, so an absent one clears what the type held before.
  void apply_to(voxel_anim_type::VoxelAnimType& type) const;
};

// Sizes the fixed arrays and bounds the prism search. Changing it also changes the length of the
// saved arrays and the number at which the extra slots begin.
inline constexpr std::size_t kWeaponSlotCount = 18;

// The weapons of one techno type by slot number, with a base and an elite name per slot. Slots 0
// to 17 live in the fixed arrays and higher ones in the vectors, so code that looks up a slot must
// first pick the right container.
struct WeaponSlots {
  // unused_prism_slot looks at the slots themselves and does not consult these two counts.
  std::int32_t turret_count = 0;
  std::int32_t weapon_count = 0;
  bool clear_all_weapons = false;
  // An absent entry is an unset slot. One that holds an empty text counts as taken in the prism
  // search.
  std::array<OptionalText, kWeaponSlotCount> base{};  // slot 0 primary, 1 secondary
  std::array<OptionalText, kWeaponSlotCount> elite{};
  // Entry 0 is slot 18, so slot 20 is found at index 2. The two vectors are separate and may
  // differ in length.
  std::vector<OptionalText> extra_base;  // slots 18 and up
  std::vector<OptionalText> extra_elite;
  weapon_offsets::WeaponOffsets offsets;

  static constexpr std::string_view kSavedName = "WeaponSlots";
  template <class V>
  void fields(V& v) {
    v.field("turret_count", turret_count);
    v.field("weapon_count", weapon_count);
    v.field("clear_all_weapons", clear_all_weapons);
    v.field("base", base);
    v.field("elite", elite);
    v.field("extra_base", extra_base);
    v.field("extra_elite", extra_elite);
    v.field("offsets", offsets);
  }
  friend bool operator==(const WeaponSlots&, const WeaponSlots&) = default;

  // The first unset slot of 2 to 17 (never the primary or secondary, never
  // an extra slot).
  std::optional<std::size_t> unused_prism_slot(bool elite_slots) const;
};

}  // namespace rules::native_processing::processed_type
