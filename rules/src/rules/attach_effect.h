/*
 * Holds plain data for attach effects in two separate shapes: a large type record that can be
 * saved, grouped in a catalog, and a small settings struct for the simulation. The saved structs
 * list their members through a `fields` template, which hands a visitor each name with a reference
 * to the member. Small wrappers keep condition masks as distinct types that still act as integers.
 * The specializations at the end tell the save codec how to treat the enum and the two masks. No
 * code here converts the large record into the small one.
 */
#pragma once

// The attach-effect types of the Helios extension and the settings of the
// Onyx attach effects.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/helios_shields.h"
#include "rules/saved_real.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::attach_effect {

// Which object kinds an effect affects.
struct AttachEffectTargets {
  // With all four false, as in a default-constructed object, no kind is selected.
  bool infantry = false;
  bool units = false;
  bool aircraft = false;
  bool buildings = false;

  // This literal is independent of the C++ name, so renaming the struct leaves it unchanged.
  static constexpr std::string_view kSavedName = "AttachEffectTargets";
  template <class V>
  void fields(V& v) {
    // The visitor receives mutable references, so one method can serve a visitor that reads the
    // members and one that fills them. The price is that it cannot be called on a const object.
    v.field("infantry", infantry);
    v.field("units", units);
    v.field("aircraft", aircraft);
    v.field("buildings", buildings);
  }
  friend bool operator==(const AttachEffectTargets&, const AttachEffectTargets&) = default;
};

// An animation offset that applies to the listed types.
struct AnimationDrawOffset {
  // Pixels, x then y.
  std::array<std::int32_t, 2> offset{0, 0};
  // Equality compares this list element by element, so the same types in another order make two
  // offsets unequal.
  std::vector<std::string> required_types{};

  static constexpr std::string_view kSavedName = "AnimationDrawOffset";
  template <class V>
  void fields(V& v) {
    // The two coordinates are handed over as one array, not as separate x and y fields.
    v.field("offset", offset);
    v.field("required_types", required_types);
  }
  friend bool operator==(const AnimationDrawOffset&, const AnimationDrawOffset&) = default;
};

// What an attached animation does in a state.
enum class AttachedAnimFlag : std::uint32_t { None = 0, Hides = 1, Temporal = 2, Paused = 3, PausedTemporal = 4 };

// A set of discard conditions; converts both ways with its bits.
struct DiscardOn {
  // The bits are stored as given, with no check for unknown ones, so a value passes through
  // unchanged.
  std::uint32_t bits = 0;
  // Left implicit on purpose of use: `a | b` on two masks works on the plain integers, and the
  // result converts straight back. The default argument makes an untouched mask empty.
  constexpr DiscardOn(std::uint32_t value = 0) : bits(value) {}
  // There is no operator== here; comparison goes through this conversion. The defaulted equality
  // of AttachEffectType depends on it.
  constexpr operator std::uint32_t() const { return bits; }
  template <class H>
  constexpr void hash_state(H& h) const {
    // The width written matches the type of `bits`; the two must change together.
    h.write_u32(bits);
  }
};
// A set of expire-weapon trigger conditions, like DiscardOn.
struct ExpireWeaponCondition {
  std::uint8_t bits = 0;
  // A wider integer is cut to its low 8 bits on the way in: 256 would arrive as 0. A ninth
  // condition therefore needs a wider `bits`, a wider hash write and a wider Inner in the codec
  // form.
  constexpr ExpireWeaponCondition(std::uint8_t value = 0) : bits(value) {}
  constexpr operator std::uint8_t() const { return bits; }
  template <class H>
  constexpr void hash_state(H& h) const {
    h.write_u8(bits);
  }
};

// One attach-effect type, fields in their saved order.
struct AttachEffectType {
  // The empty braces on these members matter: without them the plain bools and integers of a
  // default-constructed record would be indeterminate, and the defaulted operator== would read
  // them.
  std::string name{};
  std::int32_t duration{};
  bool duration_apply_firepower_mult{};
  bool duration_apply_armor_mult_on_target{};
  bool cumulative{};
  std::int32_t cumulative_max_count{};
  bool powered{};
  bool penetrates_iron_curtain{};
  // Optional, so that "not set" stays distinct from an explicit false. Code reading it must decide
  // what an unset value means, and the same goes for the other optional flags in this record.
  std::optional<bool> penetrates_force_shield{};
  std::vector<std::string> affect_types{};
  std::vector<std::string> ignore_types{};
  AttachEffectTargets affects_target{};
  std::vector<std::string> groups{};
  std::optional<bool> allow_transfer{};
  std::optional<bool> allow_transfer_convert{};
  // An absent name and an empty name are different values here and compare unequal.
  std::optional<std::string> animation{};
  std::vector<std::string> cumulative_animations{};
  bool cumulative_animations_restart_on_change{};
  std::int32_t cumulative_animations_count_increment{};
  bool animation_reset_on_reapply{};
  // The braces give the enumerator with value 0, which is None, so None has to keep that value.
  AttachedAnimFlag animation_offline_action{};
  AttachedAnimFlag animation_temporal_action{};
  bool animation_use_invoker_as_owner{};
  std::vector<std::string> animation_hide_if_attached_with{};
  // Each entry carries its own list of types, so the record nests a list inside a list when it is
  // saved.
  std::vector<AnimationDrawOffset> animation_draw_offsets{};
  std::optional<helios_shields::Color> tint_color{};
  saved_real::PlainReal64 tint_intensity{};
  helios_shields::AffectedHouse tint_visible_to_houses{};
  bool tint_cumulative{};
  // The multipliers in this record are merely value-initialized, not set to one explicitly as
  // AttachEffectRules does with kOne. Code that builds a record by hand should assign them rather
  // than count on a neutral default.
  saved_real::PlainReal64 firepower_multiplier{};
  saved_real::PlainReal64 armor_multiplier{};
  std::vector<std::string> armor_multiplier_allow_warheads{};
  std::vector<std::string> armor_multiplier_disallow_warheads{};
  saved_real::PlainReal64 armor_multiplier_chance{};
  std::int32_t armor_multiplier_delay{};
  helios_shields::AffectedHouse armor_multiplier_affects_house{};
  std::vector<std::string> armor_multiplier_hit_anim{};
  saved_real::PlainReal64 speed_multiplier{};
  saved_real::PlainReal64 rof_multiplier{};
  bool rof_multiplier_apply_on_current_timer{};
  bool cloakable{};
  bool force_decloak{};
  saved_real::PlainReal64 weapon_range_multiplier{};
  saved_real::PlainReal64 weapon_range_extra_range{};
  std::vector<std::string> weapon_range_allow_weapons{};
  std::vector<std::string> weapon_range_disallow_weapons{};
  saved_real::PlainReal64 crit_multiplier{};
  saved_real::PlainReal64 crit_extra_chance{};
  std::vector<std::string> crit_allow_warheads{};
  std::vector<std::string> crit_disallow_warheads{};
  bool disable_weapons{};
  bool unkillable{};
  std::optional<std::string> laser_trail_type{};
  std::optional<std::string> expire_weapon{};
  // The braces call the constructor with its default argument, so no condition is selected.
  ExpireWeaponCondition expire_weapon_trigger_on{};
  bool expire_weapon_cumulative_only_once{};
  bool expire_weapon_use_invoker_as_owner{};
  std::optional<std::string> revenge_weapon{};
  helios_shields::AffectedHouse revenge_weapon_affects_house{};
  bool revenge_weapon_use_invoker_as_owner{};
  bool reflect_damage{};
  std::optional<std::string> reflect_damage_warhead{};
  bool reflect_damage_warhead_detonate{};
  saved_real::PlainReal64 reflect_damage_multiplier{};
  helios_shields::AffectedHouse reflect_damage_affects_house{};
  saved_real::PlainReal64 reflect_damage_chance{};
  std::int32_t reflect_damage_delay{};
  // Optional because 0 is a possible override and must not be mistaken for having none.
  std::optional<std::int32_t> reflect_damage_override{};
  bool reflect_damage_use_invoker_as_owner{};
  // Starts with no bits set, like the expire-weapon mask, but is 32 bits wide instead of 8.
  DiscardOn discard_on{};
  std::int32_t discard_ammo_minimum{};
  std::int32_t discard_ammo_maximum{};
  saved_real::PlainReal64 discard_health_below{};
  saved_real::PlainReal64 discard_health_above{};
  std::int32_t discard_firing_count{};
  std::int32_t discard_received_damage_count{};
  helios_shields::AffectedHouse discard_received_damage_affects_house{};
  std::vector<std::string> discard_missions{};
  // Unlike the other lists this one is optional, so an absent list and an empty one can be told
  // apart. Test for presence before iterating.
  std::optional<std::vector<std::string>> discard_ai_missions{};
  std::vector<std::string> discard_land_types{};
  std::vector<std::string> discard_sequences{};
  std::optional<bool> discard_sequences_immediate{};
  // Absent means no override; a stored zero is still an override.
  std::optional<saved_real::PlainReal64> discard_range_override{};
  std::optional<bool> discard_move_based_on_destination{};
  std::optional<bool> discard_consider_harvesting_as_stationary{};
  bool discard_owner_change_human_to_computer{};
  bool discard_owner_change_computer_to_human{};
  bool discard_owner_change_ignore_revert_on_exit{};

  static constexpr std::string_view kSavedName = "AttachEffectType";
  template <class V>
  void fields(V& v) {
    // The calls follow the declaration order, which is the saved order, so insert a new member at
    // the same place in both lists. A member left out here would not reach any visitor, yet
    // operator== would still compare it, and a saved and reloaded record could then differ from
    // its source.
    v.field("name", name);
    v.field("duration", duration);
    v.field("duration_apply_firepower_mult", duration_apply_firepower_mult);
    v.field("duration_apply_armor_mult_on_target", duration_apply_armor_mult_on_target);
    v.field("cumulative", cumulative);
    v.field("cumulative_max_count", cumulative_max_count);
    v.field("powered", powered);
    v.field("penetrates_iron_curtain", penetrates_iron_curtain);
    // The optional is passed whole, so the visitor sees whether a value is present and not only
    // the value.
    v.field("penetrates_force_shield", penetrates_force_shield);
    v.field("affect_types", affect_types);
    v.field("ignore_types", ignore_types);
    // A nested struct with its own `fields` and saved name, so its members are listed there and
    // not repeated here.
    v.field("affects_target", affects_target);
    v.field("groups", groups);
    v.field("allow_transfer", allow_transfer);
    v.field("allow_transfer_convert", allow_transfer_convert);
    v.field("animation", animation);
    v.field("cumulative_animations", cumulative_animations);
    v.field("cumulative_animations_restart_on_change", cumulative_animations_restart_on_change);
    v.field("cumulative_animations_count_increment", cumulative_animations_count_increment);
    v.field("animation_reset_on_reapply", animation_reset_on_reapply);
    // Enum members rely on the EnumForm specialization at the end of this header.
    v.field("animation_offline_action", animation_offline_action);
    v.field("animation_temporal_action", animation_temporal_action);
    v.field("animation_use_invoker_as_owner", animation_use_invoker_as_owner);
    v.field("animation_hide_if_attached_with", animation_hide_if_attached_with);
    v.field("animation_draw_offsets", animation_draw_offsets);
    v.field("tint_color", tint_color);
    v.field("tint_intensity", tint_intensity);
    v.field("tint_visible_to_houses", tint_visible_to_houses);
    v.field("tint_cumulative", tint_cumulative);
    v.field("firepower_multiplier", firepower_multiplier);
    v.field("armor_multiplier", armor_multiplier);
    v.field("armor_multiplier_allow_warheads", armor_multiplier_allow_warheads);
    v.field("armor_multiplier_disallow_warheads", armor_multiplier_disallow_warheads);
    v.field("armor_multiplier_chance", armor_multiplier_chance);
    v.field("armor_multiplier_delay", armor_multiplier_delay);
    v.field("armor_multiplier_affects_house", armor_multiplier_affects_house);
    v.field("armor_multiplier_hit_anim", armor_multiplier_hit_anim);
    v.field("speed_multiplier", speed_multiplier);
    v.field("rof_multiplier", rof_multiplier);
    v.field("rof_multiplier_apply_on_current_timer", rof_multiplier_apply_on_current_timer);
    v.field("cloakable", cloakable);
    v.field("force_decloak", force_decloak);
    v.field("weapon_range_multiplier", weapon_range_multiplier);
    v.field("weapon_range_extra_range", weapon_range_extra_range);
    v.field("weapon_range_allow_weapons", weapon_range_allow_weapons);
    v.field("weapon_range_disallow_weapons", weapon_range_disallow_weapons);
    v.field("crit_multiplier", crit_multiplier);
    v.field("crit_extra_chance", crit_extra_chance);
    v.field("crit_allow_warheads", crit_allow_warheads);
    v.field("crit_disallow_warheads", crit_disallow_warheads);
    v.field("disable_weapons", disable_weapons);
    v.field("unkillable", unkillable);
    v.field("laser_trail_type", laser_trail_type);
    v.field("expire_weapon", expire_weapon);
    // Passed as the wrapper, not as `bits`; the NewtypeForm specialization supplies the integer
    // inside.
    v.field("expire_weapon_trigger_on", expire_weapon_trigger_on);
    v.field("expire_weapon_cumulative_only_once", expire_weapon_cumulative_only_once);
    v.field("expire_weapon_use_invoker_as_owner", expire_weapon_use_invoker_as_owner);
    v.field("revenge_weapon", revenge_weapon);
    v.field("revenge_weapon_affects_house", revenge_weapon_affects_house);
    v.field("revenge_weapon_use_invoker_as_owner", revenge_weapon_use_invoker_as_owner);
    v.field("reflect_damage", reflect_damage);
    v.field("reflect_damage_warhead", reflect_damage_warhead);
    v.field("reflect_damage_warhead_detonate", reflect_damage_warhead_detonate);
    v.field("reflect_damage_multiplier", reflect_damage_multiplier);
    v.field("reflect_damage_affects_house", reflect_damage_affects_house);
    v.field("reflect_damage_chance", reflect_damage_chance);
    v.field("reflect_damage_delay", reflect_damage_delay);
    v.field("reflect_damage_override", reflect_damage_override);
    v.field("reflect_damage_use_invoker_as_owner", reflect_damage_use_invoker_as_owner);
    v.field("discard_on", discard_on);
    v.field("discard_ammo_minimum", discard_ammo_minimum);
    v.field("discard_ammo_maximum", discard_ammo_maximum);
    v.field("discard_health_below", discard_health_below);
    v.field("discard_health_above", discard_health_above);
    v.field("discard_firing_count", discard_firing_count);
    v.field("discard_received_damage_count", discard_received_damage_count);
    v.field("discard_received_damage_affects_house", discard_received_damage_affects_house);
    v.field("discard_missions", discard_missions);
    // Handed over as optional list, so the difference between no list and an empty one is visible
    // to the visitor.
    v.field("discard_ai_missions", discard_ai_missions);
    v.field("discard_land_types", discard_land_types);
    v.field("discard_sequences", discard_sequences);
    v.field("discard_sequences_immediate", discard_sequences_immediate);
    v.field("discard_range_override", discard_range_override);
    v.field("discard_move_based_on_destination", discard_move_based_on_destination);
    v.field("discard_consider_harvesting_as_stationary", discard_consider_harvesting_as_stationary);
    v.field("discard_owner_change_human_to_computer", discard_owner_change_human_to_computer);
    v.field("discard_owner_change_computer_to_human", discard_owner_change_computer_to_human);
    v.field("discard_owner_change_ignore_revert_on_exit", discard_owner_change_ignore_revert_on_exit);
  }
  // Compares every member, so a new one takes part without further code, provided its type can be
  // compared.
  friend bool operator==(const AttachEffectType&, const AttachEffectType&) = default;
};

// Carried, cloned and saved unchanged: no rules pass reads these types.
struct AttachEffectTypeCatalog {
  // Order counts: two catalogs with the same types in a different sequence are unequal.
  std::vector<AttachEffectType> types;

  static constexpr std::string_view kSavedName = "AttachEffectTypeCatalog";
  template <class V>
  void fields(V& v) {
    v.field("types", types);
  }
  friend bool operator==(const AttachEffectTypeCatalog&, const AttachEffectTypeCatalog&) = default;
};

// The settings of one attach effect, as the simulation reads them.
struct AttachEffectRules {
  // The bit pattern of 1.0 as an IEEE 754 double: the exponent field 0x3FF is 1023, the bias of
  // 1023 leaves 2^0, and the fraction is zero. As a default it makes each multiplier below
  // neutral.
  static constexpr util::native_x87::NativeF64Bits kOne =
      util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);

  // Frames an effect lasts; 0 disables warhead effects and the self effect.
  std::uint32_t duration = 0;
  // When false, attaching again refreshes the existing entry.
  bool cumulative = false;
  // Absent means that the effect names no animation.
  std::optional<std::string> animation{};
  bool anim_reset_on_reapply = false;
  // False when the effect's `temporal_hides_anim` key is set.
  bool visual_combat_path = true;
  bool penetrates_iron_curtain = false;
  bool force_decloak = false;
  bool discard_on_entry = false;
  util::native_x87::NativeF64Bits firepower_multiplier = kOne;
  util::native_x87::NativeF64Bits armor_multiplier = kOne;
  util::native_x87::NativeF64Bits rof_multiplier = kOne;
  util::native_x87::NativeF64Bits speed_multiplier = kOne;
  bool cloakable = false;
  // Signed, unlike `duration`. Mixing them in arithmetic converts the signed value: -1 would
  // become 4294967295.
  std::int32_t delay = 0;
  std::int32_t initial_delay = 0;
  friend bool operator==(const AttachEffectRules&, const AttachEffectRules&) = default;
};

}  // namespace rules::attach_effect

// Specializations must be declared before anything instantiates the form for these types, so they
// stay in the header that defines the types.
template <>
struct util::save_codec::EnumForm<rules::attach_effect::AttachedAnimFlag> {
  static constexpr std::string_view kName = "AttachedAnimFlag";
  // Names stand at the index of their enumerator's value, so Paused = 3 is entry 3. A new
  // enumerator needs its name at the matching place and a larger array size.
  static constexpr std::array<std::string_view, 5> kVariants = {"None", "Hides", "Temporal", "Paused",
                                                                "PausedTemporal"};
};

// Presents the mask to the codec as its bare integer, and `set` restores any bit pattern without
// checking it.
template <>
struct util::save_codec::NewtypeForm<rules::attach_effect::DiscardOn> {
  static constexpr std::string_view kName = "DiscardOn";
  using Inner = std::uint32_t;
  static Inner get(const rules::attach_effect::DiscardOn& v) { return v.bits; }
  static void set(rules::attach_effect::DiscardOn& v, Inner bits) { v.bits = bits; }
};

template <>
struct util::save_codec::NewtypeForm<rules::attach_effect::ExpireWeaponCondition> {
  // Separate from the C++ type name, as with kSavedName, so a rename in code does not alter it.
  static constexpr std::string_view kName = "ExpireWeaponCondition";
  using Inner = std::uint8_t;
  static Inner get(const rules::attach_effect::ExpireWeaponCondition& v) { return v.bits; }
  static void set(rules::attach_effect::ExpireWeaponCondition& v, Inner bits) { v.bits = bits; }
};
