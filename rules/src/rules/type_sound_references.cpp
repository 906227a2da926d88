/*
 * Looks up the sound names written in the merged rules in a sound registry and stores the results
 * in the sound fields of the rule types. bind_type_sound_references drives the work: global
 * sounds, weapons, super weapons, warheads, then object types, with the name rebuild last. The
 * helpers accept a null section and turn it into no sound or an empty list, so callers pass
 * section lookups straight through. Fields tied to the Onyx way, an object category or the base
 * game are written only when that condition holds and otherwise keep their value.
 */
#include "rules/type_sound_references.h"

#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::type_sound_references {

namespace {

using ini_parser::IniFile;
using ini_parser::IniSection;
using object_type::ObjectCategory;
using sound_ini::SoundRegistry;

// A plain reference read from a section, starting from none.
SoundName read_sound(const IniSection* section, std::string_view key, const SoundRegistry& sounds) {
  if (section == nullptr) return std::nullopt;
  // The last argument is the starting value; passing none means that nothing the target field held
  // before is carried over.
  return sounds.read_rules_reference(*section, key, 128, std::nullopt);
}

// The result has two levels: the outer one is empty when the key is not set, and the inner one is
// empty when it is set to nothing. A missing section counts as not set.
OnyxSoundName read_onyx_sound(const IniSection* section, std::string_view key, const SoundRegistry& sounds) {
  if (section == nullptr) return std::nullopt;
  return sounds.read_onyx_reference(*section, key);
}

}  // namespace

// Relies on kAudioVisualSoundKeys and sounds sharing one index order. The key must match exactly,
// including case. A null result means an unknown key; a known key without a sound gives a pointer
// to an empty slot.
const SoundName* AudioVisualSounds::find(std::string_view key) const {
  for (std::size_t i = 0; i < kAudioVisualSoundKeys.size(); ++i) {
    if (kAudioVisualSoundKeys[i] == key) return &sounds[i];
  }
  return nullptr;
}

// Reuses the const search; casting the const away is valid because this overload runs only on an
// object that is not const.
SoundName* AudioVisualSounds::find(std::string_view key) {
  return const_cast<SoundName*>(static_cast<const AudioVisualSounds&>(*this).find(key));
}

// Keeps the written order and any duplicates. An absent section or key gives an empty list, which
// replaces the caller's old one.
std::vector<std::string> read_sound_list(const IniSection* section, std::string_view key, const SoundRegistry& sounds) {
  std::vector<std::string> names;
  if (section == nullptr) return names;
  const std::optional<std::string_view> value = section->read_name(key, 128);
  if (!value) return names;
  ini_value::Strtok pieces(*value, ",");
  while (const auto piece = pieces.next()) {
    if (util::ascii::equals_ignore_case(*piece, "<none>")) continue;
    // Names the registry does not know are dropped without notice, and the stored name is the
    // registry's own spelling, not the piece as written.
    if (const sound_ini::SoundEntry* entry = sounds.get(*piece)) names.push_back(entry->name);
  }
  return names;
}

void bind_audio_visual_sounds(AudioVisualSounds& target, const IniFile& merged, const SoundRegistry& sounds,
                              bool base_game, const sound_ini::GlobalSoundReferences& passes) {
  const IniSection* section = merged.section("AudioVisual");
  const bool onyx = onyx_switch::onyx_way();
  for (std::size_t i = 0; i < kAudioVisualSoundKeys.size(); ++i) {
    const std::string_view key = kAudioVisualSoundKeys[i];
    // Outside the Onyx way these two slots are skipped, not cleared, so they keep what target
    // already held.
    if ((key == "GateDown" || key == "GateUp") && !onyx) continue;
    if (key == "BuildingDrop") {
      // In the base game a sound already present in passes wins and the section is read only
      // without one. Otherwise the slot is left alone, and the continue below keeps the general
      // read from overwriting it.
      if (base_game) target.sounds[i] = passes.building_drop ? passes.building_drop : read_sound(section, key, sounds);
      continue;
    }
    target.sounds[i] = read_sound(section, key, sounds);
    // This list and the decloak sound below have no slot of their own and are read when the loop
    // reaches a neighbouring key. Removing CreateAircraftSound or SpyPlaneCamera from the key
    // table would leave them unread.
    if (key == "CreateAircraftSound") target.ice_crack_sounds = read_sound_list(section, "IceCrackSounds", sounds);
    if (key == "SpyPlaneCamera" && onyx) target.decloak_sound = read_onyx_sound(section, "DecloakSound", sounds);
  }
}

void bind_weapon_sounds(WeaponSounds& target, const IniSection* section, const SoundRegistry& sounds) {
  target.report = read_sound_list(section, "Report", sounds);
  target.down_report = read_sound_list(section, "DownReport", sounds);
  if (onyx_switch::onyx_way()) {
    target.ivan_bomb_ticking = read_onyx_sound(section, "IvanBomb.TickingSound", sounds);
    target.ivan_bomb_attach = read_onyx_sound(section, "IvanBomb.AttachSound", sounds);
  }
}

// extension_activation may be null, in which case only target is filled.
void bind_super_weapon_sounds(SuperWeaponSounds& target, std::optional<std::string>* extension_activation,
                              const IniSection* section, const SoundRegistry& sounds) {
  const bool onyx = onyx_switch::onyx_way();
  if (onyx) {
    target.sound = read_onyx_sound(section, "SW.Sound", sounds);
    target.activation_sound = read_onyx_sound(section, "SW.ActivationSound", sounds);
  }
  target.special_sound = read_sound(section, "SpecialSound", sounds);
  target.start_sound = read_sound(section, "StartSound", sounds);
  // value_or flattens the two-level result into a single optional. A known name passes through,
  // while target.activation_sound above still keeps both levels.
  if (onyx && extension_activation != nullptr) {
    // Not set and set to nothing both leave the record without a sound.
    *extension_activation = read_onyx_sound(section, "SW.ActivationSound", sounds).value_or(std::nullopt);
  }
}

// The category decides which extra keys are read: buildings get the buildup and working sounds,
// infantry the comment voice and the water sounds. For other categories those fields are not
// touched, while the common fields are always overwritten, even when section is null.
void bind_object_type_sounds(ObjectTypeSounds& target, ObjectCategory category, const IniSection* section,
                             const SoundRegistry& sounds) {
  target.voice_select = read_sound_list(section, "VoiceSelect", sounds);
  target.voice_select_enslaved = read_sound_list(section, "VoiceSelectEnslaved", sounds);
  target.voice_select_deactivated = read_sound_list(section, "VoiceSelectDeactivated", sounds);
  target.move_sound = read_sound_list(section, "MoveSound", sounds);
  target.voice_special_attack = read_sound_list(section, "VoiceSpecialAttack", sounds);
  target.voice_feedback = read_sound_list(section, "VoiceFeedback", sounds);
  if (category == ObjectCategory::Building) {
    target.buildup_sound = read_sound(section, "BuildupSound", sounds);
    target.working_sound = read_sound(section, "WorkingSound", sounds);
    target.not_working_sound = read_sound(section, "NotWorkingSound", sounds);
  }
  target.sinking_sound = read_sound(section, "SinkingSound", sounds);
  target.voice_sinking = read_sound(section, "VoiceSinking", sounds);
  target.voice_falling = read_sound(section, "VoiceFalling", sounds);
  if (category == ObjectCategory::Infantry) target.voice_comment = read_sound_list(section, "VoiceComment", sounds);
  target.turret_rotate_sound = read_sound(section, "TurretRotateSound", sounds);
  target.activate_sound = read_sound(section, "ActivateSound", sounds);
  target.deactivate_sound = read_sound(section, "DeactivateSound", sounds);
  target.ambient_sound = read_sound(section, "AmbientSound", sounds);
  if (category == ObjectCategory::Infantry) {
    target.enter_water_sound = read_sound(section, "EnterWaterSound", sounds);
    target.leave_water_sound = read_sound(section, "LeaveWaterSound", sounds);
  }
}

void bind_type_sound_references(TypeSoundTargets& targets,
                                const native_processing::processed_layers::ProcessedRulesLayers& layers,
                                const SoundRegistry& sounds) {
  const IniFile& merged = layers.ini();
  bind_audio_visual_sounds(targets.audio_visual_sounds(), merged, sounds, targets.built_under_base_game_launch(),
                           layers.native_type_construction_trace.registry_state.rules_global_sounds);
  for (std::size_t i = 0; i < targets.weapon_count(); ++i) {
    // A weapon without a section of its own in the merged rules passes a null pointer on, which
    // clears its report lists.
    bind_weapon_sounds(targets.weapon_sounds(i), merged.section(targets.weapon_name(i)), sounds);
  }
  for (std::size_t i = 0; i < targets.super_weapon_count(); ++i) {
    bind_super_weapon_sounds(targets.super_weapon_sounds(i), targets.super_weapon_extension_activation_sound(i),
                             merged.section(targets.super_weapon_name(i)), sounds);
  }
  targets.bind_warhead_sound_overrides(merged, sounds);
  for (std::size_t i = 0; i < targets.object_type_count(); ++i) {
    // The section comes from targets and the layers, not from a name lookup in merged, and is
    // shared by the voice and sound steps below.
    const IniSection* section = targets.object_type_section(i, layers);
    const ObjectCategory category = targets.object_type_category(i);
    targets.bind_object_type_voices(i, section, sounds);
    bind_object_type_sounds(targets.object_type_sounds(i), category, section, sounds);
    if (category == ObjectCategory::Infantry) targets.bind_sequence_sounds(i, sounds);
  }
  // Must stay last: names rebuilt before the loops above have finished would miss the fields they
  // assign.
  targets.rebuild_sound_names();
}

}  // namespace rules::type_sound_references
