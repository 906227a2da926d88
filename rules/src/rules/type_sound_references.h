#pragma once

// The binding of the sound names that rule keys give to the sound registry,
// once a rule set is projected: every key is read again from the processed
// rules' merged INI so that each reference holds only a sound the sound INI
// lists, written as the sound INI writes it. The rule set owns the records
// that receive the names and walks its types through `TypeSoundTargets`.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/object_type/category.h"
#include "rules/sound_ini.h"

namespace rules::type_sound_references {

// A plain reference: a listed sound or none.
using SoundName = std::optional<std::string>;
// An Onyx reference: not set, set to nothing ("none", "<none>") or a sound.
using OnyxSoundName = std::optional<std::optional<std::string>>;

// The plain references of [AudioVisual], in reading order. "IceCrackSounds"
// (a list) and "DecloakSound" (an Onyx reference) come between and after.
inline constexpr std::array<std::string_view, 50> kAudioVisualSoundKeys{"GUIOpenSound",
                                                                        "GUICloseSound",
                                                                        "DiskLaserChargeUp",
                                                                        "CreateUnitSound",
                                                                        "CreateInfantrySound",
                                                                        "CreateAircraftSound",
                                                                        "GameClosed",
                                                                        "IncomingMessage",
                                                                        "MessageCharTyped",
                                                                        "SystemError",
                                                                        "OptionsChanged",
                                                                        "GameForming",
                                                                        "PlayerLeft",
                                                                        "PlayerJoined",
                                                                        "AirstrikeAbortSound",
                                                                        "AirstrikeAttackVoice",
                                                                        "GateDown",
                                                                        "GateUp",
                                                                        "LeaveBioReactorSound",
                                                                        "EnterBioReactorSound",
                                                                        "EnterGrinderSound",
                                                                        "SinkingSound",
                                                                        "ScoreAnimSound",
                                                                        "Construction",
                                                                        "BuildingAbandonedSound",
                                                                        "BuildingDrop",
                                                                        "BuildingDamageSound",
                                                                        "BuildingRepairedSound",
                                                                        "SpyPlaneCamera",
                                                                        "StopSound",
                                                                        "GuardSound",
                                                                        "RadarOn",
                                                                        "RadarOff",
                                                                        "MovieOn",
                                                                        "MovieOff",
                                                                        "SpySatActivationSound",
                                                                        "SpySatDeactivationSound",
                                                                        "VoiceIFVRepair",
                                                                        "StartPlanningModeSound",
                                                                        "EndPlanningModeSound",
                                                                        "AddPlanningModeCommandSound",
                                                                        "PlaceBeaconSound",
                                                                        "LetsDoTheTimeWarpOutAgain",
                                                                        "LetsDoTheTimeWarpInAgain",
                                                                        "CheerSound",
                                                                        "ScatterSound",
                                                                        "ScoldSound",
                                                                        "GenericClick",
                                                                        "UpgradeVeteranSound",
                                                                        "UpgradeEliteSound"};

struct AudioVisualSounds {
  std::array<SoundName, kAudioVisualSoundKeys.size()> sounds{};  // by kAudioVisualSoundKeys
  std::vector<std::string> ice_crack_sounds;
  OnyxSoundName decloak_sound;

  // The plain reference of a key of kAudioVisualSoundKeys; none otherwise.
  const SoundName* find(std::string_view key) const;
  SoundName* find(std::string_view key);
};

struct WeaponSounds {
  std::vector<std::string> report;
  std::vector<std::string> down_report;
  OnyxSoundName ivan_bomb_ticking;
  OnyxSoundName ivan_bomb_attach;
};

struct SuperWeaponSounds {
  OnyxSoundName sound;             // "SW.Sound"
  OnyxSoundName activation_sound;  // "SW.ActivationSound"
  SoundName special_sound;         // "SpecialSound"
  SoundName start_sound;           // "StartSound"
};

// The voices and sounds of an object type; a category reads only its own.
struct ObjectTypeSounds {
  std::vector<std::string> voice_select;
  std::vector<std::string> voice_select_enslaved;
  std::vector<std::string> voice_select_deactivated;
  std::vector<std::string> move_sound;
  std::vector<std::string> voice_special_attack;
  std::vector<std::string> voice_feedback;
  std::vector<std::string> voice_comment;  // infantry
  SoundName buildup_sound;                 // buildings, and the next two
  SoundName working_sound;
  SoundName not_working_sound;
  SoundName sinking_sound;
  SoundName voice_sinking;
  SoundName voice_falling;
  SoundName turret_rotate_sound;
  SoundName activate_sound;
  SoundName deactivate_sound;
  SoundName ambient_sound;
  SoundName enter_water_sound;  // infantry, and the next one
  SoundName leave_water_sound;
};

// A list key: the value (at most 127 characters, trimmed) split at commas,
// pieces untrimmed and empty ones skipped; "<none>" (ASCII case ignored) and
// unlisted pieces are dropped, listed ones give the sound INI's name, in
// order and with repetitions. No section or key: empty.
std::vector<std::string> read_sound_list(const ini_parser::IniSection* section, std::string_view key,
                                         const sound_ini::SoundRegistry& sounds);

// [AudioVisual] of the merged INI. Plain keys start from none; "GateDown"
// and "GateUp" are read only the Onyx way, "DecloakSound" is; "BuildingDrop"
// only under the base-game launch, where the passes' own value comes first.
void bind_audio_visual_sounds(AudioVisualSounds& target, const ini_parser::IniFile& merged,
                              const sound_ini::SoundRegistry& sounds, bool base_game,
                              const sound_ini::GlobalSoundReferences& passes);
void bind_weapon_sounds(WeaponSounds& target, const ini_parser::IniSection* section,
                        const sound_ini::SoundRegistry& sounds);
// `extension_activation` is the super weapon's Onyx extension record's
// activation sound, or null when it has no such record.
void bind_super_weapon_sounds(SuperWeaponSounds& target, std::optional<std::string>* extension_activation,
                              const ini_parser::IniSection* section, const sound_ini::SoundRegistry& sounds);
void bind_object_type_sounds(ObjectTypeSounds& target, object_type::ObjectCategory category,
                             const ini_parser::IniSection* section, const sound_ini::SoundRegistry& sounds);

// What the binding walks: the rule set's records in the rule set's orders.
// Indices run from 0 below each count; sections are those of the merged INI.
class TypeSoundTargets {
 public:
  virtual ~TypeSoundTargets() = default;

  virtual AudioVisualSounds& audio_visual_sounds() = 0;
  // The rule set was built under the base-game launch.
  virtual bool built_under_base_game_launch() const = 0;

  virtual std::size_t weapon_count() const = 0;
  virtual std::string_view weapon_name(std::size_t index) const = 0;
  virtual WeaponSounds& weapon_sounds(std::size_t index) = 0;

  // In the super weapon map's order.
  virtual std::size_t super_weapon_count() const = 0;
  virtual std::string_view super_weapon_name(std::size_t index) const = 0;
  virtual SuperWeaponSounds& super_weapon_sounds(std::size_t index) = 0;
  virtual std::optional<std::string>* super_weapon_extension_activation_sound(std::size_t index) = 0;

  // The Onyx sound overrides of every warhead that carries combat rules,
  // in the warhead order.
  virtual void bind_warhead_sound_overrides(const ini_parser::IniFile& merged,
                                            const sound_ini::SoundRegistry& sounds) = 0;

  virtual std::size_t object_type_count() const = 0;
  virtual object_type::ObjectCategory object_type_category(std::size_t index) const = 0;
  // The section the type was read from (found through its handle), or null.
  virtual const ini_parser::IniSection* object_type_section(
      std::size_t index, const native_processing::processed_layers::ProcessedRulesLayers& layers) const = 0;
  virtual ObjectTypeSounds& object_type_sounds(std::size_t index) = 0;
  // The type's own scalar, deploy and order voice references.
  virtual void bind_object_type_voices(std::size_t index, const ini_parser::IniSection* section,
                                       const sound_ini::SoundRegistry& sounds) = 0;
  // An infantry type's sequence sounds.
  virtual void bind_sequence_sounds(std::size_t index, const sound_ini::SoundRegistry& sounds) = 0;

  // Numbers the sound names now held.
  virtual void rebuild_sound_names() = 0;
};

// Every step in order: [AudioVisual], weapons, super weapons, warheads,
// object types, then the sound names.
void bind_type_sound_references(TypeSoundTargets& targets,
                                const native_processing::processed_layers::ProcessedRulesLayers& layers,
                                const sound_ini::SoundRegistry& sounds);

}  // namespace rules::type_sound_references
