#pragma once

// A techno type's extension rules: the record that every infantry, vehicle,
// aircraft and building type carries, its read pass, its queries and the
// binding of its sound references. Queries that take a default answer it
// where the rules left the value unset.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/missile_spawn.h"
#include "rules/object_type/category.h"
#include "rules/onyx_tiberium.h"
#include "rules/prerequisite.h"
#include "rules/secret_lab.h"
#include "rules/superweapon_type.h"
#include "util/native_x87.h"

namespace rules::ini_parser {
class IniSection;
}
namespace rules::sound_ini {
class SoundRegistry;
}

namespace rules::onyx_techno_type {

using superweapon_type::TechnoTypeReference;
using util::native_x87::NativeF64Bits;

// Not set (nullopt), explicitly none (an empty optional inside), or a name.
using ThreeStateName = std::optional<std::optional<std::string>>;

inline constexpr NativeF64Bits kOne = NativeF64Bits::from_bits(0x3FF0000000000000ull);

struct OnyxPrerequisiteRules {
  std::vector<std::vector<prerequisite::Prerequisite>> extra_lists;
  std::vector<prerequisite::Prerequisite> negatives;
  std::uint32_t theaters = 0xFFFFFFFFu;  // bit n: the theater numbered n + 1
  std::uint32_t stolen_techs = 0;

  // The most extra lists a type keeps.
  static constexpr std::int32_t kMaxExtraLists = 1024;

  // One prerequisite token to its prerequisite, or nothing.
  using TokenParser = std::function<std::optional<prerequisite::Prerequisite>(std::string_view token)>;
  // One pass's prerequisite keys; "Prerequisite.List0" replaces `base`, the
  // type's own list.
  void read_pass(const ini_parser::IniSection& section, std::vector<prerequisite::Prerequisite>& base,
                 const TokenParser& parse);

  std::uint32_t required_stolen_techs() const { return stolen_techs; }
  // Tests the bit of the theater's number minus one, modulo 32: a name that
  // is no theater (number 0) tests bit 31.
  bool admits_theater(std::string_view theater) const;

  static constexpr std::string_view kSavedName = "OnyxPrerequisiteRules";
  template <class V>
  void fields(V& v) {
    v.field("extra_lists", extra_lists);
    v.field("negatives", negatives);
    v.field("theaters", theaters);
    v.field("stolen_techs", stolen_techs);
  }
  friend bool operator==(const OnyxPrerequisiteRules&, const OnyxPrerequisiteRules&) = default;
};

struct AmmoTypeRules {
  std::optional<NativeF64Bits> reload_rate_;
  std::int32_t reload_amount_ = 1;
  std::optional<std::int32_t> empty_reload_amount;
  std::int32_t no_ammo_amount = 0;
  std::int32_t no_ammo_weapon_ = -1;

  NativeF64Bits reload_rate(NativeF64Bits fallback) const { return reload_rate_.value_or(fallback); }
  std::int32_t reload_amount(std::int32_t ammo) const;
  // Whether the no-ammo weapon applies at this ammo count, and its slot.
  std::pair<bool, std::int32_t> no_ammo_weapon(std::int32_t ammo) const;

  static constexpr std::string_view kSavedName = "AmmoTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("reload_rate", reload_rate_);
    v.field("reload_amount", reload_amount_);
    v.field("empty_reload_amount", empty_reload_amount);
    v.field("no_ammo_amount", no_ammo_amount);
    v.field("no_ammo_weapon", no_ammo_weapon_);
  }
  friend bool operator==(const AmmoTypeRules&, const AmmoTypeRules&) = default;
};

struct CombatTypeRules {
  bool civilian_enemy = false;
  std::optional<NativeF64Bits> berserk_rof_multiplier_;
  std::optional<bool> immune_to_berserk_;
  bool omni_crusher_aggressive = true;
  std::array<std::int32_t, 3> crush_damage_{};  // rookie, veteran, elite
  ThreeStateName crush_damage_warhead;
  bool can_passive_acquire_guard = true;
  bool can_passive_acquire_cloak = true;

  NativeF64Bits berserk_rof_multiplier(NativeF64Bits fallback) const {
    return berserk_rof_multiplier_.value_or(fallback);
  }
  bool immune_to_berserk(bool fallback) const { return immune_to_berserk_.value_or(fallback); }
  // The damage of a veterancy level (above 2 counts as elite) and the warhead.
  std::pair<std::int32_t, const ThreeStateName&> crush_damage(std::uint32_t level) const;

  static constexpr std::string_view kSavedName = "CombatTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("civilian_enemy", civilian_enemy);
    v.field("berserk_rof_multiplier", berserk_rof_multiplier_);
    v.field("immune_to_berserk", immune_to_berserk_);
    v.field("omni_crusher_aggressive", omni_crusher_aggressive);
    v.field("crush_damage", crush_damage_);
    v.field("crush_damage_warhead", crush_damage_warhead);
    v.field("can_passive_acquire_guard", can_passive_acquire_guard);
    v.field("can_passive_acquire_cloak", can_passive_acquire_cloak);
  }
  friend bool operator==(const CombatTypeRules&, const CombatTypeRules&) = default;
};

struct DamagePresentationRules {
  std::optional<std::int32_t> smoke_chance_red;
  std::optional<std::int32_t> smoke_chance_dead;
  std::optional<std::string> smoke_anim;
  std::optional<bool> damage_sparks_;

  bool damage_sparks(bool fallback) const { return damage_sparks_.value_or(fallback); }
  // The smoke animation and its chance in percent (10 with strength left,
  // 80 without, unless stated); nothing without an animation.
  std::optional<std::pair<std::string_view, std::int32_t>> smoke(bool has_strength) const;

  static constexpr std::string_view kSavedName = "DamagePresentationRules";
  template <class V>
  void fields(V& v) {
    v.field("smoke_chance_red", smoke_chance_red);
    v.field("smoke_chance_dead", smoke_chance_dead);
    v.field("smoke_anim", smoke_anim);
    v.field("damage_sparks", damage_sparks_);
  }
  friend bool operator==(const DamagePresentationRules&, const DamagePresentationRules&) = default;
};

struct MovementTypeRules {
  bool passenger_turret = false;
  bool crash_spin = true;
  std::int32_t air_rate = 0;
  std::vector<TechnoTypeReference> passengers_allowed;
  std::vector<TechnoTypeReference> passengers_disallowed;
  bool no_manual_unload = false;
  bool no_manual_enter = false;
  std::optional<std::uint8_t> deploy_dir;  // 0 to 7

  // Allowed when the allowed list is empty or holds the candidate, and the
  // disallowed list does not (ids compared ignoring ASCII case).
  bool passenger_allowed(object_type::ObjectCategory category, std::string_view id) const;

  static constexpr std::string_view kSavedName = "MovementTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("passenger_turret", passenger_turret);
    v.field("crash_spin", crash_spin);
    v.field("air_rate", air_rate);
    v.field("passengers_allowed", passengers_allowed);
    v.field("passengers_disallowed", passengers_disallowed);
    v.field("no_manual_unload", no_manual_unload);
    v.field("no_manual_enter", no_manual_enter);
    v.field("deploy_dir", deploy_dir);
  }
  friend bool operator==(const MovementTypeRules&, const MovementTypeRules&) = default;
};

struct SelfHealingTypeRules {
  std::optional<NativeF64Bits> rate_;
  std::array<std::int32_t, 3> amount = {1, 1, 1};  // rookie, veteran, elite
  std::array<NativeF64Bits, 3> max = {kOne, kOne, kOne};
  std::int32_t combat_delay = 0;

  NativeF64Bits rate(NativeF64Bits fallback) const { return rate_.value_or(fallback); }
  // The amount and maximum of a veterancy level (above 2 counts as elite).
  std::pair<std::int32_t, NativeF64Bits> amount_and_max(std::uint32_t level) const;

  static constexpr std::string_view kSavedName = "SelfHealingTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("rate", rate_);
    v.field("amount", amount);
    v.field("max", max);
    v.field("combat_delay", combat_delay);
  }
  friend bool operator==(const SelfHealingTypeRules&, const SelfHealingTypeRules&) = default;
};

struct FallRateTypeRules {
  std::array<std::int32_t, 2> steps = {1, 1};  // with parachute, without
  std::array<std::optional<std::int32_t>, 2> caps{};

  // The step of the case, and its cap or the case's default cap.
  std::pair<std::int32_t, std::int32_t> step(bool parachute, std::array<std::int32_t, 2> default_caps) const;

  static constexpr std::string_view kSavedName = "FallRateTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("steps", steps);
    v.field("caps", caps);
  }
  friend bool operator==(const FallRateTypeRules&, const FallRateTypeRules&) = default;
};

struct TypeRoleRules {
  bool is_desolator = false;
  bool is_desolator_rad_dependant = false;
  bool is_cow = false;
  bool is_bomb = false;
  bool drain_local = false;
  std::int32_t drain_amount = 0;

  std::pair<bool, std::int32_t> drain() const { return {drain_local, drain_amount}; }

  static constexpr std::string_view kSavedName = "TypeRoleRules";
  template <class V>
  void fields(V& v) {
    v.field("is_desolator", is_desolator);
    v.field("is_desolator_rad_dependant", is_desolator_rad_dependant);
    v.field("is_cow", is_cow);
    v.field("is_bomb", is_bomb);
    v.field("drain_local", drain_local);
    v.field("drain_amount", drain_amount);
  }
  friend bool operator==(const TypeRoleRules&, const TypeRoleRules&) = default;
};

struct PresentationTypeRules {
  std::optional<std::string> parachute_anim;
  std::array<ThreeStateName, 2> airstrike_voices{};  // attack, abort
  std::optional<std::string> enemy_ui_name;          // at most 31 characters
  std::optional<std::int32_t> radial_indicator_radius;

  // 0 attack, any other entry abort.
  const ThreeStateName& airstrike_voice(std::uint32_t entry) const { return airstrike_voices[entry == 0 ? 0 : 1]; }

  static constexpr std::string_view kSavedName = "PresentationTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("parachute_anim", parachute_anim);
    v.field("airstrike_voices", airstrike_voices);
    v.field("enemy_ui_name", enemy_ui_name);
    v.field("radial_indicator_radius", radial_indicator_radius);
  }
  friend bool operator==(const PresentationTypeRules&, const PresentationTypeRules&) = default;
};

struct ResidualTypeRules {
  std::vector<TechnoTypeReference> initial_payload_types;
  std::vector<std::int32_t> initial_payload_nums;  // each at most 256
  bool can_be_reversed = true;
  std::optional<TechnoTypeReference> reversed_as;
  std::optional<bool> unsellable;
  std::optional<bool> carryall_allowed;
  std::optional<std::int32_t> carryall_size_limit;
  std::optional<std::string> unit_lost_eva;
  bool unit_lost_eva_bound = false;
  // Detonate and descend proximity, ascent, descent and emerge speed.
  std::array<std::optional<std::int32_t>, 5> hunter_seeker{};
  std::int32_t assaulter_level = 0;
  bool no_self_guard_area = false;
  std::array<ThreeStateName, 2> dig_sounds{};  // in, out
  std::array<ThreeStateName, 2> dig_anims{};   // in, out
  std::optional<TechnoTypeReference> fake_of;
  std::optional<TechnoTypeReference> convert_deploy;

  static constexpr std::string_view kSavedName = "ResidualTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("initial_payload_types", initial_payload_types);
    v.field("initial_payload_nums", initial_payload_nums);
    v.field("can_be_reversed", can_be_reversed);
    v.field("reversed_as", reversed_as);
    v.field("unsellable", unsellable);
    v.field("carryall_allowed", carryall_allowed);
    v.field("carryall_size_limit", carryall_size_limit);
    v.field("unit_lost_eva", unit_lost_eva);
    v.field("unit_lost_eva_bound", unit_lost_eva_bound);
    v.field("hunter_seeker", hunter_seeker);
    v.field("assaulter_level", assaulter_level);
    v.field("no_self_guard_area", no_self_guard_area);
    v.field("dig_sounds", dig_sounds);
    v.field("dig_anims", dig_anims);
    v.field("fake_of", fake_of);
    v.field("convert_deploy", convert_deploy);
  }
  friend bool operator==(const ResidualTypeRules&, const ResidualTypeRules&) = default;
};

// An aircraft type's custom missile settings.
struct CustomMissileRules {
  bool custom = false;
  missile_spawn::MissileSpawnParams block;
  std::optional<std::string> takeoff_anim;
  std::optional<std::string> trailer_anim;
  std::int32_t trailer_separation = 3;
  std::array<std::optional<std::string>, 2> weapons{};  // normal, elite

  static constexpr std::string_view kSavedName = "CustomMissileRules";
  template <class V>
  void fields(V& v) {
    v.field("custom", custom);
    v.field("block", block);
    v.field("takeoff_anim", takeoff_anim);
    v.field("trailer_anim", trailer_anim);
    v.field("trailer_separation", trailer_separation);
    v.field("weapons", weapons);
  }
  friend bool operator==(const CustomMissileRules&, const CustomMissileRules&) = default;
};

// The families a techno type's references name.
enum class ReferenceFamily : std::uint8_t { Animation, Warhead, Weapon };

// The resolvers of one type's section, bound by the pass. Each resolves
// against the types that exist when it is called.
struct TechnoTypeResolvers {
  // A key of the section: not given, none, or the existing type's key.
  std::function<ThreeStateName(std::string_view key, ReferenceFamily family)> type;
  // A key of the section naming a techno type: not given, none, or the type.
  std::function<std::optional<std::optional<TechnoTypeReference>>(std::string_view key)> techno;
  // A key of the section listing techno types: not given, or those that
  // exist, in order.
  std::function<std::optional<std::vector<TechnoTypeReference>>(std::string_view key)> techno_list;
  // The key of the existing type of that name, or nothing.
  std::function<std::optional<std::string>(ReferenceFamily family, std::string_view name)> existing;
};

struct OnyxTechnoTypeRules {
  bool initialized = false;
  bool gattling_cyclic = false;
  std::optional<CustomMissileRules> missile;  // aircraft types only
  AmmoTypeRules ammo;
  CombatTypeRules combat;
  DamagePresentationRules damage;
  MovementTypeRules movement;
  SelfHealingTypeRules self_healing;
  FallRateTypeRules fall_rate;
  TypeRoleRules roles;
  onyx_tiberium::TiberiumTechnoRules tiberium;
  PresentationTypeRules presentation;
  ResidualTypeRules residual;
  secret_lab::SecretLabHouseRules secret_lab_houses;
  OnyxPrerequisiteRules prerequisites;

  // One pass over the type's section; never fails. The first pass also
  // sets the defaults that depend on the type's id and family.
  void read_pass(const ini_parser::IniSection& section, std::string_view type_id, bool is_aircraft,
                 const TechnoTypeResolvers& resolve);
  // The one key read when the rules are not read the Onyx way.
  void read_parachute_anim(const TechnoTypeResolvers& resolve);
  // Binds the airstrike voices and dig sounds of the type's section (none:
  // all four not set) against the sound registry.
  void bind_sound_references(const ini_parser::IniSection* section, const sound_ini::SoundRegistry& sounds);

  std::int32_t assaulter_level() const { return residual.assaulter_level; }
  bool no_self_guard_area() const { return residual.no_self_guard_area; }
  std::optional<bool> carryall_allowed() const { return residual.carryall_allowed; }
  std::optional<std::int32_t> carryall_size_limit() const { return residual.carryall_size_limit; }
  const std::optional<TechnoTypeReference>& convert_deploy() const { return residual.convert_deploy; }
  std::pair<const std::vector<TechnoTypeReference>&, const std::vector<std::int32_t>&> initial_payload() const {
    return {residual.initial_payload_types, residual.initial_payload_nums};
  }
  std::pair<bool, const std::optional<TechnoTypeReference>&> reverse_engineering() const {
    return {residual.can_be_reversed, residual.reversed_as};
  }
  bool unsellable(bool fallback) const { return residual.unsellable.value_or(fallback); }
  // The sound and animation of digging in (true) or out.
  std::pair<const ThreeStateName&, const ThreeStateName&> dig_effects(bool digging_in) const;
  // Each value as stated, else the same entry of the general rules' five
  // hunter-seeker values.
  std::array<std::int32_t, 2> hunter_seeker_proximities(const std::array<std::int32_t, 5>& general) const;
  std::array<std::int32_t, 3> hunter_seeker_climb(const std::array<std::int32_t, 5>& general) const;

  // What no read pass can produce is refused when restored: more than 1,024
  // extra prerequisite lists, a deploy direction past 7, a payload count
  // past 256, an enemy name past 31 characters, a missile record before the
  // first pass, a real that is not a number.
  bool valid_saved_state() const;

  static constexpr std::string_view kSavedName = "OnyxTechnoTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("initialized", initialized);
    v.field("gattling_cyclic", gattling_cyclic);
    v.field("missile", missile);
    v.field("ammo", ammo);
    v.field("combat", combat);
    v.field("damage", damage);
    v.field("movement", movement);
    v.field("self_healing", self_healing);
    v.field("fall_rate", fall_rate);
    v.field("roles", roles);
    v.field("tiberium", tiberium);
    v.field("presentation", presentation);
    v.field("residual", residual);
    v.field("secret_lab_houses", secret_lab_houses);
    v.field("prerequisites", prerequisites);
  }
  friend bool operator==(const OnyxTechnoTypeRules&, const OnyxTechnoTypeRules&) = default;

 private:
  void read_missile(const ini_parser::IniSection& section, const TechnoTypeResolvers& resolve);
};

}  // namespace rules::onyx_techno_type
