// The binding steps of object types and their accessors over the bound
// records.

#include <algorithm>

#include "rules/ini_value.h"
#include "rules/object_type.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "util/panic.h"

namespace rules::object_type {

namespace {

using ini_parser::IniSection;
using sound_ini::SoundRegistry;
using weapon_offsets::Coordinate;

// Length limit shared by the single references and the comma lists below.
constexpr std::size_t kPlainBuffer = 128;

// Without a section the result is none, even if current holds a value; current matters only when
// there is a section to read. Binding a type with a null section therefore clears its plain
// references.
std::optional<std::string> plain(const IniSection* section, std::string_view key, const SoundRegistry& sounds,
                                 std::optional<std::string> current = std::nullopt) {
  if (section == nullptr) return std::nullopt;
  return sounds.read_rules_reference(*section, key, kPlainBuffer, std::move(current));
}

std::vector<std::string> sound_list(const IniSection* section, std::string_view key, const SoundRegistry& sounds) {
  if (section == nullptr) return {};
  const auto text = section->read_name(key, kPlainBuffer);
  if (!text) return {};
  // The pieces are string views, so the text they are cut from must stay alive until the registry
  // lookup has returned.
  const std::vector<std::string_view> pieces = ini_value::strtok(*text, ",").collect_borrowed();
  return sounds.read_rules_sound_list(pieces);
}

// The result is a nested optional: the outer level is empty when there is no reference at all, and
// the inner level may be empty too.
OnyxSoundReference onyx(const IniSection* section, std::string_view key, const SoundRegistry& sounds) {
  if (section == nullptr) return std::nullopt;
  // The marker must be a named local declared before the read. An unnamed temporary would be
  // destroyed at the end of its own statement, before the read starts.
  onyx_switch::OnyxReads marker;
  return sounds.read_onyx_reference(*section, key);
}

}  // namespace

// Slots below kSlots come from the fixed tables and later ones from the extra vectors, counted
// from zero again, so slot kSlots reads extra[0]. A negative slot must be rejected before the
// cast, which would turn it into a huge index. An elite slot past the end gives a default
// Coordinate and does not fall back to the base one.
Coordinate ObjectType::weapon_flh(std::int32_t slot, bool elite) const {
  if (slot < 0) return {};
  const weapon_offsets::WeaponOffsets& offsets = bound.weapon_offsets;
  const auto index = static_cast<std::size_t>(slot);
  if (index < weapon_offsets::kSlots) return (elite ? offsets.elite : offsets.base)[index].flh;
  const std::vector<weapon_offsets::WeaponSlotGeometry>& extra = elite ? offsets.extra_elite : offsets.extra_base;
  const std::size_t extra_index = index - weapon_offsets::kSlots;
  return extra_index < extra.size() ? extra[extra_index].flh : Coordinate{};
}

Coordinate ObjectType::alternate_fire_flh(std::int32_t index) const {
  const weapon_offsets::WeaponOffsets& offsets = bound.weapon_offsets;
  if (index >= 0 && static_cast<std::size_t>(index) < offsets.alternate.size()) {
    return offsets.alternate[static_cast<std::size_t>(index)];
  }
  // Reached for index 5 only when the list itself has no entry there.
  if (index == 5) return offsets.alternate5.value_or(Coordinate{});
  return {};
}

// The binary search needs the list sorted by ascending index. With entries for 2 and 5, asking for
// 3 lands on 5, and the equality test turns that into none.
std::optional<Coordinate> ObjectType::extra_turret_offset(std::uint64_t index) const {
  const auto& list = bound.weapon_offsets.extra_turret_offsets;
  const auto it = std::lower_bound(
      list.begin(), list.end(), index,
      [](const std::pair<std::uint64_t, Coordinate>& entry, std::uint64_t wanted) { return entry.first < wanted; });
  if (it == list.end() || it->first != index) return std::nullopt;
  return it->second;
}

const std::optional<std::string>& ObjectType::voice_attack_override(std::int32_t selector, std::size_t elite) const {
  util::check_invariant(elite < 2, "an attack voice index is 0 or 1");
  // Any nonzero selector means the secondary pair: selector 0 gives entries 0 and 1, selector 1
  // with elite 1 gives entry 3. This layout must match kAttack in bind_order_voice_references.
  return bound.sounds.voice_attack_overrides[(selector == 0 ? 0 : 2) + elite];
}

const OnyxSoundReference& ObjectType::promotion_sound_override(std::size_t index) const {
  util::check_invariant(index < 2, "a promotion sound index is 0 or 1");
  // Entry 0 is the veteran sound and entry 1 the elite one, as bind_scalar_sound_references stores
  // them.
  return bound.sounds.promotion_sounds[index];
}

const OnyxSoundReference& ObjectType::cloak_sound_override(std::size_t index) const {
  util::check_invariant(index < 2, "a cloak sound index is 0 or 1");
  // Entry 0 is for cloaking, entry 1 for decloaking.
  return bound.sounds.cloak_sounds[index];
}

const std::optional<std::string>& ObjectType::vehicle_thief_sound(std::size_t index) const {
  util::check_invariant(index < 2, "a vehicle thief sound index is 0 or 1");
  // Entry 0 is the enter sound, entry 1 the leave sound.
  return bound.sounds.vehicle_thief_sounds[index];
}

void ObjectType::bind_onyx_techno_rules(ObjectType& type, const std::optional<onyx_emp::EmpTypeRules>& emp,
                                        const std::optional<onyx_abilities::PromotionAbilities>& promotion,
                                        const std::optional<onyx_warhead::AttachEffectRules>& self_attach_effect,
                                        bool cloak_allowed, std::optional<std::int32_t> turret_rot_override,
                                        std::optional<bool> aircraft_crashable,
                                        const std::array<util::native_x87::NativeF64Bits, 2>& curtain_modifiers) {
  // Set before the switch is tested, so the EMP rules are replaced either way. With the switch
  // off, the other fields keep what they held.
  type.bound.emp = emp.value_or(onyx_emp::EmpTypeRules{});
  if (!onyx_switch::onyx_way()) return;
  type.bound.promotion_abilities = promotion;
  type.bound.self_attach_effect = self_attach_effect.value_or(onyx_warhead::AttachEffectRules{});
  type.bound.cloak_allowed = cloak_allowed;
  type.turret_rot_override = turret_rot_override;
  type.bound.aircraft_crashable_override = aircraft_crashable;
  type.bound.curtain_modifiers = curtain_modifiers;
}

// Merges in both directions. Values given by the infiltration record override transport, then the
// settled values are written back so the two records agree. If thief is none here and
// transport.thief is true, both end up true. The write-back must follow the whole-record copy,
// which would otherwise overwrite it.
void ObjectType::project_infantry_infiltration(ObjectType& type, const InfantryInfiltration& infiltration) {
  if (infiltration.thief) type.transport.thief = *infiltration.thief;
  if (infiltration.vehicle_thief) type.transport.vehicle_thief = *infiltration.vehicle_thief;
  type.infantry_infiltration = infiltration;
  type.infantry_infiltration.thief = type.transport.thief;
  type.infantry_infiltration.vehicle_thief = type.transport.vehicle_thief;
}

void ObjectType::bind_order_voice_references(ObjectType& type, const IniSection* section, const SoundRegistry& sounds) {
  ObjectSoundReferences& s = type.bound.sounds;
  s.voice_move = sound_list(section, "VoiceMove", sounds);
  s.voice_attack = sound_list(section, "VoiceAttack", sounds);
  s.voice_enter = plain(section, "VoiceEnter", sounds);
  s.voice_capture = plain(section, "VoiceCapture", sounds);
  static constexpr std::array<std::string_view, 4> kAttack = {
      "VoicePrimaryWeaponAttack", "VoicePrimaryEliteWeaponAttack", "VoiceSecondaryWeaponAttack",
      "VoiceSecondaryEliteWeaponAttack"};
  for (std::size_t i = 0; i < kAttack.size(); ++i) s.voice_attack_overrides[i] = plain(section, kAttack[i], sounds);
  if (onyx_switch::onyx_way()) {
    onyx_switch::OnyxReads marker;
    s.voice_repair = plain(section, "VoiceRepair", sounds);
  }
}

void ObjectType::bind_deploy_voice_references(ObjectType& type, const IniSection* section,
                                              const SoundRegistry& sounds) {
  ObjectSoundReferences& s = type.bound.sounds;
  s.voice_harvest = plain(section, "VoiceHarvest", sounds);
  s.voice_deploy = plain(section, "VoiceDeploy", sounds);
  s.voice_undeploy = plain(section, "VoiceUndeploy", sounds);
}

void ObjectType::bind_scalar_sound_references(ObjectType& type, const IniSection* section,
                                              const SoundRegistry& sounds) {
  ObjectSoundReferences& s = type.bound.sounds;
  s.create_sound = plain(section, "CreateSound", sounds);
  s.damage_sound = plain(section, "DamageSound", sounds);
  s.mind_cleared_sound = plain(section, "MindClearedSound", sounds);
  // With the switch off, everything below keeps its earlier value, including the sounds of the
  // nested combat and building records.
  if (!onyx_switch::onyx_way()) return;
  s.promotion_sounds = {onyx(section, "Promote.VeteranSound", sounds), onyx(section, "Promote.EliteSound", sounds)};
  s.cloak_sounds = {onyx(section, "CloakSound", sounds), onyx(section, "DecloakSound", sounds)};
  static constexpr std::array<std::string_view, 2> kThief = {"VehicleThief.EnterSound", "VehicleThief.LeaveSound"};
  for (std::size_t i = 0; i < kThief.size(); ++i) {
    OnyxSoundReference read = onyx(section, kThief[i], sounds);
    // Flattens the nested optional: a missing reference and one with an empty inner value are both
    // stored as none.
    s.vehicle_thief_sounds[i] = read ? std::move(*read) : std::nullopt;
  }
  type.bound.techno_combat.bind_sound_references(section, sounds);
  if (type.category == ObjectCategory::Building) type.bound.building_type_ext.bind_sound_references(section, sounds);
}

void ObjectType::bind_sequence_sounds(ObjectType& type, const SoundRegistry& sounds) {
  // Without a sequence bank the list is emptied, so binding again leaves no sounds from an earlier
  // bank.
  type.bound.sounds.sequence_sounds = type.bound.infantry_sequence_bank
                                          ? type.bound.infantry_sequence_bank->bound_sounds(sounds)
                                          : std::vector<infantry_sequence::SequenceSound>{};
}

}  // namespace rules::object_type
