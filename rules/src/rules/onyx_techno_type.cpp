/*
 * Builds up one techno type's extension settings over successive rules passes and answers queries
 * on them. A pass seeds defaults from the type id the first time, then overlays the keys its
 * section gives, while keys not given leave earlier values standing. Names become references
 * through the caller's resolvers, and sounds are bound in a separate step that replaces what was
 * there. The queries pick a veterancy tier or array slot and, for some settings, fall back on
 * values the caller supplies. Slot order and limits are shared between the readers, the queries
 * and the saved-state check, so they must change together.
 */
#include "rules/onyx_techno_type.h"

#include <algorithm>
#include <string>

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/object_image.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "util/ascii.h"

namespace rules::onyx_techno_type {

namespace {

using ini_parser::IniSection;

constexpr std::size_t kValueBuffer = 2048;
// Longest EnemyUIName in bytes; the reader cuts to it and valid_saved_state refuses anything
// longer.
constexpr std::size_t kNameLength = 31;
// Upper limit for one InitialPayload.Nums entry, applied on reading and checked again on saved
// state.
constexpr std::int32_t kMaxPayloadNum = 256;

// The value's comma pieces as written, empty ones dropped.
std::vector<std::string_view> comma_pieces(std::string_view text) {
  // The pieces are views, so the text must outlive them; callers hold the value they read in a
  // local for the whole loop.
  std::vector<std::string_view> pieces;
  auto split = ini_value::strtok(text, ",");
  while (auto piece = split.next()) pieces.push_back(*piece);
  return pieces;
}

// An optional name: none clears it, a key sets it, not given keeps it.
void apply(std::optional<std::string>& target, ThreeStateName resolved) {
  // The outer optional says whether the key was given and the inner one whether it names anything,
  // so a given "none" arrives as an engaged outer holding an empty inner and clears the target.
  if (resolved) target = std::move(*resolved);
}
// Unlike apply, this keeps both layers in the target, so a query can still tell "not given" from
// an explicit none.
void apply_three_state(ThreeStateName& target, ThreeStateName resolved) {
  if (resolved) target = std::move(resolved);
}
void apply(std::optional<TechnoTypeReference>& target, std::optional<std::optional<TechnoTypeReference>> resolved) {
  if (resolved) target = std::move(*resolved);
}
// A given list replaces the old one whole; nothing is appended across passes.
void apply(std::vector<TechnoTypeReference>& target, std::optional<std::vector<TechnoTypeReference>> resolved) {
  if (resolved) target = std::move(*resolved);
}

// The tiers of a veterancy-tiered key, its pattern holding one "%s": the
// base key (the pattern without "%s" and a dot it leaves at the end) sets
// all three, then each tier key its own.
template <class T, class ReadOptional, class Read>
void read_tiered(std::array<T, 3>& tiers, std::string_view pattern, ReadOptional&& read_optional, Read&& read) {
  // The pattern must contain "%s", since the offsets below skip exactly those two characters.
  // "SelfHealing.%sAmount" gives the base key "SelfHealing.Amount" and tier keys such as
  // "SelfHealing.EliteAmount".
  const std::size_t at = pattern.find("%s");
  std::string base = std::string(pattern.substr(0, at)) + std::string(pattern.substr(at + 2));
  // "CrushDamage.%s" leaves "CrushDamage." once the marker is cut out, and the key to look up is
  // "CrushDamage".
  if (!base.empty() && base.back() == '.') base.pop_back();
  // The base key has to come before the tier keys, or it would overwrite them. With base 50 and
  // Elite 100 the tiers become 50, 50, 100; a later pass giving just base 70 resets all three to
  // 70, the elite value included.
  if (const std::optional<T> all = read_optional(base)) tiers.fill(*all);
  constexpr std::array<std::string_view, 3> kTiers = {"Rookie", "Veteran", "Elite"};
  for (std::size_t tier = 0; tier < tiers.size(); ++tier) {
    const std::string key =
        std::string(pattern.substr(0, at)) + std::string(kTiers[tier]) + std::string(pattern.substr(at + 2));
    tiers[tier] = read(key, tiers[tier]);
  }
}

// The base key is read with no fallback, so an absent one shows as empty and leaves the tiers
// alone; tier keys fall back on the current number.
void read_tiered_ints(const IniSection& section, std::array<std::int32_t, 3>& tiers, std::string_view pattern) {
  read_tiered(
      tiers, pattern, [&](const std::string& key) { return section.read_onyx_nullable_int(key, std::nullopt); },
      [&](const std::string& key, std::int32_t current) { return section.read_onyx_int(key, current); });
}

void read_tiered_reals(const IniSection& section, std::array<NativeF64Bits, 3>& tiers, std::string_view pattern) {
  read_tiered(
      tiers, pattern, [&](const std::string& key) { return section.read_onyx_nullable_double_bits(key, std::nullopt); },
      [&](const std::string& key, NativeF64Bits current) { return section.read_onyx_double_bits(key, current); });
}

// A list key's pieces as written, or nothing when absent or blank.
std::optional<std::vector<std::string>> house_list(const IniSection& section, std::string_view key) {
  // A value made up of commas alone is still a given value: it yields an empty list, which clears
  // the caller's list, whereas an absent or blank key keeps it.
  const auto value = section.read_name(key, kValueBuffer);
  if (!value) return std::nullopt;
  std::vector<std::string> names;
  for (std::string_view piece : comma_pieces(*value)) names.emplace_back(piece);
  return names;
}

// A prerequisite list key: nothing when absent or blank, else the pieces
// that parse.
std::optional<std::vector<prerequisite::Prerequisite>> prerequisite_list(
    const IniSection& section, std::string_view key, const OnyxPrerequisiteRules::TokenParser& parse) {
  const auto value = section.read_name(key, kValueBuffer);
  if (!value) return std::nullopt;
  std::vector<prerequisite::Prerequisite> list;
  for (std::string_view piece : comma_pieces(*value)) {
    // Pieces the parser rejects are dropped one by one. If none parse, the result is an empty list
    // rather than nothing, and it still replaces the old one.
    if (auto parsed = parse(piece)) list.push_back(*parsed);
  }
  return list;
}

// Levels above 2 share the last tier, so level 5 reads slot 2 and the three-entry arrays are never
// overrun.
std::size_t tier_index(std::uint32_t level) { return std::min<std::uint32_t>(level, 2); }

// Both the category and the id must match, so two types sharing an id in different categories stay
// distinct; letter case in the id is ignored.
bool holds(const std::vector<TechnoTypeReference>& list, object_type::ObjectCategory category, std::string_view id) {
  return std::any_of(list.begin(), list.end(), [&](const TechnoTypeReference& entry) {
    return entry.category == category && util::ascii::equals_ignore_case(entry.id, id);
  });
}

}  // namespace

// --- Prerequisites -----------------------------------------------------------

void OnyxPrerequisiteRules::read_pass(const IniSection& section, std::vector<prerequisite::Prerequisite>& base,
                                      const TokenParser& parse) {
  // Keys found until this returns are recorded as Onyx reads, including those read through the
  // plain read_int and read_name, unless a marker that current_kind ranks higher is also open.
  onyx_switch::OnyxReads onyx;
  // The current list count is the fallback, so a pass without the key keeps its lists; the clamp
  // stops a negative or huge count from reaching resize.
  const std::int32_t count = std::clamp(
      section.read_int("Prerequisite.Lists", static_cast<std::int32_t>(extra_lists.size())), 0, kMaxExtraLists);
  // Shrinking drops the lists at the end and growing adds empty ones. With three lists from
  // earlier passes, Prerequisite.Lists=1 keeps just the first.
  extra_lists.resize(static_cast<std::size_t>(count));
  // List0 is the caller's base list, so it is read whatever the count is and is not part of
  // extra_lists.
  if (auto list = prerequisite_list(section, "Prerequisite.List0", parse)) base = std::move(*list);
  for (std::size_t i = 0; i < extra_lists.size(); ++i) {
    // Key numbers run one ahead of the index because List0 is the base: extra_lists[0] is filled
    // from Prerequisite.List1.
    const std::string key = "Prerequisite.List" + std::to_string(i + 1);
    if (auto list = prerequisite_list(section, key, parse)) extra_lists[i] = std::move(*list);
  }
  if (auto list = prerequisite_list(section, "Prerequisite.Negative", parse)) negatives = std::move(*list);
  if (const auto value = section.read_name("Prerequisite.RequiredTheaters", kValueBuffer)) {
    // The mask is cleared only once the key is known to be given, so a given list replaces the
    // earlier theaters and an absent key keeps them.
    theaters = 0;
    for (std::string_view piece : comma_pieces(*value)) {
      const std::uint8_t number = object_image::ImageTheater::from_name(piece).value;
      // Theater numbers start at 1, so number 3 sets bit 2. Number 0 is skipped, and the mask with
      // 31 keeps the shift within the 32-bit word.
      if (number != 0) theaters |= std::uint32_t{1} << ((number - 1u) & 31u);
    }
  }
  if (const auto value = section.read_name("Prerequisite.StolenTechs", kValueBuffer)) {
    stolen_techs = 0;
    for (std::string_view piece : comma_pieces(*value)) {
      const std::int32_t tech = ini_value::crt_atoi(piece);
      // The range check keeps the shift defined, and numbers outside 0 to 31 are ignored. "0,3,40"
      // gives bits 0 and 3, a mask of 9.
      if (tech >= 0 && tech <= 31) stolen_techs |= std::uint32_t{1} << tech;
    }
  }
}

bool OnyxPrerequisiteRules::admits_theater(std::string_view theater) const {
  const std::uint32_t number = object_image::ImageTheater::from_name(theater).value;
  // Uses the same number-to-bit mapping as read_pass, and the two must stay alike. Number 0 wraps
  // around to bit 31 instead of shifting out of range.
  return ((theaters >> ((number - 1u) & 31u)) & 1u) != 0;
}

// --- Sub-record queries ------------------------------------------------------

std::int32_t AmmoTypeRules::reload_amount(std::int32_t ammo) const {
  // The special amount applies at exactly zero ammo and only when its key was given; otherwise the
  // ordinary amount holds.
  if (ammo == 0 && empty_reload_amount) return *empty_reload_amount;
  return reload_amount_;
}

std::pair<bool, std::int32_t> AmmoTypeRules::no_ammo_weapon(std::int32_t ammo) const {
  // A negative weapon index means no such weapon, and the ammo threshold is inclusive. The index
  // is returned even when the flag is false, so callers must test the flag first.
  return {no_ammo_weapon_ >= 0 && ammo <= no_ammo_amount, no_ammo_weapon_};
}

std::pair<std::int32_t, const ThreeStateName&> CombatTypeRules::crush_damage(std::uint32_t level) const {
  // The warhead is returned by reference into this record, so the pair must not outlive it; the
  // warhead is the same for all tiers.
  return {crush_damage_[tier_index(level)], crush_damage_warhead};
}

std::optional<std::pair<std::string_view, std::int32_t>> DamagePresentationRules::smoke(bool has_strength) const {
  // Without an animation there is no smoke, whatever the chances say. The returned name is a view
  // into smoke_anim and becomes invalid when that changes.
  if (!smoke_anim) return std::nullopt;
  // The chances default here rather than in the reader: 10 while the object has strength, 80 once
  // it has none.
  const std::int32_t chance = has_strength ? smoke_chance_red.value_or(10) : smoke_chance_dead.value_or(80);
  return std::pair<std::string_view, std::int32_t>(*smoke_anim, chance);
}

bool MovementTypeRules::passenger_allowed(object_type::ObjectCategory category, std::string_view id) const {
  // An empty allowed list admits everyone, and the disallowed list wins when a type stands in
  // both.
  const bool listed = passengers_allowed.empty() || holds(passengers_allowed, category, id);
  return listed && !holds(passengers_disallowed, category, id);
}

std::pair<std::int32_t, NativeF64Bits> SelfHealingTypeRules::amount_and_max(std::uint32_t level) const {
  const std::size_t tier = tier_index(level);
  return {amount[tier], max[tier]};
}

std::pair<std::int32_t, std::int32_t> FallRateTypeRules::step(bool parachute,
                                                              std::array<std::int32_t, 2> default_caps) const {
  // Slot 0 is the fall with a parachute and slot 1 the one without, as read_pass fills them;
  // default_caps must use the same order.
  const std::size_t entry = parachute ? 0 : 1;
  return {steps[entry], caps[entry].value_or(default_caps[entry])};
}

std::pair<const ThreeStateName&, const ThreeStateName&> OnyxTechnoTypeRules::dig_effects(bool digging_in) const {
  // Slot 0 is digging in and slot 1 digging out, matching the order in which read_pass and
  // bind_sound_references store them.
  const std::size_t entry = digging_in ? 0 : 1;
  return {residual.dig_sounds[entry], residual.dig_anims[entry]};
}

std::array<std::int32_t, 2> OnyxTechnoTypeRules::hunter_seeker_proximities(
    const std::array<std::int32_t, 5>& general) const {
  // The general array must follow the order of kHunterSeekerKeys: the two proximities first, then
  // the three speeds. Each slot falls back by itself, so a type may override just one.
  return {residual.hunter_seeker[0].value_or(general[0]), residual.hunter_seeker[1].value_or(general[1])};
}

std::array<std::int32_t, 3> OnyxTechnoTypeRules::hunter_seeker_climb(const std::array<std::int32_t, 5>& general) const {
  return {residual.hunter_seeker[2].value_or(general[2]), residual.hunter_seeker[3].value_or(general[3]),
          residual.hunter_seeker[4].value_or(general[4])};
}

// Accepts only state the readers could have produced, so a restored record keeps the limits that
// the queries and later passes rely on.
bool OnyxTechnoTypeRules::valid_saved_state() const {
  // No value the readers parse is a NaN.
  constexpr auto nan64 = [](NativeF64Bits value) {
    // A NaN has all exponent bits set and a nonzero fraction: 0x7FF8000000000000 is refused, while
    // infinity, 0x7FF0000000000000, passes. Working on the bits avoids any floating-point
    // comparison.
    return (value.bits() & 0x7FF0000000000000ull) == 0x7FF0000000000000ull &&
           (value.bits() & 0x000FFFFFFFFFFFFFull) != 0;
  };
  constexpr auto nan32 = [](util::native_x87::NativeF32Bits value) {
    return (value.bits() & 0x7F800000u) == 0x7F800000u && (value.bits() & 0x007FFFFFu) != 0;
  };
  // A value that was never given counts as valid.
  const auto nan_optional = [&](const std::optional<NativeF64Bits>& value) { return value && nan64(*value); };
  if (nan_optional(ammo.reload_rate_) || nan_optional(combat.berserk_rof_multiplier_) ||
      nan_optional(self_healing.rate_) || std::any_of(self_healing.max.begin(), self_healing.max.end(), nan64)) {
    return false;
  }
  if (missile) {
    const missile_spawn::MissileSpawnParams& block = missile->block;
    for (const auto value : {block.pitch_initial, block.pitch_final, block.turn_rate, block.acceleration}) {
      if (nan32(value)) return false;
    }
  }
  const auto& nums = residual.initial_payload_nums;
  // These limits mirror the clamps in the read passes. Negative payload numbers pass because the
  // reader caps only from above, and a missile requires the initialized flag because the first
  // pass creates it and sets the flag together.
  return prerequisites.extra_lists.size() <= static_cast<std::size_t>(OnyxPrerequisiteRules::kMaxExtraLists) &&
         (!movement.deploy_dir || *movement.deploy_dir <= 7) &&
         std::none_of(nums.begin(), nums.end(), [](std::int32_t num) { return num > kMaxPayloadNum; }) &&
         (!presentation.enemy_ui_name || presentation.enemy_ui_name->size() <= kNameLength) &&
         (!missile || initialized);
}

// --- Read pass -----------------------------------------------------------------

void OnyxTechnoTypeRules::read_pass(const IniSection& section, std::string_view type_id, bool is_aircraft,
                                    const TechnoTypeResolvers& resolve) {
  onyx_switch::OnyxReads onyx;
  // Seeding happens once and before any key is read, because the reads below use the seeded values
  // as fallbacks; repeating it would wipe what earlier passes set.
  if (!initialized) {
    initialized = true;
    // The id comparison is exact, so "deso" does not get this default.
    roles.is_desolator = type_id == "DESO";
    roles.is_desolator_rad_dependant = roles.is_desolator;
    roles.is_cow = type_id == "COW";
    // is_aircraft matters only in the first pass. A type seeded as something else has no missile
    // record, and its Missile keys are not read in later passes either.
    if (is_aircraft) {
      CustomMissileRules created;
      created.block.type_name = std::string(type_id);
      created.takeoff_anim = resolve.existing(ReferenceFamily::Animation, "V3TAKOFF");
      created.trailer_anim = resolve.existing(ReferenceFamily::Animation, "V3TRAIL");
      missile = std::move(created);
      damage.smoke_anim = resolve.existing(ReferenceFamily::Animation, "SGRYSMK1");
    }
  }
  if (auto list = house_list(section, "SecretLab.RequiredHouses")) secret_lab_houses.required = std::move(*list);
  if (auto list = house_list(section, "SecretLab.ForbiddenHouses")) secret_lab_houses.forbidden = std::move(*list);

  // The seeded role is the fallback, so "DESO" stays a desolator until a key says otherwise, and
  // any other id can become one by key.
  roles.is_desolator = section.read_onyx_bool("IsDesolator", roles.is_desolator);
  roles.is_desolator_rad_dependant =
      section.read_onyx_bool("IsDesolator.RadDependant", roles.is_desolator_rad_dependant);
  roles.is_cow = section.read_onyx_bool("IsCow", roles.is_cow);
  roles.is_bomb = section.read_onyx_bool("IsBomb", roles.is_bomb);

  apply(presentation.parachute_anim, resolve.type("Parachute.Anim", ReferenceFamily::Animation));

  apply(residual.initial_payload_types, resolve.techno_list("InitialPayload.Types"));
  if (auto nums = section.read_onyx_int_list("InitialPayload.Nums")) {
    // Caps large entries without raising small ones: 1000 becomes 256 and -5 stays -5.
    for (std::int32_t& num : *nums) num = std::min(num, kMaxPayloadNum);
    residual.initial_payload_nums = std::move(*nums);
  }

  residual.can_be_reversed = section.read_onyx_bool("CanBeReversed", residual.can_be_reversed);
  apply(residual.reversed_as, resolve.techno("ReversedAs"));
  movement.passenger_turret = section.read_onyx_bool("PassengerTurret", movement.passenger_turret);
  residual.carryall_allowed = section.read_onyx_nullable_bool("Carryall.Allowed", residual.carryall_allowed);
  residual.carryall_size_limit = section.read_onyx_nullable_int("Carryall.SizeLimit", residual.carryall_size_limit);
  gattling_cyclic = section.read_onyx_bool("Gattling.Cycle", gattling_cyclic);

  // read_missile dereferences the record, so this test must guard the call.
  if (missile) read_missile(section, resolve);

  movement.crash_spin = section.read_onyx_bool("CrashSpin", movement.crash_spin);
  movement.air_rate =
      static_cast<std::uint32_t>(section.read_onyx_int("AirRate", static_cast<std::int32_t>(movement.air_rate)));

  tiberium.read_pass(section);

  roles.drain_local = section.read_onyx_bool("Drain.Local", roles.drain_local);
  roles.drain_amount = section.read_onyx_int("Drain.Amount", roles.drain_amount);

  // An explicit none removes even the seeded animation, after which smoke() returns nothing.
  apply(damage.smoke_anim, resolve.type("Smoke.Anim", ReferenceFamily::Animation));
  damage.smoke_chance_red = section.read_onyx_nullable_int("Smoke.ChanceRed", damage.smoke_chance_red);
  damage.smoke_chance_dead = section.read_onyx_nullable_int("Smoke.ChanceDead", damage.smoke_chance_dead);

  // The positions here are the slots of residual.hunter_seeker, which the two hunter-seeker
  // queries address by number; reordering the keys would swap their meanings.
  constexpr std::array<std::string_view, 5> kHunterSeekerKeys = {
      "HunterSeeker.DetonateProximity", "HunterSeeker.DescendProximity", "HunterSeeker.AscentSpeed",
      "HunterSeeker.DescentSpeed", "HunterSeeker.EmergeSpeed"};
  for (std::size_t i = 0; i < kHunterSeekerKeys.size(); ++i) {
    residual.hunter_seeker[i] = section.read_onyx_nullable_int(kHunterSeekerKeys[i], residual.hunter_seeker[i]);
  }

  combat.civilian_enemy = section.read_onyx_bool("CivilianEnemy", combat.civilian_enemy);
  damage.damage_sparks_ = section.read_onyx_nullable_bool("DamageSparks", damage.damage_sparks_);
  combat.berserk_rof_multiplier_ =
      section.read_onyx_nullable_double_bits("Berserk.ROFMultiplier", combat.berserk_rof_multiplier_);
  combat.immune_to_berserk_ = section.read_onyx_nullable_bool("ImmuneToBerserk", combat.immune_to_berserk_);
  residual.assaulter_level = section.read_onyx_int("Assaulter.Level", residual.assaulter_level);
  combat.omni_crusher_aggressive = section.read_onyx_bool("OmniCrusher.Aggressive", combat.omni_crusher_aggressive);

  read_tiered_ints(section, combat.crush_damage_, "CrushDamage.%s");
  // Stored with both layers, so crush_damage hands the caller the difference between no key and an
  // explicit none.
  apply_three_state(combat.crush_damage_warhead, resolve.type("CrushDamage.Warhead", ReferenceFamily::Warhead));

  ammo.reload_rate_ = section.read_onyx_nullable_double_bits("ReloadRate", ammo.reload_rate_);
  ammo.reload_amount_ = section.read_onyx_int("ReloadAmount", ammo.reload_amount_);
  ammo.empty_reload_amount = section.read_onyx_nullable_int("EmptyReloadAmount", ammo.empty_reload_amount);
  ammo.no_ammo_amount = section.read_onyx_int("NoAmmoAmount", ammo.no_ammo_amount);
  ammo.no_ammo_weapon_ = section.read_onyx_int("NoAmmoWeapon", ammo.no_ammo_weapon_);

  // The retail keys are spelled "Aquire".
  combat.can_passive_acquire_guard = section.read_onyx_bool("CanPassiveAquire.Guard", combat.can_passive_acquire_guard);
  combat.can_passive_acquire_cloak = section.read_onyx_bool("CanPassiveAquire.Cloak", combat.can_passive_acquire_cloak);

  self_healing.rate_ = section.read_onyx_nullable_double_bits("SelfHealing.Rate", self_healing.rate_);
  // These patterns have no dot after the tier, so the base keys are "SelfHealing.Amount" and
  // "SelfHealing.Max".
  read_tiered_ints(section, self_healing.amount, "SelfHealing.%sAmount");
  read_tiered_reals(section, self_healing.max, "SelfHealing.%sMax");
  self_healing.combat_delay = section.read_onyx_int("SelfHealing.CombatDelay", self_healing.combat_delay);

  apply(movement.passengers_allowed, resolve.techno_list("Passengers.Allowed"));
  apply(movement.passengers_disallowed, resolve.techno_list("Passengers.Disallowed"));

  movement.no_manual_unload = section.read_onyx_bool("NoManualUnload", movement.no_manual_unload);
  movement.no_manual_enter = section.read_onyx_bool("NoManualEnter", movement.no_manual_enter);
  residual.no_self_guard_area = section.read_onyx_bool("NoSelfGuardArea", residual.no_self_guard_area);

  if (const auto name = section.read_name("EnemyUIName", kValueBuffer)) {
    // The cut is by bytes, not characters, and keeps the name within what valid_saved_state
    // accepts.
    presentation.enemy_ui_name = ini_value::truncate_native_bytes(*name, kNameLength);
  }

  apply_three_state(residual.dig_anims[0], resolve.type("DigIn", ReferenceFamily::Animation));
  apply_three_state(residual.dig_anims[1], resolve.type("DigOut", ReferenceFamily::Animation));

  fall_rate.steps[0] = section.read_onyx_int("FallRate.Parachute", fall_rate.steps[0]);
  fall_rate.steps[1] = section.read_onyx_int("FallRate.NoParachute", fall_rate.steps[1]);
  fall_rate.caps[0] = section.read_onyx_nullable_int("FallRate.ParachuteMax", fall_rate.caps[0]);
  fall_rate.caps[1] = section.read_onyx_nullable_int("FallRate.NoParachuteMax", fall_rate.caps[1]);

  apply(residual.fake_of, resolve.techno("FakeOf"));

  // Read with no fallback so that only a given direction is tested. A value outside 0 to 7, such
  // as 8, is ignored and the earlier direction stays.
  if (const auto dir = section.read_onyx_nullable_int("DeployDir", std::nullopt); dir && *dir >= 0 && *dir <= 7) {
    movement.deploy_dir = static_cast<std::uint8_t>(*dir);
  }

  apply(residual.convert_deploy, resolve.techno("Convert.Deploy"));
  residual.unsellable = section.read_onyx_nullable_bool("Unsellable", residual.unsellable);
  presentation.radial_indicator_radius =
      section.read_onyx_nullable_int("RadialIndicatorRadius", presentation.radial_indicator_radius);
}

// Requires missile to be set. It opens no marker of its own and relies on the one read_pass holds.
void OnyxTechnoTypeRules::read_missile(const IniSection& section, const TechnoTypeResolvers& resolve) {
  CustomMissileRules& rules = *missile;
  rules.custom = section.read_onyx_bool("Missile.Custom", rules.custom);
  rules.block.read_onyx(section, "Missile");
  // The block keeps a warhead as text, empty for none.
  auto warhead = [&](std::string& target, std::string_view key) {
    // A key not given leaves the text alone, while an explicit none is written as an empty string.
    if (ThreeStateName resolved = resolve.type(key, ReferenceFamily::Warhead)) target = resolved->value_or("");
  };
  warhead(rules.block.warhead, "Missile.Warhead");
  warhead(rules.block.elite_warhead, "Missile.EliteWarhead");
  // The seeded take-off animation survives a pass without this key, and an explicit none clears
  // it.
  apply(rules.takeoff_anim, resolve.type("Missile.TakeOffAnim", ReferenceFamily::Animation));
  apply(rules.trailer_anim, resolve.type("Missile.TrailerAnim", ReferenceFamily::Animation));
  rules.trailer_separation = section.read_onyx_int("Missile.TrailerSeparation", rules.trailer_separation);
  apply(rules.weapons[0], resolve.type("Missile.Weapon", ReferenceFamily::Weapon));
  apply(rules.weapons[1], resolve.type("Missile.EliteWeapon", ReferenceFamily::Weapon));
}

// Reads the one parachute key again outside read_pass, under its own marker so the key still
// counts as an Onyx read.
void OnyxTechnoTypeRules::read_parachute_anim(const TechnoTypeResolvers& resolve) {
  onyx_switch::OnyxReads onyx;
  apply(presentation.parachute_anim, resolve.type("Parachute.Anim", ReferenceFamily::Animation));
}

void OnyxTechnoTypeRules::bind_sound_references(const IniSection* section, const sound_ini::SoundRegistry& sounds) {
  onyx_switch::OnyxReads onyx;
  auto pair = [&](std::string_view first, std::string_view second) -> std::array<ThreeStateName, 2> {
    // Without a section both entries come back as not given, and the assignments below then clear
    // any earlier binding. This differs from the keys in read_pass, where absence keeps the old
    // value.
    if (section == nullptr) return {};
    // Two named locals make the lookups run in a fixed order, first key before second.
    ThreeStateName a = sounds.read_onyx_reference(*section, first);
    ThreeStateName b = sounds.read_onyx_reference(*section, second);
    return {std::move(a), std::move(b)};
  };
  presentation.airstrike_voices = pair("VoiceAirstrikeAttack", "VoiceAirstrikeAbort");
  // The digging-in sound must be named first, because dig_effects takes slot 0 for digging in.
  residual.dig_sounds = pair("DigInSound", "DigOutSound");
}

}  // namespace rules::onyx_techno_type
